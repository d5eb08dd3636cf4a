/*
 * Runs one simulated detector host over a single TCP link to the message service. Connect and
 * Reconnect open the socket and retry on error. Attach wraps the socket in a PeerLink and sends
 * one Register frame per detector, and OnFrame moves the host to Online once every registration
 * has been answered. While Online, OnFrame routes frames either to detectors by object type or to
 * the host channel handlers. Detectors answer through Report and Reply, which share the message
 * counter, the fault options and Send, while GoOffline and OnClosed decide from state_ whether the
 * host reconnects soon, after a restart delay, or never.
 */
#include "detector-sim/SimHost.h"

#include "common/Ipv4.h"
#include "common/ToolLog.h"
#include "messaging/MessageTypes.h"
#include "public/Base64.h"
#include "public/GbkText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

namespace lk::tools {

SimHost::SimHost(quint32 address, int platform, const SimOptions& options,
                 std::shared_ptr<const EventPool> pool, quint32 seed, QObject* parent)
    : QObject(parent), address_(address), options_(options), pool_(std::move(pool)), rng_(seed),
      seed_(seed), sandbox_(options.sandboxRoot + '/' + Dotted(address), platform),
      receiver_(sandbox_) {
    // Runs in the constructor, so the rule file is on disk before any detector is added or the
    // host connects.
    WriteInitialRuleFile();
}

SimHost::~SimHost() {
    // Clears the close callback so that a link closing during or after destruction can no longer
    // call OnClosed on this host.
    if (link_)
        link_->onClosed = nullptr;
}

// The rule file the detector program reads at start and on every reload.
void SimHost::WriteInitialRuleFile() {
    const QString folder = sandbox_.LocalRuleFolder();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/rule.xml"));
    // An existing rule file is left untouched across runs, and a file that cannot be opened is
    // skipped without any error.
    if (file.exists() || !file.open(QIODevice::WriteOnly))
        return;
    // The --rule-version option wins; otherwise the rule library's own version is used.
    const QString version =
        options_.ruleVersion.isEmpty() ? pool_->Version() : options_.ruleVersion;
    QByteArray model = ToGbk(pool_->TemplateName());
    // The model name is the GBK template name in Base64, with a single space encoded in its place
    // when the name is empty; the timestamp uses unpadded month, day and hour.
    file.write("<root>\n<rulever value=\"" + ToGbk(version) + "\" />\n<lastupdate value=\"" +
               QDateTime::currentDateTime().toString(u"yyyy-M-d H:mm:ss").toLatin1() +
               "\" />\n<modelname value=\"" + Base64Encode(model.isEmpty() ? " " : model) +
               "\" />\n</root>");
}

SimDetector& SimHost::Add(const DetectorConfig& config) {
    // Mixes the host seed, object type and address into a per-detector seed, wrapping in 32 bits;
    // e.g. host seed 1, type 4 and address 100 give 7919 + 418916 + 100 = 426935.
    const quint32 seed = seed_ * 7919u + quint32(config.objectType) * 104729u + config.address;
    // Detectors see the host only through its private DetectorOutput base, so their output arrives
    // in Report and Reply.
    DetectorOutput& output = *this;
    detectors_.push_back(
        std::make_unique<SimDetector>(config, options_, pool_, sandbox_, output, seed));
    return *detectors_.back();
}

SimDetector* SimHost::Find(int objectType) const {
    // Returns the first detector of that object type, so a second detector of the same type on
    // this host is never found; returns nullptr when none matches.
    for (const auto& d : detectors_)
        if (d->ObjectType() == objectType)
            return d.get();
    return nullptr;
}

std::vector<SimDetector*> SimHost::Detectors() const {
    std::vector<SimDetector*> list;
    for (const auto& d : detectors_)
        list.push_back(d.get());
    return list;
}

void SimHost::Connect() {
    // Cleared first so that a failure of this attempt can schedule the next one.
    reconnectScheduled_ = false;
    // A host that was shut down never reconnects, and an existing link means an earlier attempt
    // already succeeded.
    if (state_ == State::Down || link_)
        return;
    auto* socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        // Both handlers are removed from the socket once it connects, so later errors on the live
        // link never reach the retry path below.
        socket->disconnect(this);
        Attach(socket);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        socket->disconnect(this);
        // A failed socket is deleted later, and a new attempt is scheduled after the reconnect
        // delay.
        socket->deleteLater();
        Reconnect(options_.reconnectDelayMs);
    });
    socket->connectToHost(options_.serviceHost, options_.servicePort);
}

