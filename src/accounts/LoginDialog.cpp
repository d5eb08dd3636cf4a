/*
 * Builds the modal login dialog and turns the operator's clicks into calls on a LoginFlow; each
 * call returns LoginEffects, which Apply carries out as message boxes, a new secret text, user
 * focus, program exit, a timed freeze and closing. The certificate checkbox switches the secret
 * field between a hidden password and a read-only certificate slot that only the flow fills.
 * Choosing a certificate goes through picker_ and freezing goes through pause_. Both are
 * std::function members that the constructor sets to file dialogs and an event-loop pause, and the
 * setters can replace them. Succeeded() reports what the last closing effect decided.
 */
#include "accounts/LoginDialog.h"

#include "accounts/core/OperatorCertificate.h"
#include "messaging/MessageCatalog.h"
#include "platform/EventLoopWait.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lk {

namespace {

// Both caps are applied through setMaxLength on the two edits, so longer input cannot be typed or
// pasted.
constexpr int kMaxUserChars = 30;
constexpr int kMaxPasswordChars = 16;

// Reads at most 256 KiB of the file. A file that cannot be opened gives an empty array rather than
// an error.
QByteArray ReadSmall(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(256 * 1024) : QByteArray();
}

// The banner across the top of the dialog.
QPixmap Banner() {
    // Drawn anew on each call: a 360×64 pixmap with a diagonal gradient and bold white text inset
    // 16 pixels from the left.
    QPixmap picture(360, 64);
    QPainter p(&picture);
    QLinearGradient gradient(0, 0, 360, 64);
    gradient.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
    gradient.setColorAt(1, QColor(0x5b, 0x7f, 0xa8));
    p.fillRect(picture.rect(), gradient);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPointSize(14);
    font.setBold(true);
    p.setFont(font);
    p.drawText(picture.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("岚镜中央控制台"));
    return picture;
}

} // namespace

