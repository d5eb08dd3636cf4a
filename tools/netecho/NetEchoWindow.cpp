/*
 * Builds the ping window and starts one tab per run. The top row holds an editable target box that
 * keeps a history, and four option spinners whose ranges follow the PingOptions limits.
 * StartTarget reads those spinners into a PingOptions, checks the target, adds a PingPane tab and
 * asks it to start. Each pane reports through stateChanged, which the window turns into a tab
 * icon, and closing a tab deletes its pane.
 */
#include "netecho/NetEchoWindow.h"

#include "netecho/PingCommand.h"
#include "netecho/PingPane.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace netecho {

NetEchoWindow::NetEchoWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Ping"));
    auto* central = new QWidget(this);
    target_ = new QComboBox(central);
    target_->setEditable(true);
    target_->setInsertPolicy(QComboBox::InsertAtTop);
    target_->lineEdit()->setPlaceholderText(QStringLiteral("IP 地址或主机名"));
    target_->setMinimumContentsLength(24);

    // A default-built PingOptions seeds every spinner, so the form opens on the same values a run
    // would get with no edits.
    const PingOptions defaults;
    count_ = new QSpinBox(central);
    // Zero is the bottom of the range and is shown as the special text instead of a number,
    // matching a count of 0 that pings until stopped.
    count_->setRange(0, PingOptions::kMaxCount);
    count_->setSpecialValueText(QStringLiteral("不限"));
    count_->setValue(defaults.count);
    interval_ = new QDoubleSpinBox(central);
    // The interval is edited in seconds but kept in milliseconds; the limits are divided by 1000
    // here and StartTarget multiplies the value back.
    interval_->setRange(PingOptions::kMinIntervalMs / 1000.0, PingOptions::kMaxIntervalMs / 1000.0);
    interval_->setDecimals(1);
    interval_->setSingleStep(0.5);
    interval_->setSuffix(QStringLiteral(" 秒"));
    interval_->setValue(defaults.intervalMs / 1000.0);
    size_ = new QSpinBox(central);
    size_->setRange(0, PingOptions::kMaxSize);
    size_->setSuffix(QStringLiteral(" 字节"));
    size_->setValue(defaults.size);
    timeout_ = new QSpinBox(central);
    timeout_->setRange(1, PingOptions::kMaxTimeout);
    timeout_->setSuffix(QStringLiteral(" 秒"));
    timeout_->setValue(defaults.timeoutSec);
    auto* start = new QPushButton(QStringLiteral("Ping"), central);
    start->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("目标"), central));
    row->addWidget(target_, 2);
    row->addWidget(new QLabel(QStringLiteral("次数"), central));
    row->addWidget(count_);
    row->addWidget(new QLabel(QStringLiteral("间隔"), central));
    row->addWidget(interval_);
    row->addWidget(new QLabel(QStringLiteral("大小"), central));
    row->addWidget(size_);
    row->addWidget(new QLabel(QStringLiteral("超时"), central));
    row->addWidget(timeout_);
    row->addWidget(start);

    pages_ = new QTabWidget(central);
    pages_->setTabsClosable(true);
    pages_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(row);
    layout->addWidget(pages_);
    setCentralWidget(central);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);

    connect(start, &QPushButton::clicked, this, &NetEchoWindow::StartTarget);
    // Pressing Enter in the combo's line edit starts a run just like the button.
    connect(target_->lineEdit(), &QLineEdit::returnPressed, this, &NetEchoWindow::StartTarget);
    // The page leaves the tabs first and is deleted later, so the widget is not destroyed while
    // the tab widget is still emitting this signal.
    connect(pages_, &QTabWidget::tabCloseRequested, this, [this](int index) {
        QWidget* page = pages_->widget(index);
        pages_->removeTab(index);
        page->deleteLater(); // its session ends with it
    });
    resize(900, 560);
}

void NetEchoWindow::Ping(const QString& target) {
    target_->setCurrentText(target);
    StartTarget();
}

void NetEchoWindow::StartTarget() {
    const QString text = target_->currentText().trimmed();
    const auto checked = PingTarget::Check(text);
    // A refused target only updates the status line; no tab is created and the history is left
    // alone.
    if (const auto* reason = std::get_if<QString>(&checked)) {
        status_->setText(*reason);
        return;
    }
    PingOptions options;
    options.count = count_->value();
    // Rounding rather than truncating keeps a value such as 1.5 seconds at exactly 1500 ms even
    // when the double lands slightly below it.
    options.intervalMs = int(std::lround(interval_->value() * 1000));
    options.size = size_->value();
    options.timeoutSec = timeout_->value();
    auto* pane = new PingPane(pages_);
    const int index = pages_->addTab(pane, text);
    // Each state change looks up the pane's tab again, since closing earlier tabs shifts its
    // index; a pane no longer in the tabs gives -1 and is skipped.
    connect(pane, &PingPane::stateChanged, this, [this, pane] {
        const int at = pages_->indexOf(pane);
        if (at >= 0)
            pages_->setTabIcon(at, pane->Running() ? style()->standardIcon(QStyle::SP_MediaPlay)
                                                   : QIcon());
    });
    pages_->setCurrentIndex(index);
    // Only new targets go into the history, at the top, so repeated runs of one target add no
    // duplicates.
    if (target_->findText(text) < 0)
        target_->insertItem(0, text);
    // When the session refuses the run the tab stays, and the pane shows the reason in its own
    // summary.
    status_->setText(pane->Start(text, options) ? QString() : QStringLiteral("没有开始"));
}

} // namespace netecho
