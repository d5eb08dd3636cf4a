#pragma once
#include "cfgdesk/SetupValues.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace cfgdesk {

// One copy-data record for the running console.
struct ConsoleRecord {
    int kind = 0;
    QByteArray bytes;
    bool operator==(const ConsoleRecord&) const = default;
};

// The installation's values as the console would read them at start, and what could not be
// read.
struct SetupSnapshot {
    SetupValues values;
    QStringList problems;
};

// The files under an installation that the set-up tool edits: etc/db.conf, etc/console.conf
// and etc/class.conf. Each is rendered by the console's own writer and replaced atomically;
// a file whose values did not change is left alone.
class InstallationSetup {
public:
    explicit InstallationSetup(QString appPath);

    const QString& AppPath() const { return appPath_; }
    SetupSnapshot Load() const;

    struct Outcome {
        QStringList changes;          // one line per changed value, e.g. "etc/console.conf: ..."
        QList<ConsoleRecord> records; // to send, in this order
        QString failure;              // set when a file could not be prepared or written
    };
    // Writes what differs from the files. Every file is prepared first: when one cannot be
    // (class.conf unreadable, say), nothing is written.
    Outcome Apply(const SetupValues& wanted) const;

    // The record that has the console reopen its log store only (kind 3).
    static ConsoleRecord ReopenLogStore();

    QString DbConfPath() const;
    QString ConsoleConfPath() const;
    QString ClassConfPath() const;

private:
    QString appPath_;
};

} // namespace cfgdesk
