/*
 * Keeps one process-wide MessageBox behind Current, starting as a ScriptedMessageBox; Install
 * swaps it and returns the old one, and a null argument puts a fresh scripted box back, so Current
 * always has a box. Scripted boxes record each call and replay queued answers; unattended ones log
 * and answer No, else Cancel, else Ok.
 */
#include "platform/MessageBox.h"

#include "platform/DebugLog.h"

namespace lk {

namespace {
std::unique_ptr<MessageBox>& Slot() {
    static std::unique_ptr<MessageBox> box = std::make_unique<ScriptedMessageBox>();
    return box;
}
} // namespace

MessageBox& MessageBox::Current() {
    return *Slot();
}

std::unique_ptr<MessageBox> MessageBox::Install(std::unique_ptr<MessageBox> box) {
    std::unique_ptr<MessageBox> old = std::move(Slot());
    Slot() = std::move(box);
    if (!Slot())
        Slot() = std::make_unique<ScriptedMessageBox>();
    return old;
}

MessageBox::Answer ScriptedMessageBox::Show(const QString& caption, const QString& text, Icon icon,
                                            Buttons buttons) {
    seen_.push_back({caption, text, icon, buttons});
    if (!answers_.empty()) {
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // With no queued answer: Yes when it is offered, otherwise Ok.
    return (buttons & Yes) ? Answer::Yes : Answer::Ok;
}

MessageBox::Answer UnattendedMessageBox::Show(const QString& caption, const QString& text,
                                              Icon /*icon*/, Buttons buttons) {
    DebugLog::Write(caption + QStringLiteral(": ") + text);
    if (buttons & No)
        return Answer::No;
    return (buttons & Cancel) ? Answer::Cancel : Answer::Ok;
}

} // namespace lk
