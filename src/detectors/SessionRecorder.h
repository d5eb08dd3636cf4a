#pragma once
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <functional>

namespace lk {

// What the operator asks to record: an address and port on each side; "0.0.0.0" and source
// port 0 mean any.
struct SessionPattern {
    QString source = QStringLiteral("0.0.0.0");
    int sourcePort = 0;
    QString destination = QStringLiteral("0.0.0.0");
    int destinationPort = 1;
};

// The one-rule request a detector records sessions by.
struct SessionRule {
    static constexpr quint32 kRuleId = 100000;
    static constexpr quint32 kAction = 0x40000;
    quint32 ruleid = 0; // 0: no recording is active
    quint32 danger = 1;
    quint32 action = kAction;
    quint32 active = 0;
    QByteArray ruletext; // Base64 of the rule text
    QByteArray msg = "TCP SESSION";
};

// The TCP session recording of one detector: builds the request bodies, keeps the recording
// that was started last and its stop timer, and sends start and stop through the main window
// (`request`: window message number, target address in network order, body).
class SessionRecorder {
public:
    static constexpr int kMaxBodyBytes = 2047;
    static constexpr int kMaxSeconds = 99999;
    static constexpr int kRestartPauseMs = 1000;

    using Request = std::function<void(int number, quint32 netAddress, const QByteArray& body)>;
    using Pause = std::function<void(int ms)>;

    SessionRecorder(Request request, Pause pause);

    static QByteArray RuleText(const SessionPattern& pattern);
    // The request body; empty when it would not fit kMaxBodyBytes.
    static QByteArray RequestBody(const SessionRule& rule);

    // The detector the next start and stop go to (network order).
    void SetTarget(quint32 netAddress) { target_ = netAddress; }
    quint32 Target() const { return target_; }

    // Stops a running recording first (then pauses), starts the new one and arms the stop
    // timer unless `seconds` is 0.
    void Start(const SessionPattern& pattern, int seconds);
    // Stops the running recording, if any, and disarms the timer.
    void Stop();

    bool Active() const { return rule_.ruleid != 0; }
    const SessionRule& Rule() const { return rule_; }
    QTimer& StopTimer() { return timer_; }

private:
    Request request_;
    Pause pause_;
    quint32 target_ = 0;
    SessionRule rule_;
    QTimer timer_;
};

} // namespace lk