void SimHost::Reconnect(int delayMs) {
    // Keeps at most one pending timer, however many closes and errors arrive, and never schedules
    // one for a host that is Down.
    if (reconnectScheduled_ || state_ == State::Down)
        return;
    reconnectScheduled_ = true;
    QTimer::singleShot(delayMs, this, &SimHost::Connect);
}

void SimHost::Attach(QTcpSocket* socket) {
    link_ = new PeerLink(socket, ++linkIds_, PeerLink::kDefaultBacklogBytes, this);
    link_->onFrame = [this](PeerLink&, const Frame& f) { OnFrame(f); };
    link_->onClosed = [this](PeerLink&) { OnClosed(); };
    // Registration restarts from scratch on every link, dropping stale msgids and accepted types
    // from an earlier link.
    state_ = State::Registering;
    pendingRegistrations_.clear();
    accepted_.clear();
    for (const auto& d : detectors_) {
        TOIHeader h;
        h.type = TOIType::Register;
        h.msgid = ++counter_;
        h.sip = address_;
        h.sobj = d->ObjectType();
        h.dip = address_;
        h.dobj = ObjType::IdsChannel;
        // Remembers which object type this msgid registers, so OnFrame can match the service's
        // Success or Failure reply to it; the body names the platform code, e.g. platform:6
        // followed by CRLF.
        pendingRegistrations_.insert(h.msgid, d->ObjectType());
        Send(encoder_.Encode(h, "platform:" + QByteArray::number(d->Config().platform) + "\r\n"));
    }
}

void SimHost::OnClosed() {
    if (link_) {
        // The frame handler is cleared at once, but the link is deleted only later, because this
        // runs from the link's own close callback.
        link_->onFrame = nullptr;
        link_->deleteLater();
        link_ = nullptr;
    }
    // Unanswered registrations and any half-received file are discarded along with the link.
    pendingRegistrations_.clear();
    receiver_.Reset();
    // Down stays disconnected. Restarting waits the restart delay and keeps its state until the
    // next link attaches. Any other state becomes Offline and retries after the reconnect delay.
    switch (state_) {
    case State::Down:
        break;
    case State::Restarting:
        ToolLog::Line(Dotted(address_) + QStringLiteral(": restarting"));
        Reconnect(options_.restartDelayMs);
        break;
    default:
        ToolLog::Line(Dotted(address_) + QStringLiteral(": connection lost"));
        state_ = State::Offline;
        Reconnect(options_.reconnectDelayMs);
        break;
    }
}

void SimHost::GoOffline(State next, const QString& why) {
    // The reason goes into the first detector's log before the detectors halt.
    Speaker().Log(why);
    for (const auto& d : detectors_)
        d->Halt();
    // state_ is set before the link closes, because OnClosed chooses the reconnect delay, or no
    // reconnect at all, from it.
    state_ = next;
    // Only a restart starts the detectors again after re-registering; a shutdown leaves them
    // halted.
    bootPending_ = next == State::Restarting;
    if (link_)
        link_->Close();
}

void SimHost::Tick(qint64 nowMs, double elapsedSeconds) {
    if (state_ != State::Online)
        return;
    const double perMinute = options_.faults.disconnectsPerMinute;
    // Drops the link with probability rate/60 times the elapsed seconds; e.g. 6 per minute with
    // 0.5 s ticks gives 0.05. The detectors skip the tick in which the link drops.
    if (perMinute > 0 &&
        std::uniform_real_distribution<double>(0, 1)(rng_) < perMinute / 60.0 * elapsedSeconds) {
        ToolLog::Line(Dotted(address_) + QStringLiteral(": dropping the connection (fault)"));
        link_->Close();
        return;
    }
    for (const auto& d : detectors_)
        d->Tick(nowMs, elapsedSeconds);
}

