// Which detector commands the selected row allows.
#include "detectors/ActionStates.h"
#include "DetectorTestSupport.h"
#include "detectors/DetectorTable.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace lk;
using namespace lk::test;

namespace {

// One letter per command in DetectorAction order: 0 off, 1 on, - kept, R on with the
// roll-back log, M on when this console is the main console.
std::string Letters(const ActionToggles& t) {
    std::string s;
    for (const Toggle x : t)
        s += x == Toggle::Off               ? '0'
             : x == Toggle::On              ? '1'
             : x == Toggle::Keep            ? '-'
             : x == Toggle::OnIfRollbackLog ? 'R'
                                            : 'M';
    return s;
}

} // namespace

TEST(ActionStatesTest, FirstMatchingLineOfTheTable) {
    struct Case {
        int type;
        bool linked, running, master;
        const char* expected; // start stop rsrv ssrv info sync upg param rules cache back tcp del
    };
    const Case cases[] = {
        {1, true, true, true, "0111110111R10"},   {4, true, true, true, "0100100000000"},
        {16, true, true, true, "0111110100000"},  {1, true, true, false, "0000100000000"},
        {4, true, true, false, "0000100000000"},  {16, true, true, false, "0000100000000"},
        {1, false, true, true, "M000000000001"}, // not linked: the stopped line
        {16, true, false, true, "M000000000001"}, {2, false, true, false, "011111010--00"},
        {5, true, true, true, "011111010--00"},   {8, false, true, false, "0111110110-00"},
        {9, true, true, false, "011111001--00"},  {11, true, true, false, "011111011--00"},
        {12, true, true, false, "011111011--00"}, {13, true, true, false, "011111011--00"},
        {2, true, false, false, "M000000000001"}, {13, true, false, false, "M000000000001"},
        {14, true, true, true, "0000000000000"},  {6, true, true, true, "0000000000000"},
        {0, true, false, false, "0000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Letters(DetectorActionStates({c.type, c.running, c.master, c.linked})),
                  c.expected)
            << "type " << c.type << " linked " << c.linked << " running " << c.running << " master "
            << c.master;
}

namespace {
const auto* const kWidgetsApp = ::testing::AddGlobalTestEnvironment(new WidgetsAppEnvironment);

bool Enabled(RecordingConsole& c, const char* name) {
    return c.actions[name]->isEnabled();
}
} // namespace

TEST(ActionStatesTest, SelectionDecidesAndConditionsAreResolved) {
    RecordingConsole console;
    DetectorWindow pane(console);
    for (QAction* a : console.actions.All())
        a->setEnabled(true);
    pane.OnStatus(Status("10.1.0.5", 1));
    pane.OnInfo(Info("10.1.0.5", 1, 7, console.ownAddress));
    // A new row hides the selection: everything off.
    EXPECT_FALSE(Enabled(console, "ActStopAgent"));
    EXPECT_FALSE(Enabled(console, "ActDeleteAgent"));

    pane.Table().SelectRow(0);
    EXPECT_EQ(console.current, (DetectorKey{Net("10.1.0.5"), 1, 7}));
    EXPECT_TRUE(Enabled(console, "ActStopAgent"));
    EXPECT_FALSE(Enabled(console, "ActComback")); // no roll-back log
    QDir(console.dir.path()).mkpath("template");
    QFile(console.dir.filePath("template/rollback.log")).open(QIODevice::WriteOnly);
    pane.Table().UpdateActionStates();
    EXPECT_TRUE(Enabled(console, "ActComback"));

    // Stopped: start only where this console is the main console.
    pane.OnStopNotice({Net("10.1.0.5"), 1});
    EXPECT_TRUE(Enabled(console, "ActStartAgent"));
    EXPECT_TRUE(Enabled(console, "ActDeleteAgent"));
    EXPECT_FALSE(Enabled(console, "ActStopAgent"));
    pane.OnInfo(Info("10.1.0.5", 1, 7, 0x0B000001));
    pane.OnStopNotice({Net("10.1.0.5"), 1});
    EXPECT_FALSE(Enabled(console, "ActStartAgent"));

    pane.Deactivate();
    EXPECT_FALSE(Enabled(console, "ActDeleteAgent"));
}
