/*
 * Declares the view that pages through the syslog table, kPageSize rows at a time, with the shown
 * offset and the requested offset kept apart.
 */
#pragma once
#include "tallyglass/AlertTableModel.h"
#include "tallyglass/ArchiveSql.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace tallyglass {

class QueryRunner;
class QueryStatus;
class SysLogFilterBar;

// The console's system log (the "syslog" table), newest first, a page at a time.
class SysLogView : public QWidget {
    Q_OBJECT
public:
    // Both the page size sent to the query and the step of Next and Previous.
    static constexpr int kPageSize = 200;

    SysLogView(QueryRunner& runner, QWidget* parent = nullptr);

    void Apply();
    void NextPage();
    void PreviousPage();

    const SysLogTableModel& Model() const { return model_; }
    QueryStatus& Status() const { return *status_; }

private:
    void Request(int offset);
    void UpdateButtons();

    QueryRunner& runner_;
    SysLogFilterBar* bar_;
    QTableView* table_;
    QPushButton* previous_;
    QPushButton* next_;
    QueryStatus* status_;
    SysLogTableModel model_;

    SysLogFilter filter_;
    bool haveFilter_ = false;
    // Offset of the rows on screen.
    int offset_ = 0;
    // Offset of the pending request; copied into offset_ only when its rows arrive.
    int requestedOffset_ = 0;
    bool more_ = false;
    quint64 request_ = 0;
};

} // namespace tallyglass
