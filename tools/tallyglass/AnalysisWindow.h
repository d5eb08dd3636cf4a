#pragma once
#include <QMainWindow>
#include <memory>

class QTabWidget;

namespace tallyglass {

class HistoryView;
class QueryRunner;
class SummaryView;
class SysLogView;

// "日志分析": the history, the summary and the system log of one installation's log
// database. All queries run on one worker thread; the window only shows their answers.
class AnalysisWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit AnalysisWindow(const QString& appPath, QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    // The first queries: the newest alerts and system log entries of the default filters.
    void Start();

    HistoryView& History() const { return *history_; }
    SummaryView& Summary() const { return *summary_; }
    SysLogView& SysLog() const { return *sysLog_; }
    QTabWidget& Tabs() const { return *tabs_; }

private:
    std::unique_ptr<QueryRunner> runner_; // ends its thread before the views go
    QTabWidget* tabs_;
    HistoryView* history_;
    SummaryView* summary_;
    SysLogView* sysLog_;
};

} // namespace tallyglass
