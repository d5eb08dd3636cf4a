/*
 * Reads and writes the console's settings file through one table, kKeys, where each entry names an
 * element, says how its value is parsed, and points at the ConsoleSettings member it feeds. Read
 * walks the XML with one callback. "agentitem" elements become SavedDetector records handed to
 * onDetector. Every other element is matched against the table and applied through Apply, which
 * clamps or rejects values by kind. Render writes every key in table order through ValueText, then
 * the saved detectors when issaveagentitem is set, and encodes the text as UTF-16 LE with a
 * byte-order mark. Write stores those bytes through QSaveFile.
 */
#include "shell/ConsoleSettings.h"

#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

namespace lk {

namespace {

// The kind decides both how Apply treats a value and which member pointer of Key is read.
enum class Kind { Flag, Number, Text, AddressBook, Grouping, AlertCount };

struct Key {
    const char* name;
    Kind kind;
    // Each entry sets one pointer: flag for Flag, text for Text, and number for every other kind;
    // ValueText's default branch depends on that.
    bool ConsoleSettings::*flag = nullptr;
    int ConsoleSettings::*number = nullptr;
    QString ConsoleSettings::*text = nullptr;
};

// In the order the file lists them.
const Key kKeys[] = {
    {"customwinfirstrun", Kind::Flag, &ConsoleSettings::customwinfirstrun},
    {"customgroup", Kind::Number, nullptr, &ConsoleSettings::customgroup},
    {"customruleid", Kind::Number, nullptr, &ConsoleSettings::customruleid},
    {"customsip", Kind::Text, nullptr, nullptr, &ConsoleSettings::customsip},
    {"customdip", Kind::Text, nullptr, nullptr, &ConsoleSettings::customdip},
    {"customagent", Kind::Text, nullptr, nullptr, &ConsoleSettings::customagent},
    {"issaveagentitem", Kind::Flag, &ConsoleSettings::issaveagentitem},
    {"bisquerywinshowonexit", Kind::Flag, &ConsoleSettings::bisquerywinshowonexit},
    {"enabledaddrbook", Kind::AddressBook, nullptr, &ConsoleSettings::enabledaddrbook},
    {"bistipsruleexpire", Kind::Flag, &ConsoleSettings::bistipsruleexpire},
    {"agentclocksync", Kind::Flag, &ConsoleSettings::agentclocksync},
    {"bistipscustomalertinfo", Kind::Flag, &ConsoleSettings::bistipscustomalertinfo},
    {"bistipslanalertinfo", Kind::Flag, &ConsoleSettings::bistipslanalertinfo},
    {"bistipsloginwinshow", Kind::Flag, &ConsoleSettings::bistipsloginwinshow},
    {"alertgroupstate", Kind::Grouping, nullptr, &ConsoleSettings::alertgroupstate},
    {"alertmsggroupcount", Kind::AlertCount, nullptr, &ConsoleSettings::alertmsggroupcount},
    {"alertmsgcount", Kind::AlertCount, nullptr, &ConsoleSettings::alertmsgcount},
};

constexpr const char* kDetectorElement = "agentitem";

void Apply(const Key& key, const QString& value, ConsoleSettings& s,
           const ConsoleConf::Hooks& hooks) {
    // Parsed once for every kind, although the Text case never uses it.
    const int n = LeadingInt32(value);
    switch (key.kind) {
    case Kind::Flag:
        s.*key.flag = n != 0;
        break;
    case Kind::Number:
        s.*key.number = n;
        break;
    case Kind::Text:
        // The text is cut to kMaxCustomTextBytes (19) GBK bytes and decoded back, so the stored
        // string is what fits that byte limit.
        s.*key.text = FromGbk(ToGbkBounded(value, ConsoleSettings::kMaxCustomTextBytes));
        break;
    case Kind::AddressBook:
        // A value outside 0..2 is ignored and the setting keeps what it had; for example "3"
        // leaves the default 1.
        if (n >= 0 && n <= 2)
            s.*key.number = n;
        break;
    case Kind::Grouping:
        // Only 0..12 is accepted (kGroupingCount is 13), and the hook fires only for an accepted
        // value, so a rejected one neither changes the setting nor notifies.
        if (n >= 0 && n < ConsoleSettings::kGroupingCount) {
            s.*key.number = n;
            if (hooks.onGrouping)
                hooks.onGrouping(n);
        }
        break;
    case Kind::AlertCount:
        // A floor, not a range: "2" becomes 5, while "100" stays 100.
        s.*key.number = std::max(n, ConsoleSettings::kMinAlertCount);
        break;
    }
}

QString ValueText(const Key& key, const ConsoleSettings& s) {
    switch (key.kind) {
    case Kind::Flag:
        return QString::number((s.*key.flag) ? 1 : 0);
    case Kind::Text: {
        QString text = s.*key.text;
        EscapeXmlWide(text); // a quote in a typed condition must not end the attribute
        return text;
    }
    default:
        // Covers Number, AddressBook, Grouping and AlertCount, which all store through the number
        // pointer.
        return QString::number(s.*key.number);
    }
}

} // namespace

bool ConsoleConf::Read(const QString& path, ConsoleSettings& settings, const Hooks& hooks) {
    XmlReader reader(
        [&](const QString& name, const XmlAttributes& attrs) {
            // Detector elements are tested first and return, so "agentitem" never reaches the key
            // table. Unknown attributes are skipped, and a missing one keeps the SavedDetector
            // default (empty address, 0).
            if (SameText(name, QString::fromLatin1(kDetectorElement))) {
                SavedDetector d;
                for (const auto& a : attrs) {
                    if (SameText(a.name, u"agentitemip"))
                        d.address = a.value;
                    else if (SameText(a.name, u"agentitemtype"))
                        d.objectType = LeadingInt32(a.value);
                    else if (SameText(a.name, u"agentitemos"))
                        d.platform = LeadingInt32(a.value);
                }
                if (hooks.onDetector)
                    hooks.onDetector(d);
                return;
            }
            // The first matching key handles the element and returns; names matching no key, the
            // root among them, are ignored.
            for (const Key& key : kKeys) {
                if (!SameText(name, QString::fromLatin1(key.name)))
                    continue;
                // Only a first attribute named "value" counts.
                if (!attrs.isEmpty() && SameText(attrs.first().name, u"value"))
                    Apply(key, attrs.first().value, settings, hooks);
                return;
            }
        },
        kReadBlock);
    // Settings and hooks are updated from inside the callback, and nothing here undoes what was
    // applied before ParseFile reports a failure.
    return reader.ParseFile(path) == XmlReader::Status::Ok;
}

QByteArray ConsoleConf::Render(const ConsoleSettings& s, const QList<SavedDetector>& detectors) {
    // Lines end in CR LF, and the declaration names UTF-16 to match the encoder below.
    QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n");
    for (const Key& key : kKeys)
        text += QStringLiteral("<%1 value=\"%2\" />\r\n")
                    .arg(QLatin1String(key.name), ValueText(key, s));
    // Without issaveagentitem the file holds no agentitem lines, so the next Read hands no
    // detectors to onDetector.
    if (s.issaveagentitem) {
        for (const auto& d : detectors) {
            QString address = d.address;
            EscapeXmlWide(address);
            text +=
                QStringLiteral(
                    "<agentitem agentitemip=\"%1\" agentitemtype=\"%2\" agentitemos=\"%3\" />\r\n")
                    .arg(address)
                    .arg(d.objectType)
                    .arg(d.platform);
        }
    }
    text += QStringLiteral("</root>");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return utf16.encode(text);
}

bool ConsoleConf::Write(const QString& path, const ConsoleSettings& settings,
                        const QList<SavedDetector>& detectors) {
    // QSaveFile replaces the target only on commit, so a failed open or write leaves the old file
    // as it was; commit also reports an earlier write error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(Render(settings, detectors));
    return file.commit();
}

} // namespace lk
