#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace lk {

// The installation's secrets for accounts and rules, kept in \etc\audit.keys (readable by its
// owner only): lines "passwordkey=", "certprefix=" and "rulekey=". A missing file or line
// gives the built-in default.
struct AuditKeys {
    static constexpr qsizetype kPasswordKeyLength = 8;
    static constexpr qsizetype kCertPrefixLength = 12;
    static constexpr qsizetype kRuleKeyLength = 8;

    QByteArray passwordKey = "Lk7#qP2v";                 // RC4 key of the stored passwords
    QString certPrefix = QStringLiteral("LARKSPUR-OP-"); // start of an operator's OU
    QByteArray ruleKey = "Rb4!nX9s";                     // DES key of the custom rule texts

    static QString FilePath(const QString& appPath);
    // Nothing when the file exists but others may read or write it, or a value has the wrong
    // length.
    static std::optional<AuditKeys> Load(const QString& appPath);
    static std::optional<AuditKeys> Parse(const QByteArray& text);
    // Writes the file with owner-only permissions.
    bool Save(const QString& appPath) const;
};

} // namespace lk
