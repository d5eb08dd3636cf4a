/*
 * Tests of the alert details dialog in a real web engine, and of opening it from a selected row of
 * the alert window. DetailViewTest writes help pages into a temporary directory, builds an
 * AlertDetailsDialog on it, then fills and shows it, waiting for its page through the pageLoaded
 * signal. Scripts run in the page through RunScript to check that hostile fields stay text and
 * that the raw dump keeps its lines in the hint box and the pop-up. It also checks that the
 * command link opens and closes the description panel across openings. SelectedRowTest feeds one
 * alert message into an AlertWindow and checks the details request and dialog for its row.
 */
#include "alerts/AlertDetails.h"
#include "alerts/AlertDetailsDialog.h"
#include "alerts/AlertDetailsView.h"
#include "alerts/AlertWindow.h"
#include "alerts/EventFilter.h"
#include "messaging/Addresses.h"
#include "public/Base64.h"
#include "public/ConsoleDateTime.h"
#include "shell/WidgetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace lk {
namespace {

// The browser needs these before the application object exists (no sandbox as root, no GPU).
const bool kBrowserEnvironment = [] {
    // Set while static objects are initialised, before the application object exists; within one
    // file statics are initialised in order, so this runs before the environment below is
    // registered.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

const auto* const kWidgetsApp =
    ::testing::AddGlobalTestEnvironment(new lk::test::WidgetsAppEnvironment);

// One value used for several fields: it closes a script block, carries an image with an error
// handler that sets window.pwned, and has quotes, a backslash and a tag.
const QByteArray kHostile = "</script><img src=x onerror=\"window.pwned=1\">'\"\\<b>";

quint32 Net(const char* dotted) {
    return HostToNet(*HostFromDotted(QString::fromLatin1(dotted)));
}

// Puts the hostile bytes into the message, the source MAC and the raw data, with RawLen matching
// the raw length.
DetailRecord HostileRecord(quint32 ruleId = 10000) {
    DetailRecord d;
    d.numbers.SrcIP = Net("10.0.0.1");
    d.numbers.DestIP = Net("10.0.0.2");
    d.numbers.Groups = 3;
    d.numbers.RuleID = ruleId;
    d.numbers.RawLen = quint16(kHostile.size());
    d.RawInfo = Base64Encode(kHostile);
    d.Msg = kHostile;
    d.SrcMac = kHostile;
    return d;
}

// Runs a script and waits for its result, giving an invalid QVariant if none comes in time.
QVariant RunScript(QWebEnginePage* page, const QString& script) {
    // The answer may come after the wait gave up; it must not land on a dead frame.
    auto answer = std::make_shared<std::optional<QVariant>>();
    // The callback holds the result by shared pointer, so an answer that arrives after the wait
    // gave up writes to storage that still exists, not to this returned frame.
    page->runJavaScript(script, [answer](const QVariant& v) { *answer = v; });
    EXPECT_TRUE(test::WaitFor([&] { return answer->has_value(); })) << script.toStdString();
    return answer->value_or(QVariant());
}

// Lets pending image errors and timers of the page run.
void Settle() {
    // The condition never holds, so the wait always runs to its limit of 300.
    test::WaitFor([] { return false; }, 300);
}

class DetailViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("help/consolehelp/html/warning");
        // Help pages exist only for events 0 and 10000, so an event such as 17019 has none of its
        // own.
        for (const char* name : {"0", "10000"}) {
            QFile page(dir.filePath(
                QStringLiteral("help/consolehelp/html/warning/%1.html").arg(QLatin1String(name))));
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
            page.write(QByteArray("<html><body>event ") + name + "</body></html>");
        }
        // Each test gets a fresh dialog on the temporary help directory with an empty address
        // book.
        dialog = std::make_unique<AlertDetailsDialog>(dir.path(), AddressBookName{});
    }
    void TearDown() override {
        // The dialog goes first. Pop-ups named messageWindow are top-level and are not destroyed
        // with it, so they are deleted here.
        dialog.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"messageWindow")
                delete w;
    }
    // Fills the dialog and waits for its page.
    void Show(const DetailRecord& record) {
        bool loaded = false;
        // The connection captures the local flag, so it is cut once the load is seen.
        auto c = QObject::connect(dialog->Frame(), &AlertDetailsView::pageLoaded,
                                  [&](bool ok) { loaded = ok; });
        dialog->Fill(record, AlertOrigin{Net("10.10.0.1"), 1});
        dialog->show();
        ASSERT_TRUE(test::WaitFor([&] { return loaded; }));
        QObject::disconnect(c);
    }
    QWebEnginePage* Page() { return dialog->Frame()->Browser()->page(); }
    bool ClickLink() {
        // The link counts as working only if a load succeeds and the last page changes; seen
        // records the signals for the failure message.
        const QString before = dialog->Frame()->LastPage();
        bool loaded = false;
        QStringList seen;
        auto c = QObject::connect(dialog->Frame(), &AlertDetailsView::pageLoaded, [&](bool ok) {
            loaded = ok;
            seen << (ok ? "ok" : "failed");
        });
        auto p = QObject::connect(dialog->Frame(), &AlertDetailsView::panelCommand,
                                  [&](bool open) { seen << (open ? "open" : "hide"); });
        RunScript(Page(), QStringLiteral("document.getElementById('lnkCommand').click(); 1"));
        const bool ok = test::WaitFor([&] { return loaded; });
        QObject::disconnect(c);
        QObject::disconnect(p);
        // Compared with the page from before the click, so a reload of the same page is not taken
        // for a flip.
        const bool changed = dialog->Frame()->LastPage() != before;
        EXPECT_TRUE(ok && changed) << seen.join(' ').toStdString() << " changed " << changed;
        return ok && changed;
    }

    QTemporaryDir dir;
    std::unique_ptr<AlertDetailsDialog> dialog;
};

