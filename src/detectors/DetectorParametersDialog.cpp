/*
 * Runs the parameter dialog for a network detector or IDS channel. LoadParameters fills four tab
 * pages of edits from the detector's parameter text and keeps the parsed elements, and
 * SaveParameters writes the edited fields back into those elements and sends the rebuilt text
 * through DetectorCommands. The edits' change signals set the change marks, and UpdateIdleState
 * turns those marks into the "确定" button's state each time the event loop is about to block.
 * Saving runs the commands' waiting box modally, so this dialog closes only once the box does.
 * OnApplied calls ApplyAfterSet, which passes the marks to AgentRestart.
 */
#include "detectors/DetectorParametersDialog.h"

#include "detectors/AgentRestart.h"
#include "detectors/DetectorCommands.h"
#include "detectors/DetectorConsole.h"
#include "messaging/Addresses.h"
#include "messaging/MessageCatalog.h"
#include "messaging/MessageTypes.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "shell/WaitingBox.h"

#include <QAbstractEventDispatcher>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lk {

namespace {

QString Caption() {
    return QString::fromUtf8(MessageCatalog::kCaption);
}

// True only for Yes. Any other answer counts as No.
bool AskYes(const QString& caption, const QString& text, MessageBox::Icon icon) {
    return MessageBox::Current().Show(caption, text, icon, MessageBox::Yes | MessageBox::No) ==
           MessageBox::Answer::Yes;
}

// An address edit's text as the address it stands for ("010.0.0.1" is 10.0.0.1).
QString Normalised(const QString& text) {
    // Text that does not parse as a dotted host comes back unchanged, so the later checks report
    // the operator's own text.
    const std::optional<quint32> host = HostFromDotted(text);
    return host ? DottedFromHost(*host) : text;
}
} // namespace

// The key is fixed at construction from the console's current detector. Selecting another detector
// later does not redirect what this dialog sends.
DetectorParametersDialog::DetectorParametersDialog(DetectorCommands& commands,
                                                   DetectorConsole& console, QWidget* parent)
    : ParameterDialog(parent), commands_(commands), console_(console),
      key_(console.CurrentDetector()) {
    setObjectName(QStringLiteral("DetectorParametersDialog"));
    setWindowTitle(QStringLiteral("参数设置-网络探测器") + DottedFromNet(key_.ip));
    BuildPages();
    // Building the pages sets starting values, so the marks are reset here, and UpdateIdleState
    // below then starts the OK button disabled.
    ClearMarks();
    // The connection is held in idle_ so that ReleaseIdle can end it. Without a dispatcher, the
    // button's state is set only once, here.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        idle_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                        &DetectorParametersDialog::UpdateIdleState);
    UpdateIdleState();
}

DetectorParametersDialog::~DetectorParametersDialog() {
    // done() also releases the connection, so either closing or destroying the dialog stops the
    // idle updates.
    ReleaseIdle();
}

QLineEdit* DetectorParametersDialog::AddressEdit(const char* name) {
    static const QRegularExpression dotted(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){0,3}"));
    auto* edit = new QLineEdit(QStringLiteral("0.0.0.0"));
    edit->setObjectName(QString::fromLatin1(name));
    // The validator is parented to the edit and is deleted with it.
    edit->setValidator(new QRegularExpressionValidator(dotted, edit));
    return edit;
}

