/*
 * Wraps another ConsoleParts, or a new one when none is given, and opens or closes the XML session
 * log right after the wrapped part loads or unloads its log writer.
 */
#include "logging/SessionLogParts.h"

namespace lk {

SessionLogParts::SessionLogParts(QString appPath, std::shared_ptr<ConsoleParts> inner,
                                 std::shared_ptr<XmlSessionLog> log)
    : appPath_(std::move(appPath)),
      inner_(inner ? std::move(inner) : std::make_shared<ConsoleParts>()), log_(std::move(log)) {}

void SessionLogParts::LoadLogWriter() {
    inner_->LoadLogWriter();
    log_->OpenXmlLog(appPath_);
}

void SessionLogParts::UnloadLogWriter() {
    inner_->UnloadLogWriter();
    log_->CloseXmlLog();
}

} // namespace lk