void SimHost::OnFrame(const Frame& frame) {
    const TOIHeader& h = frame.header;
    // Registration replies from the host channel are matched by msgid and handled in any state.
    if ((h.type == TOIType::Success || h.type == TOIType::Failure) &&
        h.sobj == ObjType::IdsChannel && pendingRegistrations_.contains(h.msgid)) {
        const int type = pendingRegistrations_.take(h.msgid);
        // A refused type is logged and left out of accepted_, so it is not started, but it no
        // longer holds the host back from going Online.
        if (h.type == TOIType::Failure)
            ToolLog::Line(
                QStringLiteral("%1/%2: registration refused").arg(Dotted(address_)).arg(type));
        else
            accepted_.append(type);
        // The host goes Online once the last pending registration is answered, whatever the
        // outcomes; accepted detectors start here only on the first run or after a restart.
        if (pendingRegistrations_.isEmpty()) {
            state_ = State::Online;
            ToolLog::Line(Dotted(address_) + QStringLiteral(": online"));
            for (int t : std::exchange(accepted_, {}))
                if (SimDetector* d = Find(t); d && bootPending_)
                    d->Start(QStringLiteral("探测器启动运行"));
            bootPending_ = false;
        }
        return;
    }
    // Every other frame is ignored until registration completes.
    if (state_ != State::Online)
        return;
    // Any frame from a central console lets every detector note that console's address, whoever
    // the frame is for.
    if (h.sobj == ObjType::CentralConsole)
        for (const auto& d : detectors_)
            d->NoteConsole(h.sip);
    // Of the broadcasts to all detectors, only GetInfo is passed on, to every detector; other
    // broadcast types are dropped.
    if (h.dip == kBroadcastHost && h.dobj == ObjType::AllDetectors) {
        if (h.type == TOIType::GetInfo)
            for (const auto& d : detectors_)
                d->Handle(frame);
        return;
    }
    if (h.dip != address_)
        return;
    // Frames for the host channel go to the host handlers; the rest go to the detector with that
    // object type, or are dropped.
    if (h.dobj == ObjType::IdsChannel)
        return HandleHostRequest(frame);
    if (SimDetector* d = Find(h.dobj))
        d->Handle(frame);
}

void SimHost::HandleHostRequest(const Frame& frame) {
    switch (frame.header.type) {
    case TOIType::StartProgram:
        return StartByTarget(frame);
    case TOIType::RunCommand:
        return RunCommand(frame);
    case TOIType::ShutdownHost:
        return GoOffline(State::Down, QStringLiteral("服务器关机"));
    case TOIType::RestartHost:
        return GoOffline(State::Restarting, QStringLiteral("服务器重新启动"));
    // Every detector replays its logs to the console that asked.
    case TOIType::SyncLogs:
        for (const auto& d : detectors_)
            d->ReplayLogs(frame.header.sip);
        return;
    case TOIType::FileReset:
    case TOIType::FileAnnounce:
    case TOIType::FileBlock:
        return Transfer(frame);
    // Unknown host-channel types get no reply and are only noted in the tool log.
    default:
        ToolLog::Detail(Dotted(address_) + QStringLiteral(": host channel ignores type ") +
                        QString::number(frame.header.type));
    }
}

void SimHost::StartByTarget(const Frame& frame) {
    SimDetector* first = nullptr;
    for (const auto& d : detectors_) {
        // Every detector whose start target for its platform and object type equals the body is
        // started, not only the first.
        if (DetectorHost::StartTarget(d->Config().platform, d->ObjectType()) != frame.body)
            continue;
        d->Start(QStringLiteral("探测器启动运行"));
        if (!first)
            first = d.get();
    }
    if (!first) {
        // Program commands are not answered; a wrong target only shows in the detector's log.
        Speaker().Log(QStringLiteral("启动目标错误: ") + FromGbk(frame.body), 3);
    }
}

void SimHost::RunCommand(const Frame& frame) {
    const QString line = FromGbk(frame.body);
    QString why;
    // The command runs against the host's sandbox; a refusal is logged with its reason at level 3,
    // and neither outcome is answered.
    if (!CopyCommand::Run(line, sandbox_, &why)) {
        Speaker().Log(QStringLiteral("拒绝执行命令: ") + line + " (" + why + ')', 3);
        return;
    }
    Speaker().Log(QStringLiteral("执行命令: ") + line);
}

