/*
 * Tests event filter rules: how a rule matches an alert row, how the list removes rules, the exact
 * UTF-16 XML bytes of the filter file, and how the reader copes with odd input. It also tests the
 * ignore actions, which build a rule from a selected alert and confirm it in a message box. Rules
 * are written as {RuleID, name, source, destination}, with addresses as Net values. The
 * IgnoreSelected tests use a fixture that owns the row and the stored alert, so a SelectedAlert
 * points at them and later edits to the row reach the next call.
 */
#include "alerts/EventFilter.h"
#include "AlertTestSupport.h"
#include "alerts/EventFilterActions.h"
#include "shell/WidgetTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

using test::Net;

// UTF-16 little-endian bytes with the byte-order mark, as the filter file holds its text.
QByteArray Utf16File(const char16_t* text) {
    // FF FE is the little-endian byte-order mark.
    QByteArray out("\xFF\xFE", 2);
    // Each UTF-16 unit goes out low byte first; the loop stops at the terminating zero unit, which
    // is not written.
    for (const char16_t* p = text; *p; ++p) {
        out += char(*p & 0xFF);
        out += char(*p >> 8);
    }
    return out;
}

TEST(EventFilterTest, EachFormMatchesItsAlerts) {
    const quint32 a = Net("10.0.0.1"), b = Net("10.0.0.2"), c = Net("10.0.0.3");
    // With a nonzero RuleID, the event must equal it and each nonzero address must match. With
    // RuleID 0, the table shows a match only when exactly one address is set.
    const struct {
        EventFilterRule rule;
        quint32 event, src, dst;
        bool hidden;
    } cases[] = {
        {{500, "e", 0, 0}, 500, c, c, true},
        {{500, "e", 0, 0}, 501, a, b, false},
        {{500, "e", a, 0}, 500, a, c, true},
        {{500, "e", a, 0}, 500, b, c, false},
        {{500, "e", a, 0}, 501, a, c, false},
        {{500, "e", 0, b}, 500, c, b, true},
        {{500, "e", 0, b}, 500, b, c, false},
        {{0, "-", a, 0}, 77, a, b, true},
        {{0, "-", a, 0}, 77, b, a, false},
        {{0, "-", 0, b}, 77, a, b, true},
        {{0, "-", 0, b}, 77, b, a, false},
        {{500, "e", a, b}, 500, a, b, true},
        {{500, "e", a, b}, 500, a, c, false},
        {{500, "e", a, b}, 500, c, b, false},
        // The two forms that match nothing.
        {{0, "-", a, b}, 500, a, b, false},
        {{0, "-", 0, 0}, 0, 0, 0, false},
    };
    for (const auto& k : cases) {
        EventFilterList list;
        list.Append(k.rule);
        AlertRow row;
        row.RuleID = k.event;
        row.SrcIP = k.src;
        row.DestIP = k.dst;
        // Each case uses a fresh list that holds only its own rule.
        EXPECT_EQ(list.RowIsFiltered(row), k.hidden)
            << k.rule.RuleID << " " << k.rule.source << " " << k.rule.destination << " / "
            << k.event << " " << k.src << " " << k.dst;
    }
}

// Remove matches on RuleID, source and destination together, not on the name.
TEST(EventFilterTest, RemoveTakesTheFirstRuleWithTheSameKey) {
    EventFilterList list;
    list.Append({1, "a", 0, 0});
    list.Append({2, "b", 5, 0});
    list.Append({1, "c", 0, 0});
    // The key 1, 0, 0 fits rules "a" and "c", and only "a", the first, is removed.
    EXPECT_TRUE(list.Remove(1, 0, 0));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Rules()[0].name, "b");
    EXPECT_EQ(list.Rules()[1].name, "c");
    // Rule 2's source is 5, so the key 2, 0, 0 finds nothing.
    EXPECT_FALSE(list.Remove(2, 0, 0));
}

