/*
 * Tests for lk::XmlReader, which hands each element start (name plus attributes) to one handler,
 * reading a file in blocks of a chosen size or taking a whole buffer. Most tests parse the same
 * document with several block sizes, so names, values, entities and multi-byte characters fall
 * across reads, and then compare the lines SeenElements recorded. Other tests cover how the
 * encoding is chosen (from the declaration or forced with SetEncoding), the Status and error
 * position after a failure, the final-block flag, exceptions thrown by the handler, and
 * FindAttribute.
 */
#include "public/XmlReader.h"
#include "public/XmlTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Status = lk::XmlReader::Status;

// Each test gets a new temporary folder and recorder; Write always targets doc.xml there, so a
// second Write in one test replaces the first file.
class XmlReaderTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes) { return WriteFile(dir_, "doc.xml", bytes); }

    QTemporaryDir dir_;
    // The recorder only appends, so any test that parses more than once clears its list before
    // each parse.
    SeenElements seen_;
};

// UTF-16 little-endian with byte-order mark and CR LF line ends, as the console writes its
// settings files. Odd block sizes cut the two-byte units apart.
TEST_F(XmlReaderTest, ReadsUtf16FileWithByteOrderMark) {
    // Bytes keeps the embedded NULs. The literal is split into adjacent pieces wherever a digit
    // follows "\0", because "\0" "1" written as "\01" would become a single octal escape for byte
    // 1.
    const QString path =
        Write(Bytes("\xff\xfe"
                    "<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0'\0"
                    "1\0.\0"
                    "0\0'\0 \0"
                    "e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0U\0T\0F\0-\0"
                    "1\0"
                    "6\0'\0?\0>\0\r\0\n\0"
                    "<\0r\0o\0o\0t\0>\0\r\0\n\0"
                    "<\0F\0i\0l\0t\0e\0r\0 "
                    "\0E\0v\0e\0n\0t\0=\0\"\0\x65\x51\xb5\x4f&\0l\0t\0;\0&\0q\0u\0o\0t\0;\0"
                    "\"\0 \0i\0d\0=\0\"\0-\0"
                    "5\0\"\0 \0/\0>\0\r\0\n\0"
                    "<\0/\0r\0o\0o\0t\0>\0"));
    // An empty path means WriteFile failed, and parsing a file that isn't there would only report
    // OpenFailed.
    ASSERT_FALSE(path.isEmpty());
    // Blocks of 1 and 3 bytes are odd, so the two-byte units are cut apart on every read; 2047 is
    // larger than this file, so the whole file arrives in one read.
    for (const qsizetype block : {qsizetype(2047), qsizetype(1), qsizetype(3)}) {
        SCOPED_TRACE(block);
        seen_.list.clear();
        lk::XmlReader xml(seen_.Handler(), block);
        EXPECT_EQ(xml.ParseFile(path), Status::Ok) << xml.Error().what();
        // The reader must decode &lt; and &quot; in the value, keep attributes in document order
        // and pass id through as the text "-5".
        EXPECT_EQ(seen_.list, QStringList({u"root"_qs, u"Filter Event=入侵<\" id=-5"_qs}));
    }
}

TEST_F(XmlReaderTest, ReadsGbkDeclaredFile) {
    // Both declared names must decode the same bytes to the same text. In the ltd value the second
    // byte of the pair lies in the ASCII range, so it must be read as part of the character and
    // not as ASCII.
    for (const char* encoding : {"GBK", "gb2312"}) {
        for (const qsizetype block : {qsizetype(2047), qsizetype(1)}) {
            SCOPED_TRACE(std::string(encoding) + " block " + std::to_string(block));
            seen_.list.clear();
            // The file is rewritten on every pass because the declared name changes with the outer
            // loop.
            const QString path =
                Write("<?xml version=\"1.0\" encoding=\"" + QByteArray(encoding) +
                      "\"?>\n<root>\n<node name=\"\xc8\xeb\xc7\xd6\" ltd=\"\x81\x40@\"/>\n</root>");
            lk::XmlReader xml(seen_.Handler(), block);
            EXPECT_EQ(xml.ParseFile(path), Status::Ok) << xml.Error().what();
            EXPECT_EQ(seen_.list, QStringList({u"root"_qs, u"node name=入侵 ltd=丂@"_qs}));
        }
    }
}

