/*
 * Builds the main window with three tabs that share one QueryRunner. The history tab's filter is
 * fed into the summary, and a narrowing request from the summary is sent back to the history tab.
 */
#include "tallyglass/AnalysisWindow.h"

#include "tallyglass/HistoryView.h"
#include "tallyglass/QueryRunner.h"
#include "tallyglass/SummaryView.h"
#include "tallyglass/SysLogView.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>

namespace tallyglass {

// Member order matters: runner_ is declared first, so it exists before the views receive a
// reference to it.
AnalysisWindow::AnalysisWindow(const QString& appPath, QWidget* parent)
    : QMainWindow(parent), runner_(std::make_unique<QueryRunner>(appPath)),
      tabs_(new QTabWidget(this)), history_(new HistoryView(*runner_, tabs_)),
      summary_(new SummaryView(*runner_, tabs_)), sysLog_(new SysLogView(*runner_, tabs_)) {
    setObjectName(QStringLiteral("AnalysisWindow"));
    setWindowTitle(QStringLiteral("日志分析"));
    tabs_->addTab(history_, QStringLiteral("告警历史"));
    tabs_->addTab(summary_, QStringLiteral("统计"));
    tabs_->addTab(sysLog_, QStringLiteral("系统日志"));
    setCentralWidget(tabs_);
    statusBar()->addWidget(
        new QLabel(QStringLiteral("安装目录：%1").arg(QDir::toNativeSeparators(appPath)), this));
    resize(1200, 760);

    connect(history_, &HistoryView::filterApplied, summary_, &SummaryView::SetFilter);
    connect(summary_, &SummaryView::narrowRequested, this, [this](const AlertFilter& filter) {
        history_->ApplyFilter(filter);
        tabs_->setCurrentWidget(history_);
    });
}

AnalysisWindow::~AnalysisWindow() {
    // Ends the runner in the destructor body, before QMainWindow's destructor deletes the child
    // views that hold references to it.
    runner_.reset();
}

void AnalysisWindow::Start() {
    history_->Apply();
    sysLog_->Apply();
}

} // namespace tallyglass
