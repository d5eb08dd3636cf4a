#pragma once
#include "accounts/core/AuditAccounts.h"
#include "accounts/core/AuditKeys.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace acctmgr {

// The installation's accounts file as the account tool edits it. Every change is written back
// at once; failures come back as texts.
class AccountStore {
public:
    explicit AccountStore(QString appPath);

    QString AuditFile() const;
    // Writes a new accounts file (groups, options), the keys file and the operators' CA.
    // Refuses to replace an existing accounts file.
    std::optional<QString> Init();

    std::optional<QString> Open();
    std::optional<QString> Add(const QString& name, const QString& group, const QString& authmode,
                               const QString& password, qint64 now);
    std::optional<QString> SetPassword(const QString& name, const QString& password, qint64 now);
    std::optional<QString> SetLocked(const QString& name, bool locked);
    std::optional<QString> Delete(const QString& name);
    // "name<TAB>group<TAB>authmode<TAB>flags" per account.
    QStringList List() const;
    // Writes DIR/NAME.crt and DIR/NAME.key (owner-only) signed by the operators' CA.
    std::optional<QString> IssueCertificate(const QString& name, const QString& outDir,
                                            int validDays = 365);

    static QByteArray InitialDocument();

private:
    std::optional<QString> Save();

    QString appPath_;
    lk::AuditKeys keys_;
    lk::AuditAccounts accounts_;
};

} // namespace acctmgr
