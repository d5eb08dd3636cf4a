/*
 * Lets the user add a custom, URL or keyword rule to the rule editor from a modal dialog whose
 * stacked page follows the editor's current page. Confirm dispatches on the page shown. Each adder
 * checks its input, asks NewIds for a run of consecutive ids in its rule kind's range, and then
 * AddRules enciphers each text with the rule key, stores it in the editor's rule map and adds a
 * row under that page's tree root. CustomRuleAdder builds the entry point: it loads the audit keys
 * on each call and only then opens the dialog. When a picker is given, it fills the source address
 * and mask from a chosen range.
 */
#include "rules/CustomRuleDialog.h"

#include "accounts/core/AuditKeys.h"
#include "platform/MessageBox.h"
#include "rules/RuleEditorWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lk {

namespace {

// This is the maximum length of every text box that TextBox builds.
constexpr int kTextChars = 128;

const QString kInfo = QStringLiteral("信息");

void Say(const QString& text, MessageBox::Icon icon) {
    // Shows only an OK button, always under the same title.
    MessageBox::Current().Show(kInfo, text, icon, MessageBox::Ok);
}

QLineEdit* TextBox(const char* name, const QString& text = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(kTextChars);
    return edit;
}

QLineEdit* AddressBox(const char* name) {
    QLineEdit* edit = TextBox(name, QStringLiteral("0.0.0.0"));
    edit->setMinimumWidth(120);
    static const QRegularExpression dotted(
        QStringLiteral("^((25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){3}"
                       "(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)$"));
    edit->setValidator(new QRegularExpressionValidator(dotted, edit));
    return edit;
}

QComboBox* Choices(const char* name, const QStringList& items) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QComboBox* MaskBox(const char* name) {
    // These strings are the ones CoveringAddress returns, so setCurrentText can find its result.
    return Choices(name, {QStringLiteral("32"), QStringLiteral("24"), QStringLiteral("16"),
                          QStringLiteral("8"), QStringLiteral("0")});
}

QComboBox* IncludeBox(const char* name) {
    return Choices(name, {QStringLiteral("包含"), QStringLiteral("排除")});
}

QSpinBox* NumberBox(const char* name, int low, int high, int value) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

QPushButton* Button(const char* name, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    // With auto-default off, a button does not become the default when it takes focus, so Enter in
    // a text box does not press it.
    button->setAutoDefault(false);
    return button;
}

// The editor page each dialog page adds to.
int EditorPageOf(int page) {
    // Dialog pages 0 to 2 map onto the editor's pages starting at CustomPage, in the same
    // consecutive order that Prepare relies on.
    return page + RuleEditorWindow::CustomPage;
}

} // namespace

CustomRuleDialog::CustomRuleDialog(RuleEditorWindow& editor, QByteArray ruleKey,
                                   ObjectPicker picker, QWidget* parent)
    : QDialog(parent), editor_(editor), ruleKey_(std::move(ruleKey)), picker_(std::move(picker)) {
    setObjectName(QStringLiteral("CustomRuleDialog"));
    setWindowTitle(QStringLiteral("规则添加"));
    // The widgets are built here, so they exist before Prepare, Confirm or the field getters use
    // them.
    BuildWidgets();
}

void CustomRuleDialog::BuildWidgets() {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    // The insertion order sets the stacked indices that CurrentPage returns and Confirm matches:
    // custom, URL, keyword.
    pages_->addWidget(BuildCustomPage());
    pages_->addWidget(BuildUrlPage());
    pages_->addWidget(BuildKeywordPage());
    layout->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = Button("btnOK", QStringLiteral("确定"));
    QPushButton* exit = Button("btnExit", QStringLiteral("退出"));
    QPushButton* help = Button("btnHelp", QStringLiteral("帮助"));
    connect(ok, &QPushButton::clicked, this, &CustomRuleDialog::Confirm);
    // Exit rejects the dialog. OK only adds rules and leaves the dialog open for further entries.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    buttons->addWidget(help);
    layout->addLayout(buttons);
}

