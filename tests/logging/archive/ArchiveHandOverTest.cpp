// The hand-over of alerts from the receiving thread to the archive's: texts copied into shared
// blocks, and the bounded queue that keeps their order however they are taken.
#include "logging/ArchivedAlert.h"
#include "logging/LogWriteQueue.h"

#include <QList>
#include <gtest/gtest.h>

namespace lk {
namespace {

struct Texts {
    QByteArray event, srcMac, dstMac, raw;
};

// Texts that differ from alert to alert, of the sizes of `shape`, GBK and binary bytes included.
Texts TextsFor(int i, const Texts& shape) {
    auto fill = [i](const QByteArray& pattern) {
        QByteArray out = pattern;
        for (qsizetype k = 0; k < out.size(); ++k)
            out[k] = char(pattern[k] + i * 7 + k);
        return out;
    };
    return {fill(shape.event), fill(shape.srcMac), fill(shape.dstMac), fill(shape.raw)};
}

struct TextCase {
    const char* name;
    Texts shape;
    int alerts;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchivedTextBlocksTest : public ::testing::TestWithParam<TextCase> {};

// Every alert reads back its own texts, each followed by a NUL, after the producer has moved on
// to other blocks and is gone.
TEST_P(ArchivedTextBlocksTest, TextsOutliveTheProducerAndEndInNul) {
    const TextCase& c = GetParam();
    std::vector<ArchivedAlert> alerts(size_t(c.alerts));
    {
        ArchivedTextBlocks blocks;
        for (int i = 0; i < c.alerts; ++i) {
            const Texts t = TextsFor(i, c.shape);
            blocks.SetTexts(alerts[size_t(i)], t.event, t.srcMac, t.dstMac, t.raw);
        }
    }
    for (int i = 0; i < c.alerts; ++i) {
        const Texts t = TextsFor(i, c.shape);
        const ArchivedAlert& a = alerts[size_t(i)];
        ASSERT_EQ(a.event, t.event) << "alert " << i;
        ASSERT_EQ(a.srcMac, t.srcMac) << "alert " << i;
        ASSERT_EQ(a.dstMac, t.dstMac) << "alert " << i;
        ASSERT_EQ(a.rawBase64, t.raw) << "alert " << i;
        for (const QByteArray* text : {&a.event, &a.srcMac, &a.dstMac, &a.rawBase64})
            ASSERT_EQ(text->constData()[text->size()], '\0') << "alert " << i;
    }
}

const TextCase kTextCases[] = {
    {"Typical",
     {"\xC9\xA8\xC3\xE8 event", "00:0C:29:12:34:56", "00:E0:4C:65:43:21", QByteArray(128, 'Q')},
     2000},
    {"Empty", {"", "", "", ""}, 300},
    {"BinaryBytes", {QByteArray("\0\x01\xFF", 3), "a", "", QByteArray(40, '\x80')}, 3000},
    {"JustFitsABlockEach",
     {"e", "s", "d", QByteArray(ArchivedTextBlocks::kLargestShared - 7, 'r')},
     30},
    {"TooLargeToShare", {"e", "s", "d", QByteArray(ArchivedTextBlocks::kLargestShared, 'r')}, 5},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ArchivedTextBlocksTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One step of a producer and the consumer: push `push` alerts, then take at most `take`.
struct QueueStep {
    int push;
    int take;
};

struct QueueCase {
    const char* name;
    int limit;
    std::vector<QueueStep> steps;
    qint64 dropped; // in all
};

void PrintTo(const QueueCase& c, std::ostream* os) {
    *os << c.name;
}

class AlertQueueOrderTest : public ::testing::TestWithParam<QueueCase> {};

// Taken in any amounts, interleaved with pushes, the alerts come out once each in the order
// they were queued; those past the limit are refused and counted.
TEST_P(AlertQueueOrderTest, TakesEveryAlertOnceInOrder) {
    const QueueCase& c = GetParam();
    LogWriteQueue queue(10, c.limit);
    quint32 next = 0;
    std::vector<quint32> accepted, taken;
    for (const QueueStep& step : c.steps) {
        for (int i = 0; i < step.push; ++i) {
            ArchivedAlert a;
            a.ruleId = next++;
            bool wake = false;
            if (queue.PushAlert(std::move(a), wake))
                accepted.push_back(next - 1);
        }
        std::vector<ArchivedAlert> out;
        queue.TakeAlerts(step.take, out);
        EXPECT_LE(qsizetype(out.size()), step.take);
        for (const ArchivedAlert& a : out)
            taken.push_back(a.ruleId);
        queue.Written(0, qsizetype(out.size()));
    }
    std::vector<ArchivedAlert> rest;
    queue.TakeAlerts(c.limit + 1, rest);
    for (const ArchivedAlert& a : rest)
        taken.push_back(a.ruleId);
    EXPECT_EQ(taken, accepted);
    EXPECT_EQ(queue.GetCounts().alertsDropped, c.dropped);
    EXPECT_TRUE(queue.Idle());
}

const QueueCase kQueueCases[] = {
    {"AllAtOnce", 100000, {{5000, 100000}}, 0},
    {"SmallTakes", 100000, {{1000, 7}, {0, 300}, {1, 1}, {600, 256}, {0, 257}}, 0},
    {"TakesAcrossSegmentEnds", 100000, {{700, 255}, {3, 2}, {513, 511}, {0, 1}}, 0},
    {"PastTheLimit", 300, {{500, 100}, {150, 0}}, 200 + 50},
};

INSTANTIATE_TEST_SUITE_P(Steps, AlertQueueOrderTest, ::testing::ValuesIn(kQueueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Giving up counts what is queued and what the consumer holds.
TEST(AlertQueueGiveUpTest, CountsQueuedAndHeldAlerts) {
    LogWriteQueue queue(10, 1000);
    for (int i = 0; i < 600; ++i) {
        bool wake = false;
        ASSERT_TRUE(queue.PushAlert(ArchivedAlert{}, wake));
    }
    std::vector<ArchivedAlert> held;
    queue.TakeAlerts(100, held);
    EXPECT_EQ(queue.GiveUp(0, qsizetype(held.size())), 600);
    EXPECT_EQ(queue.GetCounts().alertsPending, 0);
    EXPECT_TRUE(queue.Idle());
}

} // namespace
} // namespace lk
