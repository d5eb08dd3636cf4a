#include "detectors/DetectorWiring.h"

#include "detectors/DetectorCommands.h"
#include "detectors/MainFormConsole.h"
#include "detectors/DetectorWindow.h"
#include "shell/ShellSeams.h"
#include "shell/MainWindow.h"

namespace lk {

DetectorWiring::DetectorWiring()
    : console_(std::make_unique<MainFormConsole>()),
      commands_(std::make_shared<DetectorCommands>(*console_, [this] { return Table(); })) {}

std::shared_ptr<DetectorWiring> DetectorWiring::Install(ShellSeams& seams) {
    std::shared_ptr<DetectorWiring> wiring(new DetectorWiring);
    seams.commands = std::shared_ptr<CommandCenter>(wiring, wiring->commands_.get());
    seams.makeDetectorPane = [w = wiring.get()]() -> DetectorPane* {
        auto* pane = new DetectorWindow(*w->console_);
        w->pane_ = pane;
        return pane;
    };
    return wiring;
}

void DetectorWiring::Attach(MainWindow& form) {
    console_->Attach(&form);
}

DetectorWindow* DetectorWiring::Pane() const {
    return pane_;
}

DetectorTable* DetectorWiring::Table() const {
    return pane_ ? &pane_->Table() : nullptr;
}

} // namespace lk
