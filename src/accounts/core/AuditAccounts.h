#pragma once
#include "accounts/core/AuditKeys.h"
#include "public/DomParser.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

namespace lk {

// One login record for the system log: danger level 1 success, 3 failure.
struct LoginRecord {
    qint64 time = 0; // seconds since 1970
    int kind = 1;
    int level = 1;
    QString user;
    QString message;
};

// The options of the accounts file (element "option").
struct AuditOptions {
    qint32 loginretrytimes = 0;
    qint32 loginsplitetime = 0;
    qint32 passwdexpiretime = 0;
    qint32 loginlocktime = 0;
    QString failmode;
};

// The operator accounts: the parsed accounts file, the logged-in operator and the rights of
// the operator's group. Reads and changes the document; Save() writes it back to its file.
class AuditAccounts {
public:
    static constexpr qsizetype kMaxUserBytes = 64;
    using LogHook = std::function<void(const LoginRecord&)>;

    // Parses the file; raises XmlError when it cannot be read.
    void LoadFile(const QString& path);
    // Parses a document held in memory (no file to save to).
    void LoadBuffer(const QByteArray& document);
    const QString& FilePath() const { return path_; }
    bool IsLoaded() const { return parser_ != nullptr; }
    DomParser* Parser() const { return parser_.get(); }

    // True when the file holds at least one account with a login name.
    bool HasAccounts() const;
    // The account with exactly this login name; a null node when there is none.
    DomNode FindAccount(const QString& loginName) const;
    // The options; raises AuditValueError for a malformed integer.
    AuditOptions Options() const;

    void SetCurrentUser(const QString& name);
    const QString& CurrentUser() const { return currentUser_; }
    bool HasRight(const QString& right) const;
    const QSet<QString>& Rights() const { return rights_; }
    // Writes the document back to its file; raises XmlError.
    void Save();

    void SetLogHook(LogHook hook) { hook_ = std::move(hook); }
    void WriteLoginRecord(const QString& message, int level, const QString& user);

private:
    DomNode Section(const QString& name) const;

    std::unique_ptr<DomParser> parser_;
    QString path_;
    QString currentUser_;
    QSet<QString> rights_;
    LogHook hook_;
};

} // namespace lk
