/*
 * Shows one query's state in a line: a label, a progress bar and a cancel button. Start shows the
 * bar and the button, while Finish and Fail hide them; Fail also colours the text red. Running
 * reads the cancel button's visibility, so it is true from Start until Finish or Fail.
 */
#include "tallyglass/QueryStatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tallyglass {

QueryStatus::QueryStatus(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_, 1);
    layout->addWidget(bar_);
    layout->addWidget(cancel_);
    label_->setObjectName(QStringLiteral("statusText"));
    bar_->setMaximumWidth(220);
    bar_->setTextVisible(false);
    cancel_->setObjectName(QStringLiteral("cancelQuery"));
    connect(cancel_, &QPushButton::clicked, this, &QueryStatus::cancelRequested);
    Stop();
}

void QueryStatus::Start(const QString& text) {
    label_->setStyleSheet(QString());
    label_->setText(text);
    // A 0..0 range makes the bar a busy indicator.
    bar_->setRange(0, 0);
    bar_->show();
    cancel_->show();
    cancel_->setEnabled(true);
}

void QueryStatus::Progress(qint64 done, qint64 total, const QString& text) {
    if (total > 0) {
        bar_->setRange(0, 1000);
        // Progress is counted in thousandths, e.g. 250 done of 1000 sets 250; the value is clamped
        // to 0..1000, and a total of 0 or less leaves the bar as it is.
        bar_->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
    }
    label_->setText(text);
}

void QueryStatus::Finish(const QString& text) {
    Stop();
    label_->setStyleSheet(QString());
    label_->setText(text);
}

void QueryStatus::Fail(const QString& reason) {
    Stop();
    label_->setStyleSheet(QStringLiteral("color: #b00000;"));
    label_->setText(reason);
}

void QueryStatus::Stop() {
    bar_->hide();
    cancel_->hide();
}

bool QueryStatus::Running() const {
    return !cancel_->isHidden();
}

QString QueryStatus::Text() const {
    return label_->text();
}

} // namespace tallyglass
