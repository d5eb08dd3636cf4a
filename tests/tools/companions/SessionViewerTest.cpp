// The session viewer's logic: reading the session log (whole, empty, cut, GBK, as the writer
// leaves it), following it while records are appended, the filter and the dumps.
#include "CompanionTestApp.h"
#include "QtTestSupport.h"
#include "ScribeFile.h"
#include "public/GbkText.h"
#include "sv/ByteDump.h"
#include "sv/SessionFilter.h"
#include "sv/SessionLogFollower.h"
#include "sv/SessionLogReader.h"
#include "sv/SessionTableModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sv;

namespace {

// Every log in these tests begins with this head. Record offsets are checked against its size.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<!-- vgk v2 log file -->\n"
                         "<root>\n";

// The time is fixed, len is the payload size and data is the payload in Base64. The extra text
// goes just before the closing slash so tests can add or alter attributes.
QByteArray Session(int seq, const char* src, const char* dst, const QByteArray& payload,
                   const QByteArray& extra = {}) {
    return "<session seq=\"" + QByteArray::number(seq) + "\" time=\"1700000000\" src=\"" + src +
           "\" dst=\"" + dst + "\" len=\"" + QByteArray::number(payload.size()) + "\" data=\"" +
           payload.toBase64() + "\"" + extra + "/>";
}

TEST(SessionLogReaderTest, ReadsWhatCanBeReadAndSaysWhatCannot) {
    const QByteArray one = Session(1, "10.0.0.5:1034", "10.1.1.5:80", "GET / HTTP/1.1\r\n\r\n");
    const QByteArray two = Session(2, "10.1.1.5:80", "10.0.0.5:1034", "HTTP/1.1 200 OK\r\n");
    const QByteArray whole = kHead + one + "\n" + two + "\n</root>\n";
    struct Case {
        const char* name;
        QByteArray file;
        int records;
        bool problem;
    };
    // Anything short of a complete log gives a problem, yet the records before the damage are
    // still returned. A cut second record keeps the first, and garbage after a record keeps that
    // record. A head with no records is not a problem.
    const Case cases[] = {
        {"two records", whole, 2, false},
        {"no records yet", kHead + "</root>\n", 0, false},
        {"empty file", "", 0, true},
        {"cut inside the second record", whole.left(kHead.size() + one.size() + 30), 1, true},
        {"cut after a record, no closing tag", kHead + one + "\n", 1, true},
        {"cut inside the header", kHead.left(20), 0, true},
        {"garbage after the last record", kHead + one + "\n<<<\n</root>\n", 1, true},
        {"not a session log", "hello", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionLogRead read = SessionLogReader::Parse(c.file);
        ASSERT_EQ(read.records.size(), c.records);
        const QString problem = read.Problem(c.file.size());
        EXPECT_EQ(!problem.isEmpty(), c.problem) << problem.toStdString();
        if (c.records > 0) {
            EXPECT_EQ(read.records[0].offset, kHead.size());
            EXPECT_EQ(read.records[0].data, "GET / HTTP/1.1\r\n\r\n");
            // The value recordsEnd is the offset just past the last record, without the newline
            // after it: head + one + 1 + two for two records, and head + one for one.
            EXPECT_EQ(read.recordsEnd,
                      kHead.size() + (c.records == 2 ? one.size() + 1 + two.size() : one.size()));
        }
    }
    const SessionLogRead read = SessionLogReader::Parse(whole);
    const SessionRecord& r = read.records[1];
    EXPECT_EQ(r.element, QStringLiteral("session"));
    EXPECT_EQ(r.sequence, 2u);
    EXPECT_EQ(r.time, 1700000000);
    EXPECT_EQ(r.source, QStringLiteral("10.1.1.5"));
    EXPECT_EQ(r.sourcePort, 80);
    EXPECT_EQ(r.destination, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(r.destinationPort, 1034);
    EXPECT_TRUE(r.note.isEmpty());
    EXPECT_TRUE(read.complete);
    // The detector's clock as it came: no time-zone shift.
    EXPECT_EQ(SessionTableModel::TimeText(r), QStringLiteral("2023-11-14 22:13:20"));
}

TEST(SessionLogReaderTest, GbkTextOddRecordsAndTheirNotes) {
    const QByteArray payload = lk::ToGbk(QStringLiteral("用户名: 张三\r\n"));
    // Five odd records in one file: a bracketed IPv6 source with a GBK detector name, a
    // malformedrecord element holding escapes, a session whose data is not Base64, a session
    // declaring len 9 over a 3-byte payload, and a note element. None of them makes the read a
    // problem.
    const QByteArray file =
        kHead +
        Session(1, "[fe80::1]:443", "10.0.0.9:5000", payload,
                " detector=\"" + lk::ToGbk(QStringLiteral("探测器一")) + "\"") +
        "\n<malformedrecord>&lt;x a=\\\\ \\x01\\x80\\x81&gt;</malformedrecord>\n" +
        "<session seq=\"3\" data=\"!!notbase64\" len=\"4\"/>\n" +
        Session(4, "10.0.0.1:1", "10.0.0.2:2", "abc", " len2=\"1\"")
            .replace("len=\"3\"", "len=\"9\"") +
        "\n<note kind=\"x\">text</note>\n</root>\n";
    const SessionLogRead read = SessionLogReader::Parse(file);
    ASSERT_TRUE(read.Problem(file.size()).isEmpty()) << read.Problem(file.size()).toStdString();
    ASSERT_EQ(read.records.size(), 5);

    EXPECT_EQ(read.records[0].detector, QStringLiteral("探测器一"));
    EXPECT_EQ(read.records[0].source, QStringLiteral("fe80::1"));
    EXPECT_EQ(read.records[0].sourcePort, 443);
    EXPECT_EQ(read.records[0].data, payload);
    EXPECT_EQ(read.records[0].text, QStringLiteral("用户名: 张三\r\n"));

    // The writer's escapes undone: "\\" is a backslash, "\xNN" a byte.
    EXPECT_EQ(read.records[1].element, QStringLiteral("malformedrecord"));
    EXPECT_EQ(read.records[1].data, QByteArray("<x a=\\ \x01\x80\x81>"));
    EXPECT_FALSE(read.records[1].note.isEmpty());

    // Data that cannot be decoded is kept as written, with a note.
    EXPECT_EQ(read.records[2].data, "!!notbase64");
    EXPECT_FALSE(read.records[2].note.isEmpty());
    EXPECT_EQ(read.records[3].data, "abc");
    EXPECT_TRUE(read.records[3].note.contains(QStringLiteral("9"))); // declared 9, holds 3

    EXPECT_EQ(read.records[4].element, QStringLiteral("note"));
    // An element other than a session keeps its whole source text as data.
    EXPECT_EQ(read.records[4].data, "<note kind=\"x\">text</note>");
}

// Writes through the same ScribeFile the logger uses, so the reader is checked against real
// output. That output includes a record that is not XML and a payload with zero and 0xff bytes.
TEST(SessionLogReaderTest, ReadsTheFileTheLogWriterKeeps) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tcpsession.xml"));
    scribe::ScribeFile log;
    log.Initialize(path, 2);
    log.SetRoot("<root>", "</root>");
    log.SetDescribe("<!-- vgk v2 log file -->");
    const QByteArray records[] = {
        Session(1, "10.0.0.5:1034", "10.1.1.5:80", "GET /index.html HTTP/1.1\r\n"),
        "<session seq=\"2\" data=\"broken", // not XML: the writer keeps it escaped
        Session(3, "10.0.0.5:1034", "10.1.1.5:80", QByteArray("\0\xff\x01", 3)),
    };
    for (const QByteArray& r : records)
        ASSERT_TRUE(log.Append(r));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const SessionLogRead read = SessionLogReader::Parse(bytes);
    EXPECT_TRUE(read.Problem(bytes.size()).isEmpty());
    ASSERT_EQ(read.records.size(), 3);
    EXPECT_EQ(read.records[0].data, "GET /index.html HTTP/1.1\r\n");
    // The broken record comes back byte for byte as it was appended.
    EXPECT_EQ(read.records[1].data, records[1]);
    EXPECT_EQ(read.records[2].data, QByteArray("\0\xff\x01", 3));
}

TEST(SessionLogReaderTest, AReadFromTheLastRecordOnFindsTheSameRecords) {
    QByteArray file = kHead;
    for (int i = 1; i <= 5; ++i)
        file += Session(i, "10.0.0.1:1000", "10.0.0.2:80", QByteArray(i * 7, char('a' + i))) + "\n";
    file += "</root>\n";
    const SessionLogRead whole = SessionLogReader::Parse(file);
    ASSERT_EQ(whole.records.size(), 5);
    for (int k = 0; k < 5; ++k) {
        // For k > 0, from equals records[k].offset - 1, the newline after record k-1, so ParseFrom
        // must step past it to record k. For k = 0, reading starts right at the end of the head.
        const qint64 from = k == 0
                                ? whole.headerEnd
                                : whole.records[k - 1].offset +
                                      (whole.records[k].offset - whole.records[k - 1].offset - 1);
        const SessionLogRead rest = SessionLogReader::ParseFrom(
            QByteArrayView(file).first(whole.headerEnd), QByteArrayView(file).sliced(from), from);
        ASSERT_EQ(rest.records.size(), 5 - k) << k;
        for (int i = 0; i < rest.records.size(); ++i) {
            // Offsets come back absolute because from is passed as the base offset.
            EXPECT_EQ(rest.records[i].offset, whole.records[k + i].offset);
            EXPECT_EQ(rest.records[i].data, whole.records[k + i].data);
        }
        EXPECT_EQ(rest.recordsEnd, whole.recordsEnd);
    }
}

// Each test gets a fresh folder, a ScribeFile set up like the logger, and a follower on a path
// that has no file yet. Every updated signal is stored in order, so tests check by count what each
// Refresh reported.
class FollowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        companions::test::EnsureGuiApp();
        path_ = dir_.filePath(QStringLiteral("tcpsession.xml"));
        log_.Initialize(path_, 2);
        log_.SetRoot("<root>", "</root>");
        log_.SetDescribe("<!-- vgk v2 log file -->");
        follower_ = std::make_unique<SessionLogFollower>(path_);
        QObject::connect(follower_.get(), &SessionLogFollower::updated,
                         [this](bool reset, const QList<SessionRecord>& records, const QString& p) {
                             updates_.push_back({reset, records, p});
                         });
    }
    struct Update {
        bool reset;
        QList<SessionRecord> records;
        QString problem;
    };

