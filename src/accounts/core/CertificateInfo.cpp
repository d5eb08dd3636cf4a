/*
 * Parses one PEM certificate with OpenSSL and caches its issuer, subject and validity as Qt values
 * at load time. The object owns the X509 pointer: Reset frees it and clears every cached value,
 * each load starts with Reset, and a move hands the pointer over so it is freed once. Organization
 * and OrganizationalUnit search the cached subject text, not the certificate.
 */
#include "accounts/core/CertificateInfo.h"

#include <QFile>
#include <QTimeZone>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace lk {

namespace {

// "KEY=value, KEY=value" in the order the entries stand in the name.
QString NameText(const X509_NAME* name) {
    QStringList pairs;
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(object);
        QString key;
        // An entry without a short name falls back to its dotted numeric OID, cut to the 80-byte
        // buffer.
        if (nid != NID_undef && OBJ_nid2sn(nid)) {
            key = QString::fromLatin1(OBJ_nid2sn(nid));
        } else {
            char buffer[80];
            OBJ_obj2txt(buffer, sizeof buffer, object, 1);
            key = QString::fromLatin1(buffer);
        }
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        // A value that cannot be converted to UTF-8 still yields its key, with an empty value.
        const QString value =
            length >= 0 ? QString::fromUtf8(reinterpret_cast<char*>(utf8), length) : QString();
        OPENSSL_free(utf8);
        pairs.append(key + QLatin1Char('=') + value);
    }
    return pairs.join(QStringLiteral(", "));
}

// On a missing or unparsable time both outputs are left untouched, and since Reset blanked them
// they stay blank. The text pads month and the later fields with spaces, not zeros, so month 3
// prints as " 3".
bool TimeOf(const ASN1_TIME* time, QDateTime& when, QString& text) {
    struct tm t = {};
    if (!time || ASN1_TIME_to_tm(time, &t) != 1)
        return false;
    const int year = t.tm_year + 1900;
    when = QDateTime(QDate(year, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                     Qt::UTC);
    text = QString::asprintf("%02d-%2d-%2d %2d:%2d:%2d", year, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                             t.tm_min, t.tm_sec);
    return true;
}

QString FieldAfter(const QString& subject, QStringView key) {
    qsizetype at = -1;
    // The key at the start of the text or of a pair, so "OU=" never matches as "O=".
    for (qsizetype from = 0; (from = subject.indexOf(key, from)) >= 0; ++from) {
        // For the subject "CN=x, O=org", the "O=" at index 6 follows ", " and is taken. An "O="
        // inside a value such as "CN=aO=b" is preceded by "=a" and skipped.
        if (from == 0 || subject.mid(from - 2, 2) == u", ") {
            at = from;
            break;
        }
    }
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    // The value runs to the next comma or to the end, so a value that itself holds a comma is cut
    // there.
    const qsizetype end = subject.indexOf(QLatin1Char(','), start);
    return subject.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

CertificateInfo::CertificateInfo() = default;

CertificateInfo::~CertificateInfo() {
    Reset();
}

CertificateInfo::CertificateInfo(CertificateInfo&& other) noexcept {
    *this = std::move(other);
}

CertificateInfo& CertificateInfo::operator=(CertificateInfo&& other) noexcept {
    if (this != &other) {
        Reset();
        // The source is left without a certificate, so only this object frees it.
        cert_ = std::exchange(other.cert_, nullptr);
        issuer_ = std::move(other.issuer_);
        subject_ = std::move(other.subject_);
        notBeforeText_ = std::move(other.notBeforeText_);
        notAfterText_ = std::move(other.notAfterText_);
        notBefore_ = other.notBefore_;
        notAfter_ = other.notAfter_;
    }
    return *this;
}

void CertificateInfo::Reset() {
    X509_free(cert_);
    cert_ = nullptr;
    issuer_.clear();
    subject_.clear();
    notBeforeText_.clear();
    notAfterText_.clear();
    notBefore_ = {};
    notAfter_ = {};
}

bool CertificateInfo::LoadFile(const QString& path) {
    Reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most kMaxFileBytes, so a larger file passes LoadPem's size check with only its
    // start.
    return LoadPem(file.read(kMaxFileBytes));
}

bool CertificateInfo::LoadPem(const QByteArray& pem) {
    Reset();
    if (pem.isEmpty() || pem.size() > kMaxFileBytes)
        return false;
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio)
        return false;
    // Only the first certificate in the text is read. On failure cert_ stays null and IsValid is
    // false.
    cert_ = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert_)
        return false;
    issuer_ = NameText(X509_get_issuer_name(cert_));
    subject_ = NameText(X509_get_subject_name(cert_));
    // The results are ignored: a validity that cannot be read leaves an invalid date-time and an
    // empty text.
    TimeOf(X509_get0_notBefore(cert_), notBefore_, notBeforeText_);
    TimeOf(X509_get0_notAfter(cert_), notAfter_, notAfterText_);
    return true;
}

QString CertificateInfo::Organization() const {
    return FieldAfter(subject_, u"O=");
}

QString CertificateInfo::OrganizationalUnit() const {
    return FieldAfter(subject_, u"OU=");
}

} // namespace lk
