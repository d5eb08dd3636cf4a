/*
 * Records one TCP session at a time. Start turns a pattern into a Base64-encoded rule, sends it as
 * a start request and, for a nonzero duration, arms a single-shot timer whose timeout calls Stop.
 * Stop sends the same rule with active 0 and then clears its rule id.
 */
#include "detectors/SessionRecorder.h"

#include "platform/WindowMessage.h"
#include "public/Base64.h"

namespace lk {

namespace {
const QString kAnyAddress = QStringLiteral("0.0.0.0");
}

SessionRecorder::SessionRecorder(Request request, Pause pause)
    : request_(std::move(request)), pause_(std::move(pause)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Stop(); });
}

QByteArray SessionRecorder::RuleText(const SessionPattern& p) {
    QByteArray text = "alert tcp ";
    text += p.source == kAnyAddress ? QByteArray("any") : p.source.toLatin1();
    text += ' ';
    text += p.sourcePort == 0 ? QByteArray("any") : QByteArray::number(p.sourcePort);
    text += " <> ";
    text += p.destination == kAnyAddress ? QByteArray("any") : p.destination.toLatin1();
    text += ' ';
    text += QByteArray::number(p.destinationPort);
    text += " (msg:\"TCP SESSION\")";
    return text;
}

QByteArray SessionRecorder::RequestBody(const SessionRule& r) {
    QByteArray body = "<rule>\n<rulesession ruleid=\"" + QByteArray::number(r.ruleid) +
                      "\" danger=\"" + QByteArray::number(r.danger) + "\" action=\"" +
                      QByteArray::number(r.action) + "\" active=\"" + QByteArray::number(r.active) +
                      "\" ruletext=\"" + r.ruletext + "\" msg=\"" + r.msg + "\" />\n</rule>";
    // A body over kMaxBodyBytes comes back empty, and Start still sends it.
    return body.size() <= kMaxBodyBytes ? body : QByteArray();
}

void SessionRecorder::Start(const SessionPattern& pattern, int seconds) {
    if (Active()) {
        Stop();
        if (pause_)
            pause_(kRestartPauseMs);
    }
    rule_.ruleid = SessionRule::kRuleId;
    rule_.danger = 1;
    rule_.action = SessionRule::kAction;
    rule_.active = 1;
    rule_.ruletext = Base64Encode(RuleText(pattern));
    rule_.msg = "TCP SESSION";
    if (request_)
        request_(WM_SESSION_START, target_, RequestBody(rule_));
    // Clamped to 0..kMaxSeconds; 0 arms no timer, so the session lasts until Stop.
    seconds = qBound(0, seconds, kMaxSeconds);
    if (seconds != 0)
        timer_.start(seconds * 1000);
}

void SessionRecorder::Stop() {
    timer_.stop();
    if (!Active())
        return;
    rule_.active = 0;
    // Built before the id is cleared so that the stop request carries the rule's id.
    const QByteArray body = RequestBody(rule_);
    rule_.ruleid = 0;
    if (request_)
        request_(WM_SESSION_STOP, target_, body);
}

} // namespace lk
