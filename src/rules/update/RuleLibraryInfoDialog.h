#pragma once
#include <QDialog>

class QLineEdit;

namespace lk {

// Shows the rule library's version and last update date, with a link to the update page.
class RuleLibraryInfoDialog : public QDialog {
    Q_OBJECT
public:
    RuleLibraryInfoDialog(const QString& version, const QString& date, QWidget* parent = nullptr);
    QString Version() const;
    QString Date() const;

private:
    QLineEdit* version_;
    QLineEdit* date_;
};

} // namespace lk
