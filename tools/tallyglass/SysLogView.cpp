/*
 * Pages through the system log with one filter. Apply builds the filter from the bar's fields and
 * asks for the first page. NextPage and PreviousPage ask for the page kPageSize further or back.
 * Each request's id is kept in request_, so only the current request's answer fills the model. The
 * shown offset changes only when an answer arrives, so a failed or cancelled page leaves the
 * previous page and its buttons in place.
 */
#include "tallyglass/SysLogView.h"

#include "tallyglass/FilterBars.h"
#include "tallyglass/QueryRunner.h"
#include "tallyglass/QueryStatus.h"
#include "tallyglass/TableColumns.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tallyglass {

SysLogView::SysLogView(QueryRunner& runner, QWidget* parent)
    : QWidget(parent), runner_(runner), bar_(new SysLogFilterBar(this)),
      table_(new QTableView(this)), previous_(new QPushButton(QStringLiteral("上一页"), this)),
      next_(new QPushButton(QStringLiteral("下一页"), this)), status_(new QueryStatus(this)) {
    setObjectName(QStringLiteral("SysLogView"));
    table_->setObjectName(QStringLiteral("sysLogTable"));
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Columns are sized once, from sample texts, instead of from each page's rows.
    SizeColumnsToSamples(*table_, SysLogTableModel::SampleTexts());
    auto* pages = new QHBoxLayout;
    pages->addWidget(previous_);
    pages->addWidget(next_);
    pages->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(table_, 1);
    layout->addLayout(pages);
    layout->addWidget(status_);

    connect(bar_, &SysLogFilterBar::applyRequested, this, &SysLogView::Apply);
    connect(previous_, &QPushButton::clicked, this, &SysLogView::PreviousPage);
    connect(next_, &QPushButton::clicked, this, &SysLogView::NextPage);
    connect(status_, &QueryStatus::cancelRequested, this, [this] {
        if (request_)
            runner_.Cancel(request_);
    });
    QueryWorker* worker = runner_.Worker();
    connect(
        worker, &QueryWorker::sysLogReady, this,
        [this](quint64 id, const QList<SysLogListRow>& rows, bool more) {
            if (id != request_)
                return;
            request_ = 0;
            // The offset is taken from the request only now. For example, requestedOffset_ 200
            // with 150 rows shows entries 201 to 350.
            offset_ = requestedOffset_;
            more_ = more;
            model_.SetRows(rows);
            status_->Finish(
                rows.isEmpty()
                    ? QStringLiteral("没有符合条件的系统日志")
                    : QStringLiteral("第 %1 至 %2 条").arg(offset_ + 1).arg(offset_ + rows.size()));
            UpdateButtons();
        });
    connect(worker, &QueryWorker::failed, this, [this](quint64 id, const QString& reason) {
        if (id != request_)
            return;
        request_ = 0;
        status_->Fail(reason);
        UpdateButtons();
    });
    connect(worker, &QueryWorker::cancelled, this, [this](quint64 id) {
        if (id != request_)
            return;
        request_ = 0;
        status_->Finish(QStringLiteral("查询已取消"));
        UpdateButtons();
    });
    UpdateButtons();
}

void SysLogView::Apply() {
    const FilterOutcome<SysLogFilter> outcome =
        SysLogFilterFromFields(bar_->Fields(), QDateTime::currentDateTime());
    if (!outcome.filter) {
        // A bad filter is reported without a request; the last page stays shown.
        status_->Fail(outcome.error);
        return;
    }
    filter_ = *outcome.filter;
    haveFilter_ = true;
    // Cleared so Next stays disabled until the first page says whether more follow.
    more_ = false;
    Request(0);
}

void SysLogView::NextPage() {
    if (haveFilter_ && more_)
        Request(offset_ + kPageSize);
}

void SysLogView::PreviousPage() {
    // Clamped at 0. For example, offset 150 goes back to 0 instead of -50.
    if (haveFilter_ && offset_ > 0)
        Request(qMax(0, offset_ - kPageSize));
}

void SysLogView::Request(int offset) {
    if (request_)
        runner_.Cancel(request_);
    requestedOffset_ = offset;
    request_ = runner_.SysLog(filter_, offset, kPageSize);
    status_->Start(QStringLiteral("正在查询..."));
    // The buttons still show the displayed page, not the requested one, until an answer arrives.
    UpdateButtons();
}

void SysLogView::UpdateButtons() {
    previous_->setEnabled(offset_ > 0);
    next_->setEnabled(more_);
}

} // namespace tallyglass
