#pragma once
#include <QApplication>

namespace companions::test {

// The set-up window is shown in one test, so this binary's one application object is a
// QApplication (offscreen unless told otherwise).
inline void EnsureGuiApp() {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_companions";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

} // namespace companions::test
