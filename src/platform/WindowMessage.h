#pragma once
#include <QEvent>
#include <QVariant>
#include <QtGlobal>

class QObject;

namespace lk {

// The requests the console's windows and workers send each other, by their fixed numbers.
enum WindowMessageId : int {
    WM_DEFERRED_START = 1124,     // main window: the rest of start-up, once on screen
    WM_CREATE_PROGRESS = 1125,    // main window: progress bar over status panel 1
    WM_AGENT_GETCONFIG = 1126,    // ask a detector for its parameters
    WM_AGENT_RULEUPGRADE = 1127,  // second: who asked (UpgradeAsker: 1 the operator, 0 the timer)
    WM_AGENT_SETCONFIG = 1128,    // payload: parameter text; back to the dialog: applied
    WM_UNUSED_1129 = 1129,        // accepted, no effect
    WM_UNUSED_1130 = 1130,        // accepted, no effect
    WM_AGENT_RESTART = 1131,      // reload the detector's cache
    WM_AGENT_STOP = 1132,         // stop the detector program
    WM_AGENT_REFRESH = 1133,      // refresh the detector's information
    WM_AGENT_REBOOTHOST = 1135,   // restart the detector's host
    WM_AGENT_SHUTDOWNHOST = 1136, // shut down the detector's host
    WM_AGENT_SYNCLOG = 1137,      // synchronise the detector's cached logs
    WM_INFO_SETLABEL = 1139,      // waiting box: payload = label text
    WM_INFO_ADDLINE = 1140,       // waiting box: payload = line text, first = icon
    WM_INFO_SETBUTTON = 1141,     // waiting box: payload = button caption
    WM_INFO_CLOSED = 1142,        // main window: the waiting box closed
    WM_INFO_TRANSFERERROR = 1143, // waiting box: add the transfer error line and close
    WM_INFO_OPENSTATE = 1144,     // main window: first != 0 while the waiting box is open
    WM_HOSTNAME_SRC = 1148,       // alert window: reverse lookup answer, source side
    WM_HOSTNAME_DST = 1149,       // alert window: reverse lookup answer, destination side
    WM_AGENT_RUNCMD = 1152,       // payload: command text to run on the detector
    WM_AGENT_START = 1153,        // start the detector program
    WM_TRANSFER_ANNOUNCE = 1154,  // first = target address, payload = the announcement
    WM_AGENT_ROLLBACK = 1155,     // roll back the last rule upgrade
    WM_SESSION_BLINK = 1156,      // first: blink step, 1024 = done
    WM_SESSION_START = 1157,      // payload = request body, second = target address
    WM_SESSION_STOP = 1158,       // the same, to stop recording
    WM_HIDE_CHILD = 1159,         // first: 0 hide the alert window, 1 the detector window
};

inline constexpr int kFirstWindowMessage = WM_DEFERRED_START;
inline constexpr int kLastWindowMessage = WM_HIDE_CHILD;

// The detector a request is about: address (first octet most significant), object type and
// platform number. Empty for requests that are not about one detector.
struct WindowMessageKey {
    quint32 address = 0;
    int objectType = 0;
    int platform = 0;
    friend bool operator==(const WindowMessageKey&, const WindowMessageKey&) = default;
};

// One window message as a Qt event. Each number in [kFirstWindowMessage, kLastWindowMessage]
// has its own event type (QEvent::User + number), reserved by RegisterTypes(). Everything
// the message carries is copied into the event, so a posted message never points into the
// sender's memory.
class WindowMessage : public QEvent {
public:
    WindowMessage(int number, const WindowMessageKey& key, qint64 first, qint64 second,
                  QVariant payload);

    int Number() const { return number_; }
    const WindowMessageKey& Key() const { return key_; }
    qint64 First() const { return first_; }
    qint64 Second() const { return second_; }
    const QVariant& Payload() const { return payload_; }

    static bool IsValidNumber(int number);
    // The event type of a message number; QEvent::None outside the range.
    static QEvent::Type EventType(int number);
    // The message an event is, or nullptr.
    static const WindowMessage* From(const QEvent* event);
    // Reserves the range's event types with Qt, once per process; false when another part
    // of the program had taken one of them already.
    static bool RegisterTypes();

private:
    int number_;
    WindowMessageKey key_;
    qint64 first_;
    qint64 second_;
    QVariant payload_;
};

// Queues the message for the target's thread (safe from any thread). False for a null
// target or a number outside the range.
bool PostWindowMessage(QObject* target, int number, const WindowMessageKey& key = {},
                       qint64 first = 0, qint64 second = 0, const QVariant& payload = {});

// Delivers the message at once, on the calling thread, which must be the target's. Returns
// what the target's event() returned; false as for posting.
bool SendWindowMessage(QObject* target, int number, const WindowMessageKey& key = {},
                       qint64 first = 0, qint64 second = 0, const QVariant& payload = {});

} // namespace lk
