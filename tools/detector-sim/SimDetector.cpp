/*
 * Runs one simulated detector. Start, Stop and Halt switch running_. Tick paces status, traffic,
 * alerts and session records from a steady clock, and Handle turns console requests into replies
 * and side effects. Everything leaves through DetectorOutput as a Report or a Reply. Log both
 * sends and caches system log entries so ReplayLogs can later deliver the ones a console missed.
 * Session timing uses lastNowMs_, which only Tick sets.
 */
#include "detector-sim/SimDetector.h"

#include "common/Ipv4.h"
#include "common/ToolLog.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "messaging/ValueSplitter.h"
#include "public/Base64.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace lk::tools {

namespace {
// Month and day are written without zero padding.
QByteArray DateText(const QDate& d) {
    return d.toString(u"yyyy-M-d").toLatin1();
}

// Only network and intranet detectors send alerts, and only network detectors and firewall
// adapters send traffic; all other types are sent by every detector.
bool Sends(int objectType, quint32 type) {
    if (type == TOIType::Alert)
        return objectType == ObjType::NetworkDetector || objectType == ObjType::IntranetDetector;
    if (type == TOIType::Traffic)
        return objectType == ObjType::NetworkDetector || objectType == ObjType::FirewallAdapter;
    return true;
}
} // namespace

// Members start in declaration order, so rng_ is seeded before load_ draws its starting values
// from it. parameters_ gets 0 when no master console option is set.
SimDetector::SimDetector(const DetectorConfig& config, const SimOptions& options,
                         std::shared_ptr<const EventPool> pool, const Sandbox& sandbox,
                         DetectorOutput& output, quint32 seed)
    : config_(config), options_(options), pool_(std::move(pool)), sandbox_(sandbox), out_(output),
      rng_(seed), alerts_(config.address), load_(rng_),
      parameters_(config, options.masterConsole.value_or(0)) {
    // An explicit rule version option takes precedence over the pool's.
    ruleVersion_ =
        (options.ruleVersion.isEmpty() ? pool_->Version() : options.ruleVersion).toLatin1();
    templateName_ = ToGbk(pool_->TemplateName());
    // Picks a day 0–59 before today, drawn from the seeded generator.
    upgradeDate_ = DateText(QDate::currentDate().addDays(-int(rng_() % 60)));
}

// Order of precedence: masterip from the parameters, then the master console option, then the
// first console noted, else 0.
quint32 SimDetector::MasterConsole() const {
    if (auto m = parameters_.MasterConsole())
        return *m;
    return options_.masterConsole.value_or(console_.value_or(0));
}

// Every console is recorded. Only the first sets console_, and it becomes the parameters' default
// master only when no master option was given.
void SimDetector::NoteConsole(quint32 address) {
    consoles_.insert(address);
    if (console_)
        return;
    console_ = address;
    if (!options_.masterConsole)
        parameters_.SetDefaultMaster(address);
}

// startedMs_ is reset even when already running, so a repeated start restarts uptime and the
// schedules. The log is written only on a real transition.
void SimDetector::Start(const QString& reason) {
    const bool wasRunning = running_;
    running_ = true;
    startedMs_ = -1; // the next tick sends the first status
    if (!wasRunning)
        Log(reason);
}

// The log comes before running_ is cleared so the entry is still sent, and the stop notice follows
// it.
void SimDetector::Stop() {
    if (!running_)
        return;
    Log(QStringLiteral("探测器停止运行"));
    out_.Report(*this, TOIType::Disconnected,
                Reports::StopNotice(config_.address, config_.objectType, config_.platform));
    running_ = false;
    sessionActive_ = false;
}

void SimDetector::Log(const QString& text, int level) {
    const QByteArray source = ToGbk(MessageCatalog::ObjectTypeName(config_.objectType));
    const QByteArray body = Reports::SystemLog(Now(), level, 0, source, ToGbk(text));
    // The consoles marked as having the entry are all known consoles while running, since a report
    // reaches each of them, and none while silent.
    logCache_.push_back({body, running_ ? consoles_ : QSet<quint32>()});
    // Holds at most kCachedLogEntries; the oldest goes first.
    if (logCache_.size() > kCachedLogEntries)
        logCache_.pop_front();
    ToolLog::Line(
        QStringLiteral("%1/%2: %3").arg(Dotted(config_.address)).arg(config_.objectType).arg(text));
    if (running_)
        out_.Report(*this, TOIType::SystemLog, body);
}

// Example: with consoles {A, B}, an entry logged while stopped has an empty set. ReplayLogs(A)
// sends it and marks {A, B}, so a later ReplayLogs(B) skips it.
void SimDetector::ReplayLogs(quint32 console) {
    if (!running_)
        return;
    for (CachedLog& entry : logCache_) {
        if (entry.deliveredTo.contains(console))
            continue;
        out_.Report(*this, TOIType::SystemLog, entry.body); // a report: every console gets it
        entry.deliveredTo.unite(consoles_);
        entry.deliveredTo.insert(console);
    }
}

