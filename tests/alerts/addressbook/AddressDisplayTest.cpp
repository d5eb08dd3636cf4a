/*
 * Checks how alert rows show source and destination addresses: as dotted text, as names from the
 * name cache with lookups answered by a scripted resolver, or as address book node names. A
 * fixture builds an AlertWindow over a shared cache, a two-node book and the scripted lookup, then
 * reads top-level rows of its tree model. The last test goes through MainWindow, whose actions
 * switch modes and clear the cache, and which loads and saves the cache and book files under log.
 */
#include "AddressBookTestSupport.h"
#include "alerts/AlertModes.h"
#include "alerts/AlertParts.h"
#include "alerts/AlertTestSupport.h"
#include "alerts/AlertWindow.h"
#include "alerts/EventFilter.h"
#include "platform/HostNameLookup.h"
#include "public/ConsoleDateTime.h"
#include "shell/MainWindow.h"
#include "shell/WidgetTestSupport.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lk {
namespace {

using test::Host;
using test::Node;

// Answers each lookup with "name-of-" and the address's last part.
class ScriptedLookup : public HostNameLookup {
public:
    void LookupAddress(quint32 host, QObject* target, int messageNumber) override {
        ++asked;
        PostReply(target, messageNumber,
                  HostNameReply{0, host, QStringLiteral("name-of-%1").arg(host & 0xFF)});
    }
    int asked = 0;
};

AlertMessage Alert(const char* src, const char* dst) {
    return AlertMessage{
        test::Net("10.10.0.1"), 1,
        test::AlertBody({"131073", "0", QByteArray::number(Host(src)), "80",
                         QByteArray::number(Host(dst)), "21", "m1", "m2", "3", "500", "1",
                         QByteArray::number(LocalWallClockSeconds()), "0", "0", "", "probe"})};
}

class AddressDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureWidgetsApp();
        WindowMessage::RegisterTypes();
        book->Append(Node(1, 0, QStringLiteral("campus"), "10.0.0.0", "10.255.255.255"));
        book->Append(Node(2, 1, QStringLiteral("dmz"), "192.168.1.0", "192.168.1.255"));
        window = std::make_unique<AlertWindow>(
            AlertWindowSeams{std::make_shared<EventFilterList>(), {}, names, book, lookup});
        // Time grouping puts the newest alert in row 0, which Newest and Shown rely on.
        window->SetGrouping(int(AlertGrouping::Time));
    }
    // Source and destination texts of the newest row.
    std::pair<QString, QString> Newest() {
        return {Shown(0, AlertColumn::Source), Shown(0, AlertColumn::Destination)};
    }
    // What the tree shows in a top-level row's column.
    QString Shown(int row, AlertColumn field) {
        const AlertTreeModel& model = window->Board().Model();
        // ColumnOf maps the field to its current column, so column order does not matter here.
        return model.index(row, model.ColumnOf(field)).data().toString();
    }
    using Texts = std::pair<QString, QString>;

    std::shared_ptr<NameCache> names = std::make_shared<NameCache>();
    std::shared_ptr<AddressBook> book = std::make_shared<AddressBook>();
    std::shared_ptr<ScriptedLookup> lookup = std::make_shared<ScriptedLookup>();
    std::unique_ptr<AlertWindow> window;
};

TEST_F(AddressDisplayTest, FirstAlertShowsTheAddressAndALaterOneTheFoundName) {
    window->SetAddressDisplay(int(IpDisplayMode::MachineName));
    // Neither name is known yet, so both sides show dotted text and each side starts one lookup.
    window->OnAlert(Alert("10.0.0.5", "172.16.0.9"));
    EXPECT_EQ(Newest(), (Texts{"10.0.0.5", "172.16.0.9"}));
    // Waits until both replies have been handled, which caches the two names.
    ASSERT_TRUE(test::WaitFor([&] {
        return !window->AddressDisplayer().IsPending(AddressSide::Source) &&
               !window->AddressDisplayer().IsPending(AddressSide::Destination);
    }));
    window->OnAlert(Alert("10.0.0.5", "172.16.0.9"));
    EXPECT_EQ(Newest(), (Texts{"name-of-5", "name-of-9"}));
    // The first row keeps the text it got.
    EXPECT_EQ(Shown(1, AlertColumn::Source), QStringLiteral("10.0.0.5"));
    // Two lookups, one per side; the second alert found both names in the cache.
    EXPECT_EQ(lookup->asked, 2);
}

TEST_F(AddressDisplayTest, TheThreeModesChangeSourceAndDestinationTexts) {
    // Both addresses are cached up front, so MachineName mode finds them without a lookup.
    names->Insert(Host("10.0.0.5"), QStringLiteral("pc5"));
    names->Insert(Host("192.168.1.7"), QStringLiteral("web7"));
    struct Case {
        IpDisplayMode mode;
        const char* src;
        const char* dst;
        Texts shown;
    };
    const Case cases[] = {
        {IpDisplayMode::IpOnly, "10.0.0.5", "192.168.1.7", {"10.0.0.5", "192.168.1.7"}},
        {IpDisplayMode::MachineName, "10.0.0.5", "192.168.1.7", {"pc5", "web7"}},
        {IpDisplayMode::AddressBook, "10.0.0.5", "192.168.1.7", {"campus", "dmz"}},
        {IpDisplayMode::AddressBook, "10.0.0.5", "8.8.8.8", {"campus", "8.8.8.8"}},
    };
    for (const Case& c : cases) {
        window->SetAddressDisplay(int(c.mode));
        window->OnAlert(Alert(c.src, c.dst));
        EXPECT_EQ(Newest(), c.shown);
    }
    // No mode asked the resolver, since each name came from the cache or the book or was not
    // needed.
    EXPECT_EQ(lookup->asked, 0);
}

