/*
 * Checks the machine-name cache, its srvinfo.xml file format, the IpDisplay that chooses what an
 * address is shown as, and the command that clears the cache. The cache holds up to 999 entries in
 * address order; the file is plain bytes in that order, read back leniently. IpDisplay takes names
 * from the cache, the address book, or an asynchronous lookup whose answers arrive as window
 * messages; ReplySink plays the alert window's part and hands each answer back to the display.
 */
#include "alerts/NameCache.h"
#include "AddressBookTestSupport.h"
#include "alerts/IpDisplay.h"
#include "platform/HostNameLookup.h"
#include "platform/WindowMessage.h"
#include "shell/WidgetTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

using test::Host;

TEST(NameCacheTest, KeepsAtMost999NamesDroppingTheLowestAddress) {
    NameCache cache;
    // Addresses 100 to 1098 fill the cache to its limit of 999.
    for (quint32 a = 100; a < 100 + 999; ++a)
        cache.Insert(a, QStringLiteral("h%1").arg(a));
    ASSERT_EQ(cache.Count(), 999);
    cache.Insert(500, QStringLiteral("renamed")); // a replacement removes nothing
    EXPECT_EQ(cache.Count(), 999);
    EXPECT_EQ(*cache.Find(500), QStringLiteral("renamed"));
    EXPECT_NE(cache.Find(100), nullptr);

    cache.Insert(0xFFFFFF00, QStringLiteral("top")); // above every cached address
    EXPECT_EQ(cache.Count(), 999);
    // A new address at the limit evicts the lowest one, 100.
    EXPECT_EQ(cache.Find(100), nullptr);
    EXPECT_NE(cache.Find(101), nullptr);
    EXPECT_NE(cache.Find(0xFFFFFF00), nullptr);

    cache.Insert(7, QStringLiteral("low")); // a new lowest address is itself the one to go
    EXPECT_EQ(cache.Find(7), nullptr);
    EXPECT_EQ(cache.Count(), 999);
}

TEST(NameCacheTest, NamesAreCutTo55Characters) {
    NameCache cache;
    cache.Insert(1, QString(80, QLatin1Char('x')));
    // An 80-character name is cut to kMaxNameLength characters on insert.
    EXPECT_EQ(cache.Find(1)->size(), NameCache::kMaxNameLength);
}