TEST_F(DetailViewTest, HostileFieldsShowAsTextAndRunNothing) {
    Show(HostileRecord());
    Settle();
    const QString text = QString::fromUtf8(kHostile);
    // No images in the document means the hostile image tag was never parsed, so its handler could
    // not set window.pwned.
    EXPECT_EQ(RunScript(Page(), "document.images.length").toInt(), 0);
    EXPECT_FALSE(RunScript(Page(), "!!window.pwned").toBool());
    // Cell 2 holds the event name and cell 10 the source MAC; both show the hostile bytes as plain
    // text.
    EXPECT_EQ(RunScript(Page(), "document.querySelectorAll('td.value')[2].textContent").toString(),
              text)
        << "the event name cell";
    EXPECT_EQ(RunScript(Page(), "document.querySelectorAll('td.value')[10].textContent").toString(),
              text)
        << "the source MAC cell";

    // Hovering puts the short dump into the hint box: characters, not markup.
    RunScript(Page(), "document.querySelector('.txtHint').dispatchEvent("
                      "new MouseEvent('mouseover', {bubbles: true})); 1");
    Settle();
    EXPECT_EQ(RunScript(Page(), "document.getElementById('divHint').style.display").toString(),
              QStringLiteral("block"));
    const QString hint =
        RunScript(Page(), "document.getElementById('divHint').textContent").toString();
    // The first hint line shows the first eight bytes of kHostile in hex and as the characters
    // "</script"; the second line's characters are "><img sr".
    EXPECT_TRUE(hint.contains(QStringLiteral("3C 2F 73 63 72 69 70 74"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("</script"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("><img sr"))) << hint.toStdString();
    EXPECT_EQ(RunScript(Page(), "document.images.length").toInt(), 0);
    EXPECT_FALSE(RunScript(Page(), "!!window.pwned").toBool());
    RunScript(Page(), "document.querySelector('.txtHint').dispatchEvent("
                      "new MouseEvent('mouseout', {bubbles: true})); 1");
    // Moving away empties the hint box, not just hides it.
    EXPECT_EQ(RunScript(Page(), "document.getElementById('divHint').innerHTML").toString(),
              QString());

    // Clicking opens the pop-up with the full dump, again as characters.
    RunScript(Page(), "document.querySelector('.txtHint').click(); 1");
    QWebEngineView* popup = nullptr;
    // The pop-up is found among top-level widgets by its object name.
    ASSERT_TRUE(test::WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"messageWindow")
                popup = qobject_cast<QWebEngineView*>(w);
        return popup != nullptr;
    }));
    // Waits until the pop-up's body text holds the dump, since its page loads on its own.
    ASSERT_TRUE(test::WaitFor([&] {
        return RunScript(popup->page(), "document.body ? document.body.textContent : ''")
            .toString()
            .contains(QStringLiteral("</script"));
    }));
    Settle();
    EXPECT_EQ(RunScript(popup->page(), "document.images.length").toInt(), 0);
    EXPECT_FALSE(RunScript(popup->page(), "!!window.pwned").toBool());
    EXPECT_FALSE(RunScript(Page(), "!!window.pwned").toBool());
    // The pop-up opens at a fixed size of 320 by 200.
    EXPECT_EQ(popup->size(), QSize(320, 200));
    // The pop-up's only input closes it, so the wait below succeeds once no visible messageWindow
    // is left.
    RunScript(popup->page(), "document.querySelector('input').click(); 1");
    EXPECT_TRUE(test::WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"messageWindow" && w->isVisible())
                return false;
        return true;
    })) << "the pop-up's button closes it";
}

