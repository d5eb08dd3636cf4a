#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;

namespace lk {

// A short notice with a "以后不再提醒" check box; the caller clears its setting when checked.
class TipsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TipsDialog(const QString& text, QWidget* parent = nullptr);

    QString Text() const;
    bool DontRemind() const;

    // Shows the tip modally; true when the operator asked not to be reminded again.
    static bool Show(QWidget* parent, const QString& text);

private:
    QLabel* text_;
    QCheckBox* dontRemind_;
};

} // namespace lk

namespace lk::TipTexts {
// Shown when a detector-independent alert view is chosen (custom, intranet).
QString ViewSwitch();
} // namespace lk::TipTexts
