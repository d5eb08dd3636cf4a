// Reads arbitrary bytes as a certificate and as a private key, as the certificate login does.
#include "accounts/core/CertificateInfo.h"
#include "accounts/core/OperatorCertificate.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    lk::CertificateInfo info;
    if (info.LoadPem(bytes)) {
        (void)info.Subject();
        (void)info.Issuer();
        (void)info.Organization();
        (void)info.OrganizationalUnit();
        (void)info.NotAfterText();
    }
    const lk::OperatorCertificate::Key key = lk::OperatorCertificate::ReadPrivateKey(bytes, "pass");
    if (info.IsValid() && key.key)
        (void)lk::OperatorCertificate::ProvesPossession(info, key.key);
    (void)lk::OperatorCertificate::ChainsTo(info, bytes);
    return 0;
}
