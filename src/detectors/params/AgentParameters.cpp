/*
 * Converts a network detector's parameter text to and from a list of AgentConfigElement records
 * and the few values its dialog edits. LoadAgentParameters parses the GBK XML, keeps each element
 * that has a label in document order, and copies the address, port and filter-time elements into
 * AgentFields. ValidateAgentFields checks the edited values, WriteBackAgentFields puts them into
 * the elements whose names match, and WriteAgentParameters rebuilds the text. Every other element
 * is written back as it was read.
 */
#include "detectors/params/AgentParameters.h"

#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlEscape.h"
#include "public/XmlReader.h"

#include <algorithm>

namespace lk {

namespace {

const QString kNoAddress = QStringLiteral("0.0.0.0");
const QString kLoopback = QStringLiteral("127.0.0.1");

// Which dialog value an element feeds.
struct KnownElement {
    const char16_t* name;
    AgentField field;
};
// Load and write-back both walk this table, and AddressOf maps each entry to its AgentFields
// member.
constexpr KnownElement kAddressElements[] = {
    {u"masterip", AgentField::Master},       {u"remotetoidip1", AgentField::Remote1},
    {u"remotetoidip2", AgentField::Remote2}, {u"remotetoidip3", AgentField::Remote3},
    {u"remotetoidip4", AgentField::Remote4}, {u"bindip", AgentField::BindIp},
};
constexpr const char16_t* kPortElements[kRemoteConsoles] = {u"remotetoidport1", u"remotetoidport2",
                                                            u"remotetoidport3", u"remotetoidport4"};
constexpr const char16_t* kFilterTime = u"filtertime";

QString& AddressOf(AgentFields& f, AgentField field) {
    switch (field) {
    case AgentField::Remote1:
    case AgentField::Remote2:
    case AgentField::Remote3:
    case AgentField::Remote4:
        // Remote1 to Remote4 are consecutive enumerators, so Remote3 gives index 2.
        return f.remote[size_t(int(field) - int(AgentField::Remote1))];
    case AgentField::BindIp:
        return f.bindIp;
    // Master lands here, and the address table never passes FilterTime.
    default:
        return f.master;
    }
}

const QString& AddressOf(const AgentFields& f, AgentField field) {
    // This reuses the non-const switch, and the result is handed back as const.
    return AddressOf(const_cast<AgentFields&>(f), field);
}

// n counts from 0, so RemoteField(0) is Remote1.
AgentField RemoteField(int n) {
    return AgentField(int(AgentField::Remote1) + n);
}

// Stops the parse at a value the address fields cannot take.
struct BadAddress {
    AgentField field;
    QString value;
};

QString AttributeText(const XmlAttributes& atts, QStringView name, const QString& absent) {
    const XmlAttribute* a = FindAttribute(atts, name);
    return a ? a->value : absent;
}

// Values came from the detector as parsed text: they go back as entities where they must.
QByteArray Escaped(QByteArray text) {
    EscapeXmlText(text);
    return text;
}

void AppendAttribute(QByteArray& out, const char* key, QByteArrayView value) {
    out += key;
    out += "=\"";
    out += value;
    out += "\" ";
}

} // namespace

QString AddressErrorText(const QString& value) {
    return QStringLiteral("'%1' 不是有效的IP地址").arg(value);
}

qint32 AgentNumber(QStringView text) {
    bool ok = false;
    // The whole trimmed text must be a decimal integer in qint32 range: " 42 " gives 42, while
    // "4x", "" and out-of-range values give 0.
    const qint32 n = text.trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

AgentLoadResult LoadAgentParameters(QByteArrayView text, std::vector<AgentConfigElement>& elements,
                                    AgentFields& fields) {
    XmlReader xml([&](const QString& tag, const XmlAttributes& atts) {
        AgentConfigElement e;
        e.SetName(ToGbk(tag));
        // The name attribute holds the label in Base64. When it is absent or decodes to nothing,
        // the label stays empty and the element is skipped.
        e.SetLabel(Base64Decode(AttributeText(atts, u"name", {}).toLatin1()));
        if (e.label[0] == '\0')
            return; // not a parameter (the root element, or a nameless one)
        e.SetValue(ToGbk(AttributeText(atts, u"value", {})));
        // "-" marks an absent default, and WriteAgentParameters omits the attribute again when it
        // sees "-".
        e.SetDefault(ToGbk(AttributeText(atts, u"default", QStringLiteral("-"))));
        if (const XmlAttribute* a = FindAttribute(atts, u"type"))
            e.type = quint16(AgentNumber(a->value));
        if (const XmlAttribute* a = FindAttribute(atts, u"min"))
            e.min = AgentNumber(a->value);
        if (const XmlAttribute* a = FindAttribute(atts, u"max"))
            e.max = AgentNumber(a->value);
        if (const XmlAttribute* a = FindAttribute(atts, u"use"))
            e.use = SameText(a->value, u"true") ? 1 : 0;
        // The element is stored before the address check, so an element whose address is bad still
        // stays in the list after the throw.
        elements.push_back(e);

        const QString value = FromGbk(e.Value());
        for (const KnownElement& k : kAddressElements) {
            if (!SameText(tag, k.name))
                continue;
            const std::optional<quint32> host = HostFromDotted(value);
            // The throw leaves the reader callback and ends the parse. The catch below reports the
            // field so the dialog can point at it.
            if (!host)
                throw BadAddress{k.field, value};
            AddressOf(fields, k.field) = DottedFromHost(*host);
            return;
        }
        for (int n = 0; n < kRemoteConsoles; ++n)
            if (SameText(tag, kPortElements[n]))
                fields.ports[size_t(n)] = AgentNumber(value);
        if (SameText(tag, kFilterTime))
            fields.filterTime = std::clamp(AgentNumber(value), 0, kFilterTimeMax);
    });
    // The detector's text is 8-bit and carries no declaration.
    xml.SetEncoding("GBK");
    AgentLoadResult result;
    try {
        if (xml.ParseBuffer(text, false) != XmlReader::Status::Ok) {
            result.kind = AgentLoadResult::SyntaxError;
            // The message reads as the title, then the line number and the reader's message, for
            // example "规则文件错误: 12:<message>".
            result.message = QStringLiteral("%1: %2:%3\n")
                                 .arg(QStringLiteral("规则文件错误"))
                                 .arg(xml.Error().Line())
                                 .arg(xml.Error().Message());
        }
    } catch (const BadAddress& bad) {
        result.kind = AgentLoadResult::BadAddress;
        result.field = bad.field;
        result.message = AddressErrorText(bad.value);
    }
    return result;
}

QByteArray WriteAgentParameters(const std::vector<AgentConfigElement>& elements) {
    QByteArray out = "<CLASS>\n";
    for (const AgentConfigElement& e : elements) {
        out += '<';
        out += e.name;
        out += " name=\"";
        out += Base64Encode(e.Label());
        out += "\" value=\"";
        out += Escaped(e.Value());
        out += "\" ";
        // min and max at -1 are skipped the same way, matching AgentConfigElement's defaults, so a
        // parameter loaded without them is written without them.
        if (e.Default() != "-")
            AppendAttribute(out, "default", Escaped(e.Default()));
        AppendAttribute(out, "type", QByteArray::number(e.type));
        if (e.min != -1)
            AppendAttribute(out, "min", QByteArray::number(e.min));
        if (e.max != -1)
            AppendAttribute(out, "max", QByteArray::number(e.max));
        AppendAttribute(out, "use", e.use ? "true" : "false");
        out += "/>\n";
    }
    out += "</CLASS>";
    return out;
}

std::optional<AgentFieldFailure> ValidateAgentFields(const AgentFields& f) {
    if (f.master == kLoopback)
        return AgentFieldFailure{AgentField::Master, QStringLiteral("主控台IP不能为127.0.0.1")};
    if (f.bindIp != kNoAddress)
        for (int n = 0; n < kRemoteConsoles; ++n)
            if (f.remote[size_t(n)] == f.bindIp || f.remote[size_t(n)] == kLoopback)
                return AgentFieldFailure{RemoteField(n),
                                         QStringLiteral("远程控制台IP地址中不能填写本机IP")};
    if (f.bindIp == kLoopback)
        return AgentFieldFailure{AgentField::BindIp,
                                 QStringLiteral("数据传输IP地址中不能填写本机IP")};
    return std::nullopt;
}

// Only elements that already exist are updated. A dialog value with no matching element is not
// written.
void WriteBackAgentFields(const AgentFields& f, std::vector<AgentConfigElement>& elements) {
    for (AgentConfigElement& e : elements) {
        const QString tag = FromGbk(e.Name());
        for (const KnownElement& k : kAddressElements)
            if (SameText(tag, k.name))
                e.SetValue(AddressOf(f, k.field).toLatin1());
        for (int n = 0; n < kRemoteConsoles; ++n)
            if (SameText(tag, kPortElements[n]))
                e.SetValue(QByteArray::number(f.ports[size_t(n)]));
        if (SameText(tag, kFilterTime))
            e.SetValue(QByteArray::number(f.filterTime));
    }
}

} // namespace lk
