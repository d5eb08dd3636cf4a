#pragma once
#include "QtTestSupport.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace lk::test {

// Tests of windows need a QApplication (offscreen under ctest). Call before any widget; it
// fails loudly if a plain QCoreApplication was made first.
inline void EnsureWidgetsApp() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "larkspur-widget-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr)
        << "a QCoreApplication was created before the widget tests";
}

// Writes the installation's etc/class.conf with the console bound to loopback, as the tests of
// a main window over a temporary installation need it; false when it cannot be written.
inline bool WriteLoopbackClassConf(const QString& appDir) {
    QDir(appDir).mkpath(QStringLiteral("etc"));
    QFile conf(QDir(appDir).filePath(QStringLiteral("etc/class.conf")));
    return conf.open(QIODevice::WriteOnly) &&
           conf.write(
               "<?xml version=\"1.0\"?>\n<root>\n<bindip value=\"127.0.0.1\" />\n</root>\n") > 0;
}

// Makes the QApplication before any test of the binary runs, whatever their order.
class WidgetsAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureWidgetsApp(); }
};

// Installs a scripted message box for the life of the object and puts the old one back.
class ScopedScriptedBox {
public:
    ScopedScriptedBox() {
        auto box = std::make_unique<ScriptedMessageBox>();
        box_ = box.get();
        previous_ = MessageBox::Install(std::move(box));
    }
    ~ScopedScriptedBox() { MessageBox::Install(std::move(previous_)); }
    ScriptedMessageBox& operator*() const { return *box_; }
    ScriptedMessageBox* operator->() const { return box_; }

private:
    ScriptedMessageBox* box_;
    std::unique_ptr<MessageBox> previous_;
};

} // namespace lk::test
