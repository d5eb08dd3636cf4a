#pragma once
#include "logging/XmlSessionLog.h"
#include "shell/ForwardingCommands.h"

#include <memory>

namespace lk {

// The main window's commands with the session log added: every session record (message type
// 0xF008) is appended to the log before the commands get it (they blink the session button),
// and "MenuClearSession" empties the log. Everything else goes to the commands it wraps.
class SessionLogCommands : public ForwardingCommands {
public:
    SessionLogCommands(std::shared_ptr<CommandCenter> inner, std::shared_ptr<XmlSessionLog> log);

    void Run(const QString& name) override;
    void OnSessionData(const QByteArray& body) override;

private:
    std::shared_ptr<XmlSessionLog> log_;
};

} // namespace lk
