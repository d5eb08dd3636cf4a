#pragma once
#include "logging/XmlSessionLog.h"

#include <QObject>
#include <memory>

namespace lk {

class MainWindow;

// The session log's share of the main window: every session record (message type 0xF008) is
// appended to the log, and "MenuClearSession" empties it.
class SessionLogCommands {
public:
    explicit SessionLogCommands(std::shared_ptr<XmlSessionLog> log) : log_(std::move(log)) {}
    void Connect(MainWindow& window);

private:
    std::shared_ptr<XmlSessionLog> log_;
    QObject connections_; // ends the connections to the main window with the commands
};

} // namespace lk
