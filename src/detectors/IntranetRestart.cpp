#include "detectors/IntranetRestart.h"

#include "detectors/DetectorCommands.h"
#include "detectors/DetectorConsole.h"
#include "platform/EventLoopWait.h"
#include "platform/WindowMessage.h"
#include "shell/WaitingBox.h"

#include <QPointer>
#include <QThread>
#include <functional>

namespace lk {

namespace {

// Pauses the calling thread without letting any event through.
void SleepWithoutEvents(int sleeps, int ms) {
    for (int i = 0; i < sleeps; ++i)
        QThread::msleep(quint32(ms));
}

// Waits with events flowing until `reached` holds, the box has gone or `limitMs` have passed;
// true only when `reached` held.
bool WaitWhileBoxLives(const QPointer<WaitingBox>& box, const std::function<bool()>& reached,
                       int pollMs, int limitMs) {
    EventLoopWait wait([&box, &reached] { return !box || reached(); });
    wait.PollEvery(pollMs);
    return wait.Run(limitMs) == EventLoopWait::Outcome::Reached && box;
}

// A failed restart: the reason with the mark, and the button to leave.
bool Fail(WaitingBox* box, const QString& text) {
    box->AddLine(text, WaitingIcon::Warning);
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
    box->AddLine(QStringLiteral("规则发送成功"), WaitingIcon::Information);
    box->AddLine(QStringLiteral("使新规则生效需要重新启动探测器"), WaitingIcon::Information);
    commands_.Send(DetectorRequest::Stop, key);
    box->AddLine(QStringLiteral("停止探测器运行"), WaitingIcon::Warning);

    const auto stopped = [this, &key] { return !commands_.IsDetectorRunning(key); };
    const bool stoppedInTime =
        WaitWhileBoxLives(box, stopped, limits_.sleepMs, limits_.stopLimitMs);
    if (!box)
        return false;
    if (!stoppedInTime)
        return Fail(box, QStringLiteral("停止探测器运行超时，可能是网络忙"));

    box->AddLine(QStringLiteral("启动探测器"), WaitingIcon::Warning);
    SleepWithoutEvents(limits_.pauseSleeps, limits_.sleepMs);
    // The start is asked for again each time it has not shown within the repeat time.
    const auto running = [this, &key] { return commands_.IsDetectorRunning(key); };
    for (int repeated = 0;; ++repeated) {
        if (repeated >= limits_.startRepeats)
            return Fail(box, QStringLiteral("启动探测器运行超时，可能是网络忙"));
        commands_.Send(DetectorRequest::Start, key);
        const bool up = WaitWhileBoxLives(box, running, limits_.sleepMs, limits_.startRepeatMs);
        if (!box)
            return false;
        if (up)
            break;
    }
    box->AddLine(QStringLiteral("规则设置完毕"), WaitingIcon::Information);
    box->SetButtonEnabled(true);
    box->SetButtonCaption(QStringLiteral("完成"));
    return true;
}

} // namespace lk
