#pragma once
#include "logging/XmlSessionLog.h"
#include "shell/ShellSeams.h"

#include <memory>

namespace lk {

// The kept lists of the console with the session log writer added: loading and unloading the
// writer library go to the session log, everything else to the parts it wraps.
class SessionLogParts : public ConsoleParts {
public:
    SessionLogParts(QString appPath, std::shared_ptr<ConsoleParts> inner,
                    std::shared_ptr<XmlSessionLog> log);
    void LoadNameCache() override { inner_->LoadNameCache(); }
    void LoadEventFilters() override { inner_->LoadEventFilters(); }
    void LoadLogWriter() override;
    void ReleaseAddressBook() override { inner_->ReleaseAddressBook(); }
    void SaveEventFilters() override { inner_->SaveEventFilters(); }
    void UnloadLogWriter() override;
    void SaveNameCache() override { inner_->SaveNameCache(); }

private:
    QString appPath_;
    std::shared_ptr<ConsoleParts> inner_;
    std::shared_ptr<XmlSessionLog> log_;
};

} // namespace lk