// A stopped detector answers nothing. StartProgram here only reloads the rules; a stopped detector
// comes back through Start.
void SimDetector::Handle(const Frame& frame) {
    if (!running_)
        return;
    const TOIHeader& h = frame.header;
    switch (h.type) {
    case TOIType::GetInfo:
        out_.Reply(*this, h, TOIType::Info,
                   Reports::Info(config_.platform, MasterConsole(), ruleVersion_, upgradeDate_,
                                 templateName_));
        break;
    case TOIType::GetParameters:
        out_.Reply(*this, h, TOIType::Parameters, parameters_.Text());
        break;
    case TOIType::SetParameters:
        SetParameters(frame);
        break;
    case TOIType::SetClock: {
        // The offset is the console's seconds minus local wall seconds, so Now() follows the
        // console's clock. A console sending 1000100 while the local clock reads 1000000 gives an
        // offset of 100.
        const qint64 wanted = qint64(ValueSplitter::ToNumber(frame.body.toStdString()));
        clockOffset_ = wanted - qint64(LocalWallSeconds());
        Log(QStringLiteral("时钟已与控制台同步"));
        break;
    }
    case TOIType::LoadRules:
        InstallUploadedRules();
        break;
    case TOIType::StartProgram: // to its own type with an empty body: reload the rules
        ReloadRules();
        break;
    case TOIType::StopProgram:
        Stop();
        break;
    case TOIType::SessionRequest:
        Session(frame);
        break;
    default:
        ToolLog::Detail(QStringLiteral("%1/%2 ignores type %3")
                            .arg(Dotted(config_.address))
                            .arg(config_.objectType)
                            .arg(h.type));
        break;
    }
}

// After a refusal the previous text stays in force, and the Failure reply has an empty body.
void SimDetector::SetParameters(const Frame& frame) {
    QString why;
    if (!parameters_.Apply(frame.body, &why)) {
        Log(QStringLiteral("参数设置被拒绝: ") + why, 2);
        out_.Reply(*this, frame.header, TOIType::Failure);
        return;
    }
    Log(QStringLiteral("参数设置已更新"));
    out_.Reply(*this, frame.header, TOIType::Success);
}

// A missing rule.xml still counts as a reload and is only logged. A file that parses but has no
// events keeps the old pool, yet still updates template and date; an empty file version keeps the
// old one. Resetting startedMs_ makes the next tick send status at once and restart uptime.
void SimDetector::ReloadRules() {
    const QString path = sandbox_.LocalRuleFolder() + QStringLiteral("/rule.xml");
    QString why;
    if (QFile::exists(path)) {
        if (auto pool = EventPool::FromDetectorRuleFile(path, &why)) {
            if (!pool->Version().isEmpty())
                ruleVersion_ = pool->Version().toLatin1();
            templateName_ = ToGbk(pool->TemplateName());
            upgradeDate_ = DateText(QDate::currentDate());
            if (!pool->Empty())
                pool_ = std::make_shared<const EventPool>(std::move(*pool));
            Log(QStringLiteral("规则库重新加载, 版本 ") + QString::fromLatin1(ruleVersion_));
        } else {
            Log(QStringLiteral("规则文件错误: ") + why, 3);
        }
    } else {
        Log(QStringLiteral("规则库重新加载"));
    }
    startedMs_ = -1;
}

// Drops the old backup, moves rule.xml to rule.bak, then moves rule.new into place, restoring the
// backup if that last rename fails. The pool is not reloaded here; that waits for StartProgram.
void SimDetector::InstallUploadedRules() {
    const QString folder = sandbox_.LocalRuleFolder();
    const QString fresh = folder + QStringLiteral("/rule.new");
    if (!QFile::exists(fresh)) {
        Log(QStringLiteral("没有新上载的规则"), 2);
        return;
    }
    const QString current = folder + QStringLiteral("/rule.xml");
    const QString backup = folder + QStringLiteral("/rule.bak");
    QFile::remove(backup);
    QFile::rename(current, backup);
    if (!QFile::rename(fresh, current)) {
        QFile::rename(backup, current);
        Log(QStringLiteral("新规则安装失败"), 3);
        return;
    }
    Log(QStringLiteral("新规则已安装"));
}

