/*
 * Runs one ping target as a small state machine: Idle, Resolving while a host name is looked up,
 * Running while the ping process runs, then Done. Start checks everything before doing any work.
 * It then either runs at once for an address or waits for OnLookup. Run starts the process, and
 * its output goes through the parser and the tally and out as lineRead. Finish is reached by
 * process exit, a failed start or Stop, and is guarded by state so each run emits finished once.
 */
#include "netecho/PingSession.h"

#include <QHostInfo>

namespace netecho {

namespace {
// Cap in bytes on the error output kept from ping; anything beyond it is dropped.
constexpr qsizetype kMaxErrorText = 4096;
} // namespace

PingSession::PingSession(QObject* parent) : QObject(parent) {}

// A session destroyed mid-run cancels its lookup and kills its process, disconnecting first so
// none of the handlers in Run fire during teardown; the wait is bounded at one second.
PingSession::~PingSession() {
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

bool PingSession::Start(const QString& typed, const PingOptions& options) {
    // A second Start while busy is refused without a failed signal; a Start after Done begins a
    // fresh run.
    if (state_ == State::Resolving || state_ == State::Running)
        return false;
    if (const std::optional<QString> bad = options.Check()) {
        emit failed(*bad);
        return false;
    }
    const auto checked = PingTarget::Check(typed);
    if (const auto* reason = std::get_if<QString>(&checked)) {
        emit failed(*reason);
        return false;
    }
    if (PingProgram().isEmpty()) {
        emit failed(QStringLiteral("找不到系统的 ping 程序"));
        return false;
    }
    options_ = options;
    // The parser, the tally and the collected errors are reset so figures from an earlier run do
    // not leak into this one.
    parser_ = PingOutputParser();
    tally_ = PingTally();
    errors_.clear();
    const PingTarget& target = std::get<PingTarget>(checked);
    if (target.address) {
        address_ = *target.address;
        state_ = State::Running;
        emit resolved(address_);
        // An address skips the lookup, so resolved is emitted before Start returns.
        Run();
    } else {
        state_ = State::Resolving;
        lookupId_ = QHostInfo::lookupHost(target.hostName, this, &PingSession::OnLookup);
    }
    return true;
}

void PingSession::OnLookup(const QHostInfo& info) {
    // The id is spent once the callback arrives, and any result that comes after Stop has changed
    // the state is ignored.
    lookupId_ = -1;
    if (state_ != State::Resolving)
        return;
    const QList<QHostAddress> addresses = info.addresses();
    if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
        state_ = State::Done;
        emit failed(QStringLiteral("无法解析 %1：%2").arg(info.hostName(), info.errorString()));
        return;
    }
    // An IPv4 address when there is one, as most hosts answer ping there.
    address_ = addresses.first();
    for (const QHostAddress& a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address_ = a;
            break;
        }
    }
    state_ = State::Running;
    emit resolved(address_);
    Run();
}

void PingSession::Run() {
    // A new process for each run; it stays a child of the session until Finish hands it off for
    // deletion.
    process_ = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // the lines read below
    process_->setProcessEnvironment(env);
    connect(process_, &QProcess::readyReadStandardOutput, this,
            [this] { Deliver(parser_.Feed(process_->readAllStandardOutput())); });
    connect(process_, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray more = process_->readAllStandardError();
        // Taking only the room left keeps errors_ at most kMaxErrorText bytes; a full buffer takes
        // nothing more.
        errors_ += more.left(kMaxErrorText - errors_.size());
    });
    connect(process_, &QProcess::finished, this, [this] {
        // Output still buffered at exit is read first, then an unterminated last line is flushed,
        // so the totals line is counted before the summary is built.
        Deliver(parser_.Feed(process_->readAllStandardOutput()));
        Deliver(parser_.Finish());
        Finish(QString::fromLocal8Bit(errors_).trimmed());
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // Only a failed start ends the run here; a process that starts and then stops, crashed or
        // not, ends through the finished handler.
        if (e == QProcess::FailedToStart)
            Finish(QStringLiteral("无法启动 ping：%1").arg(process_->errorString()));
    });
    // Opened read-only, so nothing is written to ping's input.
    process_->start(PingProgram(), PingArguments(address_, options_), QIODevice::ReadOnly);
}

// Every event goes into the tally before it goes out on lineRead, whether or not the pane shows
// it.
void PingSession::Deliver(const QList<PingEvent>& events) {
    for (const PingEvent& e : events) {
        tally_.Add(e);
        emit lineRead(e);
    }
}

void PingSession::Stop() {
    // Stopping during a lookup emits finished with the empty tally, so the summary shows nothing
    // sent.
    if (state_ == State::Resolving) {
        QHostInfo::abortHostLookup(lookupId_);
        lookupId_ = -1;
        state_ = State::Done;
        emit finished(tally_.Summary(), QString());
        return;
    }
    // Stop on an Idle or Done session does nothing.
    if (state_ == State::Running && process_)
        Finish(QString());
}

void PingSession::Finish(const QString& problem) {
    // Only the first call per run acts; later ones, such as errorOccurred after Stop, return here.
    if (state_ != State::Running)
        return;
    state_ = State::Done;
    if (process_) {
        QProcess* process = process_;
        process_ = nullptr;
        // Disconnecting first keeps the kill from triggering the finished handler and its output
        // path a second time.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // A still-running process is deleted only once it has exited.
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
        } else {
            process->deleteLater();
        }
    }
    // Stop passes an empty problem, while a process exit passes its trimmed error output.
    emit finished(tally_.Summary(), problem);
}

} // namespace netecho
