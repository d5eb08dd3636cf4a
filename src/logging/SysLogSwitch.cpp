/*
 * Keeps one shared writer, current_, that the audit hook and the main window's store both write
 * through. Each store holds a weak link back to the switch and, when destroyed, clears current_
 * only if it still wraps that same writer. The first OpenStore reuses the start-up writer; each
 * later call replaces it.
 */
#include "logging/SysLogSwitch.h"

namespace lk {

class SysLogSwitch::Store : public SystemLogStore {
public:
    Store(std::weak_ptr<SysLogSwitch> owner, std::shared_ptr<SystemLogDatabase> writer)
        : owner_(std::move(owner)), writer_(std::move(writer)) {}
    ~Store() override {
        // The identity check keeps an older store, destroyed after a newer writer was opened, from
        // dropping the newer one. Once the switch itself is gone, the lock fails and nothing is
        // touched.
        if (auto owner = owner_.lock(); owner && owner->current_ == writer_)
            owner->current_.reset();
    }
    bool Write(const SysLogEntry& entry) override { return writer_->Write(entry); }

private:
    std::weak_ptr<SysLogSwitch> owner_;
    std::shared_ptr<SystemLogDatabase> writer_;
};

SysLogSwitch::SysLogSwitch(Opener opener) : opener_(std::move(opener)) {
    if (!opener_)
        opener_ = [](const QString& dir) -> std::shared_ptr<SystemLogDatabase> {
            auto writer = std::make_shared<SystemLogDatabase>();
            return writer->Open(dir) ? writer : nullptr;
        };
}

bool SysLogSwitch::OpenAtStart(const QString& installDir) {
    current_ = opener_(installDir);
    return current_ != nullptr;
}

bool SysLogSwitch::WriteAudit(const SysLogEntry& entry) {
    return current_ && current_->WriteAudit(entry);
}

std::unique_ptr<SystemLogStore> SysLogSwitch::OpenStore(const QString& installDir) {
    if (!handedOver_) {
        handedOver_ = true;
        return current_ ? StoreFor(current_) : nullptr;
    }
    // A failed open leaves current_ null, so WriteAudit returns false until a later open succeeds.
    current_ = opener_(installDir);
    return current_ ? StoreFor(current_) : nullptr;
}

std::unique_ptr<SystemLogStore> SysLogSwitch::StoreFor(std::shared_ptr<SystemLogDatabase> writer) {
    // weak_from_this is empty unless a shared_ptr owns the switch; the store then never clears
    // current_.
    return std::make_unique<Store>(weak_from_this(), std::move(writer));
}

} // namespace lk