// Any rulesession element sets the values, so if several appear the last one wins.
void SimDetector::Session(const Frame& frame) {
    std::optional<bool> active;
    QByteArray rule;
    XmlReader xml([&](const QString& name, const XmlAttributes& atts) {
        if (!SameText(name, u"rulesession"))
            return;
        if (const XmlAttribute* a = FindAttribute(atts, u"active"))
            active = LeadingUInt32(a->value) != 0;
        if (const XmlAttribute* t = FindAttribute(atts, u"ruletext"))
            rule = Base64Decode(t->value.toLatin1());
    });
    const bool wellFormed = xml.ParseBuffer(frame.body) == XmlReader::Status::Ok;
    // The request fails on bad XML, a missing active attribute, or a detector that is not a
    // network detector; ruletext is optional.
    if (!wellFormed || !active || config_.objectType != ObjType::NetworkDetector) {
        Log(QStringLiteral("TCP SESSION 请求无效"), 2);
        out_.Reply(*this, frame.header, TOIType::Failure);
        return;
    }
    // Success is answered before acting on the request.
    out_.Reply(*this, frame.header, TOIType::Success);
    if (!*active) {
        if (sessionActive_)
            Log(QStringLiteral("TCP SESSION 记录结束"));
        sessionActive_ = false;
        return;
    }
    // "alert tcp SRC SPORT <> DST DPORT (...)": "any" and 0 become plausible values.
    const QStringList t = QString::fromLatin1(rule).split(' ', Qt::SkipEmptyParts);
    auto address = [this](const QString& s) {
        auto a = ParseDotted(s);
        // A zero or unparsable address becomes the fixed base OR'd with 2–51.
        return a && *a ? *a : (0xC0A80100u | quint32(2 + rng_() % 50));
    };
    auto port = [this](const QString& s) {
        const uint p = s.toUInt();
        // Zero, unparsable or out-of-range ports become 1025–61024.
        return quint16(p && p < 65536 ? p : 1025 + rng_() % 60000);
    };
    sessionSrc_ = address(t.value(2));
    sessionSrcPort_ = port(t.value(3));
    sessionDst_ = address(t.value(5));
    sessionDstPort_ = port(t.value(6));
    sessionActive_ = true;
    sessionSequence_ = 0;
    // The window starts at the last Tick's time, and the next tick sends the first record.
    sessionEndMs_ = lastNowMs_ + qint64(options_.sessionLimitSeconds) * 1000;
    nextSessionMs_ = lastNowMs_;
    Log(QStringLiteral("TCP SESSION 记录开始: ") + QString::fromLatin1(rule));
}

void SimDetector::SendStatus() {
    // Uptime counts from this run's start, which Start and ReloadRules reset.
    const quint32 uptime = quint32((lastNowMs_ - startedMs_) / 1000);
    out_.Report(*this, TOIType::Status, Reports::Status(load_.Next(rng_, uptime)));
}

void SimDetector::SendAlert() {
    const bool intranet = config_.objectType == ObjType::IntranetDetector;
    const QList<RuleEvent>& events = intranet ? pool_->Intranet() : pool_->Network();
    if (events.isEmpty())
        return;
    // Picks an event by modulo over the list.
    const RuleEvent& e = events[qsizetype(rng_() % quint32(events.size()))];
    out_.Report(*this, TOIType::Alert,
                intranet ? alerts_.Intranet(e, rng_, Now()) : alerts_.Network(e, rng_, Now()));
}

// On a first tick the schedule starts: status goes out at once and traffic half an interval later,
// so the two do not coincide.
void SimDetector::Tick(qint64 nowMs, double elapsedSeconds) {
    lastNowMs_ = nowMs;
    if (!running_)
        return;
    if (startedMs_ < 0) {
        startedMs_ = nowMs;
        nextStatusMs_ = nowMs;
        nextTrafficMs_ = nowMs + options_.trafficIntervalMs / 2;
    }
    if (nowMs >= nextStatusMs_) {
        SendStatus();
        nextStatusMs_ = nowMs + options_.statusIntervalMs;
    }
    if (Sends(config_.objectType, TOIType::Traffic) && nowMs >= nextTrafficMs_) {
        const TrafficSample s = traffic_.Next(rng_, options_.trafficIntervalMs / 1000.0);
        out_.Report(*this, TOIType::Traffic, Reports::Traffic(s, "eth0"));
        nextTrafficMs_ = nowMs + options_.trafficIntervalMs;
    }
    if (Sends(config_.objectType, TOIType::Alert)) {
        // Example: at 2.5 per second and 0.3 s elapsed, credit grows by 0.75. The cap is max(1,
        // rate), so 1 at a rate of 0.2 and 50 at 50.
        alertCredit_ += config_.alertsPerSecond.value_or(options_.alertsPerSecond) * elapsedSeconds;
        // A stalled loop does not turn into a flood: at most one second's worth at once.
        alertCredit_ =
            std::min(alertCredit_,
                     std::max(1.0, config_.alertsPerSecond.value_or(options_.alertsPerSecond)));
        for (; alertCredit_ >= 1 && running_; alertCredit_ -= 1)
            SendAlert();
    }
    if (sessionActive_ && nowMs >= nextSessionMs_) {
        // Expiry is checked only when a record is due; returning here skips nothing, since the
        // session step comes last.
        if (nowMs >= sessionEndMs_) {
            sessionActive_ = false;
            Log(QStringLiteral("TCP SESSION 记录时间已到"));
            return;
        }
        // A fixed HTTP request to the session's destination with a random cookie value.
        QByteArray payload = "GET /index.html HTTP/1.1\r\nHost: " + Dotted(sessionDst_).toLatin1() +
                             "\r\nCookie: s=" + QByteArray::number(rng_()) + "\r\n\r\n";
        out_.Report(*this, TOIType::SessionData,
                    Reports::SessionRecord(++sessionSequence_, Now(), sessionSrc_, sessionSrcPort_,
                                           sessionDst_, sessionDstPort_, payload));
        // One record every kSessionRecordMs.
        nextSessionMs_ = nowMs + kSessionRecordMs;
    }
}

} // namespace lk::tools
