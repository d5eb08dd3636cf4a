/*
 * Checks how AlertDecoder turns an alert body of "key:value" lines ending in CRLF into an
 * AlertRecord, and how that record feeds the grouping, time and row-building helpers. Most tests
 * build bodies with test::AlertBody, which puts its sixteen values in a fixed key order: index 2
 * is SrcIP, 14 is RawInfo and 15 is Msg. DecodeAlert returns a const reference held by the
 * decoder. Several tests therefore decode again on the same decoder, to show that earlier values
 * neither linger nor leak into copies. The last test feeds bodies from the detector simulator,
 * seeded so that each run sees the same alerts.
 */
#include "alerts/AlertRecord.h"
#include "AlertTestSupport.h"
#include "alerts/AlertModes.h"
#include "detector-sim/AlertFactory.h"
#include "messaging/ConsoleErrors.h"
#include "public/ConsoleDateTime.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

using test::AlertBody;

// One decimal address value and the dotted text it must read back as.
struct AddressCase {
    QByteArray value;
    const char* dotted;
};

TEST(AlertRecordTest, AddressesBecomeNetworkOrderAndReadBackDotted) {
    // Each value is the host-order number of the address: 167838211 is 10·2^24 + 1·2^16 + 2·2^8 +
    // 3, which gives 10.1.2.3. An empty value and 4294967296, one past the 32-bit range, both end
    // up as 0.0.0.0.
    const AddressCase cases[] = {
        {"167838211", "10.1.2.3"}, {"4294967295", "255.255.255.255"},
        {"0", "0.0.0.0"},          {"3232235778", "192.168.1.2"},
        {"", "0.0.0.0"},           {"4294967296", "0.0.0.0"},
    };
    AlertDecoder decoder;
    for (const AddressCase& c : cases) {
        const AlertRecord& r = decoder.DecodeAlert(AlertBody({"0", "0", c.value, "0", c.value}));
        EXPECT_EQ(DottedNet(r.SrcIP), QLatin1String(c.dotted)) << c.value.constData();
        EXPECT_EQ(DottedNet(r.DestIP), QLatin1String(c.dotted)) << c.value.constData();
        // Converting the stored network-order value back must give the number
        // ValueSplitter::ToNumber reads from the text, so in the overflowing case that number must
        // also be 0.
        EXPECT_EQ(NetToHost(r.SrcIP), ValueSplitter::ToNumber(c.value.toStdString()));
    }
}

TEST(AlertRecordTest, SixteenBitFieldsKeepTheirLowBits) {
    // Only the low 16 bits remain: 70000 − 65536 = 4464, 65536 becomes 0 and -1 becomes 65535.
    const struct {
        QByteArray value;
        quint16 expected;
    } cases[] = {{"70000", 4464}, {"65535", 65535}, {"65536", 0}, {"80", 80}, {"-1", 65535}};
    AlertDecoder decoder;
    for (const auto& c : cases) {
        QList<QByteArray> v(16, "0");
        // Indexes 3, 5, 12 and 13 are SrcPort, DestPort, Msel and RawLen in AlertBody's key order.
        v[3] = v[5] = v[12] = v[13] = c.value;
        const AlertRecord& r = decoder.DecodeAlert(AlertBody(v));
        EXPECT_EQ(r.SrcPort, c.expected) << c.value.constData();
        EXPECT_EQ(r.DestPort, c.expected);
        EXPECT_EQ(r.Msel, c.expected);
        EXPECT_EQ(r.RawLen, c.expected);
    }
}

// A RawInfo value of 519 bytes is kept whole. At 520 bytes or more, DecodeAlert throws
// MessageError instead of returning a shortened record.
TEST(AlertRecordTest, ValueLimitDropsTheWholeAlert) {
    AlertDecoder decoder;
    const struct {
        int rawInfoLength;
        bool accepted;
    } cases[] = {{519, true}, {520, false}, {600, false}};
    for (const auto& c : cases) {
        QList<QByteArray> v(16, "1");
        // Index 14 is RawInfo; every other value is "1", so only its length decides the outcome.
        v[14] = QByteArray(c.rawInfoLength, 'A');
        const QByteArray body = AlertBody(v);
        if (c.accepted)
            EXPECT_EQ(decoder.DecodeAlert(body).RawInfo.size(), size_t(c.rawInfoLength));
        else
            EXPECT_THROW(decoder.DecodeAlert(body), MessageError) << c.rawInfoLength;
    }
}