TEST(NameCacheTest, FileIsWrittenInAddressOrderWithEscapedNames) {
    NameCache cache;
    cache.Insert(Host("192.168.1.1"), QStringLiteral("gw.example"));
    cache.Insert(Host("10.0.0.5"), QStringLiteral("a\"b&c<d>e"));
    const QByteArray expected = "<srvinfo>\r\n"
                                "<record ipaddress=\"167772165\" "
                                "machinename=\"a&quot;b&amp;c&lt;d&gt;e\"/>\r\n"
                                "<record ipaddress=\"3232235777\" machinename=\"gw.example\"/>\r\n"
                                "</srvinfo>";
    EXPECT_EQ(NameCacheFile::Bytes(cache), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("srvinfo.xml"));
    ASSERT_TRUE(NameCacheFile::Save(path, cache));
    NameCache back;
    // Load undoes the escaping.
    NameCacheFile::Load(path, back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(*back.Find(Host("10.0.0.5")), QStringLiteral("a\"b&c<d>e"));
    EXPECT_EQ(*back.Find(Host("192.168.1.1")), QStringLiteral("gw.example"));
}

TEST(NameCacheTest, ReadingRules) {
    struct Case {
        const char* name;
        QByteArray document;
        QList<std::pair<quint32, QString>> expected;
        bool clean;
    };
    // An address is read from the attribute's leading digits, so "5x" gives 5; 0 or a missing
    // address skips the record, a repeated address keeps the later name, and invalid UTF-8 stops
    // reading with false while keeping the records before it.
    const Case cases[] = {
        {"trailing letter after the digits, case of names ignored",
         "<srvinfo><RECORD IPADDRESS=\"5x\" MachineName=\"five\"/></srvinfo>",
         {{5, "five"}},
         true},
        {"address 0 or missing is skipped",
         "<srvinfo><record ipaddress=\"0\" machinename=\"z\"/><record machinename=\"m\"/>"
         "<record ipaddress=\"9\" machinename=\"nine\"/></srvinfo>",
         {{9, "nine"}},
         true},
        {"a later record replaces an earlier one",
         "<srvinfo><record ipaddress=\"9\" machinename=\"a\"/>"
         "<record ipaddress=\"9\" machinename=\"b\"/></srvinfo>",
         {{9, "b"}},
         true},
        {"bytes that are not UTF-8 end the reading there",
         "<srvinfo><record ipaddress=\"1\" machinename=\"one\"/>"
         "<record ipaddress=\"2\" machinename=\"\xC4\xFA\xBA\"/>"
         "<record ipaddress=\"3\" machinename=\"three\"/></srvinfo>",
         {{1, "one"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameCache cache;
        // Read returns whether the whole document was read cleanly.
        EXPECT_EQ(NameCacheFile::Read(c.document, cache), c.clean);
        QList<std::pair<quint32, QString>> got;
        for (const NameCacheEntry& e : cache.Entries())
            got.append({e.address, e.name});
        EXPECT_EQ(got, c.expected);
    }
}

TEST(NameCacheTest, MissingFileLeavesTheCacheEmptyAndAFailedWriteIsReported) {
    QTemporaryDir dir;
    NameCache cache;
    // A missing file is not an error for Load; it just adds nothing.
    NameCacheFile::Load(dir.filePath(QStringLiteral("none.xml")), cache);
    EXPECT_TRUE(cache.IsEmpty());
    cache.Insert(1, QStringLiteral("a"));
    // Save reports false when the folder does not exist.
    EXPECT_FALSE(
        NameCacheFile::Save(dir.filePath(QStringLiteral("no/such/dir/srvinfo.xml")), cache));
}

// Answers every lookup with the name it was given (or an error), as a posted window message.
class ScriptedLookup : public HostNameLookup {
public:
    void LookupAddress(quint32 host, QObject* target, int messageNumber) override {
        asked.append({host, messageNumber});
        // Status 1 marks a failed lookup and 0 a success, with the given name either way.
        HostNameReply reply{fail ? 1 : 0, host, name};
        PostReply(target, messageNumber, reply);
    }
    QList<std::pair<quint32, int>> asked;
    QString name = QStringLiteral("host.example");
    bool fail = false;
};

// Receives the lookup answers as the alert window does.
class ReplySink : public QObject {
public:
    // Holds a reference to the fixture's pointer, so it reaches whichever display raw points at
    // when a reply arrives; the fixture builds the sink before the display exists.
    explicit ReplySink(IpDisplay*& display) : display_(display) {}
    bool event(QEvent* e) override {
        if (const WindowMessage* m = WindowMessage::From(e))
            if (const auto side = IpDisplay::SideOf(m->Number())) {
                display_->ResolveReply(*side, m->Second(), m->Payload());
                return true;
            }
        return QObject::event(e);
    }

private:
    IpDisplay*& display_;
};

class IpDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureWidgetsApp();
        WindowMessage::RegisterTypes();
        // The sink is the target every lookup reply is sent to.
        display = std::make_unique<IpDisplay>(names, book, lookup, &sink);
        raw = display.get();
    }
    std::shared_ptr<NameCache> names = std::make_shared<NameCache>();
    std::shared_ptr<AddressBook> book = std::make_shared<AddressBook>();
    std::shared_ptr<ScriptedLookup> lookup = std::make_shared<ScriptedLookup>();
    IpDisplay* raw = nullptr;
    // Declared before display, so the display that sends to the sink is destroyed first.
    ReplySink sink{raw};
    std::unique_ptr<IpDisplay> display;
};

TEST_F(IpDisplayTest, OneLookupPerSideAndTheNameAfterTheReply) {
    // DisplayAddress takes network byte order, while the lookup is asked in host order, as asked
    // shows.
    const quint32 net = HostToNet(Host("10.0.0.5"));
    EXPECT_EQ(display->DisplayAddress(net, AddressSide::Source), QStringLiteral("10.0.0.5"));
    // The dotted text comes back at once and the source side is marked pending.
    EXPECT_TRUE(display->IsPending(AddressSide::Source));
    // While the source side waits, further source addresses start nothing; the other side has
    // its own lookup.
    EXPECT_EQ(display->DisplayAddress(HostToNet(Host("10.0.0.6")), AddressSide::Source),
              QStringLiteral("10.0.0.6"));
    display->DisplayAddress(net, AddressSide::Destination);
    EXPECT_EQ(lookup->asked, (QList<std::pair<quint32, int>>{{Host("10.0.0.5"), WM_HOSTNAME_SRC},
                                                             {Host("10.0.0.5"), WM_HOSTNAME_DST}}));
    // WaitFor runs events until the destination reply is handled; the source reply was posted
    // first, so it has been handled too.
    ASSERT_TRUE(test::WaitFor([&] { return !display->IsPending(AddressSide::Destination); }));
    EXPECT_FALSE(display->IsPending(AddressSide::Source));
    // The reply cached the name, so a third source display needs no lookup.
    EXPECT_EQ(display->DisplayAddress(net, AddressSide::Source), QStringLiteral("host.example"));
    EXPECT_EQ(lookup->asked.size(), 2);
}

TEST_F(IpDisplayTest, AFailedLookupCachesNothingAndFreesTheSide) {
    lookup->fail = true;
    const quint32 net = HostToNet(Host("10.0.0.5"));
    display->DisplayAddress(net, AddressSide::Destination);
    ASSERT_TRUE(test::WaitFor([&] { return !display->IsPending(AddressSide::Destination); }));
    // A failed reply caches nothing, so the same address is looked up again.
    EXPECT_TRUE(names->IsEmpty());
    display->DisplayAddress(net, AddressSide::Destination);
    EXPECT_EQ(lookup->asked.size(), 2);
}

TEST_F(IpDisplayTest, ModesShowDottedNamesOrBookNames) {
    names->Insert(Host("10.1.2.3"), QStringLiteral("cached"));
    book->Append(test::Node(1, 0, QStringLiteral("office"), "10.1.0.0", "10.1.255.255"));
    struct Case {
        IpDisplayMode mode;
        const char* address;
        const char* shown;
    };
    const Case cases[] = {
        {IpDisplayMode::IpOnly, "10.1.2.3", "10.1.2.3"},
        {IpDisplayMode::MachineName, "10.1.2.3", "cached"},
        {IpDisplayMode::AddressBook, "10.1.2.3", "office"},
        {IpDisplayMode::AddressBook, "10.2.0.1", "10.2.0.1"},
    };
    for (const Case& c : cases) {
        display->SetMode(c.mode);
        EXPECT_EQ(display->DisplayAddress(HostToNet(Host(c.address)), AddressSide::Source),
                  QString::fromLatin1(c.shown));
    }
    EXPECT_TRUE(lookup->asked.isEmpty());
}

// Uses the system resolver, so the answer may fail; the check only covers entries actually cached.
TEST_F(IpDisplayTest, SystemLookupOfTheLoopbackAnswersOnTheDestinationSide) {
    auto system = std::make_shared<SystemHostNameLookup>();
    IpDisplay real(names, book, system, &sink);
    // The sink now routes replies to this local display, which lives until the wait ends.
    raw = &real;
    real.DisplayAddress(HostToNet(Host("127.0.0.1")), AddressSide::Destination);
    ASSERT_TRUE(real.IsPending(AddressSide::Destination));
    ASSERT_TRUE(test::WaitFor([&] { return !real.IsPending(AddressSide::Destination); }));
    // A successful answer is cached under the loopback address, never under another one.
    for (const NameCacheEntry& e : names->Entries())
        EXPECT_EQ(e.address, Host("127.0.0.1"));
}

TEST(ClearNameCacheTest, EmptyCacheNoticeAndTheQuestionWithTheCount) {
    test::EnsureWidgetsApp();
    test::ScopedScriptedBox box;
    NameCache cache;
    // An empty cache only shows a notice.
    ClearNameCache(cache);
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text, QStringLiteral("当前记录中没有数据，不需要清空"));
    EXPECT_EQ(box->Seen()[0].caption, QStringLiteral("信息"));

    cache.Insert(1, QStringLiteral("a"));
    cache.Insert(2, QStringLiteral("b"));
    // The question gives the entry count and offers Yes and No; No leaves both entries.
    box->QueueAnswer(MessageBox::Answer::No);
    ClearNameCache(cache);
    EXPECT_EQ(box->Seen()[1].text,
              QStringLiteral("确定删除当前IP和机器名(域名)对应关系的2条记录吗？"));
    EXPECT_EQ(box->Seen()[1].buttons, MessageBox::Yes | MessageBox::No);
    EXPECT_EQ(cache.Count(), 2);
    box->QueueAnswer(MessageBox::Answer::Yes);
    ClearNameCache(cache);
    EXPECT_TRUE(cache.IsEmpty());
}

} // namespace
} // namespace lk
