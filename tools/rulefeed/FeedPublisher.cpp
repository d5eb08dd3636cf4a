/*
 * Prepares a feed folder on disk. WriteFeedKeys creates a new Ed25519 key pair once and will not
 * replace an existing one. PublishFeed reads the private key and a library, checks the library
 * with CheckLibrary, and builds a manifest whose file name comes from the library's hash. It then
 * signs the manifest's exact bytes and writes the library, the signature and the manifest, in that
 * order. Both report failures as text through `error`, which must not be null because Fail here
 * writes to it without checking.
 */
#include "rulefeed/FeedPublisher.h"

#include "rulefeed/FeedSignature.h"
#include "rulefeed/LibraryCheck.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace rulefeed {

namespace {

bool Fail(QString* error, const QString& text) {
    *error = text;
    return false;
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A reader therefore
// sees either the old file or the complete new one.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Fail(error, QStringLiteral("cannot write ") + path);
    return true;
}

// The whole file, or nothing when it cannot be read or is larger than `limit`.
std::optional<QByteArray> ReadWhole(const QString& path, qint64 limit) {
    QFile file(path);
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    return file.readAll();
}

} // namespace

bool WriteFeedKeys(const QString& folder, QString* error) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return Fail(error, QStringLiteral("cannot create ") + folder);
    const QDir dir(folder);
    const QString privatePath = dir.filePath(QString::fromLatin1(kPrivateKeyName));
    const QString publicPath = dir.filePath(QString::fromLatin1(kPublicKeyName));
    // Both names are checked, so even half of an earlier pair is never overwritten.
    if (QFile::exists(privatePath) || QFile::exists(publicPath))
        return Fail(error, QStringLiteral("a key pair is already in ") + folder);
    const std::optional<FeedKeyPair> keys = GenerateFeedKeyPair(error);
    if (!keys)
        return false;
    // Created owner-only before a byte of the key is written.
    QFile privateFile(privatePath);
    // NewOnly fails if the file appeared after the check above, and the owner-only permissions are
    // set as the file is created.
    if (!privateFile.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        privateFile.write(keys->privatePem) != keys->privatePem.size() || !privateFile.flush())
        return Fail(error, QStringLiteral("cannot write ") + privatePath);
    privateFile.close();
    return WriteWhole(publicPath, keys->publicPem, error);
}

std::optional<FeedManifest> PublishFeed(const QString& privateKeyPath, const QString& libraryPath,
                                        const QString& folder, const QDate& published,
                                        QString* error) {
    // Keys are capped at kMaxManifestBytes, the same cap ReadBio in FeedSignature.cpp applies.
    const std::optional<QByteArray> key = ReadWhole(privateKeyPath, kMaxManifestBytes);
    if (!key) {
        Fail(error, QStringLiteral("cannot read the key ") + privateKeyPath);
        return std::nullopt;
    }
    const std::optional<QByteArray> library = ReadWhole(libraryPath, kMaxLibraryBytes);
    // An empty library is refused, in line with the manifest's minimum size of 1.
    if (!library || library->isEmpty()) {
        Fail(error, QStringLiteral("cannot read the library ") + libraryPath);
        return std::nullopt;
    }
    const LibraryCheck check = CheckLibrary(*library);
    if (!check.ok) {
        Fail(error, libraryPath + QStringLiteral(": ") + check.error);
        return std::nullopt;
    }
    FeedManifest manifest;
    manifest.version = check.version;
    manifest.sha256 = Sha256Hex(*library);
    // The name is "rules-" plus the first 16 hex digits of the hash plus ".template", 31
    // characters that IsFeedFileName accepts. A library with a different hash gets a different
    // name.
    manifest.file = QStringLiteral("rules-") + QString::fromLatin1(manifest.sha256.left(16)) +
                    QStringLiteral(".template");
    manifest.size = library->size();
    manifest.published = published;
    // The signature covers exactly these bytes, which is why they are written to rules.json
    // unchanged.
    const QByteArray manifestBytes = FeedManifestBytes(manifest);
    const std::optional<QByteArray> signature = SignFeed(*key, manifestBytes, error);
    if (!signature)
        return std::nullopt;

    // The folder is touched only after signing has succeeded, so a bad key or library leaves
    // nothing on disk.
    if (!QDir().mkpath(folder)) {
        Fail(error, QStringLiteral("cannot create ") + folder);
        return std::nullopt;
    }
    const QDir dir(folder);
    // The library before its announcement: a client never reads a rules.json whose file is
    // not there yet.
    if (!WriteWhole(dir.filePath(manifest.file), *library, error) ||
        !WriteWhole(dir.filePath(QString::fromLatin1(kSignatureName)), *signature, error) ||
        !WriteWhole(dir.filePath(QString::fromLatin1(kManifestName)), manifestBytes, error))
        return std::nullopt;
    return manifest;
}

} // namespace rulefeed
