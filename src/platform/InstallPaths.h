#pragma once
#include <QStringView>

// Where things live in an installation, relative to its directory (AppPath). Join them with
// AppFile; every file the console and its tools name by a fixed path is listed here once.
namespace lk::InstallPaths {

// Folders.
inline constexpr QStringView kBin = u"bin";
inline constexpr QStringView kEtc = u"etc";
inline constexpr QStringView kLog = u"log";
inline constexpr QStringView kTemplate = u"template";
inline constexpr QStringView kTemp = u"temp";
inline constexpr QStringView kHelp = u"help/consolehelp";
inline constexpr QStringView kSchedule = u"etc/schedule";

// What the operator and the set-up tool edit.
inline constexpr QStringView kConsoleConf = u"etc/console.conf";
inline constexpr QStringView kClassConf = u"etc/class.conf";
inline constexpr QStringView kDbConf = u"etc/db.conf";
inline constexpr QStringView kArchiveConf = u"etc/archive.conf";
inline constexpr QStringView kRulePullConf = u"etc/rulepull.conf";
inline constexpr QStringView kRuleFeedKey = u"etc/rulefeed.pub";

// Accounts and their keys.
inline constexpr QStringView kAccounts = u"etc/audit.xml";
inline constexpr QStringView kAuditKeys = u"etc/audit.keys";
inline constexpr QStringView kOperatorsCaCert = u"etc/operators-ca.crt";
inline constexpr QStringView kOperatorsCaKey = u"etc/operators-ca.key";

// The rule library.
inline constexpr QStringView kSystemTemplate = u"template/default.template";
inline constexpr QStringView kTemplateList = u"template/alltemplate.xml";
inline constexpr QStringView kRollbackLog = u"template/rollback.log";
inline constexpr QStringView kDetectorRuleTemp = u"template/rule.temp";
inline constexpr QStringView kDetectorRuleNew = u"template/rule.new";

// What the console writes as it runs.
inline constexpr QStringView kSessionLog = u"log/tcpsession.xml";
inline constexpr QStringView kNameCache = u"log/srvinfo.xml";
inline constexpr QStringView kAddressBook = u"log/opxinfo.xml";
inline constexpr QStringView kEventFilters = u"log/eventfilter.xml";
inline constexpr QStringView kRulePullLog = u"log/rulepull.log";

// The session log writer the console loads.
inline constexpr QStringView kSessionLogLibrary = u"bin/liblogscribe.so";

} // namespace lk::InstallPaths
