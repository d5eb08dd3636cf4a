#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

namespace lk {

// The progress box shown while a template loads: a label and a bar repainted at every step.
class TemplateLoadProgress : public QDialog {
    Q_OBJECT
public:
    explicit TemplateLoadProgress(QWidget* parent = nullptr);
    // Sets the bar's maximum and its position to 0.
    void SetMax(int max);
    void SetPosition(int position);
    int Position() const;

private:
    QLabel* label_;
    QProgressBar* bar_;
};

} // namespace lk
