// Reads arbitrary bytes as an accounts file: options, account lookup, rights and one password
// login over whatever accounts the document holds.
#include "accounts/core/AuditAccounts.h"
#include "accounts/core/AuditValues.h"
#include "accounts/core/LoginFlow.h"

#include <QByteArray>
#include <cstdint>

// Any input counts as handled: the function returns 0 whether the accounts load or not, and it
// traps only through what the called code does itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lk::AuditAccounts accounts;
    try {
        // A document the reader rejects ends the input here, before any lookup or login.
        accounts.LoadBuffer(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const lk::XmlError&) {
        return 0;
    }
    lk::AuditOptions options;
    try {
        // Values that fail their checks leave the options default-constructed, so the login below
        // still runs.
        options = accounts.Options();
    } catch (const lk::AuditValueError&) {
    }
    QString name;
    const lk::DomNode root = accounts.Parser()->Root();
    // The first loginname in document order among the root's grandchildren is the user; without
    // one, name stays empty.
    for (const lk::DomNode& section : root.ChildElements())
        for (const lk::DomNode& account : section.ChildElements())
            if (const auto login = account.Attribute(QStringLiteral("loginname"));
                login && name.isEmpty())
                name = *login;
    accounts.SetCurrentUser(name);
    (void)accounts.HasRight(QStringLiteral("启动控制台"));
    // The user is cleared before the login so the flow starts with no current user.
    accounts.SetCurrentUser({});
    // The counter outlives each input, so it is reset so that failures from earlier inputs do not
    // count against this one.
    lk::LoginFlow::FailureCounter() = 0;
    lk::LoginFlow flow(accounts, lk::AuditKeys{}, options, QStringLiteral("启动控制台"));
    (void)flow.PasswordLogin(name, QStringLiteral("password"));
    (void)flow.CertificateLogin(name, QStringLiteral("x"));
    return 0;
}
