/*
 * Retries the message-service connection on a single-shot timer whose waits come from
 * ReconnectBackoff. A lost connection schedules a wait; the timer or the operator then runs
 * Attempt, which connects and registers through the link and either resets the back-off or
 * schedules the next wait. An operator disconnect stops the retries until an operator reconnect.
 */
#include "messaging/LinkReconnector.h"

#include "messaging/DetectorLink.h"
#include "platform/DebugLog.h"

#include <QTime>
#include <QTimer>
#include <algorithm>

namespace lk {

int ReconnectBackoff::Next() {
    const int wait = nextMs_;
    // Doubling stops once past half the longest, so the wait never overflows: 1000 and 30000 give
    // 1000, 2000, 4000, 8000, 16000, then 30000 from then on.
    nextMs_ = std::min(longestMs_, nextMs_ > longestMs_ / 2 ? longestMs_ : nextMs_ * 2);
    return wait;
}

LinkReconnector::LinkReconnector(DetectorLink& link, ReconnectBackoff backoff, QObject* parent)
    : QObject(parent), link_(link), backoff_(backoff), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &LinkReconnector::TryNow);
    connect(&link_, &DetectorLink::connectionLost, this, &LinkReconnector::OnConnectionLost);
}

bool LinkReconnector::Waiting() const {
    return timer_->isActive();
}

void LinkReconnector::OperatorDisconnected() {
    operatorDisconnected_ = true;
    timer_->stop();
    emit statusChanged(QString());
}

void LinkReconnector::OperatorReconnect() {
    operatorDisconnected_ = false;
    backoff_.Reset();
    Attempt();
}

void LinkReconnector::TryNow() {
    if (link_.IsConnected()) {
        timer_->stop();
        backoff_.Reset();
        emit statusChanged(QString());
        return;
    }
    Attempt();
}

void LinkReconnector::Attempt() {
    timer_->stop();
    if (link_.ShutdownRequested())
        return;
    ++attempts_;
    DebugLog::Write(QStringLiteral("reconnecting to the message service %1:%2 (attempt %3)")
                        .arg(link_.ServiceAddress())
                        .arg(link_.ServicePort())
                        .arg(attempts_));
    // While set, the connectionLost that the attempt itself raises is ignored, so one failure
    // schedules one wait.
    attempting_ = true;
    link_.ConnectAndRegister();
    attempting_ = false;
    if (link_.IsConnected()) {
        backoff_.Reset();
        emit statusChanged(QString());
    } else {
        ScheduleNext();
    }
}

void LinkReconnector::OnConnectionLost() {
    // A failed attempt reports the loss too; the attempt itself schedules the next one.
    if (attempting_ || timer_->isActive())
        return;
    ScheduleNext();
}

void LinkReconnector::ScheduleNext() {
    if (operatorDisconnected_ || link_.ShutdownRequested())
        return;
    const int wait = backoff_.Next();
    timer_->start(wait);
    // Shows the wait rounded up to whole seconds (1500 ms as 2) and the time of day at which it
    // ends.
    emit statusChanged(
        QStringLiteral("与消息服务的连接已断开，%1 秒后重新连接（%2）")
            .arg((wait + 999) / 1000)
            .arg(QTime::currentTime().addMSecs(wait).toString(QStringLiteral("H:mm:ss"))));
}

} // namespace lk