QWidget* CustomRuleDialog::BuildCustomPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("customPage"));
    auto* grid = new QGridLayout(page);
    const auto label = [&](const QString& text, int row, int column) {
        grid->addWidget(new QLabel(text), row, column);
    };

    edSrcIP_ = AddressBox("edSrcIP");
    cbSrcMask_ = MaskBox("cbSrcMask");
    seSrcPort_ = NumberBox("seSrcPort", 0, 65535, 0);
    cbSrcChoice_ = IncludeBox("cbSrcChoice");
    btnObject_ = Button("btnObject", QStringLiteral("OPX对象"));
    // The object button works only when a picker was supplied.
    btnObject_->setEnabled(bool(picker_));
    connect(btnObject_, &QPushButton::clicked, this, &CustomRuleDialog::PickSourceObject);
    label(QStringLiteral("源地址"), 0, 0);
    grid->addWidget(edSrcIP_, 0, 1);
    label(QStringLiteral("源地址掩码"), 0, 2);
    grid->addWidget(cbSrcMask_, 0, 3);
    label(QStringLiteral("端口"), 0, 4);
    grid->addWidget(seSrcPort_, 0, 5);
    grid->addWidget(cbSrcChoice_, 0, 6);
    grid->addWidget(btnObject_, 0, 7);

    edDstIP_ = AddressBox("edDstIP");
    cbDstMask_ = MaskBox("cbDstMask");
    seDstPort_ = NumberBox("seDstPort", 0, 65535, 0);
    cbDstChoice_ = IncludeBox("cbDstChoice");
    label(QStringLiteral("目的地址"), 1, 0);
    grid->addWidget(edDstIP_, 1, 1);
    label(QStringLiteral("目的地址掩码"), 1, 2);
    grid->addWidget(cbDstMask_, 1, 3);
    label(QStringLiteral("端口"), 1, 4);
    grid->addWidget(seDstPort_, 1, 5);
    grid->addWidget(cbDstChoice_, 1, 6);

    cbProtocol_ = Choices("cbProtocol",
                          {QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("ICMP")});
    cbLevel_ = Choices("cbLevel", {QStringLiteral("低风险"), QStringLiteral("中等风险"),
                                   QStringLiteral("高风险")});
    seRate_ = NumberBox("seRate", 1, 99, 1);
    label(QStringLiteral("协议"), 2, 0);
    grid->addWidget(cbProtocol_, 2, 1);
    label(QStringLiteral("危险程度"), 2, 2);
    grid->addWidget(cbLevel_, 2, 3);
    label(QStringLiteral("每秒次数"), 2, 4);
    grid->addWidget(seRate_, 2, 5);

    edSignature_ = TextBox("edSignature");
    cbHex_ = new QCheckBox(QStringLiteral("是否为 16 进制"));
    cbHex_->setObjectName(QStringLiteral("cbHex"));
    label(QStringLiteral("特征字符串"), 3, 0);
    grid->addWidget(edSignature_, 3, 1, 1, 5);
    grid->addWidget(cbHex_, 3, 6, 1, 2);

    edEventName_ = TextBox("edEventName");
    label(QStringLiteral("事件名称"), 4, 0);
    grid->addWidget(edEventName_, 4, 1, 1, 5);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* CustomRuleDialog::BuildUrlPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("urlPage"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("需要过滤的URL"));
    auto* row = new QHBoxLayout(group);
    edURL_ = TextBox("edURL");
    row->addWidget(new QLabel(QStringLiteral("HTTP://")));
    row->addWidget(edURL_, 1);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget* CustomRuleDialog::BuildKeywordPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("keywordPage"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("需要过滤的关键字"));
    auto* inner = new QVBoxLayout(group);
    auto* choices = new QGroupBox(QStringLiteral("在下列协议中检查"));
    choices->setObjectName(QStringLiteral("protocolGroup"));
    auto* choiceLayout = new QVBoxLayout(choices);
    auto* exclusive = new QButtonGroup(choices);
    // The button order sets the index that ChosenKeywordProtocol casts to KeywordProtocol, so it
    // has to follow that enum's order.
    for (const QString& text :
         {QStringLiteral("电子邮件接收地址"), QStringLiteral("电子邮件发送地址"),
          QStringLiteral("网页浏览(HTTP)"), QStringLiteral("文件传输(FTP)"),
          QStringLiteral("所有协议")}) {
        auto* choice = new QRadioButton(text);
        exclusive->addButton(choice);
        choiceLayout->addWidget(choice);
        keywordProtocols_.append(choice);
    }
    // One button starts checked, so a protocol is chosen from the start.
    keywordProtocols_.first()->setChecked(true);
    inner->addWidget(choices);
    auto* row = new QHBoxLayout;
    edKeyword_ = TextBox("edKeyword");
    row->addWidget(new QLabel(QStringLiteral("关键字")));
    row->addWidget(edKeyword_, 1);
    inner->addLayout(row);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

