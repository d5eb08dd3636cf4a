#pragma once
#include <QWidget>

class QTimer;

namespace lk {

// The start-up picture: borderless, on top, centred on the screen, gone after three seconds.
// It deletes itself when closed.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 3000;
    static constexpr QSize kSize{400, 250};

    explicit SplashScreen(QWidget* parent = nullptr);
    QTimer* Timer() const { return timer_; }
    // The picture, also used where a smaller copy of it is wanted.
    static QPixmap Picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
};

} // namespace lk
