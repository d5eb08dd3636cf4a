/*
 * Turns a session log's bytes into SessionRecords by running Expat over them with RecordScan as
 * the handler. Run feeds the document to the parser. RecordScan counts element depth and notes
 * where the root's start tag ends. For each child of the root it collects the attributes and text,
 * and on that child's end tag Finish builds a record from them. Every byte index Expat reports
 * goes through a fileOffset mapping, so Parse (identity) and ParseFrom (header joined to a later
 * slice of the file) both report file offsets. Problem turns the result into a message for the
 * operator.
 */
#include "sv/SessionLogReader.h"

#include "public/ExpatGbk.h"
#include "public/GbkText.h"

#include <climits>
#include <expat.h>
#include <functional>

namespace sv {

namespace {

// Follows the parse: the root, then one record per child of the root.
class RecordScan {
public:
    // `fileOffset` maps a byte index in the parsed document to the file offset it stands for.
    // `parser` must be the one this scan is registered with, because Here and Count ask it about
    // the current event.
    RecordScan(XML_Parser parser, std::function<qint64(qint64)> fileOffset)
        : parser_(parser), fileOffset_(std::move(fileOffset)) {}

    // Filled in as the parse goes. Run moves it out wherever parsing stops, so records finished
    // before an error are kept.
    SessionLogRead read;

    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<RecordScan*>(self)->Start(name, atts);
    }
    static void XMLCALL OnEnd(void* self, const XML_Char*) {
        static_cast<RecordScan*>(self)->End();
    }
    static void XMLCALL OnText(void* self, const XML_Char* s, int len) {
        auto* scan = static_cast<RecordScan*>(self);
        // Text is kept only inside a record (depth 2 and deeper), so whitespace between records is
        // dropped. It is appended because Expat may deliver one run of text in several calls.
        if (scan->depth_ >= 2)
            scan->text_.append(s, len);
    }

private:
    qint64 Here() const { return qint64(XML_GetCurrentByteIndex(parser_)); }
    // Length in bytes of the current event's markup. End takes 0 to mean the end of an
    // empty-element tag.
    qint64 Count() const { return XML_GetCurrentByteCount(parser_); }

    void Start(const XML_Char* name, const XML_Char** atts) {
        // Depth 1 is the root and depth 2 is a record.
        ++depth_;
        if (depth_ == 1) {
            // The header reads the same in the document and in the file; the first record
            // may start at the rest's offset.
            read.headerEnd = Here() + Count();
            // With no record read yet, recordsEnd points just after the root's start tag, so a
            // later ParseFrom can resume there. Example: a 20-byte root tag at index 38 gives
            // headerEnd 58.
            read.recordsEnd = fileOffset_(read.headerEnd);
            return;
        }
        // Elements nested in a record only raise the depth and add text; their attributes are not
        // collected.
        if (depth_ != 2)
            return;
        record_ = SessionRecord{};
        recordStart_ = Here();
        // Kept for End, where an empty-element tag reports no byte count of its own.
        tagEnd_ = Here() + Count();
        record_.offset = fileOffset_(recordStart_);
        record_.element = QString::fromUtf8(name);
        attributes_.clear();
        // Expat passes attributes as a null-terminated array of name/value pairs.
        for (const XML_Char** a = atts; a[0]; a += 2)
            attributes_.append({QString::fromUtf8(a[0]), QString::fromUtf8(a[1])});
        text_.clear();
    }

    void End() {
        // Only reaching the root's end tag marks the log complete; a cut-off file leaves this
        // false.
        if (depth_ == 1)
            read.complete = true;
        if (depth_ == 2) {
            // An empty-element tag ends where its start tag ends.
            const qint64 end = Count() > 0 ? Here() + Count() : tagEnd_;
            Finish(end);
            // recordsEnd moves only past whole records, so a record cut off by an error is not
            // counted, and a reread can start here.
            read.recordsEnd = fileOffset_(end);
        }
        // Decremented last so that the checks above test the depth of the element that is closing.
        --depth_;
    }

