/*
 * Shows the rule templates as a grid of icons and carries out the commands on them: view and edit,
 * create, import, export, delete, and saving the list. TemplateCells holds the list and the cell
 * positions, and ShowGrid rebuilds the table from it. The selection is kept as a name, so it
 * survives rebuilds that move cells. Creating, importing a new name and deleting change the list
 * and enable Apply; Apply, OK, and leaving with a yes answer write the list through
 * SaveTemplateList. Template files themselves are created, copied or removed at the moment of each
 * command. In detector mode, OK also writes the detector rule file from the selected template and
 * sets the flag OpenForDetector returns.
 */
#include "rules/TemplateDialog.h"

#include "platform/MessageBox.h"
#include "rules/TemplateNameDialog.h"
#include "rules/files/DetectorRuleFile.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lk {

namespace {

const QString kCaption = QStringLiteral("入侵侦测系统");
const QString kInfoCaption = QStringLiteral("信息");
const QString kFilter = QStringLiteral("规则模版文件(*.template)");
constexpr int kCellSize = 100;
constexpr qsizetype kImportPathChars = 1023;
constexpr qsizetype kImportNameChars = 127;
constexpr qsizetype kExportPathChars = 100;
// The table item data role holding sysuse. A value of 1 marks a system template, which gets the
// drive icon and cannot be deleted.
constexpr int kSysuseRole = Qt::UserRole;

// Paints a template cell: its icon above its name.
class TemplateCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A selected cell is filled with the highlight colour even when empty. An empty name returns
    // before any icon or text is drawn. With 100-pixel cells, the 48-pixel icon spans top+12 to
    // top+60, and the name is drawn in a 28-pixel box from top+64, breaking anywhere so long names
    // without spaces still wrap.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString name = index.data(Qt::DisplayRole).toString();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        if (name.isEmpty())
            return;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const QRect r = option.rect;
        const int side = 48;
        icon.paint(painter, QRect(r.center().x() - side / 2, r.top() + 12, side, side));
        painter->setPen(option.state & QStyle::State_Selected
                            ? option.palette.highlightedText().color()
                            : option.palette.text().color());
        painter->drawText(QRect(r.left() + 2, r.top() + 12 + side + 4, r.width() - 4, 28),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, name);
    }
};

// Both tests must hold: the text parses as IPv4, and it has exactly three dots. An empty text or a
// host name therefore selects library mode.
bool IsDottedAddress(const QString& text) {
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           text.count(u'.') == 3;
}

// canonicalFilePath is empty for a file that does not exist, so a missing `a` never counts as the
// same file. Paths through links resolve to one target.
bool SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies `from` over `to`; true when `to` now holds the file.
bool CopyOver(const QString& from, const QString& to) {
    // Removing `to` first would delete the source itself when both name one file, so that case
    // counts as already done.
    if (SameFile(from, to))
        return true;
    // QFile::copy does not overwrite an existing file, so the old one must go first. A failed
    // remove ends with false before any copy is tried.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    return QFile::copy(from, to);
}

} // namespace

TemplateDialog::TemplateDialog(QWidget* parent, const QString& appPath, TemplateDialogHooks hooks)
    : QDialog(parent), appPath_(appPath), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("TemplateDialog"));
    setWindowTitle(QStringLiteral("规则模版"));
    // Every empty hook gets its default here, so the rest of the class calls hooks_ members
    // without checking them.
    if (!hooks_.askName)
        hooks_.askName = [](QWidget* p) { return TemplateNameDialog::Ask(p); };
    if (!hooks_.chooseImportFile)
        hooks_.chooseImportFile = [](QWidget* p) {
            return QFileDialog::getOpenFileName(p, QString(), QString(), kFilter);
        };
    if (!hooks_.chooseExportFile)
        hooks_.chooseExportFile = [](QWidget* p) {
            QFileDialog dialog(p, QString(), QString(), kFilter);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("template"));
            dialog.setOption(QFileDialog::DontConfirmOverwrite); // the dialog asks itself
            // value(0) gives an empty string when nothing is selected, which callers treat the
            // same as a cancel.
            return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        };
    if (!hooks_.openEditor) {
        // The editor hooks are captured by value, so each call builds a fresh editor with them.
        const RuleEditorHooks editorHooks = hooks_.editor;
        hooks_.openEditor = [editorHooks](QWidget* p, const QString& app, const QString& path) {
            RuleEditorWindow editor(p, editorHooks);
            editor.Open(app, path);
        };
    }
    BuildWidgets();
}