TEST_F(AddressDisplayTest, IntranetSourceViewShowsOnlySourcesInTheBook) {
    window->SetAddressDisplay(int(IpDisplayMode::IpOnly));
    window->SetGrouping(int(AlertGrouping::IntranetSource));
    window->OnAlert(Alert("8.8.8.8", "10.0.0.1"));
    window->OnAlert(Alert("192.168.1.3", "8.8.8.8"));
    window->OnAlert(Alert("1.2.3.4", "192.168.1.3"));
    const AlertTreeModel& model = window->Board().Model();
    ASSERT_EQ(model.Root()->ChildCount(), 1);
    EXPECT_EQ(Newest(), (Texts{"192.168.1.3", "8.8.8.8"}));
}

// Through the main window: the radio actions, ActClearIP2MAC and the files at start and exit.
TEST(AddressDisplayWiringTest, ActionsReachTheAlertWindowAndTheListsAreKept) {
    test::EnsureWidgetsApp();
    test::ScopedScriptedBox box;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("log"));
    test::WriteAll(dir.filePath(QStringLiteral("log/srvinfo.xml")),
                   "<srvinfo>\r\n<record ipaddress=\"167772165\" machinename=\"pc5\"/>\r\n"
                   "</srvinfo>");
    AddressBook seed;
    seed.Append(Node(1, 0, QStringLiteral("campus"), "10.0.0.0", "10.255.255.255"));
    // The seed book writes the file MainWindow reads from log at start.
    ASSERT_TRUE(seed.SaveFile(dir.filePath(QStringLiteral("log/opxinfo.xml"))));

    auto filters = std::make_shared<EventFilterList>();
    auto names = std::make_shared<NameCache>();
    auto book = std::make_shared<AddressBook>();
    auto lookup = std::make_shared<ScriptedLookup>();
    ShellSeams seams;
    seams.parts = std::make_shared<AlertParts>(dir.path(), filters, names, book);
    // The pane shares the cache, book and filters with AlertParts, so what MainWindow loads is
    // what the pane shows.
    seams.makeAlertPane = [=] {
        return new AlertWindow(AlertWindowSeams{filters, {}, names, book, lookup});
    };
    seams.exitPauseMs = 0;
    MainWindow form(dir.path(), std::move(seams));
    // Both files were read during construction, before any child window exists.
    EXPECT_EQ(names->Count(), 1);
    EXPECT_EQ(book->Nodes().size(), 1);
    form.CreateChildWindows();
    auto* window = dynamic_cast<AlertWindow*>(form.Alerts());
    ASSERT_NE(window, nullptr);
    window->SetGrouping(int(AlertGrouping::Time));
    auto trigger = [&](const char* name) {
        form.findChild<QAction*>(QString::fromLatin1(name))->trigger();
    };
    auto source = [&] {
        const AlertTreeModel& model = window->Board().Model();
        return model.index(0, model.ColumnOf(AlertColumn::Source)).data().toString();
    };
    const struct {
        const char* action;
        const char* shown;
    } modes[] = {{"ActOPXBook", "campus"}, {"ActUseIP", "10.0.0.5"}, {"ActGetMacName", "pc5"}};
    for (const auto& m : modes) {
        trigger(m.action);
        window->OnAlert(Alert("10.0.0.5", "8.8.8.8"));
        EXPECT_EQ(source(), QString::fromLatin1(m.shown)) << m.action;
    }
    EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("ActOPXBook"))->statusTip(),
              QStringLiteral("使用OPX平台地址簿替换掉相应IP显示"));

    ASSERT_TRUE(test::WaitFor(
        [&] { return !window->AddressDisplayer().IsPending(AddressSide::Destination); }));
    EXPECT_EQ(names->Count(), 2); // 8.8.8.8 was looked up
    box->Clear();
    // The clear question names the entry count, 2, and Yes empties the cache.
    box->QueueAnswer(MessageBox::Answer::Yes);
    trigger("ActClearIP2MAC");
    ASSERT_EQ(box->Seen().size(), 1u);
    EXPECT_EQ(box->Seen()[0].text,
              QStringLiteral("确定删除当前IP和机器名(域名)对应关系的2条记录吗？"));
    EXPECT_TRUE(names->IsEmpty());

    names->Insert(Host("10.0.0.7"), QStringLiteral("a&b"));
    book->Append(Node(2, 1, QStringLiteral("lab"), "10.9.0.0", "10.9.0.255"));
    form.CloseWithoutQuestions();
    EXPECT_EQ(test::ReadAll(dir.filePath(QStringLiteral("log/srvinfo.xml"))),
              QByteArray("<srvinfo>\r\n<record ipaddress=\"167772167\" machinename=\"a&amp;b\"/>"
                         "\r\n</srvinfo>"));
    AddressBook saved;
    saved.SetFile(dir.filePath(QStringLiteral("log/opxinfo.xml")));
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.Nodes().size(), 2);
}

} // namespace
} // namespace lk
