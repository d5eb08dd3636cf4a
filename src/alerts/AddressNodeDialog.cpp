/*
 * Lets the user name an address-book node and give it one start/end address range, and refuses OK
 * until the input passes CheckNodeInput. The constructor fills the fields from the given node.
 * accept() parses the two dotted fields with AddressFieldValue and runs the checks; only on
 * success does it write the name, the location and a single range into node_, which the caller
 * reads through Node(). An event filter on the end field copies the start address into it whenever
 * that field gains focus.
 */
#include "alerts/AddressNodeDialog.h"

#include "messaging/Addresses.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lk {

NodeInputCheck CheckNodeInput(const QString& name, quint32 start, quint32 end,
                              const QStringList& treeNames,
                              const std::optional<QString>& selectedName) {
    using Field = NodeInputCheck::Field;
    // The checks run in a fixed order and the first failure wins: empty name, then a leading ASCII
    // digit, then a duplicate name, then a reversed range.
    if (name.isEmpty())
        return {QStringLiteral("名称不能为空"), Field::Name};
    if (name.front() >= u'0' && name.front() <= u'9')
        return {QStringLiteral("名称第一个字符不能为数字"), Field::Name};
    if (!treeNames.isEmpty()) {
        qsizetype same = treeNames.count(name);
        // The selected node's own name is discounted once, so keeping a node's name on edit
        // passes: with treeNames {a, b} and a selected, entering a gives 1 - 1 = 0 and passes,
        // while entering b gives 1 and is refused.
        if (selectedName && *selectedName == name)
            --same;
        if (same > 0)
            return {QStringLiteral("已经存在相同节点"), Field::None};
    }
    // The addresses are compared as host-order numbers, so equal addresses pass; a field that did
    // not parse counts as 0, so an unreadable end with a nonzero start is refused here.
    if (end < start)
        return {QStringLiteral("起始IP应该小于结束IP"), Field::Start};
    return {};
}

quint32 AddressFieldValue(const QString& text) {
    return HostFromDotted(text.trimmed()).value_or(0);
}

AddressNodeDialog::AddressNodeDialog(const AddressNode& node, QStringList treeNames,
                                     std::optional<QString> selectedName, QWidget* parent)
    : QDialog(parent), node_(node), treeNames_(std::move(treeNames)),
      selectedName_(std::move(selectedName)) {
    setObjectName(QStringLiteral("AddressNodeDialog"));
    setWindowTitle(QStringLiteral("地址簿"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    auto* pages = new QTabWidget(this);
    auto* page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("编辑"));
    auto* form = new QFormLayout(page);

    name_ = new QLineEdit(node.name.left(kMaxName), page);
    name_->setObjectName(QStringLiteral("nameEdit"));
    name_->setMaxLength(kMaxName);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(name_);
    nameRow->addWidget(new QLabel(QStringLiteral("(最大15个字符)"), page));
    form->addRow(QStringLiteral("名称"), nameRow);

    // The validator also accepts partial forms such as 10.0 while the user types, so accept()
    // still has to parse the text.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{0,3})(\\.\\d{0,3}){0,3}$"));
    // Only the first stored range is shown; accept replaces the whole list with the one range
    // entered.
    const AddressRange range = node.ranges.isEmpty() ? AddressRange{} : node.ranges.first();
    start_ = new QLineEdit(DottedFromHost(range.start), page);
    start_->setObjectName(QStringLiteral("startEdit"));
    end_ = new QLineEdit(DottedFromHost(range.end), page);
    end_->setObjectName(QStringLiteral("endEdit"));
    for (QLineEdit* field : {start_, end_})
        field->setValidator(new QRegularExpressionValidator(dotted, field));
    end_->installEventFilter(this);
    form->addRow(QStringLiteral("起始IP"), start_);
    form->addRow(QStringLiteral("结束IP"), end_);

    location_ = new QPlainTextEdit(node.location.left(kMaxLocation), page);
    location_->setObjectName(QStringLiteral("locationEdit"));
    connect(location_, &QPlainTextEdit::textChanged, this, [this] {
        // The field holds at most kMaxLocation characters.
        const QString text = location_->toPlainText();
        // setPlainText raises textChanged again, but the shortened text no longer exceeds the
        // limit, so the handler runs once more and stops.
        if (text.size() > kMaxLocation) {
            location_->setPlainText(text.left(kMaxLocation));
            location_->moveCursor(QTextCursor::End);
        }
    });
    form->addRow(QStringLiteral("位置"), location_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AddressNodeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AddressNodeDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool AddressNodeDialog::eventFilter(QObject* watched, QEvent* event) {
    // Entering the end field always overwrites it with the start text, so a single-address range
    // needs no second typing; an end typed earlier is replaced each time the field is refocused.
    if (watched == end_ && event->type() == QEvent::FocusIn)
        end_->setText(start_->text());
    return QDialog::eventFilter(watched, event);
}

void AddressNodeDialog::accept() {
    const QString name = name_->text();
    const quint32 start = AddressFieldValue(start_->text());
    const quint32 end = AddressFieldValue(end_->text());
    const NodeInputCheck check = CheckNodeInput(name, start, end, treeNames_, selectedName_);
    if (!check.message.isEmpty()) {
        MessageBox::Current().Show(QStringLiteral("信息"), check.message,
                                   MessageBox::Icon::Information, MessageBox::Ok);
        // A duplicate-name refusal carries Field::None and leaves the focus where it is.
        if (check.focus == NodeInputCheck::Field::Name)
            name_->setFocus();
        else if (check.focus == NodeInputCheck::Field::Start)
            start_->setFocus();
        // Returning without QDialog::accept keeps the dialog open and leaves node_ unchanged.
        return;
    }
    node_.name = name;
    node_.location = location_->toPlainText();
    node_.ranges = {AddressRange{start, end}};
    QDialog::accept();
}

} // namespace lk