// The console's own 8-bit files carry no declaration.
TEST_F(XmlReaderTest, ForcedEncodingReadsUndeclaredGbk) {
    // With no declaration, the encoding the reader is set to decides how the high bytes are read.
    const QByteArray doc = "<srvinfo>\r\n<record machinename=\"\xc8\xeb\xc7\xd6\"/>\r\n</srvinfo>";
    lk::XmlReader xml(seen_.Handler());
    EXPECT_EQ(xml.ParseBuffer(doc), Status::ParseFailed); // not UTF-8
    // The forced encoding stays set on this reader and applies to every later parse, even without
    // a declaration.
    xml.SetEncoding("GBK");
    // Clears whatever the failed parse may have recorded before it stopped.
    seen_.list.clear();
    EXPECT_EQ(xml.ParseBuffer(doc), Status::Ok) << xml.Error().what();
    EXPECT_EQ(seen_.list, QStringList({u"srvinfo"_qs, u"record machinename=入侵"_qs}));
}

TEST_F(XmlReaderTest, RejectsMalformedGbk) {
    // A lead byte followed by a byte that cannot end a character.
    lk::XmlReader xml(seen_.Handler());
    // The bad pair sits inside an attribute of the only element, so the error comes before that
    // element can reach the handler.
    EXPECT_EQ(xml.ParseBuffer("<?xml version=\"1.0\" encoding=\"GBK\"?><a b=\"\x81\x20\"/>"),
              Status::ParseFailed);
    EXPECT_TRUE(seen_.list.isEmpty());
}

TEST_F(XmlReaderTest, StopsAtFirstErrorKeepingEarlierElements) {
    const QString path = Write("<root>\n"
                               "  <a x=\"1\"/>\n"
                               "  <b y=\"2\"/>\n"
                               "  <c>\n"
                               "  </d>\n"
                               "  <e/>\n"
                               "</root>");
    // A block of 5 bytes puts the error several reads in; Offset must count from the start of the
    // file, not from the start of the current block.
    lk::XmlReader xml(seen_.Handler(), 5);
    EXPECT_EQ(xml.ParseFile(path), Status::ParseFailed);
    // Elements that come before the error reach the handler, including c, whose own start tag is
    // well-formed; e after the error never does.
    EXPECT_EQ(seen_.list, QStringList({u"root"_qs, u"a x=1"_qs, u"b y=2"_qs, u"c"_qs}));
    EXPECT_EQ(xml.Error().Line(), 5);
    EXPECT_EQ(xml.Error().Column(), 4);
    EXPECT_EQ(xml.Error().Offset(),
              QByteArray("<root>\n  <a x=\"1\"/>\n  <b y=\"2\"/>\n  <c>\n  </").size());
    EXPECT_EQ(xml.Error().Message(), u"mismatched tag"_qs);
}

// Elements of many lengths, read with block sizes that cut names, values, entities and
// multi-byte characters at every place.
TEST_F(XmlReaderTest, ElementsStraddlingBlocks) {
    QByteArray doc = "<rules>\n";
    QStringList expected{u"rules"_qs};
    for (int i = 0; i < 300; ++i) {
        // The length i % 37 and the letter i % 26 repeat on different periods, so each rule has a
        // different length and ends at a different point relative to every block size.
        const QString text = QString(i % 37, QChar(u'a' + i % 26)) + QStringLiteral("&<入侵>\"");
        // toHtmlEscaped turns & < > " into entities, so the file holds entities and multi-byte
        // UTF-8 while the expected list holds the plain text.
        doc += "<rule id=\"" + QByteArray::number(i) + "\" text=\"" +
               text.toHtmlEscaped().toUtf8() + "\"/>\n";
        expected << u"rule id=%1 text=%2"_qs.arg(i).arg(text);
    }
    doc += "</rules>";
    const QString path = Write(doc);
    // A block of 1 byte splits every name, entity and character; the larger sizes split them at
    // less regular points.
    for (const qsizetype block : {1, 7, 64, 1023, 2047, 8072}) {
        SCOPED_TRACE(block);
        seen_.list.clear();
        lk::XmlReader xml(seen_.Handler(), block);
        EXPECT_EQ(xml.ParseFile(path), Status::Ok) << xml.Error().what();
        EXPECT_EQ(seen_.list, expected);
    }
}

