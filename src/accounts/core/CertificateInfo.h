#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

typedef struct x509_st X509;

namespace lk {

// A certificate read from PEM text: issuer and subject as "KEY=value, ..." in the order of the
// certificate's one-line form, the organisation (O) and unit (OU), and the validity, both as
// date-times and as "%02d-%2d-%2d %2d:%2d:%2d" texts.
class CertificateInfo {
public:
    static constexpr qint64 kMaxFileBytes = 256 * 1024;

    CertificateInfo();
    ~CertificateInfo();
    CertificateInfo(CertificateInfo&&) noexcept;
    CertificateInfo& operator=(CertificateInfo&&) noexcept;

    // False when the file cannot be read or holds no PEM certificate.
    bool LoadFile(const QString& path);
    bool LoadPem(const QByteArray& pem);
    bool IsValid() const { return cert_ != nullptr; }

    QString Issuer() const { return issuer_; }
    QString Subject() const { return subject_; }
    // The text after the first "O=" (or "OU=") of the subject up to the next ",".
    QString Organization() const;
    QString OrganizationalUnit() const;
    QString NotBeforeText() const { return notBeforeText_; }
    QString NotAfterText() const { return notAfterText_; }
    QDateTime NotBefore() const { return notBefore_; } // UTC
    QDateTime NotAfter() const { return notAfter_; }   // UTC

    X509* Certificate() const { return cert_; }

private:
    void Reset();
    X509* cert_ = nullptr;
    QString issuer_;
    QString subject_;
    QString notBeforeText_;
    QString notAfterText_;
    QDateTime notBefore_;
    QDateTime notAfter_;
};

} // namespace lk
