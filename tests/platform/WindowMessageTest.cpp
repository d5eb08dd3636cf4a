/*
 * Tests delivery of numbered window messages as Qt events. Recorder keeps every WindowMessage it
 * receives: its number, event type, key, two numeric parameters, payload and the thread it was
 * handled on. Posted messages are queued and arrive in order once events run, and sent ones arrive
 * before the call returns. Out-of-range numbers and null targets are refused, and a post from a
 * worker thread is handled on the target's own thread.
 */
#include "platform/WindowMessage.h"
#include "PlatformTestApp.h"
#include "QtTestSupport.h"

#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

using namespace lk;
using lk::test::WaitFor;

namespace {

struct Received {
    int number;
    QEvent::Type type;
    WindowMessageKey key;
    qint64 first;
    qint64 second;
    QVariant payload;
    QThread* thread;
};

class Recorder : public QObject {
public:
    std::vector<Received> received;
    // From returns null for events that are not window messages; those go to QObject::event.
    // Returning true marks a message as handled.
    bool event(QEvent* e) override {
        if (const WindowMessage* m = WindowMessage::From(e)) {
            received.push_back({m->Number(), e->type(), m->Key(), m->First(), m->Second(),
                                m->Payload(), QThread::currentThread()});
            return true;
        }
        return QObject::event(e);
    }
};

struct MessageCase {
    int number;
    WindowMessageKey key;
    qint64 first;
    qint64 second;
    QVariant payload;
};

// The static vector is built once and shared, so the post and send tests see the same cases in the
// same order.
const std::vector<MessageCase>& Cases() {
    static const std::vector<MessageCase> cases = {
        {WM_DEFERRED_START, {}, 0, 0, {}},
        {WM_AGENT_START, {0xC0A80105u, 1, 3}, 0, 0, QByteArray("/opt/ids/bin/sensor")},
        {WM_AGENT_SETCONFIG, {0x0A000001u, 16, 2}, 0, 0, QByteArray("<config a=\"1\"/>")},
        {WM_AGENT_RULEUPGRADE, {0x0A000002u, 1, 1}, 0, 1, {}},
        {WM_SESSION_START, {}, 0, 0xC0A80001, QByteArray("ruleid:1\r\n")},
        {WM_INFO_OPENSTATE, {}, 1, 0, {}},
        {WM_HIDE_CHILD, {}, 1, 0, {}},
        {WM_INFO_ADDLINE, {}, 2, 0, QStringLiteral("文件传输中发生错误")},
    };
    return cases;
}

void ExpectSame(const Received& got, const MessageCase& want) {
    EXPECT_EQ(got.number, want.number);
    // The event type must be the one EventType assigns to that message number.
    EXPECT_EQ(got.type, WindowMessage::EventType(want.number));
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.second, want.second);
    EXPECT_EQ(got.payload, want.payload);
}

class WindowMessageTest : public testing::Test {
protected:
    void SetUp() override { lk::test::EnsureGuiApp(); }
};

TEST_F(WindowMessageTest, EachNumberHasItsOwnRegisteredType) {
    // Every number in the window-message range must map to a registered event type between User
    // and MaxUser. The set size proves that no two numbers share a type, and each neighbour
    // outside the range maps to None.
    EXPECT_TRUE(WindowMessage::RegisterTypes());
    QSet<int> types;
    for (int n = kFirstWindowMessage; n <= kLastWindowMessage; ++n) {
        const QEvent::Type t = WindowMessage::EventType(n);
        EXPECT_GE(int(t), int(QEvent::User));
        EXPECT_LE(int(t), int(QEvent::MaxUser));
        types.insert(int(t));
    }
    EXPECT_EQ(types.size(), kLastWindowMessage - kFirstWindowMessage + 1);
    EXPECT_EQ(WindowMessage::EventType(kFirstWindowMessage - 1), QEvent::None);
    EXPECT_EQ(WindowMessage::EventType(kLastWindowMessage + 1), QEvent::None);
}

TEST_F(WindowMessageTest, PostedMessagesArriveLaterWithTheirParameters) {
    Recorder target;
    for (const MessageCase& c : Cases())
        ASSERT_TRUE(PostWindowMessage(&target, c.number, c.key, c.first, c.second, c.payload));
    // Posting only queues. The messages arrive while WaitFor processes events, in the order they
    // were posted, as the index-by-index check shows.
    EXPECT_TRUE(target.received.empty()) << "a post must not deliver at once";
    ASSERT_TRUE(WaitFor([&] { return target.received.size() == Cases().size(); }));
    for (size_t i = 0; i < Cases().size(); ++i) {
        SCOPED_TRACE(Cases()[i].number);
        ExpectSame(target.received[i], Cases()[i]);
    }
}

TEST_F(WindowMessageTest, SentMessagesArriveBeforeTheCallReturns) {
    Recorder target;
    for (const MessageCase& c : Cases()) {
        SCOPED_TRACE(c.number);
        const size_t before = target.received.size();
        EXPECT_TRUE(SendWindowMessage(&target, c.number, c.key, c.first, c.second, c.payload));
        // A send delivers synchronously, so exactly one more message is present as soon as the
        // call returns.
        ASSERT_EQ(target.received.size(), before + 1);
        ExpectSame(target.received.back(), c);
    }
}

TEST_F(WindowMessageTest, NumbersOutsideTheRangeAndNullTargetsAreRefused) {
    Recorder target;
    for (const int n : {0, 74, kFirstWindowMessage - 1, kLastWindowMessage + 1}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(PostWindowMessage(&target, n));
        EXPECT_FALSE(SendWindowMessage(&target, n));
    }
    EXPECT_FALSE(PostWindowMessage(nullptr, WM_AGENT_STOP));
    EXPECT_FALSE(SendWindowMessage(nullptr, WM_AGENT_STOP));
    // Processing events here would flush anything that had been queued by mistake, so an empty
    // list shows nothing was posted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(target.received.empty());
}

TEST_F(WindowMessageTest, PostFromAWorkerIsHandledOnTheTargetsThread) {
    Recorder target;
    // The target belongs to the main thread. The ten posts from the worker (first values 0–8, then
    // 1024) must be handled there, in posting order.
    QThread* worker = QThread::create([&target] {
        for (int step = 0; step < 9; ++step)
            PostWindowMessage(&target, WM_SESSION_BLINK, {}, step);
        PostWindowMessage(&target, WM_SESSION_BLINK, {}, 1024);
    });
    worker->start();
    ASSERT_TRUE(WaitFor([&] { return target.received.size() == 10; }));
    // The worker is waited for before deletion so its thread has finished.
    worker->wait();
    delete worker;
    for (size_t i = 0; i < target.received.size(); ++i) {
        EXPECT_EQ(target.received[i].thread, QThread::currentThread());
        EXPECT_EQ(target.received[i].first, i < 9 ? qint64(i) : 1024);
    }
}

} // namespace
