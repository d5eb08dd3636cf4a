/*
 * Shows one ping run in a tab. It holds a read-only log of the lines its PingSession delivers, a
 * summary label filled when the run ends or fails, and a stop button that is enabled only while
 * the run is active. Start clears the page and hands the target and options to the session. Every
 * start, finish or failure is reported through stateChanged so the window can update the tab.
 */
#include "netecho/PingPane.h"

#include "netecho/PingSession.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace netecho {

namespace {
// Cap on log lines; once it is reached the oldest lines drop off the top, which keeps an unlimited
// run's log bounded.
constexpr int kMaxLines = 10000;
} // namespace

PingPane::PingPane(QWidget* parent)
    : QWidget(parent), session_(new PingSession(this)), log_(new QPlainTextEdit(this)),
      summary_(new QLabel(this)), stop_(new QPushButton(QStringLiteral("停止"), this)) {
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(kMaxLines);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stop stays disabled until a run has actually started.
    stop_->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log_);
    layout->addWidget(summary_);
    layout->addWidget(stop_, 0, Qt::AlignRight);

    connect(stop_, &QPushButton::clicked, session_, &PingSession::Stop);
    connect(session_, &PingSession::resolved, this, [this](const QHostAddress& address) {
        const QString shown = address.toString();
        log_->appendPlainText(target_ == shown
                                  ? QStringLiteral("正在 ping %1 ...").arg(shown)
                                  : QStringLiteral("正在 ping %1 [%2] ...").arg(target_, shown));
    });
    connect(session_, &PingSession::lineRead, this, [this](const PingEvent& e) {
        const QString line = EventLine(e);
        if (!line.isEmpty())
            log_->appendPlainText(line);
    });
    connect(session_, &PingSession::finished, this,
            [this](const PingSummary& summary, const QString& problem) {
                // A problem, such as ping's error output, goes on its own line below the figures.
                summary_->setText(problem.isEmpty() ? summary.Text()
                                                    : summary.Text() + QLatin1Char('\n') + problem);
                stop_->setEnabled(false);
                emit stateChanged();
            });
    // A refused start or a failed lookup shows only the reason, with no figures.
    connect(session_, &PingSession::failed, this, [this](const QString& reason) {
        summary_->setText(reason);
        stop_->setEnabled(false);
        emit stateChanged();
    });
}

bool PingPane::Start(const QString& target, const PingOptions& options) {
    target_ = target.trimmed();
    // Clearing comes before the session starts because a refused start emits failed at once, and
    // its reason must survive in the summary.
    log_->clear();
    summary_->clear();
    if (!session_->Start(target, options))
        return false;
    stop_->setEnabled(true);
    emit stateChanged();
    return true;
}

bool PingPane::Running() const {
    const auto state = session_->GetState();
    // Resolving counts as running, so the tab icon also shows during the name lookup.
    return state == PingSession::State::Resolving || state == PingSession::State::Running;
}

QString PingPane::EventLine(const PingEvent& e) {
    switch (e.kind) {
    case PingEvent::Kind::Reply:
        return QStringLiteral("来自 %1 的回复: 序号=%2 时间=%3 ms TTL=%4%5")
            .arg(e.from)
            .arg(e.sequence)
            .arg(e.timeMs < 0 ? QStringLiteral("?") : QString::number(e.timeMs, 'f', 3))
            .arg(e.ttl < 0 ? QStringLiteral("?") : QString::number(e.ttl))
            .arg(e.duplicate ? QStringLiteral(" (重复)") : QString());
    case PingEvent::Kind::NoReply:
        return QStringLiteral("序号=%1 请求超时").arg(e.sequence);
    case PingEvent::Kind::Error:
        // An error shows the whole line as ping printed it, after the sequence number.
        return QStringLiteral("序号=%1 %2").arg(e.sequence).arg(e.text);
    case PingEvent::Kind::Totals:
    case PingEvent::Kind::RoundTrip:
        return {}; // shown in the summary
    case PingEvent::Kind::Other:
        // Ping's opening PING line and its statistics banner starting with --- are hidden; any
        // other unrecognized line passes through as is.
        return e.text.startsWith(QLatin1String("PING ")) || e.text.startsWith(QLatin1String("---"))
                   ? QString()
                   : e.text;
    }
    return {};
}

} // namespace netecho
