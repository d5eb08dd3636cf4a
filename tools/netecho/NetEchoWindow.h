#pragma once
#include <QMainWindow>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace netecho {

// The ping window: the target and the options on top, one page per target below, so that
// several targets can run side by side.
class NetEchoWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit NetEchoWindow(QWidget* parent = nullptr);

    // Starts a page for `target` with the options shown.
    void Ping(const QString& target);

private:
    void StartTarget();

    QComboBox* target_;
    QSpinBox* count_;
    QDoubleSpinBox* interval_;
    QSpinBox* size_;
    QSpinBox* timeout_;
    QTabWidget* pages_;
    QLabel* status_;
};

} // namespace netecho