// With CustomizeWindowHint and only WindowTitleHint, the window keeps its title bar but shows no
// close or other system buttons, so leaving goes through the exit button.
LoginDialog::LoginDialog(LoginFlow& flow, QString appPath, Terminate terminate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), flow_(flow),
      appPath_(std::move(appPath)), terminate_(std::move(terminate)) {
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("登录"));
    setModal(true);

    auto* banner = new QLabel(this);
    banner->setPixmap(Banner());

    auto* userLabel = new QLabel(QStringLiteral("用户名(&U)"), this);
    userEdit_ = new QLineEdit(this);
    userEdit_->setObjectName(QStringLiteral("userEdit"));
    userEdit_->setMaxLength(kMaxUserChars);
    userLabel->setBuddy(userEdit_);

    passwordLabel_ = new QLabel(QStringLiteral("密码(&P)"), this);
    passwordLabel_->setObjectName(QStringLiteral("secretLabel"));
    secretEdit_ = new QLineEdit(this);
    secretEdit_->setObjectName(QStringLiteral("secretEdit"));
    secretEdit_->setMaxLength(kMaxPasswordChars);
    secretEdit_->setEchoMode(QLineEdit::Password);
    passwordLabel_->setBuddy(secretEdit_);

    certificateButton_ = new QPushButton(QStringLiteral("..."), this);
    certificateButton_->setObjectName(QStringLiteral("certificateButton"));
    // The "..." button appears only in certificate mode, and ToggleCertificateLogin shows or hides
    // it.
    certificateButton_->setVisible(false);
    certificateBox_ = new QCheckBox(QStringLiteral("证书"), this);
    certificateBox_->setObjectName(QStringLiteral("certificateBox"));

    okButton_ = new QPushButton(QStringLiteral("确定(&O)"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    // As the default button, Enter pressed in either edit triggers AcceptLogin.
    okButton_->setDefault(true);
    exitButton_ = new QPushButton(QStringLiteral("退出(&X)"), this);
    exitButton_->setObjectName(QStringLiteral("exitButton"));

    auto* grid = new QGridLayout;
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(userEdit_, 0, 1, 1, 2);
    grid->addWidget(passwordLabel_, 1, 0);
    grid->addWidget(secretEdit_, 1, 1);
    grid->addWidget(certificateButton_, 1, 2);
    grid->addWidget(certificateBox_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(exitButton_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->addWidget(banner);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->addLayout(grid);
    body->addLayout(buttons);
    column->addLayout(body);

    connect(okButton_, &QPushButton::clicked, this, &LoginDialog::AcceptLogin);
    // Exit only rejects the dialog. Succeeded() stays false, so RequireLogin treats this as a
    // failed login.
    connect(exitButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(certificateButton_, &QPushButton::clicked, this, &LoginDialog::ChooseCertificate);
    connect(certificateBox_, &QCheckBox::toggled, this, &LoginDialog::ToggleCertificateLogin);

    // The default picker ignores its parent argument and uses this dialog. Both defaults can be
    // replaced through SetCertificatePicker and SetPause.
    picker_ = [this](QWidget*) { return PickWithDialogs(); };
    pause_ = [](int seconds) { EventLoopWait::Pause(seconds * 1000); };
}

// The secret is cleared in either direction, so typed password text never turns up in clear in
// certificate mode. In that mode the field is disabled and is filled only by Apply from the flow's
// secretText.
void LoginDialog::ToggleCertificateLogin() {
    const bool cert = certificateBox_->isChecked();
    passwordLabel_->setText(cert ? QStringLiteral("证书(&C)") : QStringLiteral("密码(&P)"));
    secretEdit_->clear();
    secretEdit_->setEchoMode(cert ? QLineEdit::Normal : QLineEdit::Password);
    secretEdit_->setEnabled(!cert);
    certificateButton_->setVisible(cert);
}

// Returns nothing if any dialog is cancelled. A certificate file that also contains "PRIVATE KEY"
// serves as its own key, and the key dialog is skipped. Otherwise the key dialog opens in the
// certificate's folder. The CA certificate always comes from the installation's fixed path.
std::optional<CertificateChoice> LoginDialog::PickWithDialogs() {
    const QString certFile = QFileDialog::getOpenFileName(
        this, QString(), QString(), QStringLiteral("证书文件(*.crt)"), nullptr);
    if (certFile.isEmpty())
        return std::nullopt;
    CertificateChoice choice;
    choice.certPem = ReadSmall(certFile);
    choice.caPem = ReadSmall(OperatorCertificate::CaCertificatePath(appPath_));
    if (choice.certPem.contains("PRIVATE KEY")) {
        choice.keyPem = choice.certPem;
    } else {
        const QString keyFile = QFileDialog::getOpenFileName(
            this, QStringLiteral("私钥"), QFileInfo(certFile).absolutePath(),
            QStringLiteral("私钥文件(*.key *.pem)"), nullptr);
        if (keyFile.isEmpty())
            return std::nullopt;
        choice.keyPem = ReadSmall(keyFile);
    }
    // The pass phrase is asked for only when ReadPrivateKey reports that the key needs one. For
    // other results the passphrase stays empty and the choice is returned as read.
    if (OperatorCertificate::ReadPrivateKey(choice.keyPem).result ==
        OperatorCertificate::KeyResult::NeedsPassphrase) {
        bool ok = false;
        const QString phrase =
            QInputDialog::getText(this, QStringLiteral("私钥"), QStringLiteral("私钥的密码"),
                                  QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        choice.passphrase = phrase.toUtf8();
    }
    return choice;
}

void LoginDialog::ChooseCertificate() {
    const std::optional<CertificateChoice> choice = picker_(this);
    if (!choice)
        return;
    // The user name, as typed at the moment of choosing, goes to the flow together with the
    // certificate.
    Apply(flow_.ChooseCertificate(userEdit_->text(), *choice));
}

void LoginDialog::AcceptLogin() {
    // In certificate mode the secret field holds the text that Apply put there from the flow, and
    // that text is passed to CertificateLogin.
    if (certificateBox_->isChecked())
        Apply(flow_.CertificateLogin(userEdit_->text(), secretEdit_->text()));
    else
        Apply(flow_.PasswordLogin(userEdit_->text(), secretEdit_->text()));
}

// Effects run in a fixed order. Boxes come first, so the operator sees them before any exit or
// close. Field and focus updates follow, then exit, freeze and close.
void LoginDialog::Apply(const LoginEffects& e) {
    const QString caption = QString::fromUtf8(MessageCatalog::kInfoCaption);
    for (const LoginEffects::Box& box : e.boxes)
        MessageBox::Current().Show(caption, box.text, box.icon, MessageBox::Ok);
    if (e.secretText)
        secretEdit_->setText(*e.secretText);
    if (e.focusUser)
        userEdit_->setFocus();
    // An exit code ends the program through terminate_ and rejects the dialog, and the freeze and
    // close effects are then skipped.
    if (e.exitCode) {
        terminate_(*e.exitCode);
        reject();
        return;
    }
    if (e.pauseSeconds > 0) {
        // Frozen: the pause lets events through, but the dialog takes no input meanwhile.
        const QList<QWidget*> controls = findChildren<QWidget*>();
        for (QWidget* w : controls)
            w->setEnabled(false);
        // The dialog itself is disabled as well as each child, and a wait cursor is shown.
        // Re-enabling uses the list taken before the pause.
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        pause_(e.pauseSeconds);
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        for (QWidget* w : controls)
            w->setEnabled(true);
        // Re-enabling every control also enables the secret edit, which certificate mode keeps
        // disabled, so its state is set again from the checkbox.
        secretEdit_->setEnabled(!certificateBox_->isChecked());
    }
    // succeeded_ is set before accept or reject, so Succeeded() already holds the result when exec
    // returns.
    if (e.close) {
        succeeded_ = e.success;
        if (e.success)
            accept();
        else
            reject();
    }
}

} // namespace lk