    QTemporaryDir dir_;
    QString path_;
    scribe::ScribeFile log_;
    std::unique_ptr<SessionLogFollower> follower_;
    std::vector<Update> updates_;
};

TEST_F(FollowerTest, AppendsAreReadOnTheirOwnAndOtherChangesFromTheStart) {
    // The file does not exist until the first Append, so the first Refresh reports a not-found
    // problem with reset.
    follower_->Refresh();
    ASSERT_EQ(updates_.size(), 1u);
    EXPECT_TRUE(updates_[0].reset);
    EXPECT_TRUE(updates_[0].problem.contains(QStringLiteral("找不到")));

    ASSERT_TRUE(log_.Append(Session(1, "10.0.0.1:1", "10.0.0.2:2", "one")));
    follower_->Refresh();
    ASSERT_EQ(updates_.size(), 2u);
    EXPECT_TRUE(updates_[1].reset);
    ASSERT_EQ(updates_[1].records.size(), 1);

    ASSERT_TRUE(log_.Append(Session(2, "10.0.0.1:1", "10.0.0.2:2", "two")));
    ASSERT_TRUE(log_.Append(Session(3, "10.0.0.1:1", "10.0.0.2:2", "three")));
    // Records appended since the last Refresh come alone and without reset.
    follower_->Refresh();
    ASSERT_EQ(updates_.size(), 3u);
    EXPECT_FALSE(updates_[2].reset);
    ASSERT_EQ(updates_[2].records.size(), 2);
    EXPECT_EQ(updates_[2].records[0].data, "two");
    EXPECT_EQ(updates_[2].records[1].data, "three");

    follower_->Refresh(); // nothing changed, nothing said
    EXPECT_EQ(updates_.size(), 3u);

    // A record being written shows as a problem, then as the record.
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The offset end is where the closing root tag begins. Writing the first 20 bytes of the next
    // record there leaves a half record with no closing tag, as a writer caught in mid-append
    // would.
    const qint64 end = file.size() - qsizetype(strlen("</root>\n"));
    const QByteArray next = Session(4, "10.0.0.1:1", "10.0.0.2:2", "four") + "\n</root>\n";
    file.seek(end);
    file.write(next.left(20));
    file.resize(end + 20);
    file.flush();
    follower_->Refresh();
    ASSERT_EQ(updates_.size(), 4u);
    EXPECT_FALSE(updates_[3].reset);
    EXPECT_TRUE(updates_[3].records.isEmpty());
    EXPECT_FALSE(updates_[3].problem.isEmpty());
    // Rewriting from end with the whole record and the closing tag completes the file, and the
    // follower then reports the one record with no problem.
    file.seek(end);
    file.write(next);
    file.flush();
    follower_->Refresh();
    ASSERT_EQ(updates_.size(), 5u);
    ASSERT_EQ(updates_[4].records.size(), 1);
    EXPECT_EQ(updates_[4].records[0].data, "four");
    EXPECT_TRUE(updates_[4].problem.isEmpty());
    file.close();

    // Cleared by the console, then a new record: everything again from the start.
    ASSERT_TRUE(log_.Clear());
    ASSERT_TRUE(log_.Append(Session(9, "10.0.0.1:1", "10.0.0.2:2", "after clearing")));
    follower_->Refresh();
    ASSERT_EQ(updates_.size(), 6u);
    EXPECT_TRUE(updates_[5].reset);
    ASSERT_EQ(updates_[5].records.size(), 1);
    EXPECT_EQ(updates_[5].records[0].data, "after clearing");
}

