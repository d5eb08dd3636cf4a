#pragma once
#include "tallyglass/ArchiveReader.h"

#include <QWidget>

class QBarSet;
class QChart;
class QChartView;
class QLabel;
class QTableWidget;

namespace tallyglass {

class QueryRunner;
class QueryStatus;

// The summary of the history's filter: alerts per hour as bars and the top 10 sources,
// destinations, events and detectors. Clicking a bar or an entry narrows the history to it.
class SummaryView : public QWidget {
    Q_OBJECT
public:
    SummaryView(QueryRunner& runner, QWidget* parent = nullptr);

    // The filter to summarise; the summary is read again when the view is shown.
    void SetFilter(const AlertFilter& filter);
    void Refresh();

    const AlertSummary& Summary() const { return summary_; }
    const QList<HourCount>& Bars() const { return bars_; }
    QueryStatus& Status() const { return *status_; }

    // What a click on a bar or on entry `row` of a list does.
    void ClickBar(int index);
    enum class List { Sources, Destinations, Events, Detectors };
    void ClickEntry(List list, int row);

signals:
    void narrowRequested(const tallyglass::AlertFilter& filter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show(const AlertSummary& summary);
    void FillList(QTableWidget* table, const QList<CountedItem>& items, bool withKey);
    QTableWidget* MakeList(const char* name, const QStringList& titles);

    QueryRunner& runner_;
    QChart* chart_;
    QChartView* chartView_;
    QLabel* total_;
    QTableWidget* sources_;
    QTableWidget* destinations_;
    QTableWidget* events_;
    QTableWidget* detectors_;
    QueryStatus* status_;

    AlertFilter filter_;
    bool haveFilter_ = false;
    bool stale_ = true;
    quint64 request_ = 0;
    AlertSummary summary_;
    QList<HourCount> bars_;
};

} // namespace tallyglass
