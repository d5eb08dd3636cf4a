/*
 * Runs the history. The filter bar is read into a filter, KeysetPager turns page moves into
 * requests, QueryRunner posts them, and the worker's signals come back tagged with ids. The view
 * keeps one id for each kind of request (page, detail, export), where 0 means none is outstanding;
 * a reply whose id no longer matches is dropped. Each accepted reply updates the model, the status
 * line and the buttons. A page move made before any filter was applied applies the bar first.
 */
#include "tallyglass/HistoryView.h"

#include "public/ConsoleDateTime.h"
#include "tallyglass/AlertRecordDialog.h"
#include "tallyglass/FilterBars.h"
#include "tallyglass/QueryRunner.h"
#include "tallyglass/QueryStatus.h"
#include "tallyglass/TableColumns.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tallyglass {

// Every child is parented to this widget and deleted with it.
HistoryView::HistoryView(QueryRunner& runner, QWidget* parent)
    : QWidget(parent), runner_(runner), bar_(new AlertFilterBar(this)),
      table_(new QTableView(this)), newest_(new QPushButton(QStringLiteral("最新"), this)),
      newer_(new QPushButton(QStringLiteral("上一页"), this)),
      older_(new QPushButton(QStringLiteral("下一页"), this)),
      oldest_(new QPushButton(QStringLiteral("最早"), this)),
      export_(new QPushButton(QStringLiteral("导出CSV..."), this)), status_(new QueryStatus(this)) {
    setObjectName(QStringLiteral("HistoryView"));
    table_->setObjectName(QStringLiteral("alertTable"));
    table_->setModel(&model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Each row is one text line high plus 6 pixels, since word wrap is off.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    // The event column takes the spare width; the other columns are sized from sample texts.
    table_->horizontalHeader()->setSectionResizeMode(AlertTableModel::Event, QHeaderView::Stretch);
    SizeColumnsToSamples(*table_, AlertTableModel::SampleTexts());
    newest_->setObjectName(QStringLiteral("pageNewest"));
    newer_->setObjectName(QStringLiteral("pageNewer"));
    older_->setObjectName(QStringLiteral("pageOlder"));
    oldest_->setObjectName(QStringLiteral("pageOldest"));
    export_->setObjectName(QStringLiteral("exportCsv"));

    auto* pages = new QHBoxLayout;
    pages->addWidget(newest_);
    pages->addWidget(newer_);
    pages->addWidget(older_);
    pages->addWidget(oldest_);
    pages->addStretch(1);
    pages->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(table_, 1);
    layout->addLayout(pages);
    layout->addWidget(status_);
    Connect();
    // At the start the pager holds no page and there is no filter, so the newer, older and export
    // buttons begin disabled.
    UpdateButtons();
}

void HistoryView::Connect() {
    connect(bar_, &AlertFilterBar::applyRequested, this, &HistoryView::Apply);
    connect(newest_, &QPushButton::clicked, this, [this] { Move(PageMove::Newest); });
    connect(newer_, &QPushButton::clicked, this, [this] { Move(PageMove::Newer); });
    connect(older_, &QPushButton::clicked, this, [this] { Move(PageMove::Older); });
    connect(oldest_, &QPushButton::clicked, this, [this] { Move(PageMove::Oldest); });
    connect(export_, &QPushButton::clicked, this, &HistoryView::ChooseExportFile);
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ShowDetails(index.row()); });
    connect(status_, &QueryStatus::cancelRequested, this, &HistoryView::CancelRunning);

    // These connections use this view as context, so replies from the worker's thread run here on
    // the GUI thread.
    QueryWorker* worker = runner_.Worker();
    connect(worker, &QueryWorker::pageReady, this,
            [this](quint64 id, const QList<AlertListRow>& rows, bool more) {
                // A page that was replaced or cancelled no longer matches pageRequest_ and is
                // ignored.
                if (id != pageRequest_)
                    return;
                pageRequest_ = 0;
                // An Older or Newer step that found no rows keeps the shown rows; the status still
                // finishes and the buttons follow the pager's updated flags.
                if (pager_.Accept(pageMove_, rows, more))
                    model_.SetRows(rows);
                status_->Finish(PageText());
                UpdateButtons();
            });
    connect(worker, &QueryWorker::detailReady, this,
            [this](quint64 id, const AlertDetail& detail, bool found) {
                if (id != detailRequest_)
                    return;
                detailRequest_ = 0;
                if (!found) {
                    status_->Fail(QStringLiteral("这条告警已不在日志数据库中"));
                    return;
                }
                // The dialog is created on first use and reused for later alerts.
                if (!details_)
                    details_ = new AlertRecordDialog(this);
                details_->ShowAlert(detail);
                status_->Finish(PageText());
            });
    connect(worker, &QueryWorker::exported, this,
            [this](quint64 id, qint64 rows, const QString& path) {
                if (id != exportRequest_)
                    return;
                exportRequest_ = 0;
                status_->Finish(QStringLiteral("已导出 %1 条告警到 %2").arg(rows).arg(path));
                UpdateButtons();
            });
    // Only an export shows progress here; the total is passed as 0, so the bar stays a busy
    // indicator and only the count changes.
    connect(worker, &QueryWorker::progress, this, [this](quint64 id, qint64 done, qint64) {
        if (id == exportRequest_)
            status_->Progress(done, 0, QStringLiteral("正在导出：已写入 %1 条").arg(done));
    });
    // A failure or cancellation clears whichever outstanding id it names; ids of older requests
    // are ignored.
    auto finishedWith = [this](quint64 id, const QString& text, bool failure) {
        if (id != pageRequest_ && id != detailRequest_ && id != exportRequest_)
            return;
        if (id == pageRequest_)
            pageRequest_ = 0;
        if (id == detailRequest_)
            detailRequest_ = 0;
        if (id == exportRequest_)
            exportRequest_ = 0;
        // A cancellation is shown as a plain finish, not in the failure colour.
        failure ? status_->Fail(text) : status_->Finish(text);
        UpdateButtons();
    };
    connect(worker, &QueryWorker::failed, this,
            [finishedWith](quint64 id, const QString& reason) { finishedWith(id, reason, true); });
    connect(worker, &QueryWorker::cancelled, this,
            [finishedWith](quint64 id) { finishedWith(id, QStringLiteral("查询已取消"), false); });
}