TEST_F(FollowerTest, FollowingPicksUpAppendsByItself) {
    ASSERT_TRUE(log_.Append(Session(1, "10.0.0.1:1", "10.0.0.2:2", "one")));
    // Turning following on reads at once, which gives the first update. The later append is picked
    // up without Refresh and is awaited with WaitFor.
    follower_->SetFollowing(true);
    ASSERT_EQ(updates_.size(), 1u);
    ASSERT_TRUE(log_.Append(Session(2, "10.0.0.1:1", "10.0.0.2:2", "two")));
    ASSERT_TRUE(lk::test::WaitFor([&] { return updates_.size() == 2u; }));
    EXPECT_FALSE(updates_[1].reset);
    follower_->SetFollowing(false);
}

TEST(SessionFilterTest, AddressesPortsAndText) {
    SessionRecord r;
    r.source = QStringLiteral("10.0.0.5");
    r.sourcePort = 1034;
    r.destination = QStringLiteral("2001:db8::1");
    r.destinationPort = 80;
    r.detector = QStringLiteral("探测器一");
    r.text = QStringLiteral("GET /Index.html HTTP/1.1");
    struct Case {
        const char* query;
        bool matches;
    };
    // Terms separated by spaces must all match. A full address matches either endpoint by value,
    // so upper-case and zero-group IPv6 forms work. A bare number matches a port, and address:port
    // or [v6]:port must match one endpoint as a pair. Other terms are searched in the detector
    // name and text without regard to case. A partial address such as 10.0.0 is not matched
    // against the address text.
    const Case cases[] = {
        {"", true},
        {"10.0.0.5", true},
        {"10.0.0.50", false},
        {"10.0.0", false}, // not an address, not in the text
        {"2001:DB8:0::1", true},
        {"80", true},
        {"1034", true},
        {"8080", false},
        {"10.0.0.5:1034", true},
        {"10.0.0.5:80", false},
        {"[2001:db8::1]:80", true},
        {"index.html", true},
        {"探测器", true},
        {"10.0.0.5 80 get", true},
        {"10.0.0.5 post", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionFilter(QString::fromUtf8(c.query)).Matches(r), c.matches) << c.query;
}

TEST(ByteDumpTest, HexAndText) {
    const QByteArray bytes =
        QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n") + QByteArray("\0\x7f\xff", 3);
    // Each line holds sixteen bytes, with an extra space after the eighth and a hex offset in
    // front. Printable ASCII appears between bars, with dots for other bytes, and the short last
    // line is padded so its first bar lines up.
    EXPECT_EQ(HexDump(bytes),
              QStringLiteral(
                  "00000000  47 45 54 20 2f 61 20 48  54 54 50 2f 31 2e 31 0d  |GET /a HTTP/1.1.|\n"
                  "00000010  0a 48 6f 73 74 3a 20 78  0d 0a 00 7f ff           |.Host: x.....|\n"));
    EXPECT_TRUE(HexDump({}).isEmpty());
    // CR LF and a lone CR both become newlines, a tab stays, and other control bytes show as a
    // middle dot. GBK bytes are decoded to text.
    EXPECT_EQ(ReadableText(QByteArray("a\r\nb\rc\td\x01", 9)),
              QStringLiteral("a\nb\nc\td") + QChar(0x00B7));
    EXPECT_EQ(ReadableText(lk::ToGbk(QStringLiteral("中文"))), QStringLiteral("中文"));
}

} // namespace
