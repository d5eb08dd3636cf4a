/*
 * Runs iproute2 asynchronously to dump the neighbour table as JSON and reports each read once
 * through tableRead. A read starts in Read, and only one can be under way, tracked by `process_`.
 * The first of four events ends it through Done: the process finishing, a failed start, output
 * over the size cap, or the timer running out. Done clears `process_` first, so any later event
 * for the same read is ignored.
 */
#include "nbrlook/NeighbourSource.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

namespace nbrlook {

namespace {
// 16 MiB cap on unread standard output.
constexpr qint64 kMaxOutput = 16 << 20;
} // namespace

NeighbourSource::NeighbourSource(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // Single-shot, so a read gets at most one timeout. Done stops the timer on the other paths.
    connect(timer_, &QTimer::timeout, this, [this] { Done({}, QStringLiteral("读取邻居表超时")); });
}

NeighbourSource::~NeighbourSource() {
    if (process_) {
        // Disconnecting before the kill keeps the finished signal from reaching a half-destroyed
        // object. The wait is capped at one second.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(1000);
    }
}

QString NeighbourSource::IpProgram() {
    // Only these folders are searched, in this order, and the first executable file named "ip"
    // wins.
    for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const QFileInfo ip(QLatin1String(dir) + QStringLiteral("/ip"));
        if (ip.isFile() && ip.isExecutable())
            return ip.filePath();
    }
    return {};
}

bool NeighbourSource::Read() {
    // A read already under way is left alone and the caller gets false.
    if (process_)
        return false;
    const QString program = IpProgram();
    if (program.isEmpty()) {
        // A missing program is still reported through the signal. It is posted to the event loop
        // so it arrives after Read returns, as on the other paths. `process_` stays null, so Busy
        // stays false.
        QTimer::singleShot(
            0, this, [this] { emit tableRead({}, QStringLiteral("找不到 ip 程序（iproute2）")); });
        return true;
    }
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QByteArray out = process_->readAllStandardOutput();
        // A crash or a non-zero exit shows the trimmed standard error, or the exit code when the
        // error output is empty. The output is then not parsed.
        if (status != QProcess::NormalExit || code != 0) {
            const QString err = QString::fromLocal8Bit(process_->readAllStandardError()).trimmed();
            Done({}, QStringLiteral("ip 没有读出邻居表（%1）")
                         .arg(err.isEmpty() ? QString::number(code) : err));
            return;
        }
        const NeighbourParse parse = ParseNeighbourJson(out);
        Done(parse.entries, parse.error);
    });
    connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
        // Checked as data arrives, so oversized output ends the read before the process finishes.
        if (process_->bytesAvailable() > kMaxOutput)
            Done({}, QStringLiteral("邻居表过大"));
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // Only a failed start ends the read here. Other errors are left to the finished signal or
        // to the timer.
        if (e == QProcess::FailedToStart)
            Done({}, QStringLiteral("无法启动 %1").arg(process_->program()));
    });
    // The timer is armed before the start, so a process that never finishes is still ended after
    // kTimeoutMs.
    timer_->start(kTimeoutMs);
    process_->start(program, Arguments(), QIODevice::ReadOnly);
    return true;
}

void NeighbourSource::Done(const QList<Neighbour>& entries, const QString& problem) {
    // Only the first call for a read gets past here.
    if (!process_)
        return;
    timer_->stop();
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    // A process that is still running is killed and deleted once it reports finished. One that has
    // already stopped is deleted on the next pass of the event loop.
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
    } else {
        process->deleteLater();
    }
    emit tableRead(entries, problem);
}

bool ReachOnce(const QHostAddress& address) {
    QUdpSocket socket;
    // Sends one zero byte to UDP port 9. The result is true only if the socket accepted the whole
    // datagram.
    return socket.writeDatagram(QByteArray(1, '\0'), address, 9) == 1;
}

} // namespace nbrlook
