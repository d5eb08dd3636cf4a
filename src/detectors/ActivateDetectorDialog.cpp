/*
 * A modal dialog in which the operator types a dotted IPv4 address and picks a detector kind, then
 * presses the add button. Add turns that pair into a DetectorKey through the catalog's kind list
 * and hands it to the DetectorTable. Every failed check ends in a warning box and its text is
 * returned, so the dialog stays open after success and failure alike; only the exit button closes
 * it. The setup link and the help button reach the DetectorConsole through EventGuard::Run, and
 * any focus the read-only explanation receives is passed on to the add button.
 */
#include "detectors/ActivateDetectorDialog.h"

#include "detectors/DetectorConsole.h"
#include "detectors/DetectorTable.h"
#include "detectors/EventGuard.h"
#include "messaging/MessageCatalog.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lk {

namespace {
// The usage note shown in the read-only explanation box; it is UTF-8 and is converted with
// QString::fromUtf8 in the constructor.
const char* const kExplanation =
    "激活功能用于启动一个已经停止运行、需要从控制台远程启动的探测器。\r\n"
    "使用前，探测器的参数中必须指定本控制台的地址，或者本控制台的参数中必须指定该探测器的地址"
    "（两种连接方向只能选择一种）。\r\n"
    "以这种方式添加的探测器会自动启动。";
}

ActivateDetectorDialog::ActivateDetectorDialog(DetectorTable& table, DetectorConsole& console,
                                               QWidget* parent)
    : QDialog(parent), table_(table), console_(console), address_(new QLineEdit),
      kinds_(new QComboBox), memo_(new QPlainTextEdit), setupLink_(new QLabel),
      add_(new QPushButton(QStringLiteral("添加"))) {
    setObjectName(QStringLiteral("ActivateDetectorDialog"));
    setWindowTitle(MessageCatalog::Message(7)); // "探测器信息"
    setModal(true);

    address_->setObjectName(QStringLiteral("addressEdit"));
    address_->setText(QStringLiteral("0.0.0.0"));
    // The validator admits only four dot-separated groups of one to three digits and does not
    // bound a group to 255, so the range of each group is left to HostFromDotted in Add.
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    address_->setValidator(new QRegularExpressionValidator(dotted, address_));

    kinds_->setObjectName(QStringLiteral("kindBox"));
    kinds_->setEditable(false);
    // One entry per kind code 1..kKinds, with the code stored as item data for Add to read back
    // through currentData.
    for (quint32 code = 1; code <= quint32(kKinds); ++code)
        kinds_->addItem(MessageCatalog::Text(MessageCatalog::DetectorKindNames, code), code);
    // No entry is preselected, so Add reports the kind message until the operator picks one.
    kinds_->setCurrentIndex(-1);

    memo_->setObjectName(QStringLiteral("explanation"));
    memo_->setPlainText(QString::fromUtf8(kExplanation));
    memo_->setReadOnly(true);
    memo_->setContextMenuPolicy(Qt::NoContextMenu);
    memo_->installEventFilter(this);

    setupLink_->setObjectName(QStringLiteral("stSetup"));
    setupLink_->setText(QStringLiteral("<a href=\"setup\">“参数设置”</a>"));
    setupLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(setupLink_, &QLabel::linkActivated, this, [this] {
        EventGuard::Run([this] { console_.StartCompanion(QStringLiteral("cfgdesk.exe")); });
    });

    auto* group = new QGroupBox(QStringLiteral("添加探测器"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("IP地址"), address_);
    form->addRow(QStringLiteral("类型"), kinds_);
    form->addRow(memo_);
    form->addRow(setupLink_);

    auto* buttons = new QDialogButtonBox;
    add_->setObjectName(QStringLiteral("btnAdd"));
    add_->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("btnExit"));
    auto* help = new QPushButton(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("btnHelp"));
    buttons->addButton(add_, QDialogButtonBox::ActionRole);
    buttons->addButton(quit, QDialogButtonBox::RejectRole);
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    // The message Add returns is dropped here because Add has already shown it in a box.
    connect(add_, &QPushButton::clicked, this, [this] { EventGuard::Run([this] { Add(); }); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [this] { EventGuard::Run([this] { console_.ShowHelpTopic(kHelpTopic); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Takes the first catalog entry with this code; the address is stored as given, so the caller must
// pass it in network order.
std::optional<DetectorKey> ActivateDetectorDialog::KeyOf(quint32 kindCode, quint32 addressNet) {
    for (const MessageCatalog::DetectorKind& kind : MessageCatalog::DetectorKinds)
        if (kind.code == kindCode)
            return DetectorKey{addressNet, kind.objectType, kind.platform};
    return std::nullopt;
}

QString ActivateDetectorDialog::Add() {
    QString problem;
    const std::optional<quint32> host = HostFromDotted(address_->text().trimmed());
    std::optional<DetectorKey> key;
    if (!host || *host == 0)
        problem = MessageCatalog::Message(18); // "探测器IP地址输入错误"
    else if (kinds_->currentIndex() < 0 ||
             kinds_->currentText() == QString::fromUtf8(MessageCatalog::kDefaultText) ||
             !(key = KeyOf(kinds_->currentData().toUInt(), HostToNet(*host))))
        problem = MessageCatalog::Message(19); // "需要选定探测器类型"
    else if (!table_.AddDetector(*key))
        problem = MessageCatalog::Message(17); // "已经存在相同的探测器"
    if (!problem.isEmpty())
        MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption), problem,
                                   MessageBox::Icon::Warning, MessageBox::Ok);
    return problem;
}

// Focus gained by the memo is handed straight to the add button; the event still goes through
// QDialog's filter and that result is returned.
bool ActivateDetectorDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == memo_ && e->type() == QEvent::FocusIn)
        add_->setFocus();
    return QDialog::eventFilter(watched, e);
}

} // namespace lk