TEST(AlertRecordTest, MissingLinesGiveEmptyValuesEvenAfterAFullAlert) {
    AlertDecoder decoder;
    QList<QByteArray> full(16, "7");
    full[15] = "full";
    // The full alert first fills every slot with 7, so any field the next bodies leave unset would
    // show a stale 7 if the decoder did not clear it.
    decoder.DecodeAlert(AlertBody(full));

    // Four lines only; then a body whose line 3 has no ':' (later lines are not read).
    const QByteArray shortBody =
        "Actions:131072\r\nActionState:1\r\nSrcIP:167838211\r\nSrcPort:80\r\n\r\n";
    const QByteArray broken =
        "Actions:131072\r\nActionState:1\r\nSrcIP:167838211\r\nno colon\r\nDestIP:5\r\n\r\n";
    // Reading of the broken body stops at the line without ':', so "DestIP:5" after it is never
    // read. DestIP stays 0, like the fields the short body leaves out.
    for (const QByteArray& body : {shortBody, broken}) {
        const AlertRecord& r = decoder.DecodeAlert(body);
        EXPECT_EQ(r.Actions, 131072u);
        EXPECT_EQ(DottedNet(r.SrcIP), "10.1.2.3");
        EXPECT_EQ(r.DestIP, 0u);
        EXPECT_EQ(r.Groups, 0u);
        EXPECT_EQ(r.LogDate, 0u);
        EXPECT_TRUE(r.Msg.empty());
        EXPECT_TRUE(r.SrcMac.empty());
    }
}

TEST(AlertRecordTest, GroupsValueIsReadFieldByField) {
    // This value packs several fields; the asserts below read it as high severity, no popularity
    // bits, attack class 0x40 and service code 3.
    const quint32 g = 0x00300043;
    EXPECT_EQ(AlertGroups::SeverityOf(g), Severity::High);
    EXPECT_EQ(g & AlertGroups::PopularityMask, 0u);
    EXPECT_EQ(g & AlertGroups::AttackClassMask, 0x40u);
    EXPECT_EQ(AlertGroups::ServiceCode(g), 3u);
    // How each grouping files it: high risk, suspicious activity, Ftp, the popularity default
    // (uncut) and the technique default (uncut, no technique bit).
    const struct {
        AlertGrouping grouping;
        const char* group;
        bool cut;
    } cases[] = {{AlertGrouping::Severity, "高风险", true},
                 {AlertGrouping::AttackClass, "可疑网络活动类", true},
                 {AlertGrouping::Service, "Ftp", true},
                 {AlertGrouping::Popularity, "普通流行", false},
                 {AlertGrouping::Technique, "扫描探测攻击", false}};
    for (const auto& c : cases) {
        // cut tells whether the value held a code for that grouping; false means the alert fell to
        // the grouping's default group.
        const FixedGroupChoice choice = ChooseFixedGroup(c.grouping, g);
        EXPECT_EQ(ShapeOf(c.grouping).groups.value(choice.group), QString::fromUtf8(c.group))
            << int(c.grouping);
        EXPECT_EQ(choice.cut, c.cut) << int(c.grouping);
    }
}

TEST(AlertRecordTest, EventTimeIsTheSendersWallClock) {
    const struct {
        quint32 logDate;
        const char* text;
    } cases[] = {{0, "1970-1-1 0:00:00"},
                 {86400, "1970-1-2 0:00:00"},
                 {1700000000, "2023-11-14 22:13:20"},
                 {4294967295u, "2106-2-7 6:28:15"}};
    // Values count seconds from the epoch with no time-zone shift; 86400 is exactly one day later.
    // The text has no leading zeros on month, day or hour, and AlertTimeText must match formatting
    // AlertTime's result.
    for (const auto& c : cases) {
        EXPECT_EQ(AlertTimeText(c.logDate), QLatin1String(c.text));
        EXPECT_EQ(FormatConsoleDateTime(AlertTime(c.logDate)), QLatin1String(c.text));
    }
}

