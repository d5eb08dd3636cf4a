/*
 * Checks GBK log records and whole log documents for XML well-formedness with an expat parser, and
 * rewrites records that fail into escaped element text. Fragment checks wrap the record in a GBK
 * declaration and a dummy `<f>` root, then parse it once as a complete document. The tag and
 * comment checks are plain byte scans. The comment check also runs the fragment parse, so its
 * result matches what the parser accepts.
 */
#include "ScribeText.h"

#include "public/ExpatGbk.h"

#include <QStringDecoder>
#include <expat.h>

namespace scribe {

namespace {

// Prepended to every wrapped fragment, so a record is always parsed as GBK whatever bytes it
// holds.
const QByteArray kDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>");

// Makes one fresh parser per call and feeds the whole input as the final chunk, so no parser state
// is shared between checks.
bool Parses(QByteArrayView document) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    lk::InstallGbkEncoding(parser);
    const bool ok = XML_Parse(parser, document.data(), int(document.size()), 1) == XML_STATUS_OK;
    // The parser is freed on both the success and the failure path before the result is returned.
    XML_ParserFree(parser);
    return ok;
}

// ASCII-only name rules with no colon, so names such as "a:b" or non-ASCII names are not plain.
bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace

bool IsWellFormedFragment(QByteArrayView record) {
    // Keeps the wrapped text (declaration plus "<f>" and "</f>") within the int length that Parses
    // hands to XML_Parse.
    if (record.size() > 0x3FFFFFFF)
        return false;
    QByteArray wrapped = kDeclaration;
    wrapped += "<f>";
    wrapped += record;
    wrapped += "</f>";
    return Parses(wrapped);
}

bool IsWellFormedDocument(QByteArrayView document) {
    // The size is checked first, so a document longer than an int can hold is rejected without a
    // parse.
    return document.size() <= 0x7FFFFFFF && Parses(document);
}

QByteArray EscapeRecord(QByteArrayView record) {
    // Stateless, so each two-byte slice is decoded on its own and no half character carries over
    // to the next one.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray out;
    // Leaves one eighth of slack for entities and escapes; this only sizes the buffer and does not
    // limit the output.
    out.reserve(record.size() + record.size() / 8);
    auto hex = [&out](unsigned char b) {
        static const char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    for (qsizetype i = 0; i < record.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(record[i]);
        switch (b) {
        case '&':
            out += "&amp;";
            // Each handled byte uses continue, which skips the classification below the switch.
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\t':
        case '\n':
        case '\r':
            out += char(b);
            continue;
        default:
            break;
        }
        // Other C0 controls and DEL cannot stand in XML text, so they become, for example, "\x01"
        // or "\x7F".
        if (b < 0x20 || b == 0x7F) {
            hex(b);
        } else if (b < 0x80) {
            out += char(b);
        } else if (b >= 0x81 && b <= 0xFE && i + 1 < record.size()) {
            const QString ch = decoder.decode(record.sliced(i, 2));
            if (ch.size() == 1 && ch[0] != QChar::ReplacementCharacter && !ch[0].isSurrogate()) {
                out += record.sliced(i, 2);
                ++i;
            } else {
                hex(b);
            }
        } else {
            // Covers 0x80, 0xFF and a lead byte at the very end, for example a final 0xB0 becomes
            // "\xB0".
            hex(b);
        }
    }
    return out;
}

bool IsPlainTag(QByteArrayView tag, bool closing) {
    // Example: "<a>" has prefix 1 and size 3, so the name is "a". "</a>" has prefix 2 and size 4.
    // Anything shorter cannot hold a one-character name.
    const qsizetype prefix = closing ? 2 : 1;
    if (tag.size() < prefix + 2 || tag.front() != '<' || tag.back() != '>')
        return false;
    if (closing && tag[1] != '/')
        return false;
    const QByteArrayView name = tag.sliced(prefix, tag.size() - prefix - 1);
    if (name.isEmpty() || !IsNameStart(name.front()))
        return false;
    for (char c : name)
        if (!IsNameChar(c))
            return false;
    return true;
}

bool IsComment(QByteArrayView comment) {
    // Seven bytes is "<!---->", a comment with an empty body.
    if (comment.size() < 7 || !comment.startsWith("<!--") || !comment.endsWith("-->"))
        return false;
    // The body is the text between "<!--" and "-->". The body may not contain "--" or end in "-",
    // so "<!-- a- -->" passes but "<!-- a--->" does not.
    const QByteArrayView body = comment.sliced(4, comment.size() - 7);
    return !body.contains("--") && !body.endsWith('-') && IsWellFormedFragment(comment);
}

} // namespace scribe
