/*
 * Dialog for an intranet detector's parameters. Its tabs hold the watched networks, the inside
 * networks, the scan interval, the daily scan times, the gateway and the check items.
 * LoadIntranetParameters fills the widgets with loading_ set, so loading does not count as a
 * change. Parameters() reads the widgets back. Saving validates the network lists, sends the text
 * through the commands and waits in a modal box. The button states are recomputed each time the
 * event loop goes idle.
 */
#include "detectors/IntranetParametersDialog.h"

#include "detectors/DetectorCommands.h"
#include "detectors/DetectorConsole.h"
#include "detectors/IntranetNetworkDialog.h"
#include "messaging/MessageCatalog.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"
#include "shell/WaitingBox.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lk {

namespace {

// Row i of the check list, description i and checks[i] all refer to the same item; both arrays
// hold kCheckItems entries.
constexpr const char* kCheckLabels[IntranetParameters::kCheckItems] = {
    "内网机器拨号上线", "内网机器拨号挂断",    "探测器挂起时有机器处在拨号状态中", "内网机器开机",
    "内网机器关机",     "新物理设备(MAC)发现", "IP<->MAC地址对应关系改变"};

constexpr const char* kCheckDescriptions[IntranetParameters::kCheckItems] = {
    "当用户从企业内网中向Internet或其他网络发起连接时触发该事件。连接的方式可以是Modem拨号，"
    "ISDN,ADSL,各种网卡以及其它的网络设备，包括VPN",
    "当用户从企业内网中向Internet或其他网络发起的连接中止时触发该事件。连接的方式可以是Modem拨号，"
    "ISDN,ADSL,各种网卡以及其它的网络设备，包括VPN",
    "当内网探测器停止运行时仍然处于非法连接状态。连接的方式可以是Modem拨号，ISDN,ADSL,"
    "各种网卡以及其它的网络设备，包括VPN",
    "连接在企业内网上的网络设备开启。网络设备可以是PC机，各种服务器，路由器等等。",
    "连接在企业内网上的网络设备关闭。网络设备可以是PC机，各种服务器，路由器等等。",
    "新的网络设备连接上了企业内网。网络设备可以是PC机，各种服务器，路由器等等。",
    "企业内网内IP和MAC地址的对应关系发生了改变。"};

const QString kInfo = QString::fromUtf8(MessageCatalog::kInfoCaption);

// Callers compare the answer with Yes, so closing the box any other way counts as no.
MessageBox::Answer Ask(const QString& caption, const QString& text, MessageBox::Icon icon) {
    return MessageBox::Current().Show(caption, text, icon, MessageBox::Yes | MessageBox::No);
}

void Tell(const QString& caption, const QString& text, MessageBox::Icon icon) {
    MessageBox::Current().Show(caption, text, icon, MessageBox::Ok);
}

QSpinBox* MakeSpin(const char* name, int min, int max, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The range is set before the value. Otherwise a value above QSpinBox's default maximum of 99,
    // such as 3600, would be clamped to 99.
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

IntranetParametersDialog::IntranetParametersDialog(DetectorCommands& commands,
                                                   DetectorConsole& console, QWidget* parent)
    : ParameterDialog(parent), commands_(commands), console_(console),
      key_(console.CurrentDetector()), pages_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("IntranetParametersDialog"));
    setWindowTitle(QStringLiteral("参数设置 -内网探测器") + DottedFromNet(key_.ip));
    // runInput is a replaceable hook that AddNetwork and EditNetwork use to run the input dialog.
    // By default it runs exec() modally; any callable that returns a dialog result can replace it.
    runInput = [](IntranetNetworkDialog& input) { return input.exec(); };

    pages_->setObjectName(QStringLiteral("pages"));
    // ShowPage uses a Page value directly as the tab index, so the order of tabs added here must
    // match the Page values.
    pages_->addTab(MakeNetworkPage(PageWatched, QStringLiteral("watchedList")),
                   QStringLiteral("需要监控的网段"));
    pages_->addTab(MakeNetworkPage(PageInside, QStringLiteral("insideList")),
                   QStringLiteral("企业内网范围"));

