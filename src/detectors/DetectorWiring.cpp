/*
 * Owns the console and detector commands that the detector pane is built on. Install() puts a pane
 * factory into the seams, and the pane it makes is remembered in a QPointer. The commands reach
 * the table through Table(), so they find whatever pane exists when they run.
 */
#include "detectors/DetectorWiring.h"

#include "detectors/DetectorCommands.h"
#include "detectors/DetectorWindow.h"
#include "detectors/MainWindowConsole.h"
#include "shell/MainWindow.h"
#include "shell/ShellSeams.h"

namespace lk {

DetectorWiring::DetectorWiring()
    : console_(std::make_unique<MainWindowConsole>()),
      commands_(std::make_unique<DetectorCommands>(*console_, [this] { return Table(); })) {}

std::shared_ptr<DetectorWiring> DetectorWiring::Install(ShellSeams& seams) {
    // The constructor is private, so std::make_shared cannot call it; the object is built with new
    // here.
    std::shared_ptr<DetectorWiring> wiring(new DetectorWiring);
    // The factory keeps a raw pointer, so the returned shared_ptr must stay alive for as long as
    // the seams may call it.
    seams.makeDetectorPane = [w = wiring.get()]() -> DetectorPane* {
        auto* pane = new DetectorWindow(*w->console_);
        w->pane_ = pane;
        return pane;
    };
    return wiring;
}

void DetectorWiring::Attach(MainWindow& window) {
    console_->Attach(&window);
    commands_->Connect(window);
}

DetectorWindow* DetectorWiring::Pane() const {
    return pane_;
}

DetectorTable* DetectorWiring::Table() const {
    // Null before the factory has run, and null again once the window is destroyed, because
    // QPointer clears itself.
    return pane_ ? &pane_->Table() : nullptr;
}

} // namespace lk