void SimHost::Transfer(const Frame& frame) {
    QString text;
    switch (frame.header.type) {
    case TOIType::FileReset:
        // A reset drops any transfer in progress and is not answered.
        receiver_.Reset();
        return;
    case TOIType::FileAnnounce:
        // With this fault, announcements get no reply at all, so the console must time out.
        if (options_.faults.ignoreAnnouncements) {
            ToolLog::Detail(Dotted(address_) + QStringLiteral(": announcement ignored (fault)"));
            return;
        }
        switch (receiver_.OnAnnounce(frame.body, &text)) {
        case FileReceiver::Announce::Accepted:
            // Announcements are answered with Success when accepted, Failure with body 1 when
            // busy, and Failure with body 0 when refused.
            return Reply(Speaker(), frame.header, TOIType::Success);
        case FileReceiver::Announce::Busy:
            return Reply(Speaker(), frame.header, TOIType::Failure, "1");
        case FileReceiver::Announce::Refused:
            Speaker().Log(QStringLiteral("文件传输被拒绝: ") + text, 3);
            return Reply(Speaker(), frame.header, TOIType::Failure, "0");
        }
        return;
    default:
        // Only FileBlock reaches here. Accepted, Installed and Mismatch are all answered with
        // Success, though Mismatch is logged; only a refused block gets Failure 0.
        switch (receiver_.OnBlock(frame.body, &text)) {
        case FileReceiver::Block::Accepted:
            return Reply(Speaker(), frame.header, TOIType::Success);
        case FileReceiver::Block::Installed:
            Speaker().Log(QStringLiteral("文件接收完毕: ") + text);
            return Reply(Speaker(), frame.header, TOIType::Success);
        case FileReceiver::Block::Mismatch:
            Speaker().Log(QStringLiteral("文件校验错误, 未安装: ") + text, 3);
            return Reply(Speaker(), frame.header, TOIType::Success);
        case FileReceiver::Block::Refused:
            return Reply(Speaker(), frame.header, TOIType::Failure, "0");
        }
    }
}

void SimHost::Report(const SimDetector& from, quint32 type, const QByteArray& body) {
    // Reports are sent only while Online, with a new msgid, from the detector's object type to the
    // central console at its master console address.
    if (state_ != State::Online)
        return;
    TOIHeader h;
    h.type = type;
    h.msgid = ++counter_;
    h.sip = address_;
    h.sobj = from.ObjectType();
    h.dip = from.MasterConsole();
    h.dobj = ObjType::CentralConsole;
    Send(encoder_.Encode(h, body));
}

void SimHost::Reply(const SimDetector& from, const TOIHeader& request, quint32 type,
                    const QByteArray& body) {
    const FaultOptions& faults = options_.faults;
    // A reply is dropped with probability dropReplies; e.g. 0.25 loses about one reply in four.
    if (faults.dropReplies > 0 &&
        std::uniform_real_distribution<double>(0, 1)(rng_) < faults.dropReplies) {
        ToolLog::Detail(QStringLiteral("%1: reply %2 to msgid %3 dropped (fault)")
                            .arg(Dotted(address_))
                            .arg(type)
                            .arg(request.msgid));
        return;
    }
    // The frame is encoded now, so a delayed reply still carries the header built from its
    // request.
    const QByteArray frame =
        encoder_.Encode(ReplyHeader(request, type, address_, from.ObjectType()), body);
    // A delayed reply goes out over whichever link is open when the timer fires and is lost if
    // none is open; the timer is bound to this host's lifetime.
    if (faults.delayRepliesMs > 0)
        QTimer::singleShot(faults.delayRepliesMs, this, [this, frame] { Send(frame); });
    else
        Send(frame);
}

void SimHost::Send(const QByteArray& frame) {
    // Frames sent with no open link are discarded without notice.
    if (link_ && link_->IsOpen())
        link_->Send(frame);
}

} // namespace lk::tools