void DetectorParametersDialog::BuildPages() {
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));

    auto* masterPage = new QWidget;
    auto* masterForm = new QFormLayout(masterPage);
    master_ = AddressEdit("masterAddressEdit");
    masterForm->addRow(QStringLiteral("主控台IP地址"), master_);
    pages_->addTab(masterPage, QStringLiteral("主控台设置"));

    auto* firewallPage = new QWidget;
    auto* firewallForm = new QFormLayout(firewallPage);
    filterTime_ = new QSpinBox;
    filterTime_->setObjectName(QStringLiteral("filterTimeSpin"));
    filterTime_->setRange(0, kFilterTimeMax);
    // 180 is what the spin box shows before any text is loaded.
    filterTime_->setValue(180);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterTime_);
    filterRow->addWidget(new QLabel(QStringLiteral("秒(0-65535)")));
    firewallForm->addRow(QStringLiteral("防火墙联动时间"), filterRow);
    pages_->addTab(firewallPage, QStringLiteral("防火墙参数"));

    auto* remotePage = new QWidget;
    auto* remoteForm = new QFormLayout(remotePage);
    const char* remoteNames[kRemoteConsoles] = {"IPAddress2", "IPAddress3", "IPAddress4",
                                                "IPAddress5"};
    for (int n = 0; n < kRemoteConsoles; ++n) {
        QLineEdit* edit = AddressEdit(remoteNames[n]);
        // Remote console addresses are shown only, never edited.
        edit->setEnabled(false);
        remote_[size_t(n)] = edit;
        remoteForm->addRow(QStringLiteral("远程控制台 %1 IP地址").arg(n + 1), edit);
        // Filling the edits from the detector's text fires this too, which is why LoadParameters
        // clears the marks after ShowFields.
        connect(edit, &QLineEdit::textChanged, this, [this] { remoteChanged = true; });
    }
    pages_->addTab(remotePage, QStringLiteral("远程通信参数"));

    auto* dataPage = new QWidget;
    auto* dataLayout = new QVBoxLayout(dataPage);
    dataGroup_ = new QGroupBox;
    dataGroup_->setObjectName(QStringLiteral("dataGroup"));
    auto* dataForm = new QFormLayout(dataGroup_);
    bindIp_ = AddressEdit("dataAddressEdit");
    dataForm->addRow(QStringLiteral("数据传输 IP 地址"), bindIp_);
    dataForm->addRow(new QLabel(QStringLiteral("硬件版(*BSD)的探测器没有该参数")));
    // The data address is likewise shown only.
    dataGroup_->setEnabled(false);
    dataLayout->addWidget(dataGroup_);
    dataLayout->addStretch(1);
    pages_->addTab(dataPage, QStringLiteral("本机数据传输地址"));
    pages_->setCurrentIndex(PageMaster);

    connect(master_, &QLineEdit::textChanged, this, [this] { masterChanged = true; });
    connect(filterTime_, &QSpinBox::valueChanged, this, [this] { filterTimeChanged = true; });

    ok_ = new QPushButton(QStringLiteral("确定"));
    ok_->setObjectName(QStringLiteral("btnOk"));
    quit_ = new QPushButton(QStringLiteral("退出"));
    quit_->setObjectName(QStringLiteral("btnQuit"));
    help_ = new QPushButton(QStringLiteral("帮助"));
    help_->setObjectName(QStringLiteral("btnHelp"));
    // With no auto-default button, Enter in an edit presses none of the three buttons.
    ok_->setAutoDefault(false);
    quit_->setAutoDefault(false);
    help_->setAutoDefault(false);
    // A lambda is used so that clicked's checked flag is not passed in as fromQuit.
    connect(ok_, &QPushButton::clicked, this, [this] { SaveParameters(); });
    connect(quit_, &QPushButton::clicked, this, &DetectorParametersDialog::Quit);
    connect(help_, &QPushButton::clicked, this, [this] { console_.ShowHelpTopic(kHelpTopic); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(quit_);
    buttons->addWidget(help_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(480, 260);
}

void DetectorParametersDialog::ClearMarks() {
    masterChanged = remoteChanged = filterTimeChanged = false;
}

void DetectorParametersDialog::ReleaseIdle() {
    if (idle_)
        disconnect(idle_);
    // Reset, so that a second call does nothing.
    idle_ = {};
}

void DetectorParametersDialog::done(int result) {
    // Accept, reject and close all end here, so the idle updates stop before the base class
    // handles the result.
    ReleaseIdle();
    ParameterDialog::done(result);
}

void DetectorParametersDialog::UpdateIdleState() {
    // The OK button is enabled exactly when at least one mark is set.
    ok_->setEnabled(masterChanged || remoteChanged || filterTimeChanged);
}

void DetectorParametersDialog::ShowFields(const AgentFields& f) {
    master_->setText(f.master);
    filterTime_->setValue(f.filterTime);
    for (int n = 0; n < kRemoteConsoles; ++n)
        remote_[size_t(n)]->setText(f.remote[size_t(n)]);
    bindIp_->setText(f.bindIp);
    // The ports have no edit. They are kept so that Fields returns them unchanged.
    ports_ = f.ports;
}

AgentFields DetectorParametersDialog::Fields() const {
    AgentFields f;
    f.master = Normalised(master_->text());
    for (int n = 0; n < kRemoteConsoles; ++n)
        f.remote[size_t(n)] = Normalised(remote_[size_t(n)]->text());
    f.ports = ports_;
    f.filterTime = filterTime_->value();
    f.bindIp = Normalised(bindIp_->text());
    return f;
}

void DetectorParametersDialog::LoadParameters(const QByteArray& text) {
    // For any other object type, the dialog keeps what it shows.
    if (key_.objectType != ObjType::NetworkDetector && key_.objectType != ObjType::IdsChannel)
        return;
    // The shown values are passed to LoadAgentParameters for it to fill, together with elements_,
    // which SaveParameters later writes back into.
    AgentFields fields = Fields();
    const AgentLoadResult result = LoadAgentParameters(text, elements_, fields);
    // The fields are shown even when loading failed, and then the warning follows.
    ShowFields(fields);
    ClearMarks();
    if (result.kind != AgentLoadResult::Ok)
        ShowWarning(result.message);
}

QWidget* DetectorParametersDialog::FieldWidget(AgentField field) const {
    switch (field) {
    case AgentField::Master:
        return master_;
    case AgentField::FilterTime:
        return filterTime_;
    case AgentField::BindIp:
        return bindIp_;
    default:
        // Every other field is a remote console, indexed from Remote1, so Remote1 maps to 0.
        return remote_[size_t(int(field) - int(AgentField::Remote1))];
    }
}

DetectorParametersDialog::Page DetectorParametersDialog::PageOf(AgentField field) const {
    switch (field) {
    case AgentField::Master:
        return PageMaster;
    case AgentField::FilterTime:
        return PageFirewall;
    case AgentField::BindIp:
        return PageData;
    default:
        return PageRemote;
    }
}

void DetectorParametersDialog::ShowWarning(const QString& text) {
    MessageBox::Current().Show(Caption(), text, MessageBox::Icon::Warning, MessageBox::Ok);
}

void DetectorParametersDialog::FocusField(AgentField field) {
    pages_->setCurrentIndex(PageOf(field));
    FieldWidget(field)->setFocus();
}

bool DetectorParametersDialog::SaveParameters(bool fromQuit) {
    const QString info = QString::fromUtf8(MessageCatalog::kInfoCaption);
    // From Quit, the operator has already agreed to save, so only the master address question
    // remains.
    if (!fromQuit &&
        !AskYes(info, QStringLiteral("确定修改探测器参数吗？"), MessageBox::Icon::Warning))
        return false;
    if (masterChanged &&
        !AskYes(QStringLiteral("警告"),
                QStringLiteral("修改主控台地址将导致本控制台失去对位于") + DottedFromNet(key_.ip) +
                    QStringLiteral("的所有探测器的远程控制，确定修改主控台地址吗？"),
                MessageBox::Icon::Warning))
        return false;
    const AgentFields fields = Fields();
    // The one address the operator types must be one before anything else is looked at.
    if (!HostFromDotted(fields.master)) {
        ShowWarning(AddressErrorText(fields.master));
        FocusField(AgentField::Master);
        return false;
    }
    // A failure names its field, and FocusField switches to that field's page before focusing it.
    if (const std::optional<AgentFieldFailure> failure = ValidateAgentFields(fields)) {
        ShowWarning(failure->text);
        FocusField(failure->field);
        return false;
    }
    WriteBackAgentFields(fields, elements_);
    const QByteArray text = WriteAgentParameters(elements_);
    // Only one waiting box may be open at a time. With one already open, nothing is sent and the
    // dialog stays.
    if (commands_.OpenBox())
        return false;
    // Held by QPointer, so the check after SendParameters sees null if the box has been destroyed
    // meanwhile.
    const QPointer<WaitingBox> box = commands_.ShowWaitingBox();
    box->SetButtonCaption(MessageCatalog::Message(27)); // "停止"
    box->SetButtonEnabled(true);
    box->AddLine(MessageCatalog::Message(8), WaitingIcon::Information); // "等待探测器响应..."
    commands_.SendParameters(key_, text);
    if (box) {
        // Shown again, now modal: this dialog waits until the operator closes the box.
        box->hide();
        box->exec();
    }
    // Reached only after the text was sent and the box has closed, so true tells Quit's caller
    // that a send happened.
    close();
    return true;
}

void DetectorParametersDialog::Quit() {
    // With no marks, or with a No, the dialog closes without sending.
    if ((masterChanged || remoteChanged || filterTimeChanged) &&
        AskYes(QString::fromUtf8(MessageCatalog::kInfoCaption),
               QStringLiteral("保存修改到探测器吗？"), MessageBox::Icon::Information)) {
        // A save that stops before sending leaves the dialog open, and Quit does not close it
        // either.
        SaveParameters(true);
        return;
    }
    close();
}

void DetectorParametersDialog::ApplyAfterSet() {
    // A restart happens only while a waiting box is open. Otherwise the marks stay, and so does
    // the enabled OK button.
    if (!commands_.OpenBox())
        return;
    AgentRestart restart(commands_, console_);
    // The marks tell AgentRestart which changes need a restart. They are cleared only when the run
    // reports success.
    if (restart.Run(key_, filterTimeChanged, masterChanged))
        ClearMarks();
}

} // namespace lk
