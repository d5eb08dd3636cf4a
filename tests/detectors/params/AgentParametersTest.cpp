// Reading, checking and writing back a network detector's parameter text.
#include "detectors/params/AgentParameters.h"
#include "public/Base64.h"
#include "public/GbkText.h"

#include <gtest/gtest.h>

using namespace lk;

namespace {

// Checks that a detector's parameter text loads into a list of elements plus the dialog's typed
// fields, that writing the fields back and serialising yields one normalised form, and that bad
// syntax or addresses are reported while keeping what was read first. Load runs
// LoadAgentParameters into a fresh Loaded so each test gets the elements, fields and result
// together. The round-trip tests call WriteBackAgentFields before WriteAgentParameters and reload
// the output to show it writes identically again. ValidateAgentFields is tested on its own with
// hand-filled fields.
struct Loaded {
    std::vector<AgentConfigElement> elements;
    AgentFields fields;
    AgentLoadResult result;
};

// A fresh Loaded each call, so every field the text does not set keeps its default, e.g.
// filterTime 180 and addresses 0.0.0.0.
Loaded Load(QByteArrayView text) {
    Loaded l;
    l.result = LoadAgentParameters(text, l.elements, l.fields);
    return l;
}

// "abc" as the detectors send a label.
const QByteArray kAbc = "YWJj";

// One round-trip row: a label for failures, the text received and the exact text expected back.
struct RoundTrip {
    const char* what;
    QByteArray in;
    QByteArray out;
};

} // namespace

// The written form puts each element on its own line with attributes in the order name, value,
// default, type, min, max, use; a missing value is written empty, type as 0 and use as true, while
// a default of "-" and a min or max of -1 are omitted.
TEST(AgentParametersTest, WritesBackWhatItReadInTheOneForm) {
    const RoundTrip cases[] = {
        {"no parameters", "<CLASS>\n</CLASS>", "<CLASS>\n</CLASS>"},
        {"unknown parameter keeps its attributes",
         "<CLASS><sniffdev name=\"YWJj\" value=\"eth0\" default=\"eth1\" type=\"2\" min=\"1\" "
         "max=\"9\" use=\"false\"/></CLASS>",
         "<CLASS>\n<sniffdev name=\"YWJj\" value=\"eth0\" default=\"eth1\" type=\"2\" min=\"1\" "
         "max=\"9\" use=\"false\" />\n</CLASS>"},
        {"absent attributes take their defaults and '-' / -1 are left out",
         "<CLASS><a name=\"YWJj\"/><b name=\"YWJj\" value=\"v\" default=\"-\" min=\"-1\" "
         "max=\"-1\"/></CLASS>",
         "<CLASS>\n<a name=\"YWJj\" value=\"\" type=\"0\" use=\"true\" />\n"
         "<b name=\"YWJj\" value=\"v\" type=\"0\" use=\"true\" />\n</CLASS>"},
        {"attribute names in any letter case",
         "<CLASS><x NAME=\"YWJj\" Value=\"1\" DEFAULT=\"2\" Type=\"3\" MIN=\"4\" Max=\"5\" "
         "USE=\"TRUE\"/></CLASS>",
         "<CLASS>\n<x name=\"YWJj\" value=\"1\" default=\"2\" type=\"3\" min=\"4\" max=\"5\" "
         "use=\"true\" />\n</CLASS>"},
        {"use other than true reads as false", "<CLASS><x name=\"YWJj\" use=\"yes\"/></CLASS>",
         "<CLASS>\n<x name=\"YWJj\" value=\"\" type=\"0\" use=\"false\" />\n</CLASS>"},
        {"a non-numeric port goes back as 0",
         "<CLASS><remotetoidport1 name=\"YWJj\" value=\"abc\"/><REMOTETOIDPORT2 name=\"YWJj\" "
         "value=\"50002\"/></CLASS>",
         "<CLASS>\n<remotetoidport1 name=\"YWJj\" value=\"0\" type=\"0\" use=\"true\" />\n"
         "<REMOTETOIDPORT2 name=\"YWJj\" value=\"50002\" type=\"0\" use=\"true\" />\n</CLASS>"},
        {"elements without a label are no parameters",
         "<CLASS><a value=\"1\"/><b name=\"\" value=\"2\"/><c name=\"=\" value=\"3\"/>"
         "<d name=\"YWJj\" value=\"4\"/></CLASS>",
         "<CLASS>\n<d name=\"YWJj\" value=\"4\" type=\"0\" use=\"true\" />\n</CLASS>"},
        {"markup characters in values stay text",
         "<CLASS><a name=\"YWJj\" value=\"&quot;x&amp;y&lt;\" default=\"&gt;\"/></CLASS>",
         "<CLASS>\n<a name=\"YWJj\" value=\"&quot;x&amp;y&lt;\" default=\"&gt;\" type=\"0\" "
         "use=\"true\" />\n</CLASS>"},
    };
    for (const RoundTrip& c : cases) {
        Loaded l = Load(c.in);
        EXPECT_EQ(l.result.kind, AgentLoadResult::Ok) << c.what;
        // Writing the fields back first is what turns a non-numeric remotetoidport1 value into 0:
        // the port field holds an integer, and that integer replaces the element's value.
        WriteBackAgentFields(l.fields, l.elements);
        EXPECT_EQ(WriteAgentParameters(l.elements), c.out) << c.what;
        // What the console writes reads back to the same text.
        Loaded again = Load(WriteAgentParameters(l.elements));
        // The written text reloaded and written again must match exactly, so the normalised form
        // is stable.
        EXPECT_EQ(WriteAgentParameters(again.elements), c.out) << c.what;
    }
}

