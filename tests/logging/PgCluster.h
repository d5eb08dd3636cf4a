#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace lk::test {

// A throwaway PostgreSQL server for the tests: initdb in a temporary folder (as the
// unprivileged "postgres" user when the tests run as root), started by pg_ctl on a free port
// with its socket in that folder, trust authentication, stopped and removed at the end.
class PgCluster {
public:
    // Starts a cluster; on failure Error() says why.
    PgCluster();
    ~PgCluster();
    bool Ok() const { return ok_; }
    const QString& Error() const { return error_; }

    // "Driver=QPSQL;Host=<socket dir>;Port=N;Database=postgres;User=postgres;"
    QString ConnectionString() const;
    int Port() const { return port_; }
    // Stops the server (fast shutdown: sessions are cut) and starts it again on the same port.
    bool Stop();
    bool Start();
    // The one cluster of this test process, started on first use.
    static PgCluster& Shared();

private:
    bool Run(const QStringList& command, int timeoutMs);
    QString options_;

    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    QString data_;
    QString socket_;
    QString user_;
    int port_ = 0;
    bool asPostgres_ = false;
    bool started_ = false;
    bool ok_ = false;
    QString error_;
};

} // namespace lk::test
