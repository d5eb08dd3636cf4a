/*
 * Builds the set-up window: fields for the log database, alert limits, clock sync and bind
 * address, with buttons to save, reload, test the connection and ask the running console to reopen
 * its log store. Values flow from InstallationSetup::Load into the widgets through ShowValues,
 * back out as text through Entry, then through CheckSetup and Apply. The resulting records go to
 * the console through ConsoleNotifier, whose finished signal completes the status text. A refusal
 * moves focus to the widget fieldWidgets_ maps its field to. The connection test runs on
 * DatabaseProbe so the window keeps responding while it connects.
 */
#include "cfgdesk/SetupWindow.h"

#include "cfgdesk/ConsoleNotifier.h"
#include "cfgdesk/DatabaseProbe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cfgdesk {

namespace {

QLineEdit* NewField(const char* objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    return edit;
}

} // namespace

SetupWindow::SetupWindow(const QString& appPath, QWidget* parent)
    : QWidget(parent), setup_(appPath), notifier_(new ConsoleNotifier(appPath, this)),
      probe_(new DatabaseProbe(this)) {
    // The console looks for this title to know that the set-up tool is open.
    setWindowTitle(QStringLiteral("参数设置"));

    // The log database.
    auto* dbBox = new QGroupBox(QStringLiteral("日志数据库"), this);
    sqlite_ = new QRadioButton(QStringLiteral("SQLite 数据库文件"), dbBox);
    postgres_ = new QRadioButton(QStringLiteral("PostgreSQL 数据库服务器"), dbBox);
    // Grouping makes the two kind buttons exclusive, so exactly one is checked once ShowValues has
    // run.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(sqlite_);
    kinds->addButton(postgres_);
    path_ = NewField("sqlitePath", dbBox);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), dbBox);
    host_ = NewField("postgresHost", dbBox);
    port_ = NewField("postgresPort", dbBox);
    database_ = NewField("postgresDatabase", dbBox);
    user_ = NewField("postgresUser", dbBox);
    testButton_ = new QPushButton(QStringLiteral("测试连接"), dbBox);
    auto* reopen = new QPushButton(QStringLiteral("重新打开日志库"), dbBox);
    reopen->setToolTip(QStringLiteral("让运行中的控制台重新打开日志数据库（例如在 PostgreSQL "
                                      "客户端的密码文件改过之后）"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_);
    pathRow->addWidget(browse);
    auto* dbForm = new QFormLayout;
    dbForm->addRow(sqlite_);
    dbForm->addRow(QStringLiteral("文件路径"), pathRow);
    dbForm->addRow(postgres_);
    dbForm->addRow(QStringLiteral("服务器"), host_);
    dbForm->addRow(QStringLiteral("端口"), port_);
    dbForm->addRow(QStringLiteral("数据库"), database_);
    dbForm->addRow(QStringLiteral("用户"), user_);
    auto* note = new QLabel(
        QStringLiteral("密码不保存在这里：PostgreSQL 客户端从它自己的密码文件取得。"), dbBox);
    note->setWordWrap(true);
    dbForm->addRow(note);
    auto* dbButtons = new QHBoxLayout;
    dbButtons->addWidget(testButton_);
    dbButtons->addWidget(reopen);
    dbButtons->addStretch();
    dbForm->addRow(dbButtons);
    dbBox->setLayout(dbForm);

    // The alert window and the clock.
    auto* alertBox = new QGroupBox(QStringLiteral("告警窗口"), this);
    groupCount_ = NewField("groupCount", alertBox);
    alertCount_ = NewField("alertCount", alertBox);
    clockSync_ = new QCheckBox(QStringLiteral("向探测器同步控制台的时钟"), alertBox);
    auto* alertForm = new QFormLayout(alertBox);
    alertForm->addRow(QStringLiteral("保留的告警组数 (%1-%2)")
                          .arg(SetupValues::kMinCount)
                          .arg(SetupValues::kMaxGroupCount),
                      groupCount_);
    alertForm->addRow(QStringLiteral("每组保留的告警数 (%1-%2)")
                          .arg(SetupValues::kMinCount)
                          .arg(SetupValues::kMaxAlertCount),
                      alertCount_);
    alertForm->addRow(clockSync_);

    // The console's own address.
    auto* bindBox = new QGroupBox(QStringLiteral("控制台地址"), this);
    bindAddress_ = NewField("bindAddress", bindBox);
    auto* bindForm = new QFormLayout(bindBox);
    bindForm->addRow(QStringLiteral("本机 IP 地址"), bindAddress_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    auto* reload = buttons->addButton(QStringLiteral("重新读取"), QDialogButtonBox::ResetRole);
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    save->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbBox);
    layout->addWidget(alertBox);
    layout->addWidget(bindBox);
    layout->addWidget(status_);
    layout->addStretch();
    layout->addWidget(buttons);

    // Lets ShowRefusal find the widget for a refused field; ClockSync maps to the checkbox, which
    // gets focus but has no text to select.
    fieldWidgets_ = {
        {int(SetupField::SqlitePath), path_},
        {int(SetupField::PostgresHost), host_},
        {int(SetupField::PostgresPort), port_},
        {int(SetupField::PostgresDatabase), database_},
        {int(SetupField::PostgresUser), user_},
        {int(SetupField::GroupCount), groupCount_},
        {int(SetupField::AlertCount), alertCount_},
        {int(SetupField::ClockSync), clockSync_},
        {int(SetupField::BindAddress), bindAddress_},
    };

    // Only sqlite_ is connected; because the two buttons are exclusive, checking postgres_ also
    // toggles sqlite_ off.
    connect(sqlite_, &QRadioButton::toggled, this, &SetupWindow::UpdateDatabaseFields);
    connect(browse, &QPushButton::clicked, this, [this] {
        // A save dialog with DontConfirmOverwrite lets the operator name a file that does not
        // exist yet, with no overwrite prompt for one that does; the chosen path is put in the
        // field as returned.
        const QString file =
            QFileDialog::getSaveFileName(this, QStringLiteral("日志数据库文件"), setup_.AppPath(),
                                         QString(), nullptr, QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            path_->setText(file);
    });
    connect(testButton_, &QPushButton::clicked, this, &SetupWindow::TestConnection);
    connect(reopen, &QPushButton::clicked, this, &SetupWindow::ReopenLogStore);
    connect(save, &QPushButton::clicked, this, &SetupWindow::Save);
    connect(reload, &QPushButton::clicked, this, &SetupWindow::Reload);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Re-enables the button that TestConnection disabled, and shows the probe's text in red when
    // it failed.
    connect(probe_, &DatabaseProbe::finished, this, [this](bool ok, const QString& text) {
        testButton_->setEnabled(true);
        ShowStatus(text, !ok);
    });
    setMinimumWidth(520);
    // Fills the fields from the files before the window is first shown.
    Reload();
}

void SetupWindow::Reload() {
    // loaded_ is kept because Entry needs to know whether the installation had an address.
    loaded_ = setup_.Load();
    ShowValues(loaded_.values);
    // Problems are shown in red; with none, the empty join clears the status line.
    ShowStatus(loaded_.problems.join(QLatin1Char('\n')), !loaded_.problems.isEmpty());
}

void SetupWindow::ShowValues(const SetupValues& v) {
    // With no usable database the form shows SQLite, "log/syslog.db" and port 5432, so saving
    // without edits would write that setting.
    const DatabaseSetting d = v.database.value_or(DatabaseSetting{
        DatabaseSetting::Kind::SQLite, QStringLiteral("log/syslog.db"), {}, 5432, {}, {}});
    (d.kind == DatabaseSetting::Kind::SQLite ? sqlite_ : postgres_)->setChecked(true);
    // The path field is cleared when PostgreSQL is shown; for SQLite the server fields show the
    // setting's empty values and port 5432.
    path_->setText(d.kind == DatabaseSetting::Kind::SQLite ? d.path : QString());
    host_->setText(d.host);
    port_->setText(QString::number(d.port));
    database_->setText(d.database);
    user_->setText(d.user);
    groupCount_->setText(QString::number(v.groupCount));
    alertCount_->setText(QString::number(v.alertCount));
    clockSync_->setChecked(v.clockSync);
    bindAddress_->setText(v.bindAddress);
    // Called directly because setChecked emits no toggled signal when the state does not change.
    UpdateDatabaseFields();
}

void SetupWindow::UpdateDatabaseFields() {
    const bool file = sqlite_->isChecked();
    path_->setEnabled(file);
    for (QLineEdit* edit : {host_, port_, database_, user_})
        edit->setEnabled(!file);
}

DatabaseEntry SetupWindow::DatabaseFields() const {
    DatabaseEntry e;
    e.kind =
        sqlite_->isChecked() ? DatabaseSetting::Kind::SQLite : DatabaseSetting::Kind::PostgreSQL;
    e.path = path_->text();
    // Only the host is trimmed here; the other fields pass as typed, so CheckSetup refuses
    // surrounding blanks in them.
    e.host = host_->text().trimmed();
    e.port = port_->text();
    e.database = database_->text();
    e.user = user_->text();
    return e;
}

SetupEntry SetupWindow::Entry() const {
    SetupEntry entry;
    entry.database = DatabaseFields();
    entry.groupCount = groupCount_->text();
    entry.alertCount = alertCount_->text();
    // The checkbox always yields "0" or "1", the only values CheckSetup accepts.
    entry.clockSync = clockSync_->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // An installation without an address is not made to have one.
    if (!bindAddress_->text().trimmed().isEmpty() || !loaded_.values.bindAddress.isEmpty())
        entry.bindAddress = bindAddress_->text();
    return entry;
}

void SetupWindow::Save() {
    // A save while a notification is still being sent is ignored, so single-shot handlers never
    // pile up on one send.
    if (notifier_->Busy())
        return;
    // Checked against a fresh Load, so a field Entry leaves out keeps the value the file holds
    // now.
    const auto checked = CheckSetup(Entry(), setup_.Load().values);
    if (const auto* refusal = std::get_if<SetupRefusal>(&checked)) {
        ShowRefusal(*refusal);
        return;
    }
    const InstallationSetup::Outcome outcome = setup_.Apply(std::get<SetupValues>(checked));
    QStringList lines = outcome.changes;
    if (!outcome.failure.isEmpty())
        lines << outcome.failure;
    if (lines.isEmpty())
        lines << QStringLiteral("没有改动");
    const bool failed = !outcome.failure.isEmpty();
    // Reloading after Apply makes the fields show what the files now hold, including after a write
    // that stopped partway.
    loaded_ = setup_.Load();
    ShowValues(loaded_.values);
    ShowStatus(lines.join(QLatin1Char('\n')), failed);
    // With no records nothing was written, so the console is not contacted.
    if (outcome.records.isEmpty())
        return;
    // A single-shot connection runs once and then disconnects; lines and failed are captured by
    // value so the message can be completed later.
    connect(
        notifier_, &ConsoleNotifier::finished, this,
        [this, lines, failed](bool delivered) {
            ShowStatus(lines.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                           (delivered ? QStringLiteral("已通知运行中的控制台")
                                      : QStringLiteral("控制台没有运行，下次启动时生效")),
                       failed);
        },
        Qt::SingleShotConnection);
    notifier_->Send(outcome.records);
}

void SetupWindow::TestConnection() {
    // Only the database fields are checked; the empty base values do not matter, because the
    // result is used for its database alone.
    const auto checked = CheckSetup(SetupEntry{DatabaseFields(), {}, {}, {}, {}}, SetupValues{});
    if (const auto* refusal = std::get_if<SetupRefusal>(&checked)) {
        ShowRefusal(*refusal);
        return;
    }
    lk::DbTarget target = std::get<SetupValues>(checked).database->Target();
    // The target goes through its connection string and Parse with the app path, so a relative
    // SQLite path is probed where the console would open it; if either step fails, the unresolved
    // target is probed.
    if (const auto conn = target.ConnectionString()) {
        if (const auto resolved = lk::DbTarget::Parse(*conn, setup_.AppPath()))
            target = *resolved;
    }
    // Start refuses while an earlier probe runs; the button and status are then left unchanged.
    if (probe_->Start(target)) {
        testButton_->setEnabled(false);
        ShowStatus(QStringLiteral("正在连接..."));
    }
}

void SetupWindow::ReopenLogStore() {
    // Same guard as in Save, for the same reason.
    if (notifier_->Busy())
        return;
    connect(
        notifier_, &ConsoleNotifier::finished, this,
        [this](bool delivered) {
            ShowStatus(delivered ? QStringLiteral("已请控制台重新打开日志库")
                                 : QStringLiteral("控制台没有运行"),
                       !delivered);
        },
        Qt::SingleShotConnection);
    notifier_->Send({InstallationSetup::ReopenLogStore()});
}

void SetupWindow::ShowRefusal(const SetupRefusal& refusal) {
    ShowStatus(refusal.reason + QStringLiteral("\n没有写入任何文件"), true);
    // value returns null for a field with no widget, so only the status is shown.
    if (QWidget* field = fieldWidgets_.value(int(refusal.field))) {
        field->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
}

void SetupWindow::ShowStatus(const QString& text, bool problem) {
    status_->setText(text);
    // An empty style sheet resets the label after an earlier red message.
    status_->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
}

} // namespace cfgdesk