TEST(AgentParametersTest, FillsTheDialogValuesAndKeepsDefaultsForMissingOnes) {
    // Labels arrive as Base64 of GBK bytes; Label() returns the decoded GBK bytes, so FromGbk
    // recovers the text.
    const QByteArray label = Base64Encode(ToGbk(QStringLiteral("主控台IP地址")));
    const Loaded l = Load("<CLASS>\n<masterip name=\"" + label +
                          "\" value=\"192.168.1.9 \"/>\n"
                          "<FilterTime name=\"YWJj\" value=\"70000\"/>\n"
                          "<remotetoidip3 name=\"YWJj\" value=\"10.0.0.3\"/>\n"
                          "<remotetoidport4 name=\"YWJj\" value=\" 6000\"/>\n</CLASS>");
    ASSERT_EQ(l.result.kind, AgentLoadResult::Ok);
    ASSERT_EQ(l.elements.size(), 4u);
    EXPECT_EQ(FromGbk(l.elements[0].Label()), QStringLiteral("主控台IP地址"));
    // The trailing space in the received value is dropped.
    EXPECT_EQ(l.fields.master, "192.168.1.9");
    EXPECT_EQ(l.fields.filterTime, kFilterTimeMax); // the spin edit holds 0..65535
    EXPECT_EQ(l.fields.remote[2], "10.0.0.3");
    EXPECT_EQ(l.fields.remote[0], "0.0.0.0");
    // The leading space is tolerated; remotetoidport4 lands in ports[3], so element names count
    // from 1 and the arrays from 0, as remotetoidip3 → remote[2] shows.
    EXPECT_EQ(l.fields.ports[3], 6000);
    EXPECT_EQ(l.fields.bindIp, "0.0.0.0");

    const Loaded empty = Load("<CLASS>\n</CLASS>");
    EXPECT_TRUE(empty.elements.empty());
    // With no parameters received, filterTime stays at its default of 180.
    EXPECT_EQ(empty.fields.filterTime, 180);
}

// Name and value are cut to 127 bytes and the decoded label to 255; the default of 64 two-byte
// characters is 128 bytes, and cutting at 127 would leave half a character, so 126 bytes are kept.
TEST(AgentParametersTest, CutsOverLongFieldsToTheirRoom) {
    const QByteArray longName(200, 'n');
    const QByteArray longLabel = Base64Encode(QByteArray(300, 'L'));
    const QByteArray longValue(200, 'v');
    // 64 two-byte characters: the cut must not split the last one it keeps.
    const QByteArray wide = ToGbk(QString(64, QChar(0x4E2D)));
    const Loaded l = Load("<CLASS><" + longName + " name=\"" + longLabel + "\" value=\"" +
                          longValue + "\" default=\"" + wide + "\"/></CLASS>");
    ASSERT_EQ(l.result.kind, AgentLoadResult::Ok);
    ASSERT_EQ(l.elements.size(), 1u);
    const AgentConfigElement& e = l.elements[0];
    EXPECT_EQ(e.Name(), longName.left(127));
    EXPECT_EQ(e.Label(), QByteArray(255, 'L'));
    EXPECT_EQ(e.Value(), longValue.left(127));
    EXPECT_EQ(e.Default(), wide.left(126));
    // The fixed default buffer holds a NUL at byte 127.
    EXPECT_EQ(e.defaultValue[127], '\0');
}

