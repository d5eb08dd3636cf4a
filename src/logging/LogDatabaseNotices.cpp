/*
 * Turns the log database's reachability signal and its dropped-row counts into text for the main
 * window. A change of reachability goes to both hooks at once. Two timers poll the drop counts:
 * the status timer shows any change, and the log timer writes only when a count has grown past
 * what it last wrote. A hook left empty is skipped.
 */
#include "logging/LogDatabaseNotices.h"

#include <QTimer>

namespace lk {

QString LogDatabaseNotices::UnreachableText() {
    return QStringLiteral("日志数据库无法连接，日志记录暂存在队列中，恢复后写入");
}

QString LogDatabaseNotices::BackText() {
    return QStringLiteral("日志数据库已恢复连接");
}

QString LogDatabaseNotices::DroppedText(qint64 alerts, qint64 sysLog) {
    QString text = QStringLiteral("日志数据库写入队列已满：未记录%1条告警").arg(alerts);
    // The alert count is always in the text, even at zero; the system log part appears only when
    // it is above zero.
    if (sysLog > 0)
        text += QStringLiteral("，%1条系统日志").arg(sysLog);
    return text;
}

LogDatabaseNotices::LogDatabaseNotices(std::shared_ptr<LogDatabase> logs, Hooks hooks,
                                       std::chrono::milliseconds statusEvery,
                                       std::chrono::milliseconds logEvery, QObject* parent)
    : QObject(parent), logs_(std::move(logs)), hooks_(std::move(hooks)),
      statusTimer_(new QTimer(this)), logTimer_(new QTimer(this)) {
    connect(logs_.get(), &LogDatabase::reachabilityChanged, this,
            &LogDatabaseNotices::OnReachability);
    // `Reachable()` is empty before the first answer, and that compares unequal to false, so only
    // a database already known to be down is announced here.
    if (logs_->Reachable() == false)
        OnReachability(false);
    statusTimer_->setInterval(statusEvery);
    connect(statusTimer_, &QTimer::timeout, this, &LogDatabaseNotices::ShowDropped);
    statusTimer_->start();
    logTimer_->setInterval(logEvery);
    connect(logTimer_, &QTimer::timeout, this, &LogDatabaseNotices::LogDropped);
    logTimer_->start();
}

void LogDatabaseNotices::OnReachability(bool reachable) {
    const QString text = reachable ? BackText() : UnreachableText();
    if (hooks_.status)
        hooks_.status(text);
    if (hooks_.systemLog)
        hooks_.systemLog(text);
}

void LogDatabaseNotices::ShowDropped() {
    const qint64 alerts = logs_->AlertsDropped();
    const qint64 sysLog = logs_->SysLogDropped();
    // Equality, not growth, is checked, so any change of either count is shown, and an unchanged
    // count keeps the status bar quiet.
    if (alerts == shownAlerts_ && sysLog == shownSysLog_)
        return;
    shownAlerts_ = alerts;
    shownSysLog_ = sysLog;
    if (hooks_.status)
        hooks_.status(DroppedText(alerts, sysLog));
}

void LogDatabaseNotices::LogDropped() {
    const qint64 alerts = logs_->AlertsDropped();
    const qint64 sysLog = logs_->SysLogDropped();
    // Only growth is written. For example, with 5 alerts and 0 rows logged, a poll giving 5 and 3
    // writes the text; a later poll giving 5 and 3 again writes nothing.
    if (alerts <= loggedAlerts_ && sysLog <= loggedSysLog_)
        return;
    loggedAlerts_ = alerts;
    loggedSysLog_ = sysLog;
    if (hooks_.systemLog)
        hooks_.systemLog(DroppedText(alerts, sysLog));
}

} // namespace lk
