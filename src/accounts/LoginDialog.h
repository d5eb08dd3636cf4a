#pragma once
#include "accounts/core/LoginFlow.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lk {

// The login dialog: user name, password or certificate, "确定(&O)" and "退出(&X)". It shows
// what the login steps decide and carries out their effects.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    using Terminate = std::function<void(int code)>;
    // Asks for the certificate, its key and, for a protected key, the pass phrase; nothing
    // when the operator cancels. Default: file dialogs.
    using CertificatePicker = std::function<std::optional<CertificateChoice>(QWidget* parent)>;
    // Freezes the dialog for the fail mode "continue". Default: a pause in the event loop.
    using Pause = std::function<void(int seconds)>;

    LoginDialog(LoginFlow& flow, QString appPath, Terminate terminate, QWidget* parent = nullptr);

    void SetCertificatePicker(CertificatePicker picker) { picker_ = std::move(picker); }
    void SetPause(Pause pause) { pause_ = std::move(pause); }
    bool Succeeded() const { return succeeded_; }

    void AcceptLogin();            // "确定(&O)"
    void ChooseCertificate();      // "..."
    void ToggleCertificateLogin(); // certificate mode on or off

private:
    void Apply(const LoginEffects& effects);
    std::optional<CertificateChoice> PickWithDialogs();

    LoginFlow& flow_;
    QString appPath_;
    Terminate terminate_;
    CertificatePicker picker_;
    Pause pause_;
    bool succeeded_ = false;

    QLabel* passwordLabel_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* secretEdit_ = nullptr;
    QCheckBox* certificateBox_ = nullptr;
    QPushButton* certificateButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
};

} // namespace lk