    // Returns the first match, or an empty string when the attribute is absent; Has tells absent
    // from empty.
    QString Attribute(const char* name) const {
        for (const auto& [key, value] : attributes_) {
            if (key == QLatin1String(name))
                return value;
        }
        return {};
    }
    bool Has(const char* name) const {
        for (const auto& a : attributes_) {
            if (a.first == QLatin1String(name))
                return true;
        }
        return false;
    }

    void Finish(qint64 end);

    XML_Parser parser_;
    std::function<qint64(qint64)> fileOffset_;
    int depth_ = 0;
    SessionRecord record_;
    qint64 recordStart_ = 0;
    qint64 tagEnd_ = 0;
    QList<std::pair<QString, QString>> attributes_;
    QByteArray text_;

public:
    QByteArrayView document;
};

// Builds record_ from the collected attributes and text according to its element name, then
// appends it to read.records. `end` is the document index just past the record.
void RecordScan::Finish(qint64 end) {
    SessionRecord& r = record_;
    QStringList notes;
    if (r.element == QLatin1String("session")) {
        r.detector = Attribute("detector");
        std::tie(r.source, r.sourcePort) = SplitEndpoint(Attribute("src"));
        std::tie(r.destination, r.destinationPort) = SplitEndpoint(Attribute("dst"));
        bool ok = false;
        // time and seq stay unset when absent or not a number.
        if (const qint64 t = Attribute("time").toLongLong(&ok); ok)
            r.time = t;
        if (const quint64 n = Attribute("seq").toULongLong(&ok); ok)
            r.sequence = n;
        const QByteArray encoded = Attribute("data").toLatin1();
        // A strict decode: any character outside the Base64 alphabet fails it, and then the raw
        // attribute text is kept as data, with a note.
        const auto decoded =
            QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            r.data = *decoded;
        } else {
            r.data = encoded;
            notes << QStringLiteral("数据不是有效的 Base64，按原样显示");
        }
        // len is checked only when present. A mismatch or non-number adds a note but keeps the
        // record; example: len="10" with 8 decoded bytes.
        if (Has("len")) {
            const qint64 declared = Attribute("len").toLongLong(&ok);
            if (!ok || declared != r.data.size())
                notes << QStringLiteral("记录声明的长度为 %1，实有 %2 字节")
                             .arg(Attribute("len"))
                             .arg(r.data.size());
        }
    } else if (r.element == QLatin1String("malformedrecord")) {
        // Includes the text of any nested elements.
        r.data = UnescapeStoredRecord(QString::fromUtf8(text_));
        notes << QStringLiteral("探测器发来的内容不是完整的 XML，日志按转义文本保存");
    } else {
        // Any other element keeps its raw bytes from its start tag to `end`, sliced from the whole
        // document, which is why Run sets `document` before parsing.
        r.data = document.sliced(recordStart_, end - recordStart_).toByteArray();
        notes << QStringLiteral("未知的记录 <%1>，按原样显示").arg(r.element);
    }
    r.text = lk::FromGbk(r.data);
    r.note = notes.join(QStringLiteral("；"));
    read.records.append(std::move(r));
}

