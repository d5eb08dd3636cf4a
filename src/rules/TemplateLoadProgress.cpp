/*
 * A small progress box: a label over a bar that shows no percentage text. SetMax sets the range
 * and returns to 0, SetPosition moves the bar, and Position reads it back. Each change repaints
 * the bar at once, so it is drawn even while the caller keeps the event loop busy.
 */
#include "rules/TemplateLoadProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lk {

TemplateLoadProgress::TemplateLoadProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      label_(new QLabel(QStringLiteral("加载模版 ..."), this)), bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("TemplateLoadProgress"));
    setWindowTitle(QStringLiteral("入侵侦测系统"));
    // Closing deletes the box, so the caller must not use the pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    bar_->setTextVisible(false);
    resize(320, 90);
}

void TemplateLoadProgress::SetMax(int max) {
    bar_->setRange(0, max);
    bar_->setValue(0);
    bar_->repaint();
}

void TemplateLoadProgress::SetPosition(int position) {
    // Positions past the range stop at the end: with a maximum of 10, a position of 12 shows 10.
    bar_->setValue(std::min(position, bar_->maximum()));
    bar_->repaint();
}

int TemplateLoadProgress::Position() const {
    return bar_->value();
}

} // namespace lk
