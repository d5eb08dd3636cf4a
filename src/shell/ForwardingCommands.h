/*
 * Wraps another CommandCenter and hands each overridden call straight to it. A subclass then
 * overrides only what it adds and reaches the wrapped center through Inner().
 */
#pragma once
#include "shell/CommandCenter.h"

#include <memory>

namespace lk {

// A command center that adds some commands of its own to another one and hands everything
// else to it.
class ForwardingCommands : public CommandCenter {
public:
    // A null inner is replaced by a fresh default CommandCenter, so inner_ is never null and every
    // forwarding call may dereference it.
    explicit ForwardingCommands(std::shared_ptr<CommandCenter> inner)
        : inner_(inner ? std::move(inner) : std::make_shared<CommandCenter>()) {}

    void Run(const QString& name) override { inner_->Run(name); }
    void OnWindowMessage(const WindowMessage& message) override {
        inner_->OnWindowMessage(message);
    }
    void AddWaitingLine(const QString& text, int icon) override {
        inner_->AddWaitingLine(text, icon);
    }
    void CloseWaitingBox() override { inner_->CloseWaitingBox(); }
    bool IsParameterDialogOpen() const override { return inner_->IsParameterDialogOpen(); }
    void OpenParameterDialog(int objectType, const QByteArray& body) override {
        inner_->OpenParameterDialog(objectType, body);
    }
    void OnParametersAccepted() override { inner_->OnParametersAccepted(); }
    void OnTransferAcknowledged() override { inner_->OnTransferAcknowledged(); }
    void OnBlockAcknowledged() override { inner_->OnBlockAcknowledged(); }
    void ShowSessionReply(bool succeeded) override { inner_->ShowSessionReply(succeeded); }
    void OnSessionData(const QByteArray& body) override { inner_->OnSessionData(body); }
    void OnConsoleExit() override { inner_->OnConsoleExit(); }

protected:
    // Shared ownership keeps the wrapped center alive as long as this wrapper or any other holder
    // keeps it.
    CommandCenter& Inner() { return *inner_; }

private:
    std::shared_ptr<CommandCenter> inner_;
};

} // namespace lk
