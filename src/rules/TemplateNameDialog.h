#pragma once
#include <QDialog>

class QLineEdit;

namespace lk {

// Asks for the name of a new template (at most 12 characters) and checks it before closing.
class TemplateNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateNameDialog(QWidget* parent = nullptr);
    QString Name() const;
    QLineEdit* Edit() const { return edit_; }

    // "确定": closes when the name passes the checks, else says why and keeps the dialog open.
    void Confirm();
    // "取消": empties the name and closes.
    void Cancel();

    // Shows the dialog modally; the name, or empty after "取消".
    static QString Ask(QWidget* parent);

private:
    QLineEdit* edit_;
};

} // namespace lk
