/*
 * Loads a rule library from XML into an EventPool and splits its events into network and intranet
 * lists. Read hands each element to a callback that records the version, the template name and
 * each active rule with a non-empty name. Names are decoded from Base64 or converted to GBK
 * depending on the form. FromEvents then sets the header and calls Split.
 */
#include "detector-sim/EventPool.h"

#include "public/Base64.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"

#include <QMap>

namespace lk::tools {

namespace {
// Reads a library in either form; `encoded` says whether names are Base64 of GBK bytes.
std::optional<EventPool> Read(const QString& path, bool encoded, QString* why) {
    QMap<quint32, RuleEvent> rules; // by id: the last element with an id wins
    QString version, templateName;
    // Both branches yield GBK bytes, so msg holds GBK whichever form the file has.
    auto text = [encoded](const QString& v) {
        return encoded ? Base64Decode(v.toLatin1()) : ToGbk(v);
    };
    XmlReader xml([&](const QString& name, const XmlAttributes& atts) {
        if (SameText(name, u"rulever") && !atts.isEmpty()) {
            version = atts.first().value.trimmed();
        } else if (SameText(name, u"modelname") && !atts.isEmpty()) {
            templateName = FromGbk(text(atts.first().value)).trimmed();
        } else if (SameText(name, u"rule")) {
            RuleEvent e;
            // A rule without an active attribute counts as active.
            bool active = true;
            for (const XmlAttribute& a : atts) {
                if (SameText(a.name, u"id"))
                    e.id = LeadingUInt32(a.value);
                else if (SameText(a.name, u"group"))
                    e.groups = LeadingUInt32(a.value);
                else if (SameText(a.name, u"msg"))
                    e.msg = text(a.value).trimmed();
                else if (SameText(a.name, u"active"))
                    active = LeadingUInt32(a.value) != 0;
            }
            // Keyed by id, so a later rule with the same id replaces the earlier one, and values()
            // returns rules in ascending id order.
            if (!e.msg.isEmpty() && active)
                rules.insert(e.id, e);
        }
    });
    const XmlReader::Status status = xml.ParseFile(path);
    if (status != XmlReader::Status::Ok) {
        *why = path + ": " + xml.Error().Message();
        return std::nullopt;
    }
    return EventPool::FromEvents(rules.values(), version, templateName);
}
} // namespace

std::optional<EventPool> EventPool::FromTemplate(const QString& path, QString* why) {
    return Read(path, false, why);
}

std::optional<EventPool> EventPool::FromDetectorRuleFile(const QString& path, QString* why) {
    return Read(path, true, why);
}

EventPool EventPool::FromEvents(QList<RuleEvent> events, QString version, QString templateName) {
    EventPool pool;
    pool.version_ = std::move(version);
    pool.templateName_ = std::move(templateName);
    pool.Split(std::move(events));
    return pool;
}

// Rules with kIntranetBit go to intranet_, the rest to network_. If every rule has the bit,
// network_ takes all of them. If none has it, intranet_ copies network_ with the bit set. So
// Network is empty only for a library without rules.
void EventPool::Split(QList<RuleEvent> all) {
    for (const RuleEvent& e : all)
        (e.groups & kIntranetBit ? intranet_ : network_).append(e);
    if (network_.isEmpty())
        network_ = all;
    if (intranet_.isEmpty()) {
        intranet_ = network_;
        for (RuleEvent& e : intranet_)
            e.groups |= kIntranetBit;
    }
}

} // namespace lk::tools
