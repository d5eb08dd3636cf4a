/*
 * Shows the summary of one alert filter: a total, a bar chart of alerts per hour, and four top-10
 * tables. SetFilter stores the filter; Refresh asks the QueryRunner for a summary and keeps its id
 * in request_. The worker's signals are matched against that id, so answers to a replaced or
 * cancelled request are dropped. A failed or cancelled summary marks the view stale, so showing it
 * again reads the summary again. Show keeps the summary and its hour bars in members, because
 * clicks on a bar or a table row read them back to emit a narrowed filter.
 */
#include "tallyglass/SummaryView.h"

#include "public/ConsoleDateTime.h"
#include "tallyglass/FilterFields.h"
#include "tallyglass/QueryRunner.h"
#include "tallyglass/QueryStatus.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace tallyglass {

namespace {

// Above this many bars the hour labels would overlap: the axis keeps them only as tips.
constexpr int kMaxLabelledBars = 48;
// Up to this many bars the labels stand upright; more are turned to fit under their bars.
constexpr int kUprightLabelledBars = 12;
// Fewer bars than this keep the width they would have among this many, instead of one or two
// bars filling the whole chart.
constexpr int kBarWidthOf = 12;

// False for an empty list, so an empty chart gets the plain title and the long label format.
bool WithinOneDay(const QList<HourCount>& bars) {
    return !bars.isEmpty() && bars.first().hour.date() == bars.last().hour.date();
}

// The hours' labels, as short as they can be while they stay unique (as categories must be): the
// hour alone within one day, with the date within the labelled span, else all of it.
QString HourLabelFormat(const QList<HourCount>& bars) {
    // For example, 10:00 to 15:00 on one day gives "HH:00". Two days of 30 bars give "MM-dd
    // HH:00". Sixty bars, whose labels are hidden anyway, give the full date, which is also unique
    // across years.
    if (WithinOneDay(bars))
        return QStringLiteral("HH:00");
    if (bars.size() <= kMaxLabelledBars)
        return QStringLiteral("MM-dd HH:00");
    return QStringLiteral("yyyy-MM-dd HH:00");
}

} // namespace