bool CustomRuleDialog::Prepare() {
    const int editorPage = editor_.CurrentPage();
    // On any editor page outside the three adding pages there is nothing to show, and Open does
    // nothing.
    if (editorPage < RuleEditorWindow::CustomPage || editorPage > RuleEditorWindow::KeywordPage)
        return false;
    // For example, on the editor's URL page (CustomPage + 1) the dialog shows its own page 1.
    pages_->setCurrentIndex(editorPage - RuleEditorWindow::CustomPage);
    return true;
}

void CustomRuleDialog::Open() {
    if (Prepare())
        exec();
}

int CustomRuleDialog::CurrentPage() const {
    return pages_->currentIndex();
}

void CustomRuleDialog::Confirm() {
    // Nothing is added unless the user answers Yes.
    if (MessageBox::Current().Show(QStringLiteral("入侵侦测系统"), QStringLiteral("确定录入吗？"),
                                   MessageBox::Icon::Information,
                                   MessageBox::Yes | MessageBox::No) != MessageBox::Answer::Yes)
        return;
    // Each adder reports its own failures in a message box.
    switch (CurrentPage()) {
    case CustomPage:
        AddCustomRule();
        break;
    case UrlPage:
        AddUrlRule();
        break;
    case KeywordPage:
        AddKeywordRule();
        break;
    default:
        break;
    }
}

CustomRuleFields CustomRuleDialog::CustomFields() const {
    CustomRuleFields f;
    f.sourceAddress = edSrcIP_->text();
    f.sourceMask = cbSrcMask_->currentText();
    f.sourcePort = quint16(seSrcPort_->value());
    f.destinationAddress = edDstIP_->text();
    f.destinationMask = cbDstMask_->currentText();
    f.destinationPort = quint16(seDstPort_->value());
    // The combo index is cast straight to RuleProtocol, so the items follow that enum's order:
    // TCP, UDP, ICMP.
    f.protocol = RuleProtocol(cbProtocol_->currentIndex());
    f.signature = edSignature_->text();
    f.hexadecimal = cbHex_->isChecked();
    return f;
}

KeywordProtocol CustomRuleDialog::ChosenKeywordProtocol() const {
    for (int i = 0; i < keywordProtocols_.size(); ++i) {
        if (keywordProtocols_[i]->isChecked())
            return KeywordProtocol(i);
    }
    // Reached only when no button is checked.
    return KeywordProtocol::MailReceive;
}

std::optional<quint32> CustomRuleDialog::NewIds(const AddedRuleKind& kind, int count) {
    // The first id is one past what NextRuleId returns. If it returns 5000 and three texts are to
    // be added, RuleIdsFree decides whether 5001 to 5003 can be used within kind.range.
    const quint32 first = editor_.NextRuleId(kind.idBase) + 1;
    if (RuleIdsFree(editor_.Rules(), first, count, kind.range))
        return first;
    // Past the last id the rule would replace another or land in the next range.
    Say(QStringLiteral("此类规则的编号(%1-%2)已用完，不能再添加规则")
            .arg(kind.range.first)
            .arg(kind.range.last),
        MessageBox::Icon::Exclamation);
    return std::nullopt;
}

void CustomRuleDialog::AddRules(int editorPage, const AddedRuleKind& kind, quint32 firstId,
                                const QList<QByteArray>& texts, const QByteArray& msg) {
    // Rows go under the first top-level item of the tree that belongs to the given editor page.
    QTreeWidgetItem* root = editor_.Tree(RuleEditorWindow::Page(editorPage))->topLevelItem(0);
    quint32 id = firstId;
    for (const QByteArray& text : texts) {
        // Each text is enciphered with the rule key before it is stored, and ids rise by one per
        // text in list order.
        const RuleEntry rule = MakeAddedRule(kind, id, EncipherRuleText(text, ruleKey_), msg);
        // insert_or_assign replaces any rule already stored under the same id.
        editor_.Rules().insert_or_assign(id, rule);
        editor_.AddRuleRow(root->treeWidget(), rule, root);
        root->setExpanded(true);
        ++id;
    }
    editor_.UpdateRootState(root);
    // The root state and the modified flag are updated once, after all rows are in.
    editor_.SetModified(true);
}