TEST(EventFilterTest, FileBytesAreExact) {
    EventFilterList list;
    list.Append({500, "<a&b>", 0, 0});
    list.Append({0, "-", Net("10.0.0.200"), Net("1.2.3.4")});
    list.Append({4294967295u, "say \"hi\" 扫描", 0, Net("255.255.255.255")});
    EXPECT_EQ(EventFilterFile::Bytes(list),
              Utf16File(u"<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n"
                        u"<eventfilter id=\"500\" event=\"&lt;a&amp;b&gt;\" eventsrc=\"0\" "
                        u"eventdst=\"0\"/>\r\n"
                        u"<eventfilter id=\"0\" event=\"-\" eventsrc=\"3355443210\" "
                        u"eventdst=\"67305985\"/>\r\n"
                        u"<eventfilter id=\"-1\" event=\"say &quot;hi&quot; 扫描\" eventsrc=\"0\" "
                        u"eventdst=\"4294967295\"/>\r\n"
                        u"</root>"));
    // An empty list still writes the declaration and an empty root.
    EXPECT_EQ(EventFilterFile::Bytes(EventFilterList()),
              Utf16File(u"<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n</root>"));
}

TEST(EventFilterTest, SavedRulesComeBackUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("eventfilter.xml");
    EventFilterList list;
    list.Append({500, "<a&b>", 0, 0});
    list.Append({0, "-", Net("10.0.0.200"), 0});
    list.Append({4294967295u, "\"q\"", Net("1.2.3.4"), Net("255.255.255.254")});
    EventFilterFile::Save(path, list);
    EventFilterList back;
    EventFilterFile::Load(path, back);
    // The loaded rules compare equal field by field, including the -1 RuleID and the escaped
    // names.
    EXPECT_EQ(back.Rules(), list.Rules());
    EventFilterList none;
    // A missing file loads no rules.
    EventFilterFile::Load(dir.filePath("missing.xml"), none);
    EXPECT_EQ(none.Count(), 0);
}

TEST(EventFilterTest, ReaderIgnoresLetterCaseAndKeepsRulesBeforeAnError) {
    EventFilterList list;
    // Element and attribute names match in any letter case, other elements are skipped, and
    // missing attributes give 0 or an empty name. The malformed last element makes Read return
    // false but keeps the two rules read before it.
    const bool ok = EventFilterFile::Read(
        "<root><EventFilter ID=\"7\" EVENTSRC=\"3355443210\"/><other id=\"9\"/>"
        "<eventfilter event=\"x\"/><eventfilter id=\"8\" <broken",
        list);
    EXPECT_FALSE(ok);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Rules()[0], (EventFilterRule{7, "", Net("10.0.0.200"), 0}));
    EXPECT_EQ(list.Rules()[1], (EventFilterRule{0, "x", 0, 0}));
}

// Ignore actions on a selected row with source 10.0.0.1 and destination 10.0.0.2.
class IgnoreSelectedTest : public ::testing::Test {
protected:
    SelectedAlert Row(quint32 src = Net("10.0.0.1"), quint32 dst = Net("10.0.0.2")) {
        // Only the stored alert carries the addresses; the row supplies sequence 12, rule 500 and
        // the name "probe".
        stored = StoredAlert{12, 1, src, dst, "body"};
        row = AlertRow{};
        row.SequenceNumber = 12;
        row.RuleID = 500;
        row.Msg = "probe";
        // Both pointers refer to fixture members, so a change to row after this call also reaches
        // an earlier SelectedAlert.
        return SelectedAlert{&row, &stored};
    }
    QString LastText() { return box->Seen().empty() ? QString() : box->Seen().back().text; }

    test::ScopedScriptedBox box;
    EventFilterList list;
    AlertRow row;
    StoredAlert stored;
};

