#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>

namespace rulefeed {

// The three files a feed offers at its base address.
inline constexpr const char* kManifestName = "rules.json";
inline constexpr const char* kSignatureName = "rules.json.sig";

// Limits on what a client takes from a feed before anything is checked.
inline constexpr qsizetype kMaxManifestBytes = 64 * 1024;
inline constexpr qint64 kMaxLibraryBytes = 64 * 1024 * 1024;
inline constexpr qsizetype kSignatureBytes = 64;
// The header reader keeps at most 31 characters of a version: one of 31 may have been cut, so
// a library's version has at most 30.
inline constexpr qsizetype kMaxVersionChars = 30;
inline constexpr qsizetype kMaxFileNameChars = 128;

// What rules.json announces: the library's version, the name of its file beside rules.json,
// the file's SHA-256 (lowercase hex), its size in bytes and the day it was published.
struct FeedManifest {
    QString version;
    QString file;
    QByteArray sha256;
    qint64 size = 0;
    QDate published;
    bool operator==(const FeedManifest&) const = default;
};

// A name that can only mean a file in the feed's own folder: letters, digits, ".", "_" and
// "-", not starting with "." and at most 128 characters.
bool IsFeedFileName(QStringView name);

// Reads rules.json (UTF-8 JSON; keys other than the five are ignored). Nothing, with the reason
// in `error`, when a key is missing or its value is out of range.
std::optional<FeedManifest> ParseFeedManifest(QByteArrayView bytes, QString* error = nullptr);
// rules.json as a publisher writes it.
QByteArray FeedManifestBytes(const FeedManifest& manifest);

} // namespace rulefeed