// The widths of the text lines of the first element that `selector` finds, top to bottom.
QList<int> LineWidths(QWebEnginePage* page, const char* selector) {
    // Text rects with the same rounded top, counted from the top of the document, make one visual
    // line; its width runs from the leftmost left edge to the rightmost right edge. Rects under
    // one pixel wide are skipped. A missing element gives an empty string and so an empty list.
    const QString script = QStringLiteral(R"((function() {
  var box = document.querySelector('%1');
  if (!box) return '';
  var range = document.createRange();
  range.selectNodeContents(box);
  var lines = {};
  var rects = range.getClientRects();
  for (var i = 0; i < rects.length; ++i) {
    var r = rects[i];
    if (r.width < 1) continue;
    var top = Math.round(r.top + window.scrollY);
    var line = lines[top] || {left: r.left, right: r.right};
    line.left = Math.min(line.left, r.left);
    line.right = Math.max(line.right, r.right);
    lines[top] = line;
  }
  return Object.keys(lines).map(function(k) {
    return Math.round(lines[k].right - lines[k].left);
  }).join(',');
})())")
                               .arg(QLatin1String(selector));
    QList<int> widths;
    for (const QString& w : RunScript(page, script).toString().split(u',', Qt::SkipEmptyParts))
        widths << w.toInt();
    return widths;
}

// The raw data reads as a dump: one line of it per line of text, in a fixed-width font (a
// line of wide letters is as long as one of narrow letters), in the hover box and in the
// pop-up; where the pop-up is narrower than a line it scrolls sideways.
TEST_F(DetailViewTest, RawDumpKeepsItsLinesInAFixedWidthFont) {
    DetailRecord d = HostileRecord();
    // Three lines of eight bytes each, of wide, narrow and wide letters; their widths are equal
    // only in a fixed-width font.
    const QByteArray payload = QByteArray(8, 'W') + QByteArray(8, 'i') + QByteArray(8, 'M');
    d.numbers.RawLen = quint16(payload.size());
    d.RawInfo = Base64Encode(payload);
    Show(d);
    RunScript(Page(), "document.querySelector('.txtHint').dispatchEvent("
                      "new MouseEvent('mouseover', {bubbles: true})); 1");
    // Hovering first fills the hint box, whose inner div holds the dump.
    const QList<int> hint = LineWidths(Page(), "#divHint > div");
    ASSERT_EQ(hint.size(), 3) << "hover box";
    EXPECT_EQ(hint.count(hint[0]), 3) << hint[0] << " " << hint[1] << " " << hint[2];

    RunScript(Page(), "document.querySelector('.txtHint').click(); 1");
    QWebEngineView* popup = nullptr;
    ASSERT_TRUE(test::WaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"messageWindow")
                popup = qobject_cast<QWebEngineView*>(w);
        // The pop-up counts as ready once its page has exactly one div, the dump.
        return popup &&
               RunScript(popup->page(), "document.querySelectorAll('div').length").toInt() == 1;
    }));
    const QList<int> full = LineWidths(popup->page(), "div");
    ASSERT_EQ(full.size(), 3) << "pop-up";
    EXPECT_EQ(full.count(full[0]), 3) << full[0] << " " << full[1] << " " << full[2];
    const int clientWidth =
        RunScript(popup->page(), "document.scrollingElement.clientWidth").toInt();
    const int scrollWidth =
        RunScript(popup->page(), "document.scrollingElement.scrollWidth").toInt();
    // A dump line is wider than the pop-up's client area. A scroll width at least as wide shows
    // the line is scrolled, not wrapped.
    ASSERT_GT(full[0], clientWidth) << "a dump line is wider than the pop-up";
    EXPECT_GE(scrollWidth, full[0]);
}

