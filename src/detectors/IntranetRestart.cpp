#include "detectors/IntranetRestart.h"

#include "detectors/DetectorCommands.h"
#include "detectors/DetectorConsole.h"
#include "shell/WaitingBox.h"
#include "platform/WindowMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

namespace lk {

namespace {
constexpr int kPlainLine = 0;
constexpr int kMarkedLine = 1;

// Pauses the calling thread without letting any event through.
void SleepWithoutEvents(int sleeps, int ms) {
    for (int i = 0; i < sleeps; ++i)
        QThread::msleep(quint32(ms));
}

void PollOnce(int ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(quint32(ms));
}

// A failed restart: the reason with the mark, and the button to leave.
bool Fail(WaitingBox* box, const QString& text) {
    box->AddLine(text, kMarkedLine);
    box->SetButtonEnabled(true);
    box->SetButtonCaption(QStringLiteral("退出"));
    return false;
}
} // namespace

IntranetRestart::IntranetRestart(DetectorCommands& commands, DetectorConsole& console,
                                 const Limits& limits)
    : commands_(commands), console_(console), limits_(limits) {}

bool IntranetRestart::Run(const DetectorKey& key) {
    const QPointer<WaitingBox> box = commands_.OpenBox();
    if (!box)
        return false;
    box->SetButtonEnabled(false);
    box->AddLine(QStringLiteral("规则发送成功"), kPlainLine);
    box->AddLine(QStringLiteral("使新规则生效需要重新启动探测器"), kPlainLine);
    console_.SendToMain(WM_AGENT_STOP, key);
    box->AddLine(QStringLiteral("停止探测器运行"), kMarkedLine);

    QElapsedTimer clock;
    clock.start();
    while (commands_.IsDetectorRunning(key)) {
        if (clock.elapsed() > limits_.stopLimitMs)
            return Fail(box, QStringLiteral("停止探测器运行超时，可能是网络忙"));
        PollOnce(limits_.sleepMs);
        if (!box)
            return false;
    }

    box->AddLine(QStringLiteral("启动探测器"), kMarkedLine);
    SleepWithoutEvents(limits_.pauseSleeps, limits_.sleepMs);
    console_.SendToMain(WM_AGENT_START, key);
    clock.restart();
    for (int repeated = 0; !commands_.IsDetectorRunning(key);) {
        PollOnce(limits_.sleepMs);
        if (!box)
            return false;
        if (clock.elapsed() > limits_.startRepeatMs) {
            if (++repeated >= limits_.startRepeats)
                return Fail(box, QStringLiteral("启动探测器运行超时，可能是网络忙"));
            console_.SendToMain(WM_AGENT_START, key);
            clock.restart();
        }
    }
    box->AddLine(QStringLiteral("规则设置完毕"), kPlainLine);
    box->SetButtonEnabled(true);
    box->SetButtonCaption(QStringLiteral("完成"));
    return true;
}

} // namespace lk