void TemplateDialog::BuildWidgets() {
    // The column count matches TemplateCells::kColumns, so table coordinates map directly to cell
    // coordinates.
    grid_ = new QTableWidget(0, TemplateCells::kColumns, this);
    grid_->setObjectName(QStringLiteral("templateTable"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setDefaultSectionSize(kCellSize);
    grid_->verticalHeader()->setDefaultSectionSize(kCellSize);
    grid_->setShowGrid(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_->setItemDelegate(new TemplateCellDelegate(grid_));
    grid_->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    // Qt reports (row, column), while SelectCell takes (column, row); the arguments are swapped
    // here on purpose.
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { SelectCell(column, row); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // The editor opens only when the double-click landed on a template cell.
        if (SelectCell(column, row))
            ViewEdit();
    });

    const auto button = [this](const char* name, const QString& text,
                               void (TemplateDialog::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes the default through focus, so Enter only triggers OK, and only when
        // detector mode made it the default.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnView_ = button("btnView", QStringLiteral("察看&&编辑"), &TemplateDialog::ViewEdit);
    btnNew_ = button("btnNew", QStringLiteral("建立新模板"), &TemplateDialog::NewTemplate);
    btnImport_ =
        button("btnImport", QStringLiteral("导入模板..."), &TemplateDialog::ImportTemplate);
    btnExport_ =
        button("btnExport", QStringLiteral("导出模板..."), &TemplateDialog::ExportTemplate);
    btnDelete_ = button("btnDelete", QStringLiteral("删除模板"), &TemplateDialog::DeleteTemplate);
    btnApply_ = button("btnApply", QStringLiteral("应用"), &TemplateDialog::Apply);
    btnExit_ = button("btnExit", QStringLiteral("退出"), &TemplateDialog::Leave);
    btnOK_ = button("btnOK", QStringLiteral("确定"), &TemplateDialog::Confirm);
    btnHelp_ = new QPushButton(QStringLiteral("帮助"), this);
    btnHelp_->setObjectName(QStringLiteral("btnHelp"));
    btnHelp_->hide();

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnView_, btnNew_, btnImport_, btnExport_, btnDelete_})
        side->addWidget(b);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(grid_, 1);
    body->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton* b : {btnOK_, btnApply_, btnExit_, btnHelp_})
        bottom->addWidget(b);

    auto* bar = new QStatusBar(this);
    status_ = new QLabel(bar);
    status_->setObjectName(QStringLiteral("StatusText"));
    bar->addWidget(status_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    layout->addWidget(bar);
    // The width fits the five columns of cells plus the side buttons.
    resize(5 * kCellSize + 200, 420);
}

void TemplateDialog::Prepare(const QString& detectorAddress) {
    // The mode depends only on the address form. Prepare with no address gives library mode.
    detectorMode_ = IsDottedAddress(detectorAddress);
    // Cleared on each Prepare, so only a Confirm in this run can report success.
    success_ = false;
    if (detectorMode_) {
        setWindowTitle(QStringLiteral("规则模版") + QStringLiteral(" - ") + detectorAddress);
        btnOK_->setText(QStringLiteral("保存到探测器"));
        QFont bold = btnOK_->font();
        bold.setBold(true);
        btnOK_->setFont(bold);
        btnOK_->setDefault(true);
        btnOK_->show();
    } else {
        setWindowTitle(QStringLiteral("规则模版"));
        btnOK_->hide();
    }
    SetApplyEnabled(false);
    // The selection is dropped before reloading, so UpdateButtons below disables the view, export,
    // delete and OK buttons until a cell is chosen.
    selectedName_.clear();
    selectedColumn_ = selectedRow_ = -1;
    LoadTemplateList();
    UpdateButtons();
}

void TemplateDialog::OpenLibrary() {
    Prepare();
    exec();
}

bool TemplateDialog::OpenForDetector(const QString& address) {
    Prepare(address);
    exec();
    // success_ is set only by the detector branch of Confirm; any other way out leaves it false.
    return success_;
}

void TemplateDialog::LoadTemplateList() {
    // The file's list replaces the cells entirely.
    cells_.Assign(ReadTemplateList(TemplateListPath(appPath_)));
    ShowGrid();
}

bool TemplateDialog::SaveTemplateList() {
    if (WriteTemplateList(TemplateListPath(appPath_), cells_.Entries()))
        return true;
    // On failure Apply stays as it was, so Apply can try the write again.
    Say(OpenFileErrorText());
    return false;
}

void TemplateDialog::ShowGrid() {
    const QIcon systemIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon userIcon = style()->standardIcon(QStyle::SP_FileIcon);
    grid_->clearContents();
    // At least one row is shown, so an empty list still displays a row of empty cells. Six
    // templates give 2 rows, with the last four cells empty.
    grid_->setRowCount(std::max(cells_.RowCount(), 1));
    for (int row = 0; row < grid_->rowCount(); ++row) {
        for (int column = 0; column < TemplateCells::kColumns; ++column) {
            auto* item = new QTableWidgetItem;
            if (const TemplateCell* cell = cells_.At(column, row)) {
                item->setText(cell->name);
                item->setIcon(cell->sysuse == 1 ? systemIcon : userIcon);
                item->setData(kSysuseRole, cell->sysuse);
                item->setTextAlignment(Qt::AlignCenter);
            } else {
                // Filler cells are enabled but not selectable, so neither mouse nor keyboard can
                // select them.
                item->setFlags(Qt::ItemIsEnabled);
            }
            grid_->setItem(row, column, item);
        }
    }
    grid_->clearSelection();
    // The selection is restored by name, because a removal shifts positions.
    if (const TemplateCell* cell = cells_.Find(selectedName_))
        grid_->setCurrentCell(cell->row, cell->column);
}

bool TemplateDialog::SelectCell(int column, int row) {
    const TemplateCell* cell = cells_.At(column, row);
    // A click on an empty cell changes nothing: the highlight returns to the template still
    // selected, and the function gives false.
    if (!cell) {
        grid_->clearSelection();
        if (const TemplateCell* selected = cells_.Find(selectedName_))
            grid_->setCurrentCell(selected->row, selected->column);
        return false;
    }
    selectedName_ = cell->name;
    selectedColumn_ = column;
    selectedRow_ = row;
    grid_->setCurrentCell(row, column);
    status_->setText(cell->name);
    UpdateButtons();
    return true;
}

void TemplateDialog::UpdateButtons() {
    // The buttons depend only on a name being selected; the stored column and row are not read
    // here.
    const bool selected = !selectedName_.isEmpty();
    btnOK_->setEnabled(selected);
    btnDelete_->setEnabled(selected);
    btnView_->setEnabled(selected);
    btnExport_->setEnabled(selected);
}

void TemplateDialog::SetApplyEnabled(bool enabled) {
    btnApply_->setEnabled(enabled);
}

std::optional<QString> TemplateDialog::SelectedFile() const {
    if (selectedName_.isEmpty())
        return std::nullopt;
    return TemplateFilePath(appPath_, selectedName_);
}

void TemplateDialog::Say(const QString& text) const {
    MessageBox::Current().Show(kCaption, text, MessageBox::Icon::Exclamation, MessageBox::Ok);
}

bool TemplateDialog::AskYesNo(const QString& caption, const QString& text) const {
    // The icon follows the caption: the information caption gets the information icon, and any
    // other caption gets the exclamation icon.
    const MessageBox::Icon icon =
        caption == kInfoCaption ? MessageBox::Icon::Information : MessageBox::Icon::Exclamation;
    return MessageBox::Current().Show(caption, text, icon, MessageBox::Yes | MessageBox::No) ==
           MessageBox::Answer::Yes;
}

bool TemplateDialog::NameTaken(const QString& name) const {
    // Qualified with lk:: so the call reaches the free function of that name, not this member.
    return lk::NameTaken(cells_.Entries(), appPath_, name);
}

void TemplateDialog::ViewEdit() {
    const std::optional<QString> file = SelectedFile();
    // Both a name that forms no path and a missing file give the same message, and no editor
    // opens.
    if (!file || !QFileInfo::exists(*file)) {
        Say(QStringLiteral("该模版文件不存在"));
        return;
    }
    hooks_.openEditor(this, appPath_, *file);
}

void TemplateDialog::NewTemplate() {
    const QString name = hooks_.askName(this);
    if (name.isEmpty())
        return;
    // A name already in the list and a name TemplateNameError refuses both give this single
    // message.
    if (NameTaken(name) || TemplateNameError(name)) {
        Say(QStringLiteral(
            "输入的模版名称不是一个合法的文件名或者和现有的模版名称重复，请重新输入"));
        return;
    }
    // The cell is added and shown before its file is created. A false result or a RuleException
    // from CreateTemplate only shows a message and leaves the cell in the list.
    cells_.Append(name, 0);
    ShowGrid();
    SetApplyEnabled(true);
    try {
        // A default-built QDateTime is invalid, so without a hook value the clock supplies the
        // time.
        const QDateTime now = hooks_.now.isValid() ? hooks_.now : QDateTime::currentDateTime();
        if (!CreateTemplate(appPath_, name, now))
            MessageBox::Current().Show(kInfoCaption,
                                       QStringLiteral("缺省模版不存在，创建新模版失败，请重新安装"),
                                       MessageBox::Icon::Information, MessageBox::Ok);
    } catch (const RuleException& e) {
        Say(e.Text());
    }
}

void TemplateDialog::ImportTemplate() {
    const QString file = hooks_.chooseImportFile(this);
    if (file.isEmpty())
        return;
    // A path of 1023 characters passes and one of 1024 is refused. The file name alone is then
    // limited to 127 characters.
    if (file.size() > kImportPathChars) {
        Say(QStringLiteral("模版文件路径名太长，请将该模版文件拷贝到一个短路径下再试"));
        return;
    }
    if (QFileInfo(file).fileName().size() > kImportNameChars) {
        Say(QStringLiteral("模版文件名(包括路径)太长，请将该模版文件改名后再试"));
        return;
    }
    if (!QFileInfo::exists(file)) {
        Say(QStringLiteral("模版文件不存在"));
        return;
    }
    // The name is read from inside the file, not from its file name. A file that is not a template
    // gives an empty name, which is refused below.
    const QString name = IsTemplateFile(file) ? TemplateModelName(file) : QString();
    // The name becomes a file name and an element name: one the name dialog would refuse
    // cannot be imported either.
    const std::optional<QString> target = TemplateFilePath(appPath_, name);
    if (name.isEmpty() || TemplateNameError(name) || !target) {
        Say(QStringLiteral("文件不是一个合法的模版文件"));
        return;
    }
    // For a name already in the list, the import only overwrites the file, and the cell stays
    // where it is. For a new name, the cell is added once the import is confirmed, before the file
    // is copied.
    if (NameTaken(name)) {
        if (!AskYesNo(kInfoCaption,
                      QStringLiteral("已经存在相同模版：") + name + QStringLiteral(" ，覆盖吗？")))
            return;
    } else {
        if (!AskYesNo(kInfoCaption,
                      QStringLiteral("确定导入模版：") + name + QStringLiteral(" ？")))
            return;
        cells_.Append(name, 0);
        ShowGrid();
    }
    if (!CopyOver(file, *target)) {
        Say(QStringLiteral("生成文件失败"));
        return;
    }
    // Apply is enabled after an overwrite too, even though the list itself is unchanged then.
    SetApplyEnabled(true);
    Say(QStringLiteral("导入模版完毕"));
}

void TemplateDialog::ExportTemplate() {
    const std::optional<QString> source = SelectedFile();
    if (!source)
        return;
    const QString file = hooks_.chooseExportFile(this);
    if (file.isEmpty())
        return;
    // The comparison is >=, so a path of 99 characters passes and one of 100 is refused.
    if (file.size() >= kExportPathChars) {
        Say(QStringLiteral("导出失败。文件名(包括路径)最长为100个字符，请检查"));
        return;
    }
    // The overwrite question is asked here, because the default chooser was told not to ask.
    if (QFileInfo::exists(file) && !AskYesNo(kCaption, QStringLiteral("文件已经存在，覆盖吗？")))
        return;
    if (!QFileInfo::exists(*source) || !CopyOver(*source, file)) {
        Say(QStringLiteral("生成文件失败"));
        return;
    }
    Say(QStringLiteral("导出模版完毕"));
}

void TemplateDialog::DeleteTemplate() {
    const TemplateCell* cell = cells_.Find(selectedName_);
    if (!cell)
        return;
    // A system template (sysuse 1) is refused before any question is asked.
    if (cell->sysuse == 1) {
        Say(QStringLiteral("不能删除系统模版"));
        return;
    }
    // The name is copied out first, because `cell` points into the list that Remove changes.
    const QString name = cell->name;
    if (!AskYesNo(kCaption, QStringLiteral("确定删除模版: ") + name + QStringLiteral(" ?")))
        return;
    cells_.Remove(name);
    // The cell leaves the list first, and the file is then removed without checking the result.
    if (const std::optional<QString> file = TemplateFilePath(appPath_, name))
        QFile::remove(*file);
    selectedName_.clear();
    selectedColumn_ = selectedRow_ = -1;
    status_->clear();
    ShowGrid();
    SetApplyEnabled(true);
    UpdateButtons();
}

void TemplateDialog::Apply() {
    if (SaveTemplateList())
        SetApplyEnabled(false);
}

void TemplateDialog::Confirm() {
    // Any failure in this branch only shows its message. The list is still saved and the dialog
    // still closes, with success_ left false.
    if (detectorMode_) {
        try {
            const std::optional<QString> file = SelectedFile();
            if (!file)
                throw RuleException(QStringLiteral("该模版文件不存在"));
            // success_ becomes true only when this write returns without throwing.
            WriteDetectorRuleFileFromTemplate(*file, DetectorRuleTempPath(appPath_));
            success_ = true;
        } catch (const RuleException& e) {
            Say(e.Text());
        }
    }
    // The list is saved in both modes, and the dialog closes whether or not the save succeeded.
    SaveTemplateList();
    SetApplyEnabled(false);
    accept();
}

void TemplateDialog::Leave() {
    // Leave only clears success_; reject does the asking.
    success_ = false;
    reject();
}

void TemplateDialog::reject() {
    // Esc, the close box and Exit all arrive here. The question appears only while Apply is
    // enabled, and answering No leaves the list file as it was.
    if (btnApply_->isEnabled() && AskYesNo(kCaption, QStringLiteral("保存修改吗？")))
        SaveTemplateList();
    SetApplyEnabled(false);
    QDialog::reject();
}

// The dialog lives on the stack, so this returns only after it closes.
void OpenRuleTemplates(QWidget* parent, const QString& appPath, TemplateDialogHooks hooks) {
    TemplateDialog dialog(parent, appPath, std::move(hooks));
    dialog.OpenLibrary();
}

bool OpenRuleTemplatesForDetector(QWidget* parent, const QString& appPath,
                                  const QString& detectorAddress, TemplateDialogHooks hooks) {
    TemplateDialog dialog(parent, appPath, std::move(hooks));
    return dialog.OpenForDetector(detectorAddress);
}

} // namespace lk
