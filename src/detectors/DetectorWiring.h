#pragma once
#include <QPointer>
#include <memory>

namespace lk {

class DetectorCommands;
class DetectorTable;
class MainWindowConsole;
class DetectorWindow;
class MainWindow;
struct ShellSeams;

// Plugs the detector window and the detector commands into the main window: Install() fills
// the seams before the main window is made, Attach() names the main window once it exists and
// connects the commands to it.
class DetectorWiring {
public:
    static std::shared_ptr<DetectorWiring> Install(ShellSeams& seams);
    void Attach(MainWindow& window);

    MainWindowConsole& Console() { return *console_; }
    DetectorCommands& Commands() { return *commands_; }
    DetectorWindow* Pane() const;
    DetectorTable* Table() const;

private:
    DetectorWiring();

    std::unique_ptr<MainWindowConsole> console_;
    std::unique_ptr<DetectorCommands> commands_;
    QPointer<DetectorWindow> pane_;
};

} // namespace lk
