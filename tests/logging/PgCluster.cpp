/*
 * Runs a private PostgreSQL server for the tests through the server's own command-line tools. The
 * constructor picks an installed server version and makes a temporary folder that holds the data
 * directory, the socket and the server log. It then initialises the cluster with trust
 * authentication and starts it. Any failing step leaves ok_ false with error_ set. Start and Stop
 * wrap pg_ctl, and Run executes every tool, switching to the postgres user when the process is
 * root. The destructor stops a running server before the temporary folder is removed.
 */
#include "PgCluster.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lk::test {

namespace {

QString FindServerBin() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    // Folders are sorted by name and tried from last to first, so with folders 15 and 16 the 16
    // binaries are taken if both initdb and pg_ctl there are executable.
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::reverse(versions.begin(), versions.end());
    for (const QString& v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    return {};
}

int FreePort() {
    // Port 0 lets the system choose a free port, which is read back and released when the probe
    // goes out of scope. The result is 0 if binding fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PgCluster::PgCluster() {
    bin_ = FindServerBin();
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (./run setup)");
        return;
    }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lk-pg-XXXXXX"));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    data_ = dir_->filePath(QStringLiteral("data"));
    socket_ = dir_->path();
    port_ = FreePort();
    asPostgres_ = geteuid() == 0;
    if (asPostgres_) {
        // The server refuses to run as root: hand the folder to the postgres user.
        const passwd* pg = getpwnam("postgres");
        // getpwnam gives null when there is no postgres user. Either that or a failed chown ends
        // construction with the error.
        if (!pg || chown(QFile::encodeName(socket_).constData(), pg->pw_uid, pg->pw_gid) != 0) {
            error_ = QStringLiteral("cannot hand the folder to the postgres user");
            return;
        }
        chmod(QFile::encodeName(socket_).constData(), 0700);
    }
    // initdb -U makes postgres the superuser name in both the root and non-root cases, and
    // ConnectionString uses that name.
    user_ = QStringLiteral("postgres");
    // --no-sync here and fsync=off below skip waiting for disk flushes. A failing initdb leaves
    // its output in error_ through Run.
    if (!Run({bin_ + QStringLiteral("/initdb"), QStringLiteral("-D"), data_, QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-U"), user_, QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
             120000))
        return;
    options_ =
        QStringLiteral("-p %1 -k %2 -c listen_addresses= -c fsync=off").arg(port_).arg(socket_);
    if (!Start())
        return;
    ok_ = true;
}

bool PgCluster::Start() {
    // -w makes pg_ctl wait until the server accepts connections. started_ records the outcome so
    // the destructor knows whether a server needs stopping.
    started_ =
        Run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-o"),
             options_, QStringLiteral("-l"), dir_->filePath(QStringLiteral("server.log")),
             QStringLiteral("-w"), QStringLiteral("start")},
            60000);
    return started_;
}

bool PgCluster::Stop() {
    const bool stopped =
        Run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
            60000);
    // A failed stop leaves started_ true, so the destructor still tries an immediate stop.
    started_ = !stopped;
    return stopped;
}

PgCluster::~PgCluster() {
    if (started_)
        Run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data_, QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            30000);
}

bool PgCluster::Run(const QStringList& command, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QDir::tempPath());
    // Under root, every tool runs through runuser as postgres, because the server refuses to run
    // as root.
    if (asPostgres_)
        process.start(
            QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
                command);
    else
        process.start(command.first(), command.mid(1));
    // A timeout, a crash or a nonzero exit all count as failure. error_ then holds the command
    // line followed by its merged output, and it keeps only the latest failure.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error_ =
            command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

QString PgCluster::ConnectionString() const {
    // The host is the socket folder; libpq treats a host that is a path as a Unix socket
    // directory.
    return QStringLiteral("Driver=QPSQL;Host=%1;Port=%2;Database=postgres;User=%3;")
        .arg(socket_)
        .arg(port_)
        .arg(user_);
}

PgCluster& PgCluster::Shared() {
    // A function-local static is built on first use and destroyed at process exit, when its
    // destructor stops the server.
    static PgCluster cluster;
    return cluster;
}

} // namespace lk::test
