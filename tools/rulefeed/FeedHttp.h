#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace rulefeed {

// The small part of HTTP/1.1 that a feed needs: a GET of one file, whole or from a byte on.

inline constexpr qsizetype kMaxRequestHeadBytes = 8 * 1024;

// One range of bytes of a file; `last` < 0 means "to the end".
struct ByteRange {
    qint64 first = 0;
    qint64 last = -1;
    bool operator==(const ByteRange&) const = default;
};

struct HttpRequestHead {
    QByteArray method;
    QString fileName;       // the file named by the path, "" for "/"
    bool validPath = false; // the path names the feed's folder or a plain file in it
    std::optional<ByteRange> range;
};

// Reads a request line and its header lines (up to, not including, the empty line). Nothing
// when the text is not a request; a path that could name something other than a plain file of
// the feed's folder leaves `validPath` false.
std::optional<HttpRequestHead> ParseRequestHead(QByteArrayView head);

// A Range header's value: only a single "bytes=FIRST-" or "bytes=FIRST-LAST" is taken; other
// forms give nothing (the whole file is then served, as HTTP allows).
std::optional<ByteRange> ParseRange(QByteArrayView value);

// A Content-Range header's value "bytes FIRST-LAST/TOTAL" (TOTAL may be "*", given as -1).
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;
    bool operator==(const ContentRange&) const = default;
};
std::optional<ContentRange> ParseContentRange(QByteArrayView value);

} // namespace rulefeed
