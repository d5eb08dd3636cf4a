#include "detectors/DetectorWiring.h"

#include "detectors/DetectorCommands.h"
#include "detectors/MainFormConsole.h"
#include "detectors/TFrmAgentState1.h"
#include "shell/ShellSeams.h"
#include "shell/TMainForm.h"

namespace lk {

DetectorWiring::DetectorWiring()
    : console_(std::make_unique<MainFormConsole>()),
      commands_(std::make_shared<DetectorCommands>(*console_, [this] { return Table(); })) {}

std::shared_ptr<DetectorWiring> DetectorWiring::Install(ShellSeams& seams) {
    std::shared_ptr<DetectorWiring> wiring(new DetectorWiring);
    seams.commands = std::shared_ptr<CommandCenter>(wiring, wiring->commands_.get());
    seams.makeDetectorPane = [w = wiring.get()]() -> DetectorPane* {
        auto* pane = new TFrmAgentState1(*w->console_);
        w->pane_ = pane;
        return pane;
    };
    return wiring;
}

void DetectorWiring::Attach(TMainForm& form) {
    console_->Attach(&form);
}

TFrmAgentState1* DetectorWiring::Pane() const {
    return pane_;
}

DetectorTable* DetectorWiring::Table() const {
    return pane_ ? &pane_->Table() : nullptr;
}

} // namespace lk
