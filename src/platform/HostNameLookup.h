#pragma once
#include <QString>
#include <QVariant>
#include <QtGlobal>

class QObject;

namespace lk {

// What an asynchronous reverse lookup answers: the error in the high 16 bits of the window
// message's second parameter (0: none); the payload is a list of the first address of the
// result (host byte order) and the official name.
struct HostNameReply {
    int error = 0;
    quint32 address = 0;
    QString name;
};

// Reverse lookups of IPv4 addresses. The answer arrives later as a window message of the given
// number posted to `target` (see HostNameReply).
class HostNameLookup {
public:
    virtual ~HostNameLookup() = default;
    virtual void LookupAddress(quint32 host, QObject* target, int messageNumber) = 0;

    // The reply a window message carries.
    static HostNameReply ReplyOf(qint64 second, const QVariant& payload);
    // Posts a reply as that window message.
    static void PostReply(QObject* target, int messageNumber, const HostNameReply& reply);
};

// The system's name service through QHostInfo.
class SystemHostNameLookup : public HostNameLookup {
public:
    void LookupAddress(quint32 host, QObject* target, int messageNumber) override;
};

} // namespace lk
