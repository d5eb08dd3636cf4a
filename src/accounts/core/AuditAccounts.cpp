/*
 * Holds one parsed accounts document and answers questions about it. Sections are the top-level
 * children of the root, accounts are matched by their loginname attribute, and rights come from
 * the group named in the current account. SetCurrentUser fills the rights set that HasRight reads,
 * so HasRight is false until it has run. Changes made to nodes reach the file only through Save,
 * which needs a document loaded by LoadFile.
 */
#include "accounts/core/AuditAccounts.h"

#include "accounts/core/AuditValues.h"
#include "public/ConsoleDateTime.h"
#include "public/GbkText.h"

#include <QDateTime>

namespace lk {

// The new parser replaces the current one only after Parse returns, so if parsing raises, the
// document and path loaded before stay in use.
void AuditAccounts::LoadFile(const QString& path) {
    auto parser = std::make_unique<DomParser>();
    parser->Initialize();
    parser->SetFile(path);
    parser->Parse();
    parser_ = std::move(parser);
    path_ = path;
}

// Clearing the path makes a later Save raise, since there is no file to write back to.
void AuditAccounts::LoadBuffer(const QByteArray& document) {
    auto parser = std::make_unique<DomParser>();
    parser->Initialize();
    parser->SetBuffer(document);
    parser->Parse();
    parser_ = std::move(parser);
    path_.clear();
}

// Returns the first top-level element with this name, so a second element of the same name is
// never consulted.
DomNode AuditAccounts::Section(const QString& name) const {
    if (!parser_)
        return {};
    for (const DomNode& child : parser_->Root().ChildElements())
        if (child.Name() == name)
            return child;
    return {};
}

bool AuditAccounts::HasAccounts() const {
    for (const DomNode& account : Section(QStringLiteral("accounts")).ChildElements())
        if (!account.Attribute(QStringLiteral("loginname")).value_or(QString()).isEmpty())
            return true;
    return false;
}

DomNode AuditAccounts::FindAccount(const QString& loginName) const {
    for (const DomNode& account : Section(QStringLiteral("accounts")).ChildElements())
        if (account.Attribute(QStringLiteral("loginname")) == loginName)
            return account;
    return {};
}

AuditOptions AuditAccounts::Options() const {
    AuditOptions options;
    const DomNode section = Section(QStringLiteral("option"));
    const QString value = QStringLiteral("value");
    // Unrecognised elements are skipped, and when an option element repeats, the last one wins.
    for (const DomNode& item : section.ChildElements()) {
        const QString name = item.Name();
        if (name == u"loginretrytimes")
            options.loginretrytimes = ReadIntAttribute(item, value);
        else if (name == u"loginsplitetime")
            options.loginsplitetime = ReadIntAttribute(item, value);
        else if (name == u"passwdexpiretime")
            options.passwdexpiretime = ReadIntAttribute(item, value);
        else if (name == u"loginlocktime")
            options.loginlocktime = ReadIntAttribute(item, value);
        else if (name == u"failmode")
            options.failmode = ReadTextAttribute(item, value);
    }
    return options;
}

// The name is cut to at most kMaxUserBytes GBK bytes and decoded back, so a longer name is stored
// and looked up shortened. The rights are rebuilt from scratch and stay empty for an unknown
// account.
void AuditAccounts::SetCurrentUser(const QString& name) {
    currentUser_ = FromGbk(ToGbkBounded(name, kMaxUserBytes));
    rights_.clear();
    const DomNode account = FindAccount(currentUser_);
    if (account.IsNull())
        return;
    const QString group = ReadTextAttribute(account, QStringLiteral("group"));
    // Every group element carrying the account's group name adds its rights, so duplicate groups
    // merge.
    for (const DomNode& g : Section(QStringLiteral("groups")).ChildElements()) {
        if (g.Attribute(QStringLiteral("name")) != group)
            continue;
        for (const DomNode& right : g.ChildElements())
            if (const std::optional<QString> text = right.Attribute(QStringLiteral("name")))
                rights_.insert(*text);
    }
}

bool AuditAccounts::HasRight(const QString& right) const {
    return !rights_.isEmpty() && rights_.contains(right);
}

void AuditAccounts::Save() {
    // Raises when nothing is loaded or the document came from LoadBuffer.
    if (!parser_ || path_.isEmpty())
        throw XmlError(QStringLiteral("保存文件失败"));
    parser_->Save(path_);
}

void AuditAccounts::WriteLoginRecord(const QString& message, int level, const QString& user) {
    // Without a hook the record is dropped. The kind is always 1 and the time is the local
    // wall-clock time in seconds.
    if (!hook_)
        return;
    LoginRecord record;
    record.time = LocalWallClockSeconds();
    record.kind = 1;
    record.level = level;
    record.user = user;
    record.message = message;
    hook_(record);
}

} // namespace lk