TEST_F(XmlReaderTest, MissingFile) {
    lk::XmlReader xml(seen_.Handler());
    // A file that can't be opened gives OpenFailed with its name in the message, and the handler
    // is never called.
    EXPECT_EQ(xml.ParseFile(dir_.filePath("missing.xml")), Status::OpenFailed);
    EXPECT_TRUE(xml.Error().Message().contains(u"missing.xml"));
    EXPECT_TRUE(seen_.list.isEmpty());
}

// Without the final block only errors inside the data are found.
TEST_F(XmlReaderTest, FinalBlockOption) {
    const struct {
        const char* doc;
        bool okWhenFinal;
        bool okWhenNotFinal;
    } cases[] = {
        {"<root><a/></root>", true, true},
        {"<root><a/>", false, true},            // stops early
        {"<root><a></b></root>", false, false}, // broken inside
        {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        const QString path = Write(c.doc);
        // No handler is given because only the status matters. The same reader is reused for four
        // parses, so each call must start from a clean state.
        lk::XmlReader xml({}, 4);
        // With final set, an unclosed root or empty input is an error; without it, input that
        // stops early still counts as Ok, and only a fault inside the bytes, such as the
        // mismatched </b>, fails both ways.
        EXPECT_EQ(xml.ParseFile(path, true) == Status::Ok, c.okWhenFinal);
        EXPECT_EQ(xml.ParseFile(path, false) == Status::Ok, c.okWhenNotFinal);
        EXPECT_EQ(xml.ParseBuffer(c.doc, true) == Status::Ok, c.okWhenFinal);
        EXPECT_EQ(xml.ParseBuffer(c.doc, false) == Status::Ok, c.okWhenNotFinal);
    }
}

TEST_F(XmlReaderTest, HandlerExceptionLeavesTheParse) {
    auto record = seen_.Handler();
    // Wraps the recorder so every element is recorded before the throw, b included.
    lk::XmlReader xml([&](const QString& name, const lk::XmlAttributes& attributes) {
        record(name, attributes);
        if (name == u"b")
            throw std::runtime_error("bad value");
    });
    // The exception leaves ParseBuffer as it is and ends the parse, so c is never reported.
    EXPECT_THROW(xml.ParseBuffer("<r><a/><b/><c/></r>"), std::runtime_error);
    EXPECT_EQ(seen_.list, QStringList({u"r"_qs, u"a"_qs, u"b"_qs}));

    // The reader is usable again afterwards.
    seen_.list.clear();
    EXPECT_EQ(xml.ParseBuffer("<x><y/></x>"), Status::Ok);
    EXPECT_EQ(seen_.list, QStringList({u"x"_qs, u"y"_qs}));
}

TEST(FindAttribute, FirstMatchIgnoringCase) {
    // "ID" comes before "id", and msg has an empty value, which must still be found by name.
    const lk::XmlAttributes attributes{{u"ID"_qs, u"1"_qs}, {u"id"_qs, u"2"_qs}, {u"msg"_qs, {}}};
    // The lookup ignores case and returns the first match, so "Id" finds "ID" with value "1".
    ASSERT_NE(lk::FindAttribute(attributes, u"Id"), nullptr);
    EXPECT_EQ(lk::FindAttribute(attributes, u"Id")->value, u"1"_qs);
    // The pointer returned points to the element inside the vector itself, not to a copy, and
    // nullptr means there is no match.
    EXPECT_EQ(lk::FindAttribute(attributes, u"MSG"), &attributes[2]);
    EXPECT_EQ(lk::FindAttribute(attributes, u"text"), nullptr);
}

} // namespace
