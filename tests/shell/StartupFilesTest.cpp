/*
 * Exercises the console's startup readers: ClassConf picking the bind address out of class.conf,
 * the console's date-time text and wall-clock seconds, and RuleAgeTip's thirty-day check with its
 * reading of a template's last-update time. Input files are written into a temporary directory by
 * WriteFile and read back by path.
 */
#include "public/ConsoleDateTime.h"
#include "shell/ClassConf.h"
#include "shell/RuleAgeTip.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lk;

namespace {
// Open failures are not checked; the QFile is closed when it goes out of scope on return, so the
// bytes are on disk before the caller reads the path, and WriteOnly drops any earlier content
// under the same name.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}
} // namespace

TEST(ClassConf, FirstBindipWithAValue) {
    QTemporaryDir dir;
    struct Case {
        const char* xml;
        ClassConf::Result result;
        const char* text;
        bool parses;
    };
    // Element and attribute names match without regard to case and the first bindip carrying a
    // value wins; an address that does not parse still gives Ok with no host, a long value is cut
    // to its first 31 characters, and an unclosed root gives ParseFailed while keeping what was
    // read before the error.
    const Case cases[] = {
        {"<root><BindIP value=\"10.1.2.3\"/><bindip value=\"10.9.9.9\"/></root>",
         ClassConf::Result::Ok, "10.1.2.3", true},
        {"<root><bindip other=\"x\"/><bindip VALUE=\"192.168.0.1\"/></root>", ClassConf::Result::Ok,
         "192.168.0.1", true},
        {"<root><bindip value=\"10.1.2\"/></root>", ClassConf::Result::Ok, "10.1.2", false},
        {"<root><bindip value=\"0123456789012345678901234567890123456789\"/></root>",
         ClassConf::Result::Ok, "0123456789012345678901234567890", false},
        {"<root><other/></root>", ClassConf::Result::NoAddress, "", false},
        {"<root><bindip value=\"1.2.3.4\"/>", ClassConf::Result::ParseFailed, "1.2.3.4", true},
    };
    for (const auto& c : cases) {
        const auto read = ClassConf::Read(WriteFile(dir, "class.conf", c.xml));
        EXPECT_EQ(read.result, c.result) << c.xml;
        EXPECT_EQ(read.bindText, QString(c.text)) << c.xml;
        EXPECT_EQ(read.bindHost.has_value(), c.parses) << c.xml;
    }
    const auto ok = ClassConf::Read(WriteFile(dir, "a.conf", cases[0].xml));
    EXPECT_EQ(*ok.bindHost, 0x0A010203u);
    EXPECT_EQ(ClassConf::Read(dir.filePath("missing.conf")).result, ClassConf::Result::OpenFailed);
    EXPECT_EQ(ClassConf::MessageFor(ClassConf::Result::OpenFailed), 21);
    EXPECT_EQ(ClassConf::MessageFor(ClassConf::Result::ParseFailed), 16);
}

TEST(ConsoleDateTime, TextsAndWallClock) {
    const QDateTime t(QDate(2003, 1, 5), QTime(9, 5, 7));
    // Month, day and hour are written without leading zeros, minutes and seconds with two digits.
    EXPECT_EQ(FormatConsoleDateTime(t), "2003-1-5 9:05:07");
    EXPECT_EQ(ParseConsoleDateTime("2003-1-5 9:05:07"), t);
    // A slash-separated date alone parses to midnight of that day; an out-of-range month or free
    // text gives no value.
    EXPECT_EQ(ParseConsoleDateTime("2003/01/05"), QDateTime(QDate(2003, 1, 5), QTime(0, 0)));
    EXPECT_FALSE(ParseConsoleDateTime("2003-13-5").has_value());
    EXPECT_FALSE(ParseConsoleDateTime("yesterday").has_value());
    // Seconds count from 1970-01-01 on the wall clock itself with no time-zone shift, so 86400 is
    // exactly the next midnight.
    EXPECT_EQ(WallClockFromSeconds(0), QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
    EXPECT_EQ(WallClockFromSeconds(86400), QDateTime(QDate(1970, 1, 2), QTime(0, 0)));
    const QDateTime now = QDateTime::currentDateTime();
    // Compared only to the second, since the seconds value carries no milliseconds.
    EXPECT_EQ(WallClockFromSeconds(LocalWallClockSeconds(now)).toString("yyyyMMddHHmmss"),
              now.toString("yyyyMMddHHmmss"));
}

TEST(RuleAgeTip, ShowsAfterThirtyDays) {
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0));
    // Thirty-one days old is due and twenty-nine is not; an invalid last-update time is not due.
    EXPECT_TRUE(RuleAgeTip::IsDue(now.addDays(-31), now));
    EXPECT_FALSE(RuleAgeTip::IsDue(now.addDays(-29), now));
    EXPECT_FALSE(RuleAgeTip::IsDue(QDateTime(), now));
    EXPECT_TRUE(RuleAgeTip::Text().startsWith(
        "您的规则库已经超过30天没有升级.新的规则库能够及时的帮助您侦测到最新的网络攻击."));
    EXPECT_TRUE(RuleAgeTip::Text().endsWith("获得最新的升级文件"));

    QTemporaryDir dir;
    // The template is written as UTF-16LE with a byte-order mark, matching its XML declaration.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QString body =
        "<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n<rulever value=\"1\" />\r\n"
        "<lastupdate value=\"2026-11-20 9:30:00\" />\r\n<modelname value=\"default\" />\r\n";
    for (int i = 0; i < 200; ++i) // more than the header block; never closed
        body += QString("<rule id=\"%1\" msg=\"m\" />\r\n").arg(10000 + i);
    const QString path = WriteFile(dir, "default.template", utf16.encode(body));
    // The last-update value is found in the header even though the file is long and its root is
    // never closed; a missing file gives an invalid date-time.
    EXPECT_EQ(RuleAgeTip::TemplateLastUpdate(path), QDateTime(QDate(2026, 11, 20), QTime(9, 30)));
    EXPECT_FALSE(RuleAgeTip::TemplateLastUpdate(dir.filePath("none")).isValid());
}
