#include "logging/SessionLogCommands.h"

namespace lk {

SessionLogCommands::SessionLogCommands(std::shared_ptr<CommandCenter> inner,
                                       std::shared_ptr<XmlSessionLog> log)
    : ForwardingCommands(std::move(inner)), log_(std::move(log)) {}

void SessionLogCommands::Run(const QString& name) {
    if (name == u"MenuClearSession") {
        log_->ClearXmlLog();
        return;
    }
    ForwardingCommands::Run(name);
}

void SessionLogCommands::OnSessionData(const QByteArray& body) {
    log_->AppendSessionRecord(body);
    ForwardingCommands::OnSessionData(body);
}

} // namespace lk