    auto* intervalPage = new QWidget(pages_);
    interval_ =
        MakeSpin("intervalSpin", 5, 3600, IntranetParameters::kDefaultInterval, intervalPage);
    auto* intervalRow = new QHBoxLayout(intervalPage);
    intervalRow->addWidget(interval_);
    intervalRow->addWidget(new QLabel(QStringLiteral("秒 (5-3600)"), intervalPage));
    intervalRow->addStretch();
    pages_->addTab(intervalPage, QStringLiteral("监控扫描时间间隔"));

    pages_->addTab(MakeWindowsPage(), QStringLiteral("定时检测"));

    auto* gatewayPage = new QWidget(pages_);
    gateway_ = IntranetNetworkDialog::MakeAddressEdit(QStringLiteral("IPGateWay"), gatewayPage);
    auto* gatewayRow = new QHBoxLayout(gatewayPage);
    gatewayRow->addWidget(gateway_);
    gatewayRow->addStretch();
    pages_->addTab(gatewayPage, QStringLiteral("企业内网网关"));

    auto* checksPage = new QWidget(pages_);
    checks_ = new QListWidget(checksPage);
    checks_->setObjectName(QStringLiteral("checkList"));
    // Each label becomes one checkable row, starting unchecked. LoadIntranetParameters later sets
    // the real states by row index.
    for (const char* label : kCheckLabels) {
        auto* item = new QListWidgetItem(QString::fromUtf8(label), checks_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    description_ = new QPlainTextEdit(checksPage);
    description_->setObjectName(QStringLiteral("MemoDescription"));
    description_->setReadOnly(true);
    auto* checksColumn = new QVBoxLayout(checksPage);
    checksColumn->addWidget(checks_, 2);
    checksColumn->addWidget(description_, 1);
    pages_->addTab(checksPage, QStringLiteral("检测项目列表"));

    ok_ = MakeButton(QStringLiteral("确定"), QStringLiteral("BtnOk"), this);
    quit_ = MakeButton(QStringLiteral("退出"), QStringLiteral("BtnQuit"), this);
    help_ = MakeButton(QStringLiteral("帮助"), QStringLiteral("BtnHelp"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(quit_);
    buttons->addWidget(help_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(660, 400);

    // Operator changes mark the dialog changed; loading does not.
    connect(interval_, &QSpinBox::valueChanged, this, [this] {
        if (!loading_)
            changed_ = true;
    });
    // textEdited fires only on typing, so setText while loading never marks a change.
    connect(gateway_, &QLineEdit::textEdited, this, [this] { changed_ = true; });
    connect(checks_, &QListWidget::itemClicked, this, [this] { changed_ = true; });
    // itemChanged also fires when loading sets check states, so it needs the same guard that
    // itemClicked does not.
    connect(checks_, &QListWidget::itemChanged, this, [this] {
        if (!loading_)
            changed_ = true;
    });
    connect(checks_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1, when there is no current item, clears the description.
        description_->setPlainText(row >= 0 && row < IntranetParameters::kCheckItems
                                       ? QString::fromUtf8(kCheckDescriptions[row])
                                       : QString());
    });
    // Called without fromQuit, so the operator is asked to confirm first.
    connect(ok_, &QPushButton::clicked, this, [this] { SaveIntranetParameters(); });
    connect(quit_, &QPushButton::clicked, this, &IntranetParametersDialog::Quit);
    connect(help_, &QPushButton::clicked, this, [this] { console_.ShowHelpTopic(kHelpTopic); });

    // The button states follow the dialog whenever the application goes idle.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &IntranetParametersDialog::UpdateIdleState);
    UpdateIdleState();
}

IntranetParametersDialog::~IntranetParametersDialog() = default;

QWidget* IntranetParametersDialog::MakeNetworkPage(Page page, const QString& name) {
    auto* widget = new QWidget(pages_);
    // Each Page has its own list and buttons in networks_. Object names end in page+1; for
    // example, page 0 gives BtnEdit1.
    NetworkPage& p = networks_[page];
    p.list = new QTreeWidget(widget);
    p.list->setObjectName(name);
    p.list->setColumnCount(2);
    p.list->setHeaderLabels({QStringLiteral("IP地址"), QStringLiteral("子网掩码")});
    p.list->setRootIsDecorated(false);
    p.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QString n = QString::number(page + 1);
    p.edit = MakeButton(QStringLiteral("编辑"), QStringLiteral("BtnEdit") + n, widget);
    p.add = MakeButton(QStringLiteral("添加"), QStringLiteral("BtnAdd") + n, widget);
    p.remove = MakeButton(QStringLiteral("删除"), QStringLiteral("BtnDelete") + n, widget);
    connect(p.edit, &QPushButton::clicked, this, [this, page] { EditNetwork(page); });
    connect(p.add, &QPushButton::clicked, this, [this, page] { AddNetwork(page); });
    connect(p.remove, &QPushButton::clicked, this, [this, page] { DeleteNetworks(page); });
    // A double-click takes the same path as the Edit button.
    connect(p.list, &QTreeWidget::itemDoubleClicked, this, [this, page] { EditNetwork(page); });
    auto* column = new QVBoxLayout;
    column->addWidget(p.edit);
    column->addWidget(p.add);
    column->addWidget(p.remove);
    column->addStretch();
    auto* row = new QHBoxLayout(widget);
    row->addWidget(p.list, 1);
    row->addLayout(column);
    return widget;
}

QWidget* IntranetParametersDialog::MakeWindowsPage() {
    auto* widget = new QWidget(pages_);
    startHour_ = MakeSpin("startHourSpin", 0, 23, 0, widget);
    startMinute_ = MakeSpin("startMinuteSpin", 0, 59, 0, widget);
    endHour_ = MakeSpin("endHourSpin", 0, 23, 0, widget);
    endMinute_ = MakeSpin("endMinuteSpin", 0, 59, 0, widget);
    addWindow_ = MakeButton(QStringLiteral("添加"), QStringLiteral("BtnAddTime"), widget);
    deleteWindow_ = MakeButton(QStringLiteral("删除"), QStringLiteral("BtnDeleteTime"), widget);
    windows_ = new QTreeWidget(widget);
    windows_->setObjectName(QStringLiteral("networkList"));
    // Columns 0 and 2 hold fixed words, and columns 1 and 3 hold the start and end times that
    // Parameters() reads back.
    windows_->setColumnCount(4);
    windows_->setHeaderHidden(true);
    windows_->setRootIsDecorated(false);
    windows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(addWindow_, &QPushButton::clicked, this, &IntranetParametersDialog::AddScanWindow);
    connect(deleteWindow_, &QPushButton::clicked, this,
            &IntranetParametersDialog::DeleteScanWindows);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("起始时间"), widget), 0, 0);
    grid->addWidget(startHour_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral(":"), widget), 0, 2);
    grid->addWidget(startMinute_, 0, 3);
    grid->addWidget(addWindow_, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("终止时间"), widget), 1, 0);
    grid->addWidget(endHour_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral(":"), widget), 1, 2);
    grid->addWidget(endMinute_, 1, 3);
    grid->addWidget(deleteWindow_, 1, 4);
    auto* note = new QLabel(QStringLiteral("不设定时段时，探测器从启动起一直检测；"
                                           "终止时间早于起始时间的时段跨越午夜。"),
                            widget);
    note->setWordWrap(true);
    auto* column = new QVBoxLayout(widget);
    column->addLayout(grid);
    column->addWidget(windows_, 1);
    column->addWidget(note);
    return widget;
}

