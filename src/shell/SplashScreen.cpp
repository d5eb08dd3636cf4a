/*
 * Shows a fixed-size borderless start-up window centred on the primary screen that closes itself
 * through a single-shot timer and, being delete-on-close, frees itself then. Picture paints the
 * whole artwork into a pixmap; paintEvent draws a cached copy of it on each paint and adds the
 * starting line on top.
 */
#include "shell/SplashScreen.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace lk {

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("SplashScreen"));
    // A closed splash is freed, so any pointer kept to it dangles unless it is a guarding
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kSize);
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), kSize);
        // Centred on the available area, which leaves out task bars; e.g. an available area of
        // 1920 by 1040 at the origin puts the top-left at (760, 395).
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    timer_->setObjectName(QStringLiteral("splashTimer"));
    timer_->setSingleShot(true);
    timer_->setInterval(kShowMs);
    // The timer is a child of the window; its timeout calls close, which through delete-on-close
    // also ends the timer.
    connect(timer_, &QTimer::timeout, this, &QWidget::close);
    timer_->start();
}

// The gradient fills the whole area first, so the uninitialised pixmap content never shows.
QPixmap SplashScreen::Picture() {
    QPixmap pixmap(kSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(kSize));

    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, QColor(0x1d, 0x2b, 0x4f));
    sky.setColorAt(1.0, QColor(0x4a, 0x5f, 0x9c));
    p.fillRect(area, sky);

    // Two ridges of hills with a haze between them.
    QPainterPath far;
    // Each ridge is closed down to the bottom edge at y 250 so the fill covers everything below
    // its curve.
    far.moveTo(0, 190);
    far.cubicTo(90, 130, 170, 175, 250, 140);
    far.cubicTo(310, 115, 360, 150, 400, 135);
    far.lineTo(400, 250);
    far.lineTo(0, 250);
    p.fillPath(far, QColor(0x6d, 0x7f, 0xb8, 200));
    QPainterPath near;
    near.moveTo(0, 215);
    near.cubicTo(120, 180, 220, 225, 400, 190);
    near.lineTo(400, 250);
    near.lineTo(0, 250);
    p.fillPath(near, QColor(0x2a, 0x36, 0x63));

    // A larkspur spike: a stem with blossoms narrowing to the top.
    p.setPen(QPen(QColor(0x7b, 0xa0, 0x5b), 3));
    p.drawLine(QPointF(330, 225), QPointF(330, 70));
    // Seven blossom pairs rising 20 pixels per step with the radius shrinking by one: i 0 gives y
    // 200 and radius 11, i 6 gives y 80 and radius 5; each right blossom sits 6 pixels above its
    // left one.
    for (int i = 0; i < 7; ++i) {
        const qreal y = 200 - i * 20;
        const qreal r = 11 - i;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9b, 0x8c, 0xf0));
        p.drawEllipse(QPointF(330 - r * 0.8, y), r, r * 0.8);
        p.drawEllipse(QPointF(330 + r * 0.8, y - 6), r, r * 0.8);
    }

    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(28, 40, 280, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("岚镜"));
    // Starts from the bold title font, so bold must be switched off again.
    QFont sub = p.font();
    sub.setPixelSize(18);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRectF(30, 98, 280, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("网络入侵侦测系统 · 中央控制台"));
    // Inherits the unbolded subtitle font and only changes its size.
    QFont small = p.font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(0xd8, 0xdc, 0xf0));
    p.drawText(QRectF(30, 128, 280, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("版本 2.5 (SP1)"));
    return pixmap;
}

void SplashScreen::paintEvent(QPaintEvent*) {
    // Painted once on the first paint and reused by every later paint for the rest of the run.
    static const QPixmap picture = Picture();
    QPainter p(this);
    p.drawPixmap(0, 0, picture);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(0xd8, 0xdc, 0xf0));
    // Drawn at y 214, over the near ridge of the picture.
    p.drawText(QRectF(30, 214, 200, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("正在启动…"));
}

} // namespace lk
