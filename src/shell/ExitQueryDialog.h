#pragma once
#include <QDialog>

class QCheckBox;

namespace lk {

// Asked at exit when detectors are listed: keep them for the next start?
class ExitQueryDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Save, DontSave, Cancel };

    explicit ExitQueryDialog(QWidget* parent = nullptr);

    Choice GetChoice() const { return choice_; }
    bool DontAskAgain() const;

    // Shows the dialog modally; `dontAskAgain` receives the check box.
    static Choice Ask(QWidget* parent, bool& dontAskAgain);

private:
    void Finish(Choice choice);

    Choice choice_ = Choice::Cancel;
    QCheckBox* dontAsk_;
};

} // namespace lk
