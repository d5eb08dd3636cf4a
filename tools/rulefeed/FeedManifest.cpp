/*
 * Reads and writes rules.json. ParseFeedManifest checks the byte count before parsing the JSON. It
 * then checks the five keys in a fixed order (version, file, sha256, size, published), stops at
 * the first bad one and reports it through Fail with a "rules.json: " prefix. FeedManifestBytes
 * writes the same five keys as indented JSON; these bytes are what a publisher signs.
 * IsFeedFileName is shared with the HTTP parser, where it limits which paths a request can name.
 */
#include "rulefeed/FeedManifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace rulefeed {

namespace {

// Accepts a null `error` and always returns false, so callers can report and fail in one step.
bool Fail(QString* error, const QString& text) {
    if (error)
        *error = QStringLiteral("rules.json: ") + text;
    return false;
}

// Texts that end up in log lines and on screen: no control characters.
bool IsPlainText(QStringView text) {
    // Other_Control covers control characters such as newline and escape. Every surrogate code
    // unit is refused, paired or not, so characters outside the Basic Multilingual Plane are
    // refused too.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.isSurrogate())
            return false;
    return true;
}

// Empty text counts as hex here; the caller checks the length on its own.
bool IsHex(QByteArrayView text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::optional<QDate> IsoDate(const QString& text) {
    // Exactly YYYY-MM-DD: the ISO reader alone would also take other forms.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    // QChar::isDigit also accepts non-ASCII digits, which the check above 0x7f turns away.
    for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!text[i].isDigit() || text[i].unicode() > 0x7f)
            return std::nullopt;
    // The shape is already right, and fromString still rejects impossible values such as a
    // thirteenth month or a 31st day of a 30-day month.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

bool IsFeedFileName(QStringView name) {
    // A leading '.' rules out ".", ".." and hidden files. Since '/' and '\' are not in the allowed
    // set either, no accepted name can reach outside the folder.
    if (name.isEmpty() || name.size() > kMaxFileNameChars || name.front() == u'.')
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<FeedManifest> ParseFeedManifest(QByteArrayView bytes, QString* error) {
    // The size is checked first, so oversized input is never handed to the JSON parser.
    if (bytes.size() > kMaxManifestBytes) {
        Fail(error, QStringLiteral("larger than %1 bytes").arg(kMaxManifestBytes));
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.toByteArray(), &parse);
    // A top-level array or scalar is rejected together with text that is not JSON.
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        Fail(error, QStringLiteral("not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    FeedManifest m;

    const QJsonValue version = object.value(QLatin1String("version"));
    m.version = version.toString();
    // toString gives an empty text for a value that is not a string, so isString is tested as
    // well. The length counts UTF-16 units.
    if (!version.isString() || m.version.isEmpty() || m.version.size() > kMaxVersionChars ||
        !IsPlainText(m.version)) {
        Fail(error, QStringLiteral("\"version\" must be a text of 1 to %1 characters")
                        .arg(kMaxVersionChars));
        return std::nullopt;
    }

    const QJsonValue file = object.value(QLatin1String("file"));
    m.file = file.toString();
    if (!file.isString() || !IsFeedFileName(m.file)) {
        Fail(error, QStringLiteral("\"file\" must be a plain file name"));
        return std::nullopt;
    }

    const QJsonValue sha256 = object.value(QLatin1String("sha256"));
    // Uppercase hex is accepted and stored in lowercase. The length is taken from the original
    // text, and characters outside Latin-1 become '?', which IsHex refuses.
    m.sha256 = sha256.toString().toLatin1().toLower();
    if (!sha256.isString() || sha256.toString().size() != 64 || !IsHex(m.sha256)) {
        Fail(error, QStringLiteral("\"sha256\" must be 64 hexadecimal digits"));
        return std::nullopt;
    }

    const QJsonValue size = object.value(QLatin1String("size"));
    // A missing or non-numeric value reads as -1. The negated comparison refuses zero and
    // negatives, the floor test refuses fractions such as 10.5, and 1e3 passes as 1000.
    const double bytesAnnounced = size.toDouble(-1);
    if (!size.isDouble() || !(bytesAnnounced >= 1) || bytesAnnounced > double(kMaxLibraryBytes) ||
        std::floor(bytesAnnounced) != bytesAnnounced) {
        Fail(error,
             QStringLiteral("\"size\" must be a whole number from 1 to %1").arg(kMaxLibraryBytes));
        return std::nullopt;
    }
    // Exact: the value is whole and at most 64 MiB, well within what a double holds without loss.
    m.size = qint64(bytesAnnounced);

    const QJsonValue published = object.value(QLatin1String("published"));
    const std::optional<QDate> day = IsoDate(published.toString());
    if (!published.isString() || !day) {
        Fail(error, QStringLiteral("\"published\" must be a date YYYY-MM-DD"));
        return std::nullopt;
    }
    m.published = *day;
    return m;
}

// The bytes returned here are what PublishFeed signs and writes unchanged, so a reader must verify
// these exact bytes, not a re-serialisation.
QByteArray FeedManifestBytes(const FeedManifest& manifest) {
    QJsonObject object;
    object.insert(QLatin1String("version"), manifest.version);
    object.insert(QLatin1String("file"), manifest.file);
    object.insert(QLatin1String("sha256"), QString::fromLatin1(manifest.sha256));
    object.insert(QLatin1String("size"), QJsonValue(manifest.size));
    // ISODate writes YYYY-MM-DD, the only form IsoDate reads back.
    object.insert(QLatin1String("published"), manifest.published.toString(Qt::ISODate));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace rulefeed
