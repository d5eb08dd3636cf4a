/*
 * Parses the few HTTP texts a feed needs: a request head (method, feed file name and an optional
 * byte range), and the values of Range and Content-Range headers. ParseRequestHead checks the
 * request line, limits the path to a feed file name through IsFeedFileName, and passes any Range
 * header to ParseRange. Every number goes through Number, whose digit cap keeps it from
 * overflowing. Malformed text gives nothing rather than a partial result. The one exception is an
 * unusable Range value, which only leaves `range` empty.
 */
#include "rulefeed/FeedHttp.h"

#include "rulefeed/FeedManifest.h"

#include <QList>

namespace rulefeed {

namespace {

// A decimal number of at most 15 digits (files of a feed are far smaller).
std::optional<qint64> Number(QByteArrayView text) {
    // Fifteen digits stay below 10^15, far under the qint64 maximum, so the loop below cannot
    // overflow.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Only uppercase ASCII letters are accepted: "GET" and "HEAD" pass, while "get" or "M-SEARCH"
// fail.
bool IsToken(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

} // namespace

std::optional<ByteRange> ParseRange(QByteArrayView value) {
    const QByteArray text = value.trimmed().toByteArray();
    if (!text.startsWith("bytes="))
        return std::nullopt;
    const QByteArray span = text.mid(6).trimmed();
    const qsizetype dash = span.indexOf('-');
    // A dash at 0 rejects the suffix form "bytes=-500", -1 rejects a span with no dash at all, and
    // a comma would mean several spans.
    if (dash <= 0 || span.contains(','))
        return std::nullopt;
    const std::optional<qint64> first = Number(span.left(dash));
    if (!first)
        return std::nullopt;
    const QByteArray rest = span.mid(dash + 1);
    // "bytes=100-" gives {100, -1}, meaning from byte 100 to the end.
    if (rest.isEmpty())
        return ByteRange{*first, -1};
    const std::optional<qint64> last = Number(rest);
    // "bytes=10-5" is refused; "bytes=0-0" gives the single first byte {0, 0}.
    if (!last || *last < *first)
        return std::nullopt;
    return ByteRange{*first, *last};
}

std::optional<ContentRange> ParseContentRange(QByteArrayView value) {
    const QByteArray text = value.trimmed().toByteArray();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const QByteArray span = text.mid(6).trimmed();
    const qsizetype dash = span.indexOf('-');
    const qsizetype slash = span.indexOf('/');
    // The slash must come at least one character after the dash, so "bytes 0-/10" is refused.
    if (dash <= 0 || slash <= dash + 1)
        return std::nullopt;
    const std::optional<qint64> first = Number(span.left(dash));
    const std::optional<qint64> last = Number(span.mid(dash + 1, slash - dash - 1));
    const QByteArray totalText = span.mid(slash + 1);
    const std::optional<qint64> total =
        totalText == "*" ? std::optional<qint64>(-1) : Number(totalText);
    // The last byte must lie inside a known total: "bytes 0-99/100" passes and "bytes 0-100/100"
    // fails. With "*" the total is -1 and this check is skipped.
    if (!first || !last || !total || *last < *first || (*total >= 0 && *last >= *total))
        return std::nullopt;
    return ContentRange{*first, *last, *total};
}

std::optional<HttpRequestHead> ParseRequestHead(QByteArrayView head) {
    if (head.size() > kMaxRequestHeadBytes)
        return std::nullopt;
    // The head is split on '\n' only. Trimming each line then drops a trailing '\r', so heads with
    // CRLF and with LF line ends both parse.
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    // The request line needs exactly three space-separated parts, as in "GET /rules.json
    // HTTP/1.1".
    if (request.size() != 3 || !IsToken(request[0]) || !request[2].startsWith("HTTP/1."))
        return std::nullopt;
    HttpRequestHead result;
    result.method = request[0];

    QByteArray path = request[1];
    // The query is cut before the name check, so "/rules.json?x=1" names rules.json.
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    // A path that does not start with '/', such as an absolute URI, still gives a head, but with
    // `validPath` false.
    if (path.startsWith('/')) {
        const QString name = QString::fromLatin1(path.mid(1));
        // "/" gives an empty name, which stands for the folder itself. "/../x" fails, because a
        // name may not start with '.' or contain '/'.
        result.validPath = name.isEmpty() || IsFeedFileName(name);
        if (result.validPath)
            result.fileName = name;
    }

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // A header line with no colon, or one that starts with a colon, makes the whole head
        // unreadable.
        if (colon <= 0)
            return std::nullopt;
        // Header names are compared without regard to case. A later Range line replaces the result
        // of an earlier one, and an unusable value leaves `range` empty.
        if (line.left(colon).trimmed().toLower() == "range")
            result.range = ParseRange(line.mid(colon + 1));
    }
    return result;
}

} // namespace rulefeed
