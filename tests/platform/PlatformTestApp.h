#pragma once
#include "platform/GuardedApplication.h"

namespace lk::test {

// This binary also shows a widget, so its one application object is a QApplication: the
// console's own, whose outermost handler the tests check.
inline void EnsureGuiApp() {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        new GuardedApplication(argc, argv);
    }
}

} // namespace lk::test