SummaryView::SummaryView(QueryRunner& runner, QWidget* parent)
    : QWidget(parent), runner_(runner), chart_(new QChart), chartView_(new QChartView(this)),
      total_(new QLabel(this)), status_(new QueryStatus(this)) {
    setObjectName(QStringLiteral("SummaryView"));
    chart_->setTitle(QStringLiteral("每小时告警数"));
    chart_->legend()->hide();
    // The chart is handed to the view here, so chart_ needs no deletion of its own.
    chartView_->setChart(chart_); // the view owns the chart
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(240);
    total_->setObjectName(QStringLiteral("summaryTotal"));

    sources_ = MakeList("topSources", {QStringLiteral("攻击来源"), QStringLiteral("告警数")});
    destinations_ =
        MakeList("topDestinations", {QStringLiteral("攻击目标"), QStringLiteral("告警数")});
    events_ = MakeList("topEvents", {QStringLiteral("事件编号"), QStringLiteral("事件名称"),
                                     QStringLiteral("告警数")});
    detectors_ = MakeList("topDetectors", {QStringLiteral("探测器"), QStringLiteral("告警数")});

    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    refresh->setObjectName(QStringLiteral("refreshSummary"));
    auto* head = new QHBoxLayout;
    head->addWidget(total_, 1);
    head->addWidget(refresh);

    auto* lists = new QGridLayout;
    // Wraps each table in a titled box and parents the box to the view, which then owns it.
    auto group = [this](const char* title, QTableWidget* table) {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        auto* inner = new QVBoxLayout(box);
        inner->addWidget(table);
        return box;
    };
    lists->addWidget(group("前10个攻击来源", sources_), 0, 0);
    lists->addWidget(group("前10个攻击目标", destinations_), 0, 1);
    lists->addWidget(group("前10个事件", events_), 1, 0);
    lists->addWidget(group("前10个探测器", detectors_), 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(chartView_, 2);
    layout->addLayout(lists, 3);
    layout->addWidget(status_);

    connect(refresh, &QPushButton::clicked, this, &SummaryView::Refresh);
    // Cancellation goes through the runner with the current id. The cancelled signal that follows
    // is what clears request_.
    connect(status_, &QueryStatus::cancelRequested, this, [this] {
        if (request_)
            runner_.Cancel(request_);
    });
    const std::pair<QTableWidget*, List> tables[] = {{sources_, List::Sources},
                                                     {destinations_, List::Destinations},
                                                     {events_, List::Events},
                                                     {detectors_, List::Detectors}};
    for (const auto& [table, list] : tables) {
        connect(table, &QTableWidget::cellClicked, this,
                [this, list = list](int row, int) { ClickEntry(list, row); });
    }

    QueryWorker* worker = runner_.Worker();
    connect(worker, &QueryWorker::summaryReady, this,
            [this](quint64 id, const AlertSummary& summary) {
                // Answers to any other id belong to a request that was replaced or cancelled, or
                // to another view.
                if (id != request_)
                    return;
                request_ = 0;
                Show(summary);
                status_->Finish(QStringLiteral("统计完成"));
            });
    connect(worker, &QueryWorker::progress, this, [this](quint64 id, qint64 done, qint64 total) {
        if (id == request_)
            status_->Progress(done, total, QStringLiteral("正在统计：%1/%2").arg(done).arg(total));
    });
    connect(worker, &QueryWorker::failed, this, [this](quint64 id, const QString& reason) {
        if (id != request_)
            return;
        request_ = 0;
        // Leaves the last summary on screen but marks it stale, so the next showEvent reads it
        // again.
        stale_ = true;
        status_->Fail(reason);
    });
    connect(worker, &QueryWorker::cancelled, this, [this](quint64 id) {
        if (id != request_)
            return;
        request_ = 0;
        stale_ = true;
        status_->Finish(QStringLiteral("统计已取消"));
    });
}

QTableWidget* SummaryView::MakeList(const char* name, const QStringList& titles) {
    // The table starts empty; FillList sets the number of rows.
    auto* table = new QTableWidget(0, int(titles.size()), this);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The name takes the room; the count stays next to it at the right.
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The second-to-last column stretches. The events table has three columns, so its name column
    // (1) stretches; the two-column tables stretch column 0. The count column is last in every
    // table.
    header->setSectionResizeMode(int(titles.size()) - 2, QHeaderView::Stretch);
    table->setToolTip(QStringLiteral("点击一项，在告警历史中只看它"));
    return table;
}

void SummaryView::SetFilter(const AlertFilter& filter) {
    filter_ = filter;
    haveFilter_ = true;
    // Marked stale first, so a hidden view reads the summary when it is next shown instead of now.
    stale_ = true;
    if (isVisible())
        Refresh();
}

void SummaryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Skipped while a request is pending; that request's answer is for the current filter anyway.
    if (stale_ && haveFilter_ && !request_)
        Refresh();
}

void SummaryView::Refresh() {
    if (!haveFilter_)
        return;
    // The earlier request is cancelled and request_ is replaced, so its late answer no longer
    // matches and is ignored.
    if (request_)
        runner_.Cancel(request_);
    stale_ = false;
    request_ = runner_.Summary(filter_);
    status_->Start(QStringLiteral("正在统计..."));
}

void SummaryView::FillList(QTableWidget* table, const QList<CountedItem>& items, bool withKey) {
    // Rows beyond the new count are dropped, so a shorter list leaves no stale entries.
    table->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row) {
        const CountedItem& item = items.at(row);
        int column = 0;
        // With a key, the table has three columns: key, label and count. Without one, it has label
        // and count.
        if (withKey)
            table->setItem(row, column++, new QTableWidgetItem(item.key));
        table->setItem(row, column++, new QTableWidgetItem(item.label));
        auto* count = new QTableWidgetItem(QString::number(item.count));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, count);
    }
}

