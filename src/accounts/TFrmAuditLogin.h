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
class TFrmAuditLogin : public QDialog {
    Q_OBJECT
public:
    using Terminate = std::function<void(int code)>;
    // Asks for the certificate, its key and, for a protected key, the pass phrase; nothing
    // when the operator cancels. Default: file dialogs.
    using CertificatePicker = std::function<std::optional<CertificateChoice>(QWidget* parent)>;
    // Freezes the dialog for the fail mode "continue". Default: blocks the thread.
    using Pause = std::function<void(int seconds)>;

    TFrmAuditLogin(LoginFlow& flow, QString appPath, Terminate terminate,
                   QWidget* parent = nullptr);

    void SetCertificatePicker(CertificatePicker picker) { picker_ = std::move(picker); }
    void SetPause(Pause pause) { pause_ = std::move(pause); }
    bool Succeeded() const { return succeeded_; }

    void Button1Click();   // "确定(&O)"
    void Button3Click();   // "..."
    void CheckBox1Click(); // certificate mode on or off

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
    QLineEdit* edit1_ = nullptr;
    QLineEdit* edit2_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QPushButton* button3_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
};

} // namespace lk