TEST(AlertRecordTest, DrawDataAndStoredRecordCopyWhatTheyKeep) {
    AlertDecoder decoder;
    QList<QByteArray> v(16, "0");
    v[2] = "167838211";
    v[4] = "3232235778";
    // Index 8 is Groups and index 9 is RuleID.
    v[8] = "3";
    v[9] = "1234";
    v[15] = "\xC9\xA8\xC3\xE8"; // "扫描" in GBK
    const QByteArray body = AlertBody(v);
    // The row takes LogHost from the origin's address, not from the body.
    const AlertRow row =
        MakeDrawData(decoder.DecodeAlert(body), AlertOrigin{test::Net("10.10.0.9"), 1});
    const StoredAlert stored = MakeMemLogData(decoder.DecodeAlert(body), AlertOrigin{0, 1}, body);
    // Decoding another body overwrites the decoder's slots, so the checks below pass only if row
    // and stored hold their own copies.
    decoder.DecodeAlert(AlertBody(QList<QByteArray>(16, "9"))); // reuses the value slots
    EXPECT_EQ(row.Msg, QStringLiteral("扫描"));
    EXPECT_EQ(row.SrcIP, test::Net("10.1.2.3"));
    EXPECT_EQ(row.DestIP, test::Net("192.168.1.2"));
    EXPECT_EQ(row.LogHost, test::Net("10.10.0.9"));
    EXPECT_EQ(row.RuleID, 1234u);
    EXPECT_EQ(stored.SrcIP, test::Net("10.1.2.3"));
    // The stored form also keeps the raw body bytes.
    EXPECT_EQ(stored.body, body);
}

TEST(AlertRecordTest, IntranetBodyFillsTheSameRecord) {
    AlertDecoder decoder;
    // The intranet body uses its own keys (event, group, time, ip, mac, action, count, msg) and
    // gives the address as dotted text rather than a number.
    const QByteArray body = "event:1500\r\ngroup:16386\r\ntime:86400\r\nip:10.10.0.77\r\n"
                            "mac:000C29AABBCCDDEEFF\r\naction:131073\r\ncount:4\r\nmsg:lan\r\n"
                            "reserved:\r\n\r\n";
    const AlertRecord& r = decoder.DecodeIntranetAlert(body);
    EXPECT_EQ(r.RuleID, 1500u);
    EXPECT_EQ(r.Groups, 16386u);
    EXPECT_EQ(r.LogDate, 86400u);
    EXPECT_EQ(DottedNet(r.SrcIP), "10.10.0.77");
    EXPECT_EQ(r.SrcMac, "000C29AABBCCDDE"); // 15 bytes kept
    EXPECT_EQ(r.Actions, 131073u);
    EXPECT_EQ(r.LastTimes, 4u);
    EXPECT_EQ(r.Msg, "lan");
    // Its stored form decodes again as a network body with the same fields.
    const QByteArray stored = NetworkAlertBody(r);
    // A fresh decoder shows that the round trip needs no state left from the first one.
    AlertDecoder again;
    const AlertRecord& back = again.DecodeAlert(stored);
    EXPECT_EQ(back.RuleID, 1500u);
    EXPECT_EQ(back.SrcIP, r.SrcIP);
    EXPECT_EQ(back.Msg, "lan");
}

TEST(AlertRecordTest, SimulatorBodiesDecode) {
    // The fixed seed 7 makes the simulated alerts the same on every run.
    tools::Rng rng(7);
    const tools::AlertFactory factory(0x0A0A0001);
    const tools::RuleEvent event{2001, 0x00300043, QByteArray("\xC9\xA8\xC3\xE8")};
    AlertDecoder decoder;
    for (int i = 0; i < 50; ++i) {
        // The factory's body lacks the closing empty line, so "\r\n" is added to end it the way
        // AlertBody does.
        const QByteArray body = factory.Network(event, rng, 1700000000u + quint32(i)) + "\r\n";
        const AlertRecord& r = decoder.DecodeAlert(body);
        EXPECT_EQ(r.RuleID, 2001u);
        EXPECT_EQ(r.Groups, 0x00300043u);
        EXPECT_EQ(r.LogDate, 1700000000u + quint32(i));
        EXPECT_EQ(r.DestPort, 21); // the service's port
        EXPECT_EQ(r.Msg, "\xC9\xA8\xC3\xE8");
        // RawLen must equal the byte count of RawInfo after base64 decoding.
        EXPECT_EQ(size_t(r.RawLen),
                  QByteArray::fromBase64(QByteArray(r.RawInfo.data(), qsizetype(r.RawInfo.size())))
                      .size());
        const AlertRecord& lan =
            decoder.DecodeIntranetAlert(factory.Intranet(event, rng, 1700000000u) + "\r\n");
        EXPECT_EQ(lan.RuleID, 2001u);
        EXPECT_EQ(lan.Groups & AlertGroups::Intranet, AlertGroups::Intranet);
        // Intranet sources share the upper 24 bits of the factory's own address.
        EXPECT_EQ(NetToHost(lan.SrcIP) & 0xFFFFFF00u, 0x0A0A0000u);
    }
}

} // namespace
} // namespace lk
