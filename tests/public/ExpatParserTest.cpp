#include "public/ExpatParser.h"
#include "public/XmlTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kGood = "<db>\n<defaultdatabase value=\"sqlite\"/>\n</db>";
const QByteArray kBroken = "<db>\n<defaultdatabase value=\"sqlite\">\n</db>";

TEST(ExpatParser, ReadsFileAndMemorySources) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "db.conf", kGood);
    ASSERT_FALSE(path.isEmpty());
    SeenElements seen;
    lk::ExpatParser parser(seen.Handler());
    parser.Initialize();

    // The source kind follows the most recent SetFile or SetBuffer call.
    parser.SetFile(path);
    EXPECT_EQ(parser.Kind(), lk::ExpatParser::SourceKind::File);
    parser.Parse();
    parser.SetBuffer(kGood);
    EXPECT_EQ(parser.Kind(), lk::ExpatParser::SourceKind::Memory);
    parser.Parse();

    const QStringList once{u"db"_qs, u"defaultdatabase value=sqlite"_qs};
    // Both parses report to the same handler, so each element appears twice, once per source.
    EXPECT_EQ(seen.list, once + once);
}

TEST(ExpatParser, ParseErrorRaisesWithPosition) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "db.conf", kBroken);
    lk::XmlReader reference;
    ASSERT_EQ(reference.ParseBuffer(kBroken), lk::XmlReader::Status::ParseFailed);

    // The same parser object is reused for the file and for the memory source after the first
    // failure.
    lk::ExpatParser parser;
    parser.Initialize();
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        if (fromFile)
            parser.SetFile(path);
        else
            parser.SetBuffer(kBroken);
        try {
            parser.Parse();
            ADD_FAILURE() << "no error raised";
        } catch (const lk::XmlError& e) {
            EXPECT_EQ(e.Message(), u"解析失败"_qs);
            EXPECT_EQ(e.Line(), 3);
            EXPECT_EQ(e.Column(), reference.Error().Column());
        }
    }
}

// A file that cannot be opened raises whatever the current message is.
TEST(ExpatParser, MissingFileRaisesTheCurrentMessage) {
    QTemporaryDir dir;
    lk::ExpatParser parser;
    parser.Initialize();
    parser.SetFile(dir.filePath("db.conf"));
    const auto messageOf = [&parser] {
        try {
            parser.Parse();
        } catch (const lk::XmlError& e) {
            return e.Message();
        }
        return u"(nothing raised)"_qs;
    };
    // Trace: first the missing file raises the initialization message. The broken buffer then sets
    // the parse-failure message, and the missing file afterwards repeats it rather than the
    // initial one.
    EXPECT_EQ(messageOf(), u"初使化XML解析器错误"_qs);

    parser.SetBuffer(kBroken);
    EXPECT_EQ(messageOf(), u"解析失败"_qs);
    parser.SetFile(dir.filePath("db.conf"));
    EXPECT_EQ(messageOf(), u"解析失败"_qs);
}

} // namespace
