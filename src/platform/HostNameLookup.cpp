/*
 * Carries reverse-lookup results in window messages: the error code sits in bits 16 to 31 of the
 * second parameter, and the address and name travel in a two-item variant list.
 * SystemHostNameLookup runs QHostInfo asynchronously and posts the reply only if the target still
 * exists.
 */
#include "platform/HostNameLookup.h"

#include "platform/WindowMessage.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QVariantList>

namespace lk {

HostNameReply HostNameLookup::ReplyOf(qint64 second, const QVariant& payload) {
    HostNameReply reply;
    // Example: a second of 0x10000 reads back as error 1; the bits below 16 are ignored.
    reply.error = int((quint64(second) >> 16) & 0xFFFF);
    const QVariantList values = payload.toList();
    // Missing list items read as 0 and an empty name, so a short payload gives a blank reply
    // instead of failing.
    reply.address = values.value(0).toUInt();
    reply.name = values.value(1).toString();
    return reply;
}

void HostNameLookup::PostReply(QObject* target, int messageNumber, const HostNameReply& reply) {
    const qint64 second = qint64(quint32(reply.error & 0xFFFF) << 16);
    PostWindowMessage(target, messageNumber, {}, 0, second,
                      QVariantList{QVariant(reply.address), QVariant(reply.name)});
}

void SystemHostNameLookup::LookupAddress(quint32 host, QObject* target, int messageNumber) {
    const QPointer<QObject> to = target;
    QHostInfo::lookupHost(QHostAddress(host).toString(), target,
                          [to, messageNumber](const QHostInfo& info) {
                              if (!to)
                                  return;
                              HostNameReply reply;
                              reply.error = info.error() == QHostInfo::NoError ? 0 : 1;
                              for (const QHostAddress& a : info.addresses()) {
                                  if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                                      reply.address = a.toIPv4Address();
                                      break;
                                  }
                              }
                              // A successful lookup with no IPv4 address still reports error 1, so
                              // an error of 0 always comes with a non-zero address.
                              if (reply.error == 0 && reply.address == 0)
                                  reply.error = 1;
                              reply.name = info.hostName();
                              PostReply(to, messageNumber, reply);
                          });
}

} // namespace lk