// A syntax error is reported with its line number and keeps the elements before it; text that
// simply stops is accepted; a bad master address keeps the elements up to and including masterip
// (two here) but not the filtertime after it, which therefore stays 180.
TEST(AgentParametersTest, ReportsSyntaxErrorsAndBadAddressesKeepingWhatCameBefore) {
    struct Case {
        const char* what;
        QByteArray text;
        AgentLoadResult::Kind kind;
        size_t kept;
        QString message;
    };
    const Case cases[] = {
        {"syntax error on line 3",
         "<CLASS>\n<a name=\"YWJj\" value=\"1\"/>\n<b name=\"YWJj\" value=\"2\"<\n</CLASS>",
         AgentLoadResult::SyntaxError, 1,
         QStringLiteral("规则文件错误: 3:not well-formed (invalid token)\n")},
        {"a text cut short is not an error (the parse is not final)",
         "<CLASS>\n<a name=\"YWJj\" value=\"1\"/>\n",
         AgentLoadResult::Ok,
         1,
         {}},
        {"master address that is not one",
         "<CLASS><a name=\"YWJj\"/><masterip name=\"YWJj\" value=\"10.0.0\"/>"
         "<filtertime name=\"YWJj\" value=\"5\"/></CLASS>",
         AgentLoadResult::BadAddress, 2, QStringLiteral("'10.0.0' 不是有效的IP地址")},
    };
    for (const Case& c : cases) {
        const Loaded l = Load(c.text);
        EXPECT_EQ(l.result.kind, c.kind) << c.what;
        EXPECT_EQ(l.elements.size(), c.kept) << c.what;
        EXPECT_EQ(l.result.message, c.message) << c.what;
        EXPECT_EQ(l.fields.filterTime, 180) << c.what; // nothing after the failure is read
    }
    // An unreadable bindip value names the BindIp field in the result.
    EXPECT_EQ(Load("<CLASS><bindip name=\"YWJj\" value=\"x\"/></CLASS>").result.field,
              AgentField::BindIp);
}

TEST(AgentParametersTest, ValidatesInOrderAndNamesTheField) {
    struct Case {
        const char* what;
        QString master, bind;
        std::array<QString, 4> remote;
        std::optional<AgentField> field;
        const char* text;
    };
    const QString none = QStringLiteral("0.0.0.0");
    const QString lo = QStringLiteral("127.0.0.1");
    const QString own = QStringLiteral("10.0.0.5");
    const std::array<QString, 4> noRemotes{none, none, none, none};
    const Case cases[] = {
        {"all sound", "10.0.0.1", own, {"10.0.0.2", none, none, none}, std::nullopt, ""},
        {"master loopback first",
         lo,
         lo,
         {lo, none, none, none},
         AgentField::Master,
         "主控台IP不能为127.0.0.1"},
        {"remote equal to the data address",
         "10.0.0.1",
         own,
         {none, none, own, none},
         AgentField::Remote3,
         "远程控制台IP地址中不能填写本机IP"},
        {"remote loopback before data loopback",
         "10.0.0.1",
         lo,
         {none, lo, none, none},
         AgentField::Remote2,
         "远程控制台IP地址中不能填写本机IP"},
        {"remote loopback is fine without a data address",
         "10.0.0.1",
         none,
         {lo, none, none, none},
         std::nullopt,
         ""},
        {"data address loopback", "10.0.0.1", lo, noRemotes, AgentField::BindIp,
         "数据传输IP地址中不能填写本机IP"},
    };
    for (const Case& c : cases) {
        AgentFields f;
        f.master = c.master;
        f.bindIp = c.bind;
        f.remote = c.remote;
        const auto failure = ValidateAgentFields(f);
        ASSERT_EQ(failure.has_value(), c.field.has_value()) << c.what;
        if (failure) {
            EXPECT_EQ(failure->field, *c.field) << c.what;
            EXPECT_EQ(failure->text, QString::fromUtf8(c.text)) << c.what;
        }
    }
}

// Only elements that were received are changed: masterip, filtertime and remotetoidport2 take the
// new values, bindip and remotetoidip1 are not added because no element for them came in, logdays
// is untouched, and masterip keeps use="false" along with filtertime its min and max.
TEST(AgentParametersTest, WriteBackChangesOnlyTheParametersReceived) {
    Loaded l = Load("<CLASS><masterip name=\"YWJj\" value=\"10.0.0.1\" use=\"false\"/>"
                    "<filtertime name=\"YWJj\" value=\"180\" min=\"0\" max=\"65535\"/>"
                    "<remotetoidport2 name=\"YWJj\" value=\"7\"/>"
                    "<logdays name=\"YWJj\" value=\"30\"/></CLASS>");
    l.fields.master = "10.0.0.9";
    l.fields.filterTime = 60;
    l.fields.ports[1] = 8000;
    l.fields.bindIp = "10.0.0.7"; // never received: not added
    l.fields.remote[0] = "10.0.0.8";
    WriteBackAgentFields(l.fields, l.elements);
    EXPECT_EQ(WriteAgentParameters(l.elements),
              "<CLASS>\n<masterip name=\"YWJj\" value=\"10.0.0.9\" type=\"0\" use=\"false\" />\n"
              "<filtertime name=\"YWJj\" value=\"60\" type=\"0\" min=\"0\" max=\"65535\" "
              "use=\"true\" />\n"
              "<remotetoidport2 name=\"YWJj\" value=\"8000\" type=\"0\" use=\"true\" />\n"
              "<logdays name=\"YWJj\" value=\"30\" type=\"0\" use=\"true\" />\n</CLASS>");
}
