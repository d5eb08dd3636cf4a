#pragma once
#include <QString>
#include <QtGlobal>
#include <span>

namespace lk {

// One entry of a coded table: a code and its text (UTF-8 in the source; shown as QString,
// sent as GBK where it goes on the wire).
struct CodedText {
    quint32 code;
    const char* text;
};

// The console's fixed short texts. Tables keep the order in which they are searched; the
// first match wins, which matters where a code or a text occurs twice.
namespace MessageCatalog {

extern const CodedText ProtocolErrorTexts[9];
extern const CodedText ObjectTypeNames[15];
extern const CodedText SeverityNames[4];
extern const CodedText PlatformNames[10];
extern const CodedText DetectorKindNames[7];
extern const CodedText ResponseActionNames[8];
extern const CodedText ConsoleMessages[59];

// Text lists (column titles and header keys), in display order.
extern const std::span<const char* const> DetectorColumns;
extern const std::span<const char* const> SystemLogColumns;
extern const std::span<const char* const> BriefLogColumns;
extern const std::span<const char* const> TrafficColumns;
extern const std::span<const char* const> NameValueColumns;
extern const std::span<const char* const> EventDetailFields;
extern const std::span<const char* const> LinkStateNames;
extern const std::span<const char* const> DetectorProgramPaths;
extern const std::span<const char* const> HeaderFieldNames;

// What each detector kind of the activation list stands for.
struct DetectorKind {
    quint32 code;
    int objectType;
    int platform;
};
extern const DetectorKind DetectorKinds[6];

// Fixed texts beside the tables.
inline constexpr const char* kCaption = "入侵侦测系统";
inline constexpr const char* kInfoCaption = "信息";
inline constexpr const char* kMakerChinese = "澄岩数码";
inline constexpr const char* kMakerEnglish = "Corvane";
inline constexpr const char* kProductEnglish = "Larkspur";
inline constexpr const char* kRegistryKey = "SOFTWARE\\Corvane\\ids v2";
inline constexpr const char* kBroadcastAddress = "255.255.255.254";
inline constexpr const char* kServiceAddress = "127.0.0.1";
inline constexpr const char* kLineEnd = "\r\n";
inline constexpr const char* kTerminator = "\r\n\r\n";
inline constexpr const char* kDefaultText = "-";
inline constexpr quint32 kNoCode = 0xFFFF;

// Scans the first `count` entries in order; "-" when no code matches.
const char* LookupText(std::span<const CodedText> table, quint32 count, quint32 code);
// Scans the first `count` entries; 0xFFFF when no text matches byte for byte (or text is null).
quint32 LookupCode(std::span<const CodedText> table, quint32 count, const char* text);

// Shorthands over whole tables, as QString.
QString Text(std::span<const CodedText> table, quint32 code);
QString Message(quint32 consoleMessageCode); // ConsoleMessages
QString ObjectTypeName(int objectType);
QString PlatformName(int platform);

} // namespace MessageCatalog
} // namespace lk