// Parses `document` and returns what was read up to its end or up to the first error.
SessionLogRead Run(QByteArrayView document, const std::function<qint64(qint64)>& fileOffset) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // With no parser, the result reports an error at 0 with headerEnd -1, which Problem shows as
    // not a session log.
    if (!parser) {
        SessionLogRead failed;
        failed.errorOffset = 0;
        failed.errorText = QStringLiteral("out of memory");
        return failed;
    }
    lk::InstallGbkEncoding(parser);
    RecordScan scan(parser, fileOffset);
    scan.document = document;
    XML_SetUserData(parser, &scan);
    XML_SetElementHandler(parser, &RecordScan::OnStart, &RecordScan::OnEnd);
    XML_SetCharacterDataHandler(parser, &RecordScan::OnText);
    // An empty document makes Expat fail for want of a root. Because `empty` is set, that error is
    // not recorded, and Problem reports the file as empty instead.
    scan.read.empty = document.isEmpty();
    // Expat takes int lengths: a larger document is fed in parts.
    QByteArrayView left = document;
    bool ok = true;
    do {
        // Example: a 3,000,000,000-byte document goes in as two parts of 1,073,741,823 bytes, then
        // 852,516,354 flagged last. An empty document is one call of length 0 flagged last.
        const int length = int(std::min<qsizetype>(left.size(), INT_MAX / 2));
        const bool last = length == left.size();
        if (XML_Parse(parser, left.data(), length, last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        left = left.sliced(length);
    } while (!left.isEmpty());
    if (!ok && !scan.read.empty) {
        // Expat's index is into the joined document, so it is mapped to a file offset like every
        // other position.
        scan.read.errorOffset = fileOffset(qint64(XML_GetCurrentByteIndex(parser)));
        scan.read.errorText = QString::fromLatin1(XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    return std::move(scan.read);
}

} // namespace

// Checked in order: an empty file, then no error (empty result), then an error before the root's
// start tag, then a break after it. Example: fileSize 5000 with recordsEnd 4200 reports 800
// unshown bytes. The max keeps a file smaller than recordsEnd at 0.
QString SessionLogRead::Problem(qint64 fileSize) const {
    if (empty)
        return QStringLiteral("文件是空的");
    if (errorOffset < 0)
        return {};
    if (headerEnd < 0)
        return QStringLiteral("不是会话日志（第 %1 字节处：%2）").arg(errorOffset).arg(errorText);
    const qint64 unread = std::max<qint64>(0, fileSize - recordsEnd);
    return QStringLiteral("第 %1 字节起无法读取（%2），最后 %3 字节没有显示")
        .arg(errorOffset)
        .arg(errorText)
        .arg(unread);
}

SessionLogRead SessionLogReader::Parse(QByteArrayView document) {
    // Document and file offsets are the same.
    return Run(document, [](qint64 at) { return at; });
}

SessionLogRead SessionLogReader::ParseFrom(QByteArrayView header, QByteArrayView rest,
                                           qint64 restOffset) {
    QByteArray joined;
    joined.reserve(header.size() + rest.size());
    joined.append(header);
    joined.append(rest);
    const qint64 headerSize = header.size();
    // Example: a 58-byte header and restOffset 4200 map index 30 to 30 and index 70 to 4212. The
    // joined bytes are parsed as one document, with the header's root tag enclosing the records in
    // `rest`.
    return Run(joined, [headerSize, restOffset](qint64 at) {
        return at < headerSize ? at : restOffset + (at - headerSize);
    });
}

std::pair<QString, int> SplitEndpoint(const QString& text) {
    QString address = text;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close > 0) {
            address = text.mid(1, close - 1);
            if (text.mid(close + 1).startsWith(QLatin1Char(':')))
                port = text.mid(close + 2);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        address = text.left(colon);
        port = text.mid(colon + 1);
    }
    bool ok = false;
    const int n = port.toInt(&ok, 10);
    return {address, ok && n >= 0 && n <= 65535 ? n : -1};
}

// The text is turned back into GBK bytes first, then unescaped. Example: `\x41\\n` becomes the
// bytes 'A', '\', 'n'.
QByteArray UnescapeStoredRecord(const QString& text) {
    const QByteArray bytes = lk::ToGbk(text);
    QByteArray out;
    out.reserve(bytes.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Checking i + 1 copies a trailing lone backslash as is.
        if (bytes[i] == '\\' && i + 1 < bytes.size()) {
            if (bytes[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
            // Both hex digits must be present and valid; otherwise the backslash and what follows
            // are copied unchanged.
            if (bytes[i + 1] == 'x' && i + 3 < bytes.size() && hex(bytes[i + 2]) >= 0 &&
                hex(bytes[i + 3]) >= 0) {
                out += char(hex(bytes[i + 2]) * 16 + hex(bytes[i + 3]));
                i += 3;
                continue;
            }
        }
        out += bytes[i];
    }
    return out;
}

} // namespace sv
