#include "rulepull/PullWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace rulepull {

PullWindow::PullWindow(LibraryUpdate& update, QWidget* parent)
    : QWidget(parent), update_(update), status_(new QLabel(this)),
      progress_(new QProgressBar(this)), result_(new QLabel(this)),
      close_(new QPushButton(QStringLiteral("关闭"), this)) {
    setWindowTitle(QStringLiteral("在线升级"));
    status_->setObjectName(QStringLiteral("status"));
    progress_->setObjectName(QStringLiteral("progress"));
    result_->setObjectName(QStringLiteral("result"));
    close_->setObjectName(QStringLiteral("close"));
    status_->setText(QStringLiteral("正在连接升级服务器..."));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result_->setMinimumWidth(360);
    progress_->setRange(0, 0); // busy until the library's size is known

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
    layout->addWidget(result_);
    layout->addLayout(buttons);

    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    connect(&update_, &LibraryUpdate::stageChanged, this,
            [this](LibraryUpdate::Stage stage) { status_->setText(StageText(stage)); });
    connect(&update_, &LibraryUpdate::progress, this, [this](qint64 received, qint64 total) {
        progress_->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        progress_->setValue(int(qMin(received, total)));
    });
    connect(&update_, &LibraryUpdate::finished, this, &PullWindow::ShowResult);
}

QString PullWindow::StageText(LibraryUpdate::Stage stage) {
    switch (stage) {
    case LibraryUpdate::Stage::Announcement:
        return QStringLiteral("正在获取升级信息...");
    case LibraryUpdate::Stage::Library:
        return QStringLiteral("正在下载规则库...");
    case LibraryUpdate::Stage::Checking:
        return QStringLiteral("正在校验规则库...");
    case LibraryUpdate::Stage::Installing:
        return QStringLiteral("正在安装规则库...");
    }
    return {};
}

QString PullWindow::ResultText(const PullResult& result) {
    using Kind = PullResult::Kind;
    switch (result.kind) {
    case Kind::Updated:
        return QStringLiteral("已安装新版本规则库 %1（原版本 %2）。")
            .arg(result.offered,
                 result.installed.isEmpty() ? QStringLiteral("无") : result.installed);
    case Kind::UpToDate:
        return QStringLiteral("规则库 %1 已是最新版本。").arg(result.installed);
    case Kind::Failed:
        return QStringLiteral("升级失败，规则库未作改动。\n原因：") + result.reason;
    case Kind::BadConfig:
        return QStringLiteral("升级设置有误，规则库未作改动。\n原因：") + result.reason;
    }
    return result.reason;
}

void PullWindow::ShowResult(const PullResult& result) {
    const bool good = result.ExitCode() == 0;
    status_->setText(good ? QStringLiteral("在线升级完成") : QStringLiteral("在线升级失败"));
    progress_->setRange(0, 1);
    progress_->setValue(good ? 1 : 0);
    result_->setText(ResultText(result));
    close_->setDefault(true);
    close_->setFocus();
}

void PullWindow::closeEvent(QCloseEvent* event) {
    update_.Cancel(); // nothing while no run is going on
    event->accept();
}

} // namespace rulepull
