/*
 * Checks that SIGTERM and SIGINT raised inside the process reach the event loop as
 * terminationRequested, carrying the signal number. Only one TerminationSignals can be installed
 * at a time, and destroying it frees the slot.
 */
#include "platform/TerminationSignals.h"
#include "PlatformTestApp.h"
#include "QtTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <vector>

using namespace lk;
using lk::test::WaitFor;

namespace {

TEST(TerminationSignalsTest, SignalsArriveAsQtSignals) {
    lk::test::EnsureGuiApp();
    std::vector<int> seen;
    {
        TerminationSignals bridge;
        ASSERT_TRUE(bridge.Install());
        QObject::connect(&bridge, &TerminationSignals::terminationRequested,
                         [&](int signalNumber) { seen.push_back(signalNumber); });

        TerminationSignals other;
        // A second Install fails while the first bridge lives.
        EXPECT_FALSE(other.Install()) << "the process has one handler";

        for (const int sig : {SIGTERM, SIGINT}) {
            const size_t before = seen.size();
            ASSERT_EQ(std::raise(sig), 0);
            // Delivery is not immediate; WaitFor runs events until the slot has been called.
            ASSERT_TRUE(WaitFor([&] { return seen.size() == before + 1; }));
            EXPECT_EQ(seen.back(), sig);
        }
    }
    // The first bridge was destroyed at the end of the block above.
    TerminationSignals again;
    EXPECT_TRUE(again.Install()) << "installable again once the first is gone";
}

} // namespace