TEST_F(DetailViewTest, TheLinkFlipsThePanelAndItStaysBetweenOpenings) {
    Show(HostileRecord());
    EXPECT_FALSE(dialog->PanelOpen());
    // A fresh dialog starts with the panel closed, at the closed width of 341; open it is 660.
    EXPECT_EQ(dialog->width(), AlertDetailsDialog::ClosedWidth());
    EXPECT_EQ(RunScript(Page(), "document.getElementById('lnkCommand').textContent").toString(),
              QStringLiteral("查看详细信息 >>"));

    ASSERT_TRUE(ClickLink());
    EXPECT_TRUE(dialog->PanelOpen());
    EXPECT_EQ(dialog->width(), AlertDetailsDialog::OpenWidth());
    EXPECT_EQ(AlertDetailsDialog::OpenWidth(), 660);
    EXPECT_EQ(AlertDetailsDialog::ClosedWidth(), 341);
    EXPECT_TRUE(dialog->findChild<QWidget*>("descriptionPanel")->isVisible());
    EXPECT_EQ(RunScript(Page(), "document.getElementById('lnkCommand').textContent").toString(),
              QStringLiteral("隐藏详细信息 <<"));
    // The open panel loads the help page of the event's rule id, 10000, from the help directory.
    EXPECT_TRUE(dialog->MessageBrowser()->url().toString().endsWith(
        QStringLiteral("/help/consolehelp/html/warning/10000.html")));
    EXPECT_TRUE(test::WaitFor([&] {
        return RunScript(dialog->MessageBrowser()->page(), "document.body.textContent")
                   .toString() == u"event 10000";
    }));

    // The next opening keeps the panel open; an event without a page of its own gets a page
    // that names it by its own number.
    dialog->hide();
    // The panel state outlives hide and Fill. Rule 17019 has no help page, so the panel shows a
    // description naming the number.
    Show(HostileRecord(17019));
    EXPECT_TRUE(dialog->PanelOpen());
    EXPECT_EQ(dialog->width(), AlertDetailsDialog::OpenWidth());
    QString description;
    EXPECT_TRUE(test::WaitFor([&] {
        description = RunScript(dialog->MessageBrowser()->page(),
                                "document.body ? document.body.textContent : ''")
                          .toString();
        return description.contains(u"事件编号");
    }));
    EXPECT_TRUE(description.contains(QStringLiteral("事件编号：17019")))
        << description.toStdString();

    // A second click flips the panel shut again and returns the dialog to the closed width.
    ASSERT_TRUE(ClickLink());
    EXPECT_FALSE(dialog->PanelOpen());
    EXPECT_EQ(dialog->width(), AlertDetailsDialog::ClosedWidth());
    EXPECT_FALSE(dialog->findChild<QWidget*>("descriptionPanel")->isVisible());
}

