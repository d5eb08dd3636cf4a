#pragma once
#include <QApplication>

namespace lk::test {

// This binary also shows a widget, so its one application object is a QApplication.
inline void EnsureGuiApp() {
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

} // namespace lk::test
