#pragma once
#include "tallyglass/AlertTableModel.h"
#include "tallyglass/KeysetPager.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace tallyglass {

class AlertFilterBar;
class AlertRecordDialog;
class QueryRunner;
class QueryStatus;

// The history: the filter bar over a table of one page of alerts, newest first, with moves to
// the newest, newer, older and oldest page; a double click shows the alert, and the current
// result can be exported.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    HistoryView(QueryRunner& runner, QWidget* parent = nullptr);

    // Reads the bar and shows the newest page of its filter.
    void Apply();
    // Shows a filter in the bar and applies it.
    void ApplyFilter(const AlertFilter& filter);
    void Move(PageMove move);
    void ShowDetails(int row);
    // The current result into a CSV file.
    void ExportTo(const QString& path);

    const AlertFilter& Filter() const { return filter_; }
    const AlertTableModel& Model() const { return model_; }
    QueryStatus& Status() const { return *status_; }
    AlertRecordDialog* Details() const { return details_; }

signals:
    // A new filter was applied (the summary follows it).
    void filterApplied(const tallyglass::AlertFilter& filter);

private:
    void Connect();
    void Request(PageMove move);
    void CancelRunning();
    void UpdateButtons();
    void ChooseExportFile();
    QString PageText() const;

    QueryRunner& runner_;
    AlertFilterBar* bar_;
    QTableView* table_;
    QPushButton* newest_;
    QPushButton* newer_;
    QPushButton* older_;
    QPushButton* oldest_;
    QPushButton* export_;
    QueryStatus* status_;
    AlertRecordDialog* details_ = nullptr;

    AlertTableModel model_;
    KeysetPager pager_;
    AlertFilter filter_;
    bool haveFilter_ = false;
    quint64 pageRequest_ = 0;
    PageMove pageMove_ = PageMove::Newest;
    quint64 detailRequest_ = 0;
    quint64 exportRequest_ = 0;
};

} // namespace tallyglass
