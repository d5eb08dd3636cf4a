/*
 * Checks CopyDataRecord::Decode, which turns a kind number and a byte block into a typed record or
 * nullopt. Kind 1 reads three little-endian 32-bit values at offsets 76, 80 and 84, and kind 2
 * reads a dotted IPv4 address written as text. Kinds 0 and 3 accept any bytes, and all other kinds
 * are refused. The cases fix how out-of-range values are treated, the shortest record accepted and
 * the strict address grammar.
 */
#include "platform/CopyDataRecord.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <optional>

using namespace lk;

namespace {

// A kind-1 record as the set-up tool lays it out: filler the console must not look at, and
// the three values at offsets 76, 80 and 84.
QByteArray AlertLimitsRecord(qint32 groups, qint32 alerts, qint32 sync, qsizetype size = 88) {
    // Filled with 0x7f, so the filler is never zero and a read at the wrong offset returns a value
    // no case expects.
    QByteArray bytes(size, char(0x7f));
    const auto put = [&](qsizetype offset, qint32 value) {
        // Writes that would not fit inside the buffer are skipped, so the helper can build records
        // shorter than 88 bytes without writing past the array.
        if (offset + 4 <= size)
            qToLittleEndian(value, bytes.data() + offset);
    };
    // These markers sit right before and right after the three fields; a decoder that reads one
    // slot off would return 1000 or 2000.
    put(72, 1000);
    put(76, groups);
    put(80, alerts);
    put(84, sync);
    // At size 88 this write is skipped; it only lands in the larger records.
    put(88, 2000);
    return bytes;
}

TEST(CopyDataRecordTest, AlertLimitsReadAtTheirOffsets) {
    struct Case {
        qint32 groups, alerts, sync;
        qsizetype size;
        int wantGroups, wantAlerts;
        bool wantSync;
    };
    // Counts below 5 read as 5: groups of 3 or -1 and alerts of 3 or 4 all come back as 5, while
    // 5, 6, 200 and 1000 are kept. Any nonzero sync, including 7 and -1, reads as true. Records of
    // 92 and 120 bytes decode the same as records of 88.
    const std::vector<Case> cases = {
        {3, 200, 0, 88, 5, 200, false}, {200, 3, 1, 88, 200, 5, true},
        {5, 5, 7, 120, 5, 5, true},     {-1, 1000, 0, 92, 5, 1000, false},
        {6, 4, -1, 88, 6, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << "/" << c.alerts << "/" << c.sync);
        const auto record =
            CopyDataRecord::Decode(1, AlertLimitsRecord(c.groups, c.alerts, c.sync, c.size));
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->GetKind(), CopyDataRecord::Kind::AlertLimits);
        EXPECT_EQ(record->GroupCount(), c.wantGroups);
        EXPECT_EQ(record->AlertCount(), c.wantAlerts);
        EXPECT_EQ(record->ClockSync(), c.wantSync);
    }
}

TEST(CopyDataRecordTest, ShortAlertLimitsRejected) {
    // 88 bytes is the shortest length accepted. Every shorter one is refused, including 84, which
    // still holds the group and alert values.
    for (const qsizetype size : {0, 4, 80, 84, 87}) {
        SCOPED_TRACE(size);
        // Built in a larger buffer so a read past the view would find plausible values.
        const QByteArray backing = AlertLimitsRecord(10, 10, 1, 100);
        // first(size) gives a view of the prefix only, so Decode has to respect the view's size
        // and not the backing buffer's.
        EXPECT_FALSE(CopyDataRecord::Decode(1, QByteArrayView(backing).first(size)).has_value());
    }
}

TEST(CopyDataRecordTest, BindAddressText) {
    struct Case {
        QByteArray bytes;
        std::optional<quint32> address;
        QByteArray text;
    };
    const std::vector<Case> cases = {
        {"192.168.1.20", 0xC0A80114u, "192.168.1.20"},
        {QByteArray("10.0.0.7\0garbage after the end", 30), 0x0A000007u, "10.0.0.7"},
        {"01.02.003.255", 0x010203FFu, "01.02.003.255"},
        {"0.0.0.0", 0u, "0.0.0.0"},
        {"256.1.1.1", std::nullopt, {}},
        {"1.2.3", std::nullopt, {}},
        {"1.2.3.4.5", std::nullopt, {}},
        {"1.2.3.4 ", std::nullopt, {}},
        {" 1.2.3.4", std::nullopt, {}},
        {"1..3.4", std::nullopt, {}},
        {"0001.2.3.4", std::nullopt, {}},
        {"a.b.c.d", std::nullopt, {}},
        {"", std::nullopt, {}},
        {QByteArray(32, '1'), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const auto record = CopyDataRecord::Decode(2, c.bytes);
        ASSERT_EQ(record.has_value(), c.address.has_value());
        if (!record)
            continue;
        EXPECT_EQ(record->GetKind(), CopyDataRecord::Kind::BindAddress);
        EXPECT_EQ(record->Address(), *c.address);
        EXPECT_EQ(record->AddressText(), c.text);
    }
}

TEST(CopyDataRecordTest, KindsWithoutDataAndUnknownKinds) {
    struct Case {
        int kind;
        std::optional<CopyDataRecord::Kind> expected;
    };
    const std::vector<Case> cases = {
        {0, CopyDataRecord::Kind::DatabaseAndLinkChanged},
        {3, CopyDataRecord::Kind::DatabaseChanged},
        {-1, std::nullopt},
        {4, std::nullopt},
        {74, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind is tried with no bytes and with 200 bytes, so the outcome must not depend on
        // the payload.
        for (const QByteArray& bytes : {QByteArray(), QByteArray(200, 'x')}) {
            const auto record = CopyDataRecord::Decode(c.kind, bytes);
            ASSERT_EQ(record.has_value(), c.expected.has_value());
            if (record) {
                EXPECT_EQ(record->GetKind(), *c.expected);
            }
        }
    }
}

} // namespace
