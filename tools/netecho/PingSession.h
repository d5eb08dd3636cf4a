#pragma once
#include "netecho/PingCommand.h"
#include "netecho/PingOutput.h"

#include <QObject>
#include <QProcess>

class QHostInfo;

namespace netecho {

// One target being pinged: the name resolved first, then the system's ping run with an
// argument list, every line read as it comes, stoppable at any time.
class PingSession : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Resolving, Running, Done };

    explicit PingSession(QObject* parent = nullptr);
    ~PingSession() override;

    // Checks the target and the options; false with the reason on `failed` (nothing runs).
    bool Start(const QString& target, const PingOptions& options);
    // Ends the run (the figures so far are the summary).
    void Stop();
    State GetState() const { return state_; }
    const QHostAddress& Address() const { return address_; }

signals:
    void resolved(const QHostAddress& address);
    void lineRead(const netecho::PingEvent& event);
    void finished(const netecho::PingSummary& summary, const QString& problem);
    void failed(const QString& reason);

private:
    void OnLookup(const QHostInfo& info);
    void Run();
    void Deliver(const QList<PingEvent>& events);
    void Finish(const QString& problem);

    State state_ = State::Idle;
    PingOptions options_;
    QHostAddress address_;
    int lookupId_ = -1;
    QProcess* process_ = nullptr;
    PingOutputParser parser_;
    PingTally tally_;
    QByteArray errors_;
};

} // namespace netecho