void SummaryView::Show(const AlertSummary& summary) {
    summary_ = summary;
    // The chart, the tooltips and ClickBar all index bars_, not summary.hours.
    bars_ = ContiguousHours(summary.hours);
    total_->setText(QStringLiteral("共 %1 条告警").arg(summary.total));
    FillList(sources_, summary.sources, false);
    FillList(destinations_, summary.destinations, false);
    FillList(events_, summary.events, true);
    FillList(detectors_, summary.detectors, false);

    // Series and axes are rebuilt on every Show, because the number of categories and the y range
    // change with each summary.
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes())
        chart_->removeAxis(axis);
    auto* set = new QBarSet(QStringLiteral("告警数"));
    QStringList categories;
    qint64 highest = 0;
    const QString labelFormat = HourLabelFormat(bars_);
    for (const HourCount& hour : bars_) {
        *set << double(hour.count);
        categories << hour.hour.toString(labelFormat);
        highest = qMax(highest, hour.count);
    }
    chart_->setTitle(WithinOneDay(bars_)
                         ? QStringLiteral("每小时告警数（%1）")
                               .arg(bars_.first().hour.toString(QStringLiteral("yyyy-MM-dd")))
                         : QStringLiteral("每小时告警数"));
    auto* series = new QBarSeries;
    series->append(set);
    // For example, 3 bars get a width of 0.9 × 3 / 12 = 0.225. From 12 bars up, the width stays at
    // 0.9.
    series->setBarWidth(0.9 * std::min(1.0, double(bars_.size()) / kBarWidthOf));
    chart_->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    // With 13 to 48 bars the labels are turned -60 degrees. Above 48 they are hidden, and only the
    // tooltip names the hour.
    x->setLabelsVisible(bars_.size() <= kMaxLabelledBars);
    x->setLabelsAngle(bars_.size() <= kUprightLabelledBars ? 0 : -60);
    auto* y = new QValueAxis;
    // A top of at least 1 keeps the axis from collapsing when every count is 0. For example, a
    // highest count of 0 gives a range of 0 to 1.
    y->setRange(0, double(qMax<qint64>(highest, 1)));
    y->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    connect(set, &QBarSet::clicked, this, &SummaryView::ClickBar);
    connect(set, &QBarSet::hovered, this, [this](bool over, int index) {
        // Leaving a bar, or an index outside bars_, hides the tip.
        if (!over || index < 0 || index >= bars_.size()) {
            QToolTip::hideText();
            return;
        }
        const HourCount& h = bars_.at(index);
        QToolTip::showText(
            QCursor::pos(),
            QStringLiteral("%1：%2 条").arg(lk::FormatConsoleDateTime(h.hour)).arg(h.count));
    });
}

// The index comes from the bar set, which matches bars_ one to one, since both are built from the
// same list in Show.
void SummaryView::ClickBar(int index) {
    if (index < 0 || index >= bars_.size())
        return;
    emit narrowRequested(NarrowToHour(filter_, bars_.at(index).hour));
}

void SummaryView::ClickEntry(List list, int row) {
    // Table rows are filled from these same lists in Show, so a row number maps straight to its
    // item. An out-of-range row yields null and emits nothing.
    auto entry = [row](const QList<CountedItem>& items) -> const CountedItem* {
        return row >= 0 && row < items.size() ? &items.at(row) : nullptr;
    };
    switch (list) {
    case List::Sources:
        if (const CountedItem* item = entry(summary_.sources))
            emit narrowRequested(NarrowToSource(filter_, item->key));
        break;
    case List::Destinations:
        if (const CountedItem* item = entry(summary_.destinations))
            emit narrowRequested(NarrowToDestination(filter_, item->key));
        break;
    case List::Events:
        if (const CountedItem* item = entry(summary_.events)) {
            // An event's key is narrowed on only if it parses as a rule id; otherwise the click
            // does nothing.
            if (const std::optional<quint32> rule = ParseRuleId(item->key))
                emit narrowRequested(NarrowToRule(filter_, *rule));
        }
        break;
    case List::Detectors:
        if (const CountedItem* item = entry(summary_.detectors))
            emit narrowRequested(NarrowToDetector(filter_, item->key));
        break;
    }
}

} // namespace tallyglass
