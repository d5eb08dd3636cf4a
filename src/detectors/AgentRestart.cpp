/*
 * Finishes a parameter change on a network detector by restarting whatever the change requires,
 * and reports each step as a line in the DetectorCommands waiting box. Every wait sends a request
 * and then uses EventLoopWait to check the DetectorTable every kPollMs ms for up to
 * parameterWaitMs, so status reports keep updating the table in the meantime. The first time-out
 * goes through Fail, which turns the box's button into an exit and makes Run return false without
 * running the remaining steps.
 */
#include "detectors/AgentRestart.h"

#include "detectors/DetectorCommands.h"
#include "detectors/DetectorConsole.h"
#include "detectors/DetectorTable.h"
#include "detectors/DetectorTableModel.h"
#include "platform/EventLoopWait.h"
#include "platform/WindowMessage.h"
#include "shell/WaitingBox.h"

#include <QPushButton>

namespace lk {

namespace {
constexpr int kPollMs = 10; // how often a wait looks at the detector table
} // namespace

AgentRestart::AgentRestart(DetectorCommands& commands, DetectorConsole& console)
    : commands_(commands), console_(console) {}

void AgentRestart::Line(const QString& text, WaitingIcon icon) {
    if (WaitingBox* box = commands_.OpenBox())
        box->AddLine(text, icon);
}

// Always returns false, so it can close an or-expression whose left side is the wait.
bool AgentRestart::Fail(const QString& text) {
    if (WaitingBox* box = commands_.OpenBox()) {
        box->AddLine(text, WaitingIcon::Warning);
        box->SetButtonEnabled(true);
        box->SetButtonCaption(QStringLiteral("退出"));
    }
    return false;
}

bool AgentRestart::Run(const DetectorKey& key, bool filterTimeChanged, bool masterChanged) {
    Line(QStringLiteral("规则发送成功"), WaitingIcon::Information);
    // The button stays disabled until the sequence either completes or fails.
    if (WaitingBox* box = commands_.OpenBox())
        box->SetButtonEnabled(false);
    // When neither value changed, the sequence goes straight to the completion line.
    if (filterTimeChanged || masterChanged) {
        Line(QStringLiteral("使新规则生效需要重新启动探测器"), WaitingIcon::Information);
        Line(QStringLiteral("停止探测器运行"), WaitingIcon::Warning);
        std::vector<DetectorKey> stopped;
        if (!masterChanged) {
            if (!StopAndWait(key))
                return false;
        } else if (DetectorTable* table = commands_.Table()) {
            // Every running detector at the address answers to the main console it names.
            for (int row = 0; row < table->Model().RowCount(); ++row) {
                const DetectorKey rowKey = table->ReadRowKey(row);
                if (rowKey.ip != key.ip || !table->IsDetectorRunning(rowKey))
                    continue;
                stopped.push_back(rowKey);
                if (!StopAndWait(rowKey))
                    return false;
            }
        }
        // The last stop and the first start are separated by parameterPauseMs.
        EventLoopWait::Pause(commands_.parameterPauseMs);
        Line(QStringLiteral("启动探测器"), WaitingIcon::Warning);
        if (!masterChanged) {
            if (!StartAndWait(key, QStringLiteral("启动探测器超时，请稍后再试")))
                return false;
        } else {
            // Only keys whose rows now show Disconnected are started again; a row in any other
            // state is left as it is.
            for (const DetectorKey& k : stopped)
                if (ShowsDisconnected(k) &&
                    !StartAndWait(k, QStringLiteral("启动探测器运行超时，请稍后再试")))
                    return false;
        }
    }
    Line(QStringLiteral("规则设置完毕"), WaitingIcon::Information);
    if (WaitingBox* box = commands_.OpenBox()) {
        box->SetButtonEnabled(true);
        box->SetButtonCaption(QStringLiteral("完成"));
    }
    return true;
}

bool AgentRestart::StopAndWait(const DetectorKey& key) {
    commands_.Send(DetectorRequest::Stop, key);
    return WaitUntil(key, false) || Fail(QStringLiteral("停止探测器运行超时，请稍后再试"));
}

bool AgentRestart::StartAndWait(const DetectorKey& key, const QString& timeoutText) {
    commands_.Send(DetectorRequest::Start, key);
    return WaitUntil(key, true) || Fail(timeoutText);
}

bool AgentRestart::ShowsDisconnected(const DetectorKey& key) const {
    const DetectorTable* table = commands_.Table();
    return table && table->StateOf(key) == DetectorState::Disconnected;
}

// The table is fetched again on every check. The key is captured by reference, which holds because
// the wait finishes before WaitUntil returns.
bool AgentRestart::WaitUntil(const DetectorKey& key, bool running) {
    EventLoopWait wait([this, &key, running] {
        const DetectorTable* table = commands_.Table();
        return table && table->IsDetectorRunning(key) == running;
    });
    wait.PollEvery(kPollMs);
    // Any outcome other than Reached counts as a time-out.
    return wait.Run(commands_.parameterWaitMs) == EventLoopWait::Outcome::Reached;
}

} // namespace lk
