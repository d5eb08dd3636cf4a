#pragma once
#include "rulefeed/FeedManifest.h"

#include <QDate>
#include <QString>
#include <optional>

namespace rulefeed {

inline constexpr const char* kPrivateKeyName = "rulefeed.key";
inline constexpr const char* kPublicKeyName = "rulefeed.pub";

// Writes a new key pair into `folder`: rulefeed.key (owner-only) and rulefeed.pub. Refuses to
// overwrite a key that is already there.
bool WriteFeedKeys(const QString& folder, QString* error);

// Publishes a library into `folder`: the library file (named after its hash, so an old copy
// is never taken for it), then rules.json.sig and rules.json. Refuses a file that is not an
// acceptable library and a key that is not an Ed25519 private key.
std::optional<FeedManifest> PublishFeed(const QString& privateKeyPath, const QString& libraryPath,
                                        const QString& folder, const QDate& published,
                                        QString* error);

} // namespace rulefeed
