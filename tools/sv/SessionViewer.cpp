/*
 * Builds the viewer window and wires the follower, model, filter proxy and widgets together. The
 * follower reports each read through `updated`. OnUpdated then replaces or extends the model's
 * rows, shows the problem text and refreshes the count. The table shows the proxy, so a row taken
 * from the view is mapped back to a source row before its record is read. Following is switched on
 * at the end of the constructor, after every connection is made.
 */
#include "sv/SessionViewer.h"

#include "sv/ByteDump.h"
#include "sv/SessionLogFollower.h"
#include "sv/SessionTableModel.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace sv {

// follower_, model_ and filtered_ are created in declaration order and parented to the window,
// which deletes them.
SessionViewer::SessionViewer(const QString& path, QWidget* parent)
    : QMainWindow(parent), follower_(new SessionLogFollower(path, this)),
      model_(new SessionTableModel(this)), filtered_(new SessionFilterModel(this)) {
    setWindowTitle(QStringLiteral("TCP SESSION 记录 - %1").arg(path));
    // The proxy gets its source before the table is given the proxy.
    filtered_->setSourceModel(model_);

    auto* central = new QWidget(this);
    filter_ = new QLineEdit(central);
    filter_->setObjectName(QStringLiteral("filter"));
    filter_->setPlaceholderText(QStringLiteral("过滤：地址、地址:端口、端口或文字，空格分隔"));
    filter_->setClearButtonEnabled(true);
    follow_ = new QCheckBox(QStringLiteral("跟踪文件"), central);
    follow_->setChecked(true);
    auto* reload = new QPushButton(QStringLiteral("重新读取"), central);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("过滤"), central));
    top->addWidget(filter_, 1);
    top->addWidget(follow_);
    top->addWidget(reload);

    table_ = new QTableView(central);
    // The table shows the proxy, so its indexes are proxy indexes.
    table_->setModel(filtered_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Widths are set by Column; the last column, Size, stretches to fill.
    table_->setColumnWidth(SessionTableModel::Time, 150);
    table_->setColumnWidth(SessionTableModel::Detector, 110);
    table_->setColumnWidth(SessionTableModel::Source, 170);
    table_->setColumnWidth(SessionTableModel::Destination, 170);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    text_ = new QPlainTextEdit(central);
    text_->setReadOnly(true);
    text_->setFont(fixed);
    hex_ = new QPlainTextEdit(central);
    hex_->setReadOnly(true);
    hex_->setFont(fixed);
    hex_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* views = new QTabWidget(central);
    views->addTab(text_, QStringLiteral("文本"));
    views->addTab(hex_, QStringLiteral("十六进制"));
    note_ = new QLabel(central);
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* lower = new QWidget(central);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(note_);
    lowerLayout->addWidget(views);

    auto* split = new QSplitter(Qt::Vertical, central);
    split->addWidget(table_);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addWidget(split);
    setCentralWidget(central);

    count_ = new QLabel(this);
    problem_ = new QLabel(this);
    problem_->setStyleSheet(QStringLiteral("color: #b00000;"));
    statusBar()->addWidget(count_);
    statusBar()->addWidget(problem_, 1);

    auto* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("重新读取(&R)"), QKeySequence::Refresh, follower_,
                    &SessionLogFollower::Refresh);
    file->addSeparator();
    file->addAction(QStringLiteral("退出(&X)"), QKeySequence::Quit, this, &QWidget::close);

    connect(follower_, &SessionLogFollower::updated, this, &SessionViewer::OnUpdated);
    // A new query can change how many rows pass, so the count is redone.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filtered_->SetQuery(text);
        UpdateCount();
    });
    connect(follow_, &QCheckBox::toggled, follower_, &SessionLogFollower::SetFollowing);
    connect(reload, &QPushButton::clicked, follower_, &SessionLogFollower::Refresh);
    // The selection model exists only after setModel above, and it follows proxy rows.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SessionViewer::ShowCurrent);
    resize(960, 680);
    // Called last, once `updated` is connected to OnUpdated.
    follower_->SetFollowing(true);
}

// reset replaces every row; otherwise the records are added after the existing ones. The detail
// pane is redrawn only on reset, since a model reset can drop the row being shown.
void SessionViewer::OnUpdated(bool reset, const QList<SessionRecord>& records,
                              const QString& problem) {
    if (reset)
        model_->Reset(records);
    else
        model_->Append(records);
    problem_->setText(problem);
    UpdateCount();
    if (reset)
        ShowCurrent();
}

void SessionViewer::UpdateCount() {
    // all counts source rows and shown counts rows passing the filter. Example: 120 of 300 gives
    // "120 / 300 条记录".
    const int all = model_->rowCount();
    const int shown = filtered_->rowCount();
    count_->setText(shown == all ? QStringLiteral("%1 条记录").arg(all)
                                 : QStringLiteral("%1 / %2 条记录").arg(shown).arg(all));
}

void SessionViewer::ShowCurrent() {
    // With no current row the mapped index is invalid, and all three panes are cleared.
    const QModelIndex current = filtered_->mapToSource(table_->currentIndex());
    if (!current.isValid()) {
        text_->clear();
        hex_->clear();
        note_->clear();
        return;
    }
    const SessionRecord& r = model_->Record(current.row());
    text_->setPlainText(ReadableText(r.data));
    hex_->setPlainText(HexDump(r.data));
    QString head;
    // The sequence number, when present, is shown before the note, as in "#17  ".
    if (r.sequence)
        head = QStringLiteral("#%1  ").arg(*r.sequence);
    note_->setText(head + r.note);
    // The text is red only when there is a note.
    note_->setStyleSheet(r.note.isEmpty() ? QString() : QStringLiteral("color: #b00000;"));
}

} // namespace sv
