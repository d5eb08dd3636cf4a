/*
 * Wraps the console's numbered window messages as Qt events. Each number has its own event type,
 * QEvent::User plus the number, and these types are reserved with Qt once per process. Posting or
 * sending builds an event that copies the key, both numbers and the payload.
 */
#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QObject>

namespace lk {

WindowMessage::WindowMessage(int number, const WindowMessageKey& key, qint64 first, qint64 second,
                             QVariant payload)
    : QEvent(EventType(number)), number_(number), key_(key), first_(first), second_(second),
      payload_(std::move(payload)) {}

bool WindowMessage::IsValidNumber(int number) {
    return number >= kFirstWindowMessage && number <= kLastWindowMessage;
}

QEvent::Type WindowMessage::EventType(int number) {
    if (!IsValidNumber(number))
        return QEvent::None;
    // E.g. WM_DEFERRED_START, 1124, gives QEvent::User + 1124, which is 2124.
    return QEvent::Type(QEvent::User + number);
}

const WindowMessage* WindowMessage::From(const QEvent* event) {
    if (!event)
        return nullptr;
    const int type = int(event->type());
    // The cheap range check comes before dynamic_cast, so other events are rejected without it.
    if (type < QEvent::User + kFirstWindowMessage || type > QEvent::User + kLastWindowMessage)
        return nullptr;
    return dynamic_cast<const WindowMessage*>(event);
}

bool WindowMessage::RegisterTypes() {
    // A function-local static is initialised once, even with concurrent callers; registerEventType
    // returns another number when the wanted one is already taken.
    static const bool registered = [] {
        bool all = true;
        for (int n = kFirstWindowMessage; n <= kLastWindowMessage; ++n) {
            const int wanted = int(EventType(n));
            if (QEvent::registerEventType(wanted) != wanted)
                all = false;
        }
        return all;
    }();
    return registered;
}

bool PostWindowMessage(QObject* target, int number, const WindowMessageKey& key, qint64 first,
                       qint64 second, const QVariant& payload) {
    if (!target || !WindowMessage::IsValidNumber(number))
        return false;
    WindowMessage::RegisterTypes();
    // postEvent takes ownership of the heap event and deletes it after delivery.
    QCoreApplication::postEvent(target, new WindowMessage(number, key, first, second, payload));
    return true;
}

bool SendWindowMessage(QObject* target, int number, const WindowMessageKey& key, qint64 first,
                       qint64 second, const QVariant& payload) {
    if (!target || !WindowMessage::IsValidNumber(number))
        return false;
    WindowMessage::RegisterTypes();
    // sendEvent delivers synchronously, so an event on the stack is enough.
    WindowMessage message(number, key, first, second, payload);
    return QCoreApplication::sendEvent(target, &message);
}

} // namespace lk
