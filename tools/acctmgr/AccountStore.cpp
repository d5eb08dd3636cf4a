/*
 * Edits the operator accounts file of one installation, together with its keys file and the
 * operators' CA files. Init creates the keys and CA when missing and writes a fresh accounts
 * document. Every other call needs Open first, which loads the keys and parses the accounts file
 * into accounts_. Each edit works on the parsed DOM, finding accounts through accounts_ and
 * sections through SectionElement, then calls Save, so each change is written back as soon as it
 * is made. All failures come back as a text instead of an exception, and nullopt means success.
 */
#include "AccountStore.h"

#include "accounts/core/AuditValues.h"
#include "accounts/core/OperatorCertificate.h"
#include "accounts/core/OperatorRights.h"
#include "accounts/core/StoredPassword.h"
#include "platform/AppFile.h"
#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xercesc/dom/DOM.hpp>

namespace acctmgr {

namespace {

// The CA lasts 3650 days, ten years, while operator certificates default to 365 days.
constexpr int kCaValidDays = 3650;
constexpr qsizetype kMaxNameChars = 30;
constexpr qsizetype kMaxPasswordChars = 16; // what the login dialog lets the operator type

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
// leaves any earlier file whole. Owner-only permissions are set on the temporary file and then
// again on the committed path.
bool WriteOwnerOnly(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write or a failed commit returns false, and the temporary file is discarded.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Copies the QString's UTF-16 code units unchanged into the string type that the Xerces element
// calls take.
std::u16string Xml(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// Only direct children of the root element are searched, and the first one with this name is
// returned; nullptr when none has it.
xercesc::DOMElement* SectionElement(lk::DomParser& parser, const QString& name) {
    for (const lk::DomNode& child : parser.Root().ChildElements())
        if (child.Name() == name)
            return static_cast<xercesc::DOMElement*>(child.Node());
    return nullptr;
}

// A group counts only by its name attribute inside the root's groups section; no section means no
// groups.
bool GroupExists(lk::DomParser& parser, const QString& group) {
    xercesc::DOMElement* groups = SectionElement(parser, QStringLiteral("groups"));
    if (!groups)
        return false;
    for (const lk::DomNode& g : lk::DomNode(groups).ChildElements())
        if (g.Attribute(QStringLiteral("name")) == group)
            return true;
    return false;
}

} // namespace

AccountStore::AccountStore(QString appPath) : appPath_(std::move(appPath)) {}

QString AccountStore::AuditFile() const {
    return lk::AppFile(appPath_, lk::InstallPaths::kAccounts);
}

// The administrator group gets one function element for each operator right, and the read-only
// group gets none. The option section holds the login retry, lock and password expiry settings.
QByteArray AccountStore::InitialDocument() {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<audit>\n  <accounts/>\n"
                     "  <groups>\n";
    xml += QByteArray("    <group name=\"") + lk::kAdministratorGroup + "\">\n";
    for (const char* right : lk::kOperatorRights)
        xml += QByteArray("      <function name=\"") + right + "\"/>\n";
    xml += "    </group>\n";
    xml += QByteArray("    <group name=\"") + lk::kReadOnlyGroup + "\"/>\n";
    xml += "  </groups>\n  <option>\n"
           "    <loginretrytimes value=\"3\"/>\n"
           "    <loginsplitetime value=\"5\"/>\n"
           "    <passwdexpiretime value=\"90\"/>\n"
           "    <loginlocktime value=\"0\"/>\n"
           "    <failmode value=\"lock\"/>\n"
           "  </option>\n</audit>\n";
    return xml;
}

// Steps run in order: the etc directory, the refusal of an existing accounts file, keys, CA, and
// the accounts file last. A failure before the last step leaves no accounts file, so init can
// simply be run again.
std::optional<QString> AccountStore::Init() {
    const QString etc = lk::AppFile(appPath_, lk::InstallPaths::kEtc);
    if (!QDir().mkpath(etc))
        return QStringLiteral("cannot create ") + etc;
    if (QFileInfo::exists(AuditFile()))
        return AuditFile() + QStringLiteral(" exists already");
    const QString keysPath = lk::AuditKeys::FilePath(appPath_);
    // A keys file that exists is never rewritten; a new one is saved only when none is there.
    if (!QFileInfo::exists(keysPath) && !lk::AuditKeys{}.Save(appPath_))
        return QStringLiteral("cannot write ") + keysPath;
    // Keys are read back from the file even after a fresh save, so a file that cannot be loaded,
    // or whose permissions are too open, stops init here.
    const std::optional<lk::AuditKeys> keys = lk::AuditKeys::Load(appPath_);
    if (!keys)
        return keysPath + QStringLiteral(" is unreadable or readable by others");
    keys_ = *keys;
    const QString caCert = lk::OperatorCertificate::CaCertificatePath(appPath_);
    const QString caKey = lk::OperatorCertificate::CaKeyPath(appPath_);
    // When either CA file is missing, both are generated anew as a self-signed pair.
    if (!QFileInfo::exists(caCert) || !QFileInfo::exists(caKey)) {
        const auto ca = lk::CertificateIssuer::SelfSigned(
            QStringLiteral("Larkspur operators"), keys_.certPrefix + QStringLiteral("CA"),
            QStringLiteral("Larkspur operators CA"), true, 0, kCaValidDays);
        // The private key is written owner-only first; the certificate is written with a plain
        // QFile and the default permissions.
        if (!ca || !WriteOwnerOnly(caKey, ca->keyPem))
            return QStringLiteral("cannot write ") + caKey;
        QFile cert(caCert);
        if (!cert.open(QIODevice::WriteOnly) || cert.write(ca->certPem) != ca->certPem.size())
            return QStringLiteral("cannot write ") + caCert;
    }
    if (!WriteOwnerOnly(AuditFile(), InitialDocument()))
        return QStringLiteral("cannot write ") + AuditFile();
    return std::nullopt;
}

// Keys load before the accounts file, and a parse failure raised as XmlError is returned with the
// file name.
std::optional<QString> AccountStore::Open() {
    const std::optional<lk::AuditKeys> keys = lk::AuditKeys::Load(appPath_);
    if (!keys)
        return lk::AuditKeys::FilePath(appPath_) +
               QStringLiteral(" is unreadable or readable by others");
    keys_ = *keys;
    try {
        accounts_.LoadFile(AuditFile());
    } catch (const lk::XmlError& e) {
        return AuditFile() + QStringLiteral(": ") + e.Message();
    }
    return std::nullopt;
}

std::optional<QString> AccountStore::Save() {
    try {
        accounts_.Save();
    } catch (const lk::XmlError& e) {
        return e.Message();
    }
    return std::nullopt;
}

// Checks run before anything changes the DOM: name length (1 to 30 UTF-16 units), authmode, an
// unused name, a known group, then the password. Only then is the account element appended and
// saved.
std::optional<QString> AccountStore::Add(const QString& name, const QString& group,
                                         const QString& authmode, const QString& password,
                                         qint64 now) {
    if (name.isEmpty() || name.size() > kMaxNameChars)
        return QStringLiteral("a login name has 1 to 30 characters");
    if (authmode != u"passwd" && authmode != u"cert" && authmode != u"both")
        return QStringLiteral("authmode is passwd, cert or both");
    if (!accounts_.FindAccount(name).IsNull())
        return QStringLiteral("account ") + name + QStringLiteral(" exists already");
    lk::DomParser& parser = *accounts_.Parser();
    if (!GroupExists(parser, group))
        return QStringLiteral("no group ") + group;
    // A password is required unless the mode is cert, e.g. passwd or both with an empty password
    // fail. A cert account given a password still gets it hashed below.
    if (authmode != u"cert" && password.isEmpty())
        return QStringLiteral("the password is empty");
    if (password.size() > kMaxPasswordChars)
        return QStringLiteral("a password has at most 16 characters");
    // A document without an accounts section gets one appended under the root before the account
    // is added.
    xercesc::DOMElement* section = SectionElement(parser, QStringLiteral("accounts"));
    if (!section) {
        section = parser.Document()->createElement(Xml(QStringLiteral("accounts")).c_str());
        parser.Document()->getDocumentElement()->appendChild(section);
    }
    xercesc::DOMElement* element =
        parser.Document()->createElement(Xml(QStringLiteral("account")).c_str());
    section->appendChild(element);
    lk::DomNode account(element);
    account.SetAttribute(QStringLiteral("loginname"), name);
    account.SetAttribute(QStringLiteral("group"), group);
    account.SetAttribute(QStringLiteral("authmode"), authmode);
    if (!password.isEmpty())
        account.SetAttribute(QStringLiteral("passwdhash"), lk::StoredPassword::MakeHash(password));
    account.SetAttribute(QStringLiteral("update"), QString::number(now));
    // All four flags start as "false"; passwdexpire is set here but List does not show it.
    for (const char* flag : {"forbitted", "locked", "passwdexpire", "mustchangepasswd"})
        account.SetAttribute(QString::fromLatin1(flag), QStringLiteral("false"));
    return Save();
}

std::optional<QString> AccountStore::SetPassword(const QString& name, const QString& password,
                                                 qint64 now) {
    lk::DomNode account = accounts_.FindAccount(name);
    if (account.IsNull())
        return QStringLiteral("no account ") + name;
    if (password.isEmpty())
        return QStringLiteral("the password is empty");
    if (password.size() > kMaxPasswordChars)
        return QStringLiteral("a password has at most 16 characters");
    account.SetAttribute(QStringLiteral("passwdhash"), lk::StoredPassword::MakeHash(password));
    // After the new hash is written, any plain "passwd" attribute is removed, so the hash is the
    // only password the account keeps.
    if (auto* element = static_cast<xercesc::DOMElement*>(account.Node()))
        element->removeAttribute(Xml(QStringLiteral("passwd")).c_str());
    account.SetAttribute(QStringLiteral("update"), QString::number(now));
    return Save();
}

std::optional<QString> AccountStore::SetLocked(const QString& name, bool locked) {
    lk::DomNode account = accounts_.FindAccount(name);
    if (account.IsNull())
        return QStringLiteral("no account ") + name;
    account.SetAttribute(QStringLiteral("locked"),
                         locked ? QStringLiteral("true") : QStringLiteral("false"));
    return Save();
}

std::optional<QString> AccountStore::Delete(const QString& name) {
    lk::DomNode account = accounts_.FindAccount(name);
    if (account.IsNull())
        return QStringLiteral("no account ") + name;
    xercesc::DOMNode* node = account.Node();
    // removeChild returns the detached node, which Xerces then leaves to the caller, so release()
    // frees it.
    node->getParentNode()->removeChild(node)->release();
    return Save();
}

QStringList AccountStore::List() const {
    QStringList lines;
    // Before a successful Open there may be no parser, and List then returns an empty list.
    lk::DomParser* parser = accounts_.Parser();
    xercesc::DOMElement* section =
        parser ? SectionElement(*parser, QStringLiteral("accounts")) : nullptr;
    if (!section)
        return lines;
    for (const lk::DomNode& a : lk::DomNode(section).ChildElements()) {
        QStringList flags;
        // A flag is listed when its attribute equals "true" in any case; a missing attribute
        // counts as false. E.g. a locked account in group G gives "op1\tG\tpasswd\tlocked".
        for (const char* flag : {"forbitted", "locked", "mustchangepasswd"})
            if (a.Attribute(QString::fromLatin1(flag))
                    .value_or(QString())
                    .compare(u"true", Qt::CaseInsensitive) == 0)
                flags.append(QString::fromLatin1(flag));
        lines.append(lk::ReadTextAttribute(a, QStringLiteral("loginname")) + u'\t' +
                     lk::ReadTextAttribute(a, QStringLiteral("group")) + u'\t' +
                     lk::ReadTextAttribute(a, QStringLiteral("authmode")) + u'\t' +
                     flags.join(QLatin1Char(',')));
    }
    return lines;
}

// The account must exist in the loaded file, and both CA files must open, before a certificate is
// issued. Files already in outDir under the same name are overwritten.
std::optional<QString> AccountStore::IssueCertificate(const QString& name, const QString& outDir,
                                                      int validDays) {
    if (accounts_.FindAccount(name).IsNull())
        return QStringLiteral("no account ") + name;
    QFile caCert(lk::OperatorCertificate::CaCertificatePath(appPath_));
    QFile caKey(lk::OperatorCertificate::CaKeyPath(appPath_));
    if (!caCert.open(QIODevice::ReadOnly) || !caKey.open(QIODevice::ReadOnly))
        return QStringLiteral("the operators' CA is missing; run init");
    const auto issued = lk::CertificateIssuer::Issue(caCert.readAll(), caKey.readAll(), name,
                                                     keys_.certPrefix + QStringLiteral("Operator"),
                                                     name, 0, validDays);
    if (!issued)
        return QStringLiteral("cannot issue the certificate");
    if (!QDir().mkpath(outDir))
        return QStringLiteral("cannot create ") + outDir;
    // The file name is the login name with anything but letters, digits, "-", "_" replaced.
    QString file = name;
    // Letters and digits of any script stay as they are, e.g. "ops.team/1" becomes "ops_team_1",
    // so a name cannot step into another directory.
    for (QChar& c : file)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            c = u'_';
    const QString base = QDir(outDir).filePath(file);
    if (!WriteOwnerOnly(base + QStringLiteral(".key"), issued->keyPem))
        return QStringLiteral("cannot write ") + base + QStringLiteral(".key");
    QFile cert(base + QStringLiteral(".crt"));
    if (!cert.open(QIODevice::WriteOnly) || cert.write(issued->certPem) != issued->certPem.size())
        return QStringLiteral("cannot write ") + base + QStringLiteral(".crt");
    return std::nullopt;
}

} // namespace acctmgr