// An alert window holding one alert of event 10000 from detector 10.10.0.1.
class SelectedRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        seams.filters = std::make_shared<EventFilterList>();
        seams.openDetails = DetailsOpener(dir.path(), {});
        window = std::make_unique<AlertWindow>(seams);
        window->Board().SetReferenceNow(QDateTime::currentDateTime());
        window->SetGrouping(0);
        const QByteArray now = QByteArray::number(LocalWallClockSeconds());
        const QList<QByteArray> values = {
            "131105", "0",  "167772161", "1234", "3232235778",
            "80",     "m1", "m2",        "3",    "10000",
            "4",      now,  "0",         "18",   Base64Encode("ABCDEFGHIJKLMNOPQR"),
            "SCAN"};
        const char* keys[] = {"Actions", "ActionState", "SrcIP",     "SrcPort",
                              "DestIP",  "DestPort",    "SrcMac",    "DestMac",
                              "Groups",  "RuleID",      "LastTimes", "LogDate",
                              "Msel",    "RawLen",      "RawInfo",   "Msg"};
        QByteArray body;
        for (int i = 0; i < 16; ++i)
            body += QByteArray(keys[i]) + ':' + values[i] + "\r\n";
        window->OnAlert(AlertMessage{Net("10.10.0.1"), 1, body + "\r\n"});
        QAbstractItemModel* model = window->Tree()->model();
        // The first top-level row with children is the group that holds the alert.
        for (int i = 0; i < model->rowCount() && !group.isValid(); ++i)
            if (model->rowCount(model->index(i, 0)) > 0)
                group = model->index(i, 0);
        ASSERT_TRUE(group.isValid());
    }
    void SelectRow() {
        window->Tree()->setCurrentIndex(window->Tree()->model()->index(0, 0, group));
    }

    QTemporaryDir dir;
    AlertWindowSeams seams;
    std::unique_ptr<AlertWindow> window;
    QModelIndex group;
};

// The details of a tree row come from its stored body, decoded again.
TEST_F(SelectedRowTest, DetailsDecodeTheStoredBody) {
    // A group node has no record behind it, so no request is made for it.
    window->Tree()->setCurrentIndex(group);
    EXPECT_FALSE(DetailsOfSelectedRow(*window).has_value()) << "a group node";
    SelectRow();
    const std::optional<DetailsRequest> request = DetailsOfSelectedRow(*window);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->origin.LogHost, Net("10.10.0.1"));
    EXPECT_EQ(request->origin.type, 1u);
    EXPECT_EQ(request->record.numbers.RuleID, 10000u);
    // The numbers come back as sent: Actions 131105 reads as 0x20021, and the source is in network
    // order.
    EXPECT_EQ(request->record.numbers.Actions, 0x20021u);
    EXPECT_EQ(request->record.numbers.SrcIP, Net("10.0.0.1"));
    EXPECT_EQ(request->record.numbers.LastTimes, 4u);
    EXPECT_EQ(request->record.Msg, QByteArray("SCAN"));
    EXPECT_EQ(request->record.RawInfo, Base64Encode("ABCDEFGHIJKLMNOPQR"));
}

// Each opening shows the row in one dialog that the window keeps.
TEST_F(SelectedRowTest, TheWindowOpensOneDialogAgainAndAgain) {
    SelectRow();
    QList<AlertDetailsDialog*> shown;
    for (int i = 0; i < 2; ++i) {
        // The zero timer accepts the dialog from inside its modal loop, so OpenDetails returns and
        // the loop can open it again.
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<AlertDetailsDialog*>(QApplication::activeModalWidget())) {
                shown << d;
                d->accept();
            }
        });
        window->OpenDetails();
    }
    ASSERT_EQ(shown.size(), 2);
    // Both openings show the same object: the window keeps one dialog as its child and reuses it,
    // so only one such child exists.
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(shown[0]->Record().numbers.RuleID, 10000u);
    EXPECT_EQ(shown[0]->parent(), window.get());
    EXPECT_EQ(window->findChildren<AlertDetailsDialog*>().size(), 1);
}

} // namespace
} // namespace lk
