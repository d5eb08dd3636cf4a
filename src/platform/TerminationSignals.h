#pragma once
#include <QObject>

class QSocketNotifier;

namespace lk {

// Turns SIGTERM and SIGINT into the Qt signal terminationRequested() on the thread that
// installed it, so the console can run its close steps and end normally. The OS handler
// only writes the signal number into a socket pair; everything else runs in the event loop.
// One object can be installed at a time; destroying it puts the previous handlers back.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when another object is installed or the socket pair cannot be made.
    bool Install();
    bool Installed() const { return notifier_ != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void Drain();
    void Uninstall();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace lk
