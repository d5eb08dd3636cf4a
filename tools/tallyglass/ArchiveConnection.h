#pragma once
#include "logging/DbTarget.h"

#include <QSqlDatabase>
#include <QString>

namespace tallyglass {

// A read-only connection to the log database that the installation's etc/db.conf names,
// under a connection name of its own. Like every Qt SQL connection it belongs to the thread
// that opens it. Closing (or destroying) removes the connection.
class ArchiveConnection {
public:
    enum class Problem { None, NoEntry, BadEntry, CannotOpen, NoTable };

    explicit ArchiveConnection(QString appPath);
    ~ArchiveConnection();
    ArchiveConnection(const ArchiveConnection&) = delete;
    ArchiveConnection& operator=(const ArchiveConnection&) = delete;

    // Reads db.conf and connects; false with Problem() set when it cannot.
    bool Open();
    void Close();
    bool IsOpen() const { return open_; }

    // False (Problem NoTable) when the open database has no such table, or it cannot be read.
    bool HasTable(const char* table);

    QSqlDatabase Database() const;
    lk::DbTarget::Kind Kind() const { return kind_; }

    Problem GetProblem() const { return problem_; }
    // What went wrong, for the command line (English) and for the window.
    QString Reason() const;
    QString OperatorReason() const;

private:
    bool Fail(Problem problem, const QString& detail);

    QString appPath_;
    QString name_;
    lk::DbTarget::Kind kind_ = lk::DbTarget::Kind::SQLite;
    bool open_ = false;
    Problem problem_ = Problem::None;
    QString detail_;
};

} // namespace tallyglass
