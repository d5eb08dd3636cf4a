/*
 * Dialog that edits one address and mask pair. Both fields take only dotted IPv4 text and start at
 * 0.0.0.0. OK checks that both fields hold complete input, then runs CheckNetwork against a copy
 * of the list. Any result other than Ok shows a warning and keeps the dialog open. The mask field
 * gets a default the first time it gains focus while it still reads 0.0.0.0.
 */
#include "detectors/IntranetNetworkDialog.h"

#include "messaging/MessageCatalog.h"
#include "platform/MessageBox.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lk {

namespace {
const QString kZeroAddress = QStringLiteral("0.0.0.0");

// Maps each failed check to its warning text. Ok gives an empty string, but AcceptIfValid returns
// before showing a box for it.
QString CheckText(NetworkCheck check) {
    switch (check) {
    case NetworkCheck::Duplicate:
        return QStringLiteral("已经存在相同的网络");
    case NetworkCheck::TooLarge:
        return QStringLiteral("输入的网络与已设网络的总和太大，本版本只能检测最多") +
               QString::number(kMaxIntranetAddresses) + QStringLiteral("台机器");
    case NetworkCheck::BadMask:
        return QStringLiteral("输入的掩码不合法");
    case NetworkCheck::Ok:
        break;
    }
    return {};
}
} // namespace

QLineEdit* IntranetNetworkDialog::MakeAddressEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(kZeroAddress, parent);
    edit->setObjectName(name);
    static const QRegularExpression dotted(QStringLiteral(
        "^((25[0-5]|2[0-4]\\d|1\\d\\d|\\d{1,2})\\.){3}(25[0-5]|2[0-4]\\d|1\\d\\d|\\d{1,2})$"));
    // The validator is parented to the edit and is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(dotted, edit));
    return edit;
}

IntranetNetworkDialog::IntranetNetworkDialog(const std::vector<IntranetNetwork>& list,
                                             int editedRow, QWidget* parent)
    : QDialog(parent), list_(list), editedRow_(editedRow),
      address_(MakeAddressEdit(QStringLiteral("addressEdit"), this)),
      mask_(MakeAddressEdit(QStringLiteral("maskEdit"), this)) {
    setObjectName(QStringLiteral("IntranetNetworkDialog"));
    setWindowTitle(editedRow < 0 ? QStringLiteral("输入网络") : QStringLiteral("编辑网络"));
    // A row outside the list leaves both fields at 0.0.0.0.
    if (editedRow >= 0 && std::size_t(editedRow) < list.size())
        SetNetwork(list[std::size_t(editedRow)]);
    // The dialog's own eventFilter watches the mask edit for focus.
    mask_->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("IP"), address_);
    form->addRow(QStringLiteral("掩码"), mask_);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("BtnQuit"));
    connect(ok, &QPushButton::clicked, this, &IntranetNetworkDialog::AcceptIfValid);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

IntranetNetwork IntranetNetworkDialog::Network() const {
    return {address_->text(), mask_->text()};
}

void IntranetNetworkDialog::SetNetwork(const IntranetNetwork& network) {
    address_->setText(network.net);
    mask_->setText(network.mask);
}

void IntranetNetworkDialog::AcceptIfValid() {
    // The address fields hold whole addresses only, like the IP edits they stand for.
    for (QLineEdit* edit : {address_, mask_})
        if (!edit->hasAcceptableInput()) {
            edit->setFocus();
            return;
        }
    // Runs only once both fields are whole addresses. The edited row is passed along with the
    // list.
    const NetworkCheck check = CheckNetwork(list_, editedRow_, Network());
    if (check != NetworkCheck::Ok) {
        MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kInfoCaption),
                                   CheckText(check), MessageBox::Icon::Warning, MessageBox::Ok);
        return;
    }
    accept();
}

bool IntranetNetworkDialog::eventFilter(QObject* watched, QEvent* event) {
    // Entering an empty mask offers the usual one.
    if (watched == mask_ && event->type() == QEvent::FocusIn && mask_->text() == kZeroAddress)
        mask_->setText(QStringLiteral("255.255.255.0"));
    // The filter never consumes the event; focus still reaches the edit.
    return QDialog::eventFilter(watched, event);
}

} // namespace lk