bool CustomRuleDialog::AddCustomRule() {
    const QString eventName = edEventName_->text();
    if (eventName.isEmpty()) {
        Say(QStringLiteral("事件名称不能为空"), MessageBox::Icon::Information);
        return false;
    }
    // Both addresses must fully match the dotted-address validator; input that is still being
    // typed fails here.
    if (!edSrcIP_->hasAcceptableInput() || !edDstIP_->hasAcceptableInput()) {
        Say(QStringLiteral("地址必须是点分格式的IP地址"), MessageBox::Icon::Exclamation);
        return false;
    }
    const CustomRuleFields fields = CustomFields();
    try {
        // One custom rule can give several texts, and each needs its own id.
        const QList<QByteArray> texts = CustomRuleTexts(fields);
        const std::optional<quint32> id = NewIds(kCustomRuleKind, int(texts.size()));
        if (!id)
            return false;
        AddRules(EditorPageOf(CustomPage), kCustomRuleKind, *id, texts,
                 CustomRuleMsg(eventName, fields.signature));
    } catch (const std::exception&) {
        // Any exception from building or adding produces this one generic message, whereas the URL
        // and keyword adders show the exception's own text.
        Say(QStringLiteral("添加失败"), MessageBox::Icon::Exclamation);
        return false;
    }
    return true;
}

namespace {

QString ExceptionText(const std::exception& e) {
    // Rule exceptions carry their own display text; any other exception shows what() decoded as
    // local 8-bit text.
    if (const auto* rule = dynamic_cast<const RuleException*>(&e))
        return rule->Text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

bool CustomRuleDialog::AddUrlRule() {
    const QString url = edURL_->text();
    if (url.isEmpty()) {
        Say(QStringLiteral("URL不能为空"), MessageBox::Icon::Exclamation);
        return false;
    }
    try {
        const std::optional<quint32> id = NewIds(kUrlRuleKind, 1);
        if (!id)
            return false;
        AddRules(EditorPageOf(UrlPage), kUrlRuleKind, *id, {UrlRuleText(url)}, FilterRuleMsg(url));
    } catch (const std::exception& e) {
        Say(ExceptionText(e), MessageBox::Icon::Exclamation);
        return false;
    }
    return true;
}

bool CustomRuleDialog::AddKeywordRule() {
    const QString keyword = edKeyword_->text();
    if (keyword.isEmpty()) {
        Say(QStringLiteral("关键字不能为空"), MessageBox::Icon::Information);
        return false;
    }
    try {
        const std::optional<quint32> id = NewIds(kKeywordRuleKind, 1);
        if (!id)
            return false;
        AddRules(EditorPageOf(KeywordPage), kKeywordRuleKind, *id,
                 {KeywordRuleText(ChosenKeywordProtocol(), keyword)}, FilterRuleMsg(keyword));
    } catch (const std::exception& e) {
        Say(ExceptionText(e), MessageBox::Icon::Exclamation);
        return false;
    }
    return true;
}

MaskedAddress CoveringAddress(const PickedRange& range) {
    const quint32 low = std::min(range.start, range.end);
    const quint32 high = std::max(range.start, range.end);
    for (const int bits : {32, 24, 16, 8}) {
        // For 24 bits, (1u << 8) - 1 is 0xFF, which inverts to 0xFFFFFF00.
        const quint32 mask = bits == 32 ? 0xFFFFFFFFu : ~((1u << (32 - bits)) - 1);
        if ((low & mask) == (high & mask))
            return {QHostAddress(low & mask).toString(), QString::number(bits)};
    }
    return {QStringLiteral("0.0.0.0"), QStringLiteral("0")};
}

void CustomRuleDialog::PickSourceObject() {
    if (!picker_)
        return;
    // An empty result leaves the source fields as they were.
    const std::optional<PickedRange> picked = picker_(this);
    if (!picked)
        return;
    const MaskedAddress source = CoveringAddress(*picked);
    edSrcIP_->setText(source.address);
    cbSrcMask_->setCurrentText(source.mask);
}

std::function<void(RuleEditorWindow&)> CustomRuleAdder(QString appPath, ObjectPicker picker) {
    return [appPath = std::move(appPath), picker = std::move(picker)](RuleEditorWindow& editor) {
        // The keys are loaded anew on every call, so a failed load stops only that attempt.
        const std::optional<AuditKeys> keys = AuditKeys::Load(appPath);
        if (!keys) {
            Say(QStringLiteral("加载审计信息出错"), MessageBox::Icon::Exclamation);
            return;
        }
        // The editor is the dialog's parent, and the dialog lives only for this one modal run.
        CustomRuleDialog dialog(editor, keys->ruleKey, picker, &editor);
        dialog.Open();
    };
}

} // namespace lk
