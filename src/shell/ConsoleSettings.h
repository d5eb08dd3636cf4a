#pragma once
#include <QList>
#include <QString>
#include <functional>

namespace lk {

// One detector kept in the settings file between runs.
struct SavedDetector {
    QString address; // dotted
    int objectType = 0;
    int platform = 0;
};

// The console's own settings, \etc\console.conf. Defaults apply to a missing file or key.
struct ConsoleSettings {
    static constexpr int kMinAlertCount = 5;
    static constexpr int kMaxCustomTextBytes = 19;
    static constexpr int kGroupingCount = 13;

    bool customwinfirstrun = true;
    int customgroup = 0;
    int customruleid = 0;
    QString customsip;
    QString customdip;
    QString customagent;
    bool issaveagentitem = false;
    bool bisquerywinshowonexit = true;
    int enabledaddrbook = 1; // 0 addresses, 1 machine names, 2 address book
    bool bistipsruleexpire = true;
    bool agentclocksync = false;
    bool bistipscustomalertinfo = true;
    bool bistipslanalertinfo = true;
    bool bistipsloginwinshow = true;
    int alertgroupstate = 0;
    int alertmsggroupcount = 15;
    int alertmsgcount = 100;
};

// Reads and writes the settings file: UTF-16 LE with a byte-order mark, one element per line.
class ConsoleConf {
public:
    static constexpr int kReadBlock = 1023;

    struct Hooks {
        std::function<void(const SavedDetector&)> onDetector; // each "agentitem", in file order
        std::function<void(int)> onGrouping;                  // "alertgroupstate" as it is read
    };

    // False when the file is missing or unreadable (the settings keep what they had).
    static bool Read(const QString& path, ConsoleSettings& settings, const Hooks& hooks = {});
    // The whole file's bytes; the detectors are written only when issaveagentitem is set.
    static QByteArray Render(const ConsoleSettings& settings,
                             const QList<SavedDetector>& detectors);
    // Writes through a temporary file renamed over the old one.
    static bool Write(const QString& path, const ConsoleSettings& settings,
                      const QList<SavedDetector>& detectors);
};

} // namespace lk