QTreeWidget* IntranetParametersDialog::List(Page page) const {
    // Any value other than PageInside selects the watched list.
    return networks_[page == PageInside ? PageInside : PageWatched].list;
}

std::vector<IntranetNetwork> IntranetParametersDialog::Networks(Page page) const {
    std::vector<IntranetNetwork> out;
    const QTreeWidget* list = List(page);
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        out.push_back({list->topLevelItem(row)->text(0), list->topLevelItem(row)->text(1)});
    return out;
}

void IntranetParametersDialog::AppendNetwork(Page page, const IntranetNetwork& network) {
    List(page)->addTopLevelItem(new QTreeWidgetItem({network.net, network.mask}));
}

void IntranetParametersDialog::AppendWindow(const ScanWindow& window) {
    windows_->addTopLevelItem(new QTreeWidgetItem(
        {QStringLiteral("每天从"), window.start, QStringLiteral("到"), window.end}));
}

void IntranetParametersDialog::ShowPage(Page page) {
    pages_->setCurrentIndex(page);
}

void IntranetParametersDialog::LoadIntranetParameters(const QByteArray& text) {
    IntranetParameters p;
    // The parse result is applied even when it is not well formed; the widgets take whatever p
    // holds. Rows are appended to anything the lists already contain.
    const bool wellFormed = lk::LoadIntranetParameters(text, p);
    // loading_ covers only the widget fills, so the spin and check signals fired here leave
    // changed_ alone.
    loading_ = true;
    for (const IntranetNetwork& n : p.watched)
        AppendNetwork(PageWatched, n);
    for (const IntranetNetwork& n : p.inside)
        AppendNetwork(PageInside, n);
    gateway_->setText(p.gateway);
    interval_->setValue(p.interval);
    for (const ScanWindow& w : p.windows)
        AppendWindow(w);
    for (int i = 0; i < IntranetParameters::kCheckItems; ++i)
        checks_->item(i)->setCheckState(p.checks[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
    loading_ = false;
    // The error is shown only after loading has finished, so the dialog already shows what could
    // be read.
    if (!wellFormed)
        Tell(QStringLiteral("参数设置"), QStringLiteral("探测器端配置文件有错误，请重新设置其参数"),
             MessageBox::Icon::Error);
}

IntranetParameters IntranetParametersDialog::Parameters() const {
    IntranetParameters p;
    p.watched = Networks(PageWatched);
    p.inside = Networks(PageInside);
    p.gateway = gateway_->text();
    p.interval = interval_->value();
    for (int row = 0; row < windows_->topLevelItemCount(); ++row)
        p.windows.push_back(
            {windows_->topLevelItem(row)->text(1), windows_->topLevelItem(row)->text(3)});
    for (int i = 0; i < IntranetParameters::kCheckItems; ++i)
        p.checks[std::size_t(i)] = checks_->item(i)->checkState() == Qt::Checked;
    return p;
}

void IntranetParametersDialog::AddNetwork(Page page) {
    // The warning only informs; the input dialog still opens.
    if (page == PageWatched && WarnBeforeFirstNetwork(Networks(PageWatched)))
        Tell(QStringLiteral("注意"),
             QStringLiteral("如果您希望使用IP<->MAC对应关系改变的功能，第一个希望监控的网段必须为"
                            "内网探测器所在的子网。否则IP<->MAC检测会产生误报"),
             MessageBox::Icon::Warning);
    // Row -1 opens the dialog for adding, checked against a copy of the current rows.
    IntranetNetworkDialog input(Networks(page), -1, this);
    // Any result other than Accepted leaves the list and changed_ untouched.
    if (runInput(input) != QDialog::Accepted)
        return;
    AppendNetwork(page, input.Network());
    changed_ = true;
}

void IntranetParametersDialog::EditNetwork(Page page) {
    QTreeWidget* list = List(page);
    QTreeWidgetItem* item = list->currentItem();
    // With extended selection the current item can be unselected; editing needs one that is both
    // current and selected.
    if (!item || !item->isSelected())
        return;
    // The row index lets the input dialog prefill from this row.
    const int row = list->indexOfTopLevelItem(item);
    IntranetNetworkDialog input(Networks(page), row, this);
    if (runInput(input) != QDialog::Accepted)
        return;
    const IntranetNetwork n = input.Network();
    item->setText(0, n.net);
    item->setText(1, n.mask);
    changed_ = true;
}

void IntranetParametersDialog::DeleteNetworks(Page page) {
    const QList<QTreeWidgetItem*> selected = List(page)->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a QTreeWidgetItem removes it from its tree, so no separate take is needed.
    qDeleteAll(selected);
    changed_ = true;
}

void IntranetParametersDialog::AddScanWindow() {
    const QString start = ScanTimeText(startHour_->value(), startMinute_->value());
    const QString end = ScanTimeText(endHour_->value(), endMinute_->value());
    const QString warning = QStringLiteral("警告");
    // Each failed check shows its own warning and adds no row.
    switch (CheckScanWindow(start, end)) {
    case ScanWindowCheck::SameTimes:
        Tell(warning, QStringLiteral("起始时间和终止时间不能相同"), MessageBox::Icon::Warning);
        return;
    case ScanWindowCheck::BadStart:
        Tell(warning, QStringLiteral("起始时间不合法"), MessageBox::Icon::Warning);
        return;
    case ScanWindowCheck::BadEnd:
        Tell(warning, QStringLiteral("结束时间不合法"), MessageBox::Icon::Warning);
        return;
    case ScanWindowCheck::Ok:
        break;
    }
    AppendWindow({start, end});
    changed_ = true;
}

void IntranetParametersDialog::DeleteScanWindows() {
    const QList<QTreeWidgetItem*> selected = windows_->selectedItems();
    if (selected.isEmpty())
        return;
    qDeleteAll(selected);
    changed_ = true;
}

void IntranetParametersDialog::UpdateIdleState() {
    // Edit and Delete are enabled only while their list has a selection. The Add buttons always
    // stay enabled.
    for (const NetworkPage& p : networks_) {
        const bool selected = !p.list->selectedItems().isEmpty();
        p.edit->setEnabled(selected);
        p.remove->setEnabled(selected);
    }
    deleteWindow_->setEnabled(!windows_->selectedItems().isEmpty());
    // OK is enabled only after some change.
    ok_->setEnabled(changed_);
}

// fromQuit skips the confirmation, because Quit has already asked.
bool IntranetParametersDialog::SaveIntranetParameters(bool fromQuit) {
    if (!fromQuit && Ask(kInfo, QStringLiteral("确定修改探测器参数吗？"),
                         MessageBox::Icon::Warning) != MessageBox::Answer::Yes)
        return false;
    const IntranetParameters p = Parameters();
    // Watched networks require at least one inside network. An empty watched list passes with any
    // inside list.
    if (!p.watched.empty() && p.inside.empty()) {
        Tell(QStringLiteral("警告"), QStringLiteral("请输入企业内网范围"),
             MessageBox::Icon::Warning);
        ShowPage(PageInside);
        return false;
    }
    // The first watched network not covered by the inside ranges is reported, then shown as the
    // current row on its page.
    if (const std::optional<qsizetype> outside = FirstUncontained(p.watched, p.inside)) {
        const IntranetNetwork& n = p.watched[std::size_t(*outside)];
        Tell(kInfo,
             QStringLiteral("企业内网范围内没有发现该被监听网络") + QStringLiteral("IP:") + n.net +
                 QStringLiteral("  Mask:") + n.mask +
                 QStringLiteral("\r\n企业内网范围应该包括所有被监听网络，请检查"),
             MessageBox::Icon::Warning);
        ShowPage(PageWatched);
        List(PageWatched)->setCurrentItem(List(PageWatched)->topLevelItem(int(*outside)));
        return false;
    }
    // The text is built before the open-box test, so nothing is sent when the save stops there.
    const QByteArray text = WriteIntranetParameters(p);
    // When OpenBox() reports true, the save stops without sending and the dialog stays open.
    if (commands_.OpenBox())
        return false;

    QPointer<WaitingBox> box = commands_.ShowWaitingBox();
    box->SetButtonCaption(MessageCatalog::Message(27)); // "停止"
    box->SetButtonEnabled(true);
    box->AddLine(QStringLiteral("应用规则到探测器端"), WaitingIcon::Information);
    // The box waits modally; the acknowledgement arrives meanwhile and restarts the detector.
    box->hide();
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    // The box's event loop can handle the acknowledgement and destroy this dialog. The QPointers
    // show whether the dialog and the box still exist before they are touched.
    const QPointer<IntranetParametersDialog> self(this);
    commands_.SendParameters(key_, text);
    if (box)
        box->exec();
    if (self)
        accept();
    // Returns true once the parameters are sent, even if the dialog is already gone.
    return true;
}

void IntranetParametersDialog::Quit() {
    // On Yes the save runs without a second question. If its checks fail, the dialog stays open,
    // because this path does not reject.
    if (changed_ && Ask(kInfo, QStringLiteral("保存修改到探测器吗？"),
                        MessageBox::Icon::Information) == MessageBox::Answer::Yes) {
        SaveIntranetParameters(true);
        return;
    }
    // Reached when nothing changed or the operator declined to save; the changes are dropped.
    reject();
}

void IntranetParametersDialog::RestartAfterSet() {
    // The waits let every event through, this dialog's end included: the restart keeps its
    // own copies of what it needs.
    IntranetRestart(commands_, console_, restartLimits).Run(key_);
}

} // namespace lk