TEST_F(IgnoreSelectedTest, EachKindBuildsItsRuleAndConfirms) {
    // Every kind except Event ends its confirmation with this text.
    const QString later = "\r\n已经被过滤。今后将不会被显示在控制台上,但仍然会记录到日志数据库中。"
                          "通过日志分析可以看到。";
    const struct {
        IgnoreKind kind;
        EventFilterRule rule;
        QString text;
    } cases[] = {
        {IgnoreKind::Event,
         {500, "probe", 0, 0},
         "ID：12\r\n事件：probe\r\n已经被过滤。本事件将不会被显示在控制台上,"
         "但仍然会记录到日志数据库"
         "中。通过日志分析可以看到"},
        {IgnoreKind::EventFromSource,
         {500, "probe", Net("10.0.0.1"), 0},
         "来自：10.0.0.1 的事件：probe" + later},
        {IgnoreKind::EventToDestination,
         {500, "probe", 0, Net("10.0.0.2")},
         "对于：10.0.0.2 的事件：probe" + later},
        {IgnoreKind::Source, {0, "-", Net("10.0.0.1"), 0}, "来自：10.0.0.1 的所有事件" + later},
        {IgnoreKind::Destination,
         {0, "-", 0, Net("10.0.0.2")},
         "对于：10.0.0.2 的所有事件" + later},
        {IgnoreKind::EventBetween,
         {500, "probe", Net("10.0.0.1"), Net("10.0.0.2")},
         "来自：10.0.0.1到10.0.0.2 的事件：probe" + later},
    };
    for (const auto& c : cases) {
        // Each kind starts from an empty list. Kinds without an event use RuleID 0 and the name
        // "-", and each part a kind leaves open stays 0.
        list.Clear();
        EXPECT_TRUE(IgnoreSelected(c.kind, Row(), list)) << int(c.kind);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Rules()[0], c.rule) << int(c.kind);
        EXPECT_EQ(LastText(), c.text) << int(c.kind);
        // All confirmations share one caption.
        EXPECT_EQ(box->Seen().back().caption, "入侵侦测系统");
    }
}

TEST_F(IgnoreSelectedTest, MissingAddressesAndDuplicatesAreRefused) {
    // A zero address counts as missing. EventBetween checks the source before the destination, so
    // with both missing it names the source.
    const struct {
        IgnoreKind kind;
        quint32 src, dst;
        const char* text;
    } cases[] = {
        {IgnoreKind::EventFromSource, 0, Net("10.0.0.2"), "不能忽略该源地址"},
        {IgnoreKind::Source, 0, Net("10.0.0.2"), "不能忽略该源地址"},
        {IgnoreKind::EventBetween, 0, 0, "不能忽略该源地址"},
        {IgnoreKind::EventToDestination, Net("10.0.0.1"), 0, "不能忽略该目的地址"},
        {IgnoreKind::Destination, Net("10.0.0.1"), 0, "不能忽略该目的地址"},
        {IgnoreKind::EventBetween, Net("10.0.0.1"), 0, "不能忽略该目的地址"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(IgnoreSelected(c.kind, Row(c.src, c.dst), list));
        EXPECT_EQ(LastText(), QString::fromUtf8(c.text)) << int(c.kind);
    }
    // The refused kinds add nothing.
    EXPECT_EQ(list.Count(), 0);

    const SelectedAlert selected = Row();
    ASSERT_TRUE(IgnoreSelected(IgnoreKind::Event, selected, list));
    row.Msg = "renamed";
    // Duplicates are judged by RuleID, source and destination, so the renamed event still matches
    // the rule just added and is refused.
    EXPECT_FALSE(IgnoreSelected(IgnoreKind::Event, selected, list));
    EXPECT_EQ(LastText(), "该过滤规则已经存在");
    EXPECT_EQ(list.Count(), 1);
}

// Nothing happens without a stored body, or without an event name where the rule needs one.
TEST_F(IgnoreSelectedTest, RowWithoutStoredBodyOrEventNameDoesNothing) {
    const struct {
        IgnoreKind kind;
        bool stored;
        const char* name;
    } cases[] = {{IgnoreKind::Source, false, "probe"},
                 {IgnoreKind::Event, false, "probe"},
                 {IgnoreKind::Event, true, ""},
                 {IgnoreKind::EventBetween, true, ""}};
    // No kind acts without the stored alert, and Event and EventBetween also need a name; each of
    // these cases fails without showing any message.
    for (const auto& c : cases) {
        SelectedAlert selected = Row();
        row.Msg = QString::fromUtf8(c.name);
        if (!c.stored)
            selected.stored = nullptr;
        EXPECT_FALSE(IgnoreSelected(c.kind, selected, list)) << int(c.kind);
    }
    EXPECT_TRUE(box->Seen().empty());
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace lk
