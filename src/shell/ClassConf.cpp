/*
 * Reads and edits the console's class.conf. Read takes the first bindip value through the shared
 * XML reader. WithBindAddress finds byte spans with an expat pass and a hand scan of one start
 * tag, then splices in the new address and leaves every other byte untouched. Render writes the
 * text of a fresh file, and MessageFor maps read results to console message codes.
 */
#include "shell/ClassConf.h"

#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/ExpatGbk.h"
#include "public/GbkText.h"
#include "public/TextUtil.h"
#include "public/XmlReader.h"

#include <climits>
#include <expat.h>

namespace lk {

namespace {

// The label the parameter carries (Base64 of its GBK text), as in a fresh installation.
QByteArray BindLabel() {
    return Base64Encode(ToGbk(QStringLiteral("数据传输 IP 地址")));
}

QByteArray BindElement(const QByteArray& address) {
    return "<bindip name=\"" + BindLabel() + "\" value=\"" + address +
           "\" type=\"3\" use=\"true\"/>";
}

// Byte offsets of the start tags the writer changes, found by the same parse the reader makes.
struct TagScan {
    XML_Parser parser = nullptr;
    qsizetype rootStart = -1;
    qsizetype rootLength = 0;
    qsizetype bindStart = -1; // the first "bindip" with a "value", else the first "bindip"
    qsizetype bindLength = 0;
    bool bindHasValue = false;
};

// Expat start-element handler. The first tag seen is the root, recorded by its byte offset and the
// byte length of its start tag. A bindip tag with a value attribute is kept once found, and later
// ones are ignored; a value-less bindip is kept only until one with a value turns up.
void XMLCALL OnStartTag(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* scan = static_cast<TagScan*>(data);
    const qsizetype at = qsizetype(XML_GetCurrentByteIndex(scan->parser));
    const qsizetype length = XML_GetCurrentByteCount(scan->parser);
    if (scan->rootStart < 0) {
        scan->rootStart = at;
        scan->rootLength = length;
    }
    if (scan->bindHasValue || !SameText(QString::fromUtf8(name), u"bindip"))
        return;
    bool hasValue = false;
    // Expat passes attributes as a null-terminated array of name/value pairs, hence the step of
    // two.
    for (const XML_Char** a = atts; a[0]; a += 2)
        hasValue = hasValue || SameText(QString::fromUtf8(a[0]), u"value");
    if (hasValue || scan->bindStart < 0) {
        scan->bindStart = at;
        scan->bindLength = length;
        scan->bindHasValue = hasValue;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Inside one well-formed 8-bit start tag: the end of the element name, and the span of the
// first attribute value named `name` (letter case ignored) between its quotes.
struct TagParts {
    qsizetype nameEnd = 0;
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1;
};

std::optional<TagParts> SplitTag(QByteArrayView tag, QByteArrayView name) {
    const qsizetype n = tag.size();
    if (n < 2 || tag[0] != '<')
        return std::nullopt;
    TagParts parts;
    qsizetype i = 1;
    while (i < n && !IsBlank(tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;
    parts.nameEnd = i;
    for (;;) {
        while (i < n && IsBlank(tag[i]))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (tag[i] == '/' || tag[i] == '>')
            return parts;
        const qsizetype attrStart = i;
        while (i < n && !IsBlank(tag[i]) && tag[i] != '=')
            ++i;
        const QByteArrayView attrName = tag.sliced(attrStart, i - attrStart);
        while (i < n && IsBlank(tag[i]))
            ++i;
        if (i >= n || tag[i] != '=')
            return std::nullopt;
        ++i;
        while (i < n && IsBlank(tag[i]))
            ++i;
        if (i >= n || (tag[i] != '"' && tag[i] != '\''))
            return std::nullopt;
        const char quote = tag[i++];
        const qsizetype valueStart = i;
        while (i < n && tag[i] != quote)
            ++i;
        if (i >= n)
            return std::nullopt;
        // Only the first matching attribute is recorded; later ones are still scanned, so the
        // tag's shape is checked up to its end.
        if (parts.valueStart < 0 && SameText(attrName, name)) {
            parts.valueStart = valueStart;
            parts.valueEnd = i;
        }
        ++i;
    }
}

} // namespace

ClassConf::Read_ ClassConf::Read(const QString& path) {
    Read_ out;
    bool found = false;
    XmlReader reader(
        [&](const QString& name, const XmlAttributes& attrs) {
            if (found || !SameText(name, u"bindip"))
                return;
            if (const XmlAttribute* value = FindAttribute(attrs, u"value")) {
                found = true;
                // The value goes through GBK, bounded to kMaxAddressBytes, and back, so an
                // over-long value is cut at that byte count; bindHost stays empty when the text is
                // not a dotted address.
                out.bindText = FromGbk(ToGbkBounded(value->value, kMaxAddressBytes));
                out.bindHost = HostFromDotted(out.bindText);
            }
        },
        kReadBlock);
    switch (reader.ParseFile(path)) {
    case XmlReader::Status::OpenFailed:
        out.result = Result::OpenFailed;
        break;
    case XmlReader::Status::ParseFailed:
        out.result = Result::ParseFailed;
        break;
    case XmlReader::Status::Ok:
        out.result = found ? Result::Ok : Result::NoAddress;
        break;
    }
    return out;
}

QByteArray ClassConf::Render(const QString& bindAddress) {
    return "<CLASS>\n" + BindElement(bindAddress.toLatin1()) + "\n</CLASS>";
}

std::optional<QByteArray> ClassConf::WithBindAddress(QByteArrayView document,
                                                     const QString& bindAddress) {
    // The edit works on 8-bit text; the parameter texts never come as UTF-16.
    if (document.size() > INT_MAX || document.contains('\0'))
        return std::nullopt;
    TagScan scan;
    scan.parser = XML_ParserCreate(nullptr);
    if (!scan.parser)
        return std::nullopt;
    InstallGbkEncoding(scan.parser);
    XML_SetUserData(scan.parser, &scan);
    XML_SetStartElementHandler(scan.parser, &OnStartTag);
    const bool parsed =
        XML_Parse(scan.parser, document.data(), int(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(scan.parser);
    // Without a root start tag there is nothing to anchor an insertion to.
    if (!parsed || scan.rootStart < 0)
        return std::nullopt;

    const QByteArray address = bindAddress.toLatin1();
    QByteArray out = document.toByteArray();
    if (scan.bindStart >= 0) {
        const QByteArrayView tag = document.sliced(scan.bindStart, scan.bindLength);
        const std::optional<TagParts> parts = SplitTag(tag, "value");
        if (!parts)
            return std::nullopt;
        // With the offsets of the example above, the replaced span starts at bindStart+15 and is 7
        // bytes long, so the quotes and the rest of the tag stay as they were.
        if (scan.bindHasValue)
            return out.replace(scan.bindStart + parts->valueStart,
                               parts->valueEnd - parts->valueStart, address);
        // The new attribute goes right after the element name, before any existing attributes.
        return out.insert(scan.bindStart + parts->nameEnd, " value=\"" + address + "\"");
    }
    const QByteArrayView root = document.sliced(scan.rootStart, scan.rootLength);
    // For <CLASS /> the opening part becomes <CLASS after trailing blanks are trimmed, the name is
    // CLASS, and the result is <CLASS>, a newline, the bindip element, a newline and </CLASS>.
    if (root.endsWith("/>")) {
        // An empty root: it opens and closes around the new element.
        const std::optional<TagParts> parts = SplitTag(root, "value");
        if (!parts)
            return std::nullopt;
        const QByteArray name = root.sliced(1, parts->nameEnd - 1).toByteArray();
        QByteArray opened = root.chopped(2).toByteArray();
        while (!opened.isEmpty() && IsBlank(opened.back()))
            opened.chop(1);
        return out.replace(scan.rootStart, scan.rootLength,
                           opened + ">\n" + BindElement(address) + "\n</" + name + ">");
    }
    // Otherwise the element is added on a new line straight after the root's start tag, which
    // makes it the root's first child.
    return out.insert(scan.rootStart + scan.rootLength, "\n" + BindElement(address));
}

int ClassConf::MessageFor(Result result) {
    switch (result) {
    case Result::OpenFailed:
        return 21; // "打开文件错误"
    case Result::ParseFailed:
        return 16; // "读取注册表错误"
    default:
        return 0;
    }
}

} // namespace lk
