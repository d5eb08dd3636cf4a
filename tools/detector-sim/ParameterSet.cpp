/*
 * Keeps a detector's parameter text and checks text the console sends for it. Network-style
 * detectors use a CLASS document built from kClassParameters, and intranet detectors a root
 * document built from kIntranetElements. The constructor picks the form from the object type and
 * generates default text. Apply replaces the text only after CheckClassForm or CheckIntranetForm
 * passes every element through CheckElements, and then marks it as the console's. MasterConsole
 * reads the master address back from the current text, and SetDefaultMaster regenerates the
 * defaults only while no console text has been applied.
 */
#include "detector-sim/ParameterSet.h"

#include "common/Ipv4.h"
#include "messaging/MessageTypes.h"
#include "public/Base64.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"

namespace lk::tools {

namespace {
// A parameter of the CLASS form as the detector ships it.
struct ClassParameter {
    const char* element;
    const char* label;
    // The kind's numeric value is written as the type attribute of the default text: Address 0,
    // Number 1, Text 2.
    enum Kind { Address, Number, Text } kind;
    // Value bounds for Number parameters; -1 means no bound on that side.
    int min, max;
};

// The order here is the order of the default document; labels are UTF-8 literals, written as
// Base64 of their GBK form.
constexpr ClassParameter kClassParameters[] = {
    {"masterip", "主控台IP地址", ClassParameter::Address, -1, -1},
    {"filtertime", "防火墙联动时间", ClassParameter::Number, 0, 65535},
    {"remotetoidip1", "远程控制台 1 IP地址", ClassParameter::Address, -1, -1},
    {"remotetoidip2", "远程控制台 2 IP地址", ClassParameter::Address, -1, -1},
    {"remotetoidip3", "远程控制台 3 IP地址", ClassParameter::Address, -1, -1},
    {"remotetoidip4", "远程控制台 4 IP地址", ClassParameter::Address, -1, -1},
    {"remotetoidport1", "远程控制台 1 端口", ClassParameter::Number, 0, 65535},
    {"remotetoidport2", "远程控制台 2 端口", ClassParameter::Number, 0, 65535},
    {"remotetoidport3", "远程控制台 3 端口", ClassParameter::Number, 0, 65535},
    {"remotetoidport4", "远程控制台 4 端口", ClassParameter::Number, 0, 65535},
    {"bindip", "数据传输 IP 地址", ClassParameter::Address, -1, -1},
    {"sniffdev", "监听网卡", ClassParameter::Text, -1, -1},
    {"logdays", "日志保留天数", ClassParameter::Number, 1, 3650},
};

// Matches the element name without regard to case; returns nullptr for a name not in the table.
const ClassParameter* FindClassParameter(const QString& element) {
    for (const ClassParameter& p : kClassParameters)
        if (SameText(element, QString::fromLatin1(p.element)))
            return &p;
    return nullptr;
}

// Element names of the intranet form and how many attributes each needs.
struct IntranetElement {
    const char* element;
    int attributes;
};
// The count is a minimum: extra attributes are allowed, and the checker reads attributes by
// position, not by name.
constexpr IntranetElement kIntranetElements[] = {
    {"watchednet", 2}, {"insidenet", 2}, {"gateway", 1},  {"checkinterval", 1},
    {"checktime", 2},  {"dialup", 1},    {"dialdown", 1}, {"dialhung", 1},
    {"hostactive", 1}, {"hostclose", 1}, {"macfind", 1},  {"ip2mac", 1},
};

// A negative min or max turns that bound off, so IsNumber(v, 0, -1) accepts any non-negative int;
// surrounding spaces are ignored.
bool IsNumber(const QString& v, int min, int max) {
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    return ok && (min < 0 || n >= min) && (max < 0 || n <= max);
}

// "-1 -1 -1 H M": the fourth field an hour, the fifth a minute.
bool IsTime(const QString& v) {
    // Splits on single spaces, so a double space adds an empty field and breaks the count.
    // Example: "-1 -1 -1 8 00" has five fields, hour 8 and minute 0.
    const QStringList f = v.split(' ');
    return f.size() == 5 && IsNumber(f[3], 0, 23) && IsNumber(f[4], 0, 59);
}

// Parses `text` as one document and hands every element to `check` (index, name, attributes);
// the first complaint wins.
bool CheckElements(const QByteArray& text,
                   const std::function<QString(int, const QString&, const XmlAttributes&)>& check,
                   QString* why) {
    // Index counts elements in document order with 0 the root. After the first complaint, later
    // elements are only counted. A syntax error is reported ahead of any complaint.
    QString complaint;
    int index = 0;
    XmlReader xml([&](const QString& name, const XmlAttributes& atts) {
        if (complaint.isEmpty())
            complaint = check(index, name, atts);
        ++index;
    });
    if (xml.ParseBuffer(text) != XmlReader::Status::Ok) {
        *why = QStringLiteral("not well-formed: ") + xml.Error().Message();
        return false;
    }
    if (!complaint.isEmpty()) {
        *why = complaint;
        return false;
    }
    return true;
}
} // namespace

ParameterSet::ParameterSet(const DetectorConfig& config, quint32 masterConsole)
    : config_(config), intranet_(config.objectType == ObjType::IntranetDetector),
      master_(masterConsole) {
    // known_ holds the lower-case names of the chosen form; CheckClassForm looks them up by
    // lower-cased name.
    if (intranet_) {
        for (const IntranetElement& e : kIntranetElements)
            known_ << QString::fromLatin1(e.element);
    } else {
        for (const ClassParameter& p : kClassParameters)
            known_ << QString::fromLatin1(p.element);
    }
    // text_ always holds a document; until Apply succeeds it is the generated default.
    text_ = DefaultText();
}

QByteArray ParameterSet::DefaultText() const {
    QByteArray t;
    if (intranet_) {
        const QString net = Dotted(config_.address & 0xFFFFFF00u);
        t = "<root>\n";
        t += "<watchednet net=\"" + net.toLatin1() + "\" mask=\"255.255.255.0\" />\n";
        t += "<insidenet net=\"" + Dotted(config_.address & 0xFFFF0000u).toLatin1() +
             "\" mask=\"255.255.0.0\" />\n";
        t +=
            "<gateway value=\"" + Dotted((config_.address & 0xFFFFFF00u) | 1).toLatin1() + "\"/>\n";
        t += "<checkinterval value=\"30\"/>\n";
        t += "<checktime start=\"-1 -1 -1 8 00\" end=\"-1 -1 -1 18 30\"/>\n";
        for (const char* item :
             {"dialup", "dialdown", "dialhung", "hostactive", "hostclose", "macfind", "ip2mac"})
            t += QByteArray("<") + item + " value=\"1\"/>\n";
        t += "</root>";
        return t;
    }
    t = "<CLASS>\n";
    for (const ClassParameter& p : kClassParameters) {
        const QString element = QString::fromLatin1(p.element);
        // Hardware (*BSD) detectors have no separate data address.
        if (element == QLatin1String("bindip") && config_.platform == 7)
            continue;
        QString value;
        if (element == QLatin1String("masterip"))
            value = Dotted(master_);
        else if (element == QLatin1String("bindip"))
            value = Dotted(config_.address);
        else if (element == QLatin1String("filtertime"))
            value = QStringLiteral("180");
        else if (element == QLatin1String("sniffdev"))
            value = QStringLiteral("eth0");
        else if (element == QLatin1String("logdays"))
            value = QStringLiteral("30");
        else
            value = p.kind == ClassParameter::Address ? QStringLiteral("0.0.0.0")
                                                      : QStringLiteral("50002");
        // Each element carries its label as Base64 of GBK, its value in GBK and its kind number;
        // the value, type, min and max attributes end with a space before the closing quote.
        t += "<" + QByteArray(p.element) + " name=\"" +
             Base64Encode(ToGbk(QString::fromUtf8(p.label))) + "\" value=\"" + ToGbk(value) +
             " \" default=\"- \" type=\"" + QByteArray::number(int(p.kind)) + " \"";
        if (p.min >= 0)
            t += " min=\"" + QByteArray::number(p.min) + " \"";
        if (p.max >= 0)
            t += " max=\"" + QByteArray::number(p.max) + " \"";
        t += " use=\"true\"/>\n";
    }
    t += "</CLASS>";
    return t;
}

bool ParameterSet::Apply(const QByteArray& text, QString* why) {
    // Size is checked before parsing, so an oversized text is refused without being read.
    if (text.size() > kMaxTextBytes) {
        *why = QStringLiteral("text too long");
        return false;
    }
    // text_ changes only when the whole text passes, so a refused text leaves the previous one in
    // place.
    if (!(intranet_ ? CheckIntranetForm(text, why) : CheckClassForm(text, why)))
        return false;
    text_ = text;
    // From here on SetDefaultMaster no longer rewrites the text.
    fromConsole_ = true;
    return true;
}

bool ParameterSet::CheckClassForm(const QByteArray& text, QString* why) const {
    return CheckElements(
        text,
        [this](int index, const QString& name, const XmlAttributes& atts) -> QString {
            if (index == 0)
                return SameText(name, u"CLASS") ? QString() : QStringLiteral("root is not CLASS");
            const ClassParameter* p = FindClassParameter(name);
            // FindClassParameter ignores case, and known_ is checked with the lower-cased name, so
            // both accept any case.
            if (!p || !known_.contains(name.toLower()))
                return QStringLiteral("unknown parameter ") + name;
            // Only the value attribute is checked. Text parameters accept any value, and a
            // parameter left out of the document is not required.
            const XmlAttribute* value = FindAttribute(atts, u"value");
            if (!value)
                return QStringLiteral("no value for ") + name;
            if (p->kind == ClassParameter::Address && !ParseDotted(value->value))
                return QStringLiteral("not an address: ") + name;
            if (p->kind == ClassParameter::Number && !IsNumber(value->value, p->min, p->max))
                return QStringLiteral("out of range: ") + name;
            return {};
        },
        why);
}

bool ParameterSet::CheckIntranetForm(const QByteArray& text, QString* why) const {
    return CheckElements(
        text,
        [](int index, const QString& name, const XmlAttributes& atts) -> QString {
            if (index == 0)
                return SameText(name, u"root") ? QString() : QStringLiteral("root is not root");
            const IntranetElement* known = nullptr;
            for (const IntranetElement& e : kIntranetElements)
                if (SameText(name, QString::fromLatin1(e.element)))
                    known = &e;
            if (!known)
                return QStringLiteral("unknown element ") + name;
            // Guards the positional reads below: atts[1] is read only for elements whose count is
            // 2.
            if (atts.size() < known->attributes)
                return QStringLiteral("missing attribute in ") + name;
            // Attributes count by position.
            const QString first = atts[0].value;
            // Both the network and its mask have to parse as dotted addresses.
            if (SameText(name, u"watchednet") || SameText(name, u"insidenet")) {
                if (!ParseDotted(first) || !ParseDotted(atts[1].value))
                    return QStringLiteral("bad network in ") + name;
            } else if (SameText(name, u"gateway")) {
                if (!ParseDotted(first))
                    return QStringLiteral("bad gateway");
            } else if (SameText(name, u"checkinterval")) {
                // The check interval must lie between 5 and 3600; the default text uses 30.
                if (!IsNumber(first, 5, 3600))
                    return QStringLiteral("interval out of range");
            } else if (SameText(name, u"checktime")) {
                if (!IsTime(first) || !IsTime(atts[1].value))
                    return QStringLiteral("bad scan window");
            } else if (!IsNumber(first, 0, -1)) {
                return QStringLiteral("bad check item ") + name;
            }
            return {};
        },
        why);
}

std::optional<quint32> ParameterSet::MasterConsole() const {
    // Intranet text carries no master address, so master_ is returned, with zero meaning none.
    if (intranet_)
        return master_ ? std::optional(master_) : std::nullopt;
    std::optional<quint32> master;
    // The last masterip element with a value decides; a value that does not parse leaves master
    // empty.
    XmlReader xml([&](const QString& name, const XmlAttributes& atts) {
        if (SameText(name, u"masterip"))
            if (const XmlAttribute* v = FindAttribute(atts, u"value"))
                master = ParseDotted(v->value);
    });
    // The parse status is not used; only what the callback saw counts.
    xml.ParseBuffer(text_);
    if (master && *master == 0)
        master.reset();
    return master;
}

void ParameterSet::SetDefaultMaster(quint32 address) {
    // master_ is stored even when console text is kept; for intranet detectors it is what
    // MasterConsole returns.
    master_ = address;
    if (!fromConsole_)
        text_ = DefaultText();
}

} // namespace lk::tools
