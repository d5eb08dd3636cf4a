#pragma once
#include "logging/LogDatabase.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace lk {

// What the operator hears of the log database: once when it cannot be reached and once when it
// is back (never once per row), and the rows left out past the queues' limits: the count in
// the status bar as it grows, and in the system log once a minute while it grows.
class LogDatabaseNotices : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString&)> status;    // the main window's status text
        std::function<void(const QString&)> systemLog; // the main window's WriteSystemLog
    };

    static QString UnreachableText();
    static QString BackText();
    // The text for these counts of rows left out.
    static QString DroppedText(qint64 alerts, qint64 sysLog);

    // A database already known to be down when this is made is told at once.
    LogDatabaseNotices(std::shared_ptr<LogDatabase> logs, Hooks hooks,
                       std::chrono::milliseconds statusEvery = std::chrono::seconds(1),
                       std::chrono::milliseconds logEvery = std::chrono::minutes(1),
                       QObject* parent = nullptr);

private:
    void OnReachability(bool reachable);
    void ShowDropped();
    void LogDropped();

    std::shared_ptr<LogDatabase> logs_;
    Hooks hooks_;
    QTimer* statusTimer_;
    QTimer* logTimer_;
    qint64 shownAlerts_ = 0;
    qint64 shownSysLog_ = 0;
    qint64 loggedAlerts_ = 0;
    qint64 loggedSysLog_ = 0;
};

} // namespace lk
