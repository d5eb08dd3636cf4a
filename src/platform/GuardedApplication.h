#pragma once
#include <QApplication>

namespace lk {

// The console's application object. Every event handler runs inside its outermost handler:
// an exception that escapes a handler ends that event (it is written to the debug log and to
// standard error) and never the program.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // How many events ended with an exception since start.
    int CaughtCount() const { return caught_; }

private:
    void Report(const QObject* receiver, const QEvent* event, const char* what);

    int caught_ = 0;
};

} // namespace lk