// A refused filter reports its error and keeps the previous filter and page. The pager is reset
// before the request, so Newest is sent without a key.
void HistoryView::Apply() {
    const FilterOutcome<AlertFilter> outcome =
        FilterFromFields(bar_->Fields(), QDateTime::currentDateTime());
    if (!outcome.filter) {
        status_->Fail(outcome.error);
        return;
    }
    filter_ = *outcome.filter;
    haveFilter_ = true;
    pager_.Reset();
    emit filterApplied(filter_);
    Request(PageMove::Newest);
}

// The given filter is used as it is rather than read back from the bar.
void HistoryView::ApplyFilter(const AlertFilter& filter) {
    bar_->SetFields(FieldsFromFilter(filter));
    filter_ = filter;
    haveFilter_ = true;
    pager_.Reset();
    emit filterApplied(filter_);
    Request(PageMove::Newest);
}

void HistoryView::Move(PageMove move) {
    if (!haveFilter_) {
        Apply();
        return;
    }
    Request(move);
}

// The pager gives nothing for Older or Newer when no page is shown, and then nothing changes.
// pageMove_ is stored so the reply is accepted with the move that asked for it.
void HistoryView::Request(PageMove move) {
    const std::optional<PageRequest> request = pager_.Request(move);
    if (!request)
        return;
    if (pageRequest_)
        runner_.Cancel(pageRequest_); // the newer request replaces it
    pageMove_ = move;
    pageRequest_ = runner_.Page(filter_, *request);
    status_->Start(QStringLiteral("正在查询..."));
    UpdateButtons();
}

// The ids stay set until the worker reports the request cancelled or failed.
void HistoryView::CancelRunning() {
    for (quint64 id : {pageRequest_, detailRequest_, exportRequest_}) {
        if (id)
            runner_.Cancel(id);
    }
}

void HistoryView::ShowDetails(int row) {
    if (row < 0 || row >= model_.rowCount())
        return;
    // A second double click replaces the id without cancelling the first request, so the earlier
    // reply is then ignored.
    detailRequest_ = runner_.Detail(model_.Row(row).id);
    status_->Start(QStringLiteral("正在读取告警..."));
}

void HistoryView::ExportTo(const QString& path) {
    // Only one export runs at a time, and a cancelled file dialog gives an empty path, which ends
    // here.
    if (path.isEmpty() || !haveFilter_ || exportRequest_)
        return;
    exportRequest_ = runner_.Export(filter_, path);
    status_->Start(QStringLiteral("正在导出..."));
    UpdateButtons();
}

void HistoryView::ChooseExportFile() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("导出CSV"), QStringLiteral("alerts.csv"),
                                     QStringLiteral("CSV 文件 (*.csv)"));
    ExportTo(path);
}

// The newest and oldest buttons are never disabled.
void HistoryView::UpdateButtons() {
    newer_->setEnabled(pager_.CanNewer());
    older_->setEnabled(pager_.CanOlder());
    export_->setEnabled(haveFilter_ && !exportRequest_);
}

// Rows are newest first, so the last row gives the start of the text and the first row its end.
QString HistoryView::PageText() const {
    if (model_.rowCount() == 0)
        return QStringLiteral("没有符合条件的告警");
    const AlertListRow& first = model_.Row(0);
    const AlertListRow& last = model_.Row(model_.rowCount() - 1);
    return QStringLiteral("本页 %1 条：%2 至 %3")
        .arg(model_.rowCount())
        .arg(lk::FormatConsoleDateTime(last.logdate), lk::FormatConsoleDateTime(first.logdate));
}

} // namespace tallyglass
