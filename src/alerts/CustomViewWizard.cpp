/*
 * Runs a four-page modal wizard that edits a copy of a CustomCondition: welcome, severity,
 * addresses and a summary. Next and Prior move through a stacked widget via ShowPage, which marks
 * the current step label, rebuilds the summary on the last page and sets the buttons. Only Finish
 * on the summary page, after a Yes to the save prompt, writes the page values into the copy and
 * marks it saved; ShowCustomWizard then copies that back to the caller's condition.
 */
#include "alerts/CustomViewWizard.h"

#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace lk {

namespace {

constexpr int kClientWidth = 469;
constexpr int kClientHeight = 309;
constexpr int kPictureWidth = 120;

QLabel* Title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLineEdit* AddressField(const char* name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(CustomCondition::kMaxTextLength);
    // The validator allows up to four dot-separated groups of at most three digits, each possibly
    // empty while typing, so "10." and "1..2" pass; values above 255 are clamped later by
    // AddressFieldText.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{0,3})(\\.\\d{0,3}){0,3}$"));
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    edit->setText(text);
    return edit;
}

} // namespace

QStringList CustomViewWizard::SeverityTexts() {
    return {QStringLiteral("高危险程度"), QStringLiteral("普通危险程度"),
            QStringLiteral("低危险程度")};
}

// Radio items run high to low: severity 3 is item 0, 2 is item 1 and 1 is item 2.
int CustomViewWizard::SeverityItem(int severity) {
    switch (severity) {
    case 2:
        return 1;
    case 1:
        return 2;
    default:
        return 0; // 3, and 0 ("any") shows the first item
    }
}

// The inverse of SeverityItem for items 0..2: item 0 gives 3 and item 2 gives 1, so a saved
// condition never holds 0.
int CustomViewWizard::SeverityOfItem(int item) {
    return 3 - item;
}

QString CustomViewWizard::AddressFieldText(const QString& typed) {
    QStringList parts = typed.split(u'.');
    while (parts.size() < 4)
        parts.append(QString());
    for (QString& part : parts) {
        const int value = part.toInt();
        part = QString::number(qBound(0, value, 255));
    }
    return parts.mid(0, 4).join(u'.');
}

QString CustomViewWizard::Summary(const QString& severityText, const QString& source,
                                  const QString& destination, const QString& detector) {
    // The any-address value is shown as words instead of zeros.
    auto address = [](const QString& text) {
        return text == CustomCondition::AnyAddress() ? QStringLiteral("任意地址") : text;
    };
    const QString indent = QStringLiteral("  ");
    return QStringLiteral("危险程度\n") + indent + severityText + QStringLiteral("\n\n源地址\n") +
           indent + address(source) + QStringLiteral("\n\n目的地址\n") + indent +
           address(destination) + QStringLiteral("\n\n探测器地址\n") + indent + address(detector);
}

CustomViewWizard::CustomViewWizard(const CustomCondition& condition, QWidget* parent)
    : QDialog(parent), condition_(condition) {
    setObjectName(QStringLiteral("CustomViewWizard"));
    setWindowTitle(QStringLiteral("自定义条件"));

    // The left panel lists the wizard's steps over the gradient; the current one stands out.
    auto* picture = new QFrame(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setMinimumWidth(kPictureWidth);
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setStyleSheet(
        QStringLiteral("#pnlPicture { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 #2a5b9c, stop:1 #9cc3e8); }"
                       "#pnlPicture QLabel { color: #dce8f5; padding: 3px 6px; }"
                       "#pnlPicture QLabel[current=\"true\"] { color: white; font-weight: bold;"
                       " background: rgba(255, 255, 255, 40); border-radius: 3px; }"));
    auto* stepsLayout = new QVBoxLayout(picture);
    stepsLayout->setContentsMargins(8, 16, 8, 8);
    const QStringList steps = StepTexts();
    // Step label i matches page i, which ShowPage relies on when it marks the current step.
    for (int i = 0; i < steps.size(); ++i) {
        auto* step = new QLabel(QStringLiteral("%1. %2").arg(i + 1).arg(steps[i]), picture);
        step->setObjectName(QStringLiteral("step%1").arg(i));
        steps_.append(step);
        stepsLayout->addWidget(step);
    }
    stepsLayout->addStretch();

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));

    // 0: welcome.
    auto* welcome = new QWidget(pages_);
    auto* welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->addWidget(Title(QStringLiteral("欢迎使用自定义条件向导"), welcome));
    auto* intro = new QTextEdit(welcome);
    intro->setObjectName(QStringLiteral("introText"));
    intro->setReadOnly(true);
    intro->setFrameShape(QFrame::NoFrame);
    intro->setPlainText(QStringLiteral("通过设置自定义条件可以控制台事件信息在控\n"
                                       "制台的显示，方便更好的查看到感兴趣的信息\n"
                                       "。"));
    welcomeLayout->addWidget(intro);
    welcomeLayout->addWidget(new QLabel(QStringLiteral("请点击下一步进行设置"), welcome));
    pages_->addWidget(welcome);

    // 1: severity.
    auto* levelPage = new QWidget(pages_);
    auto* levelLayout = new QVBoxLayout(levelPage);
    auto* box = new QGroupBox(QStringLiteral("选择需要显示日志的危险程度"), levelPage);
    box->setObjectName(QStringLiteral("levelGroup"));
    auto* boxLayout = new QVBoxLayout(box);
    // Button ids are the item numbers 0..2, which SeverityItem and SeverityOfItem use.
    severity_ = new QButtonGroup(this);
    const QStringList texts = SeverityTexts();
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], box);
        severity_->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    // A stored severity of 0 checks the first item, so the wizard opens on high.
    severity_->button(SeverityItem(condition_.severity))->setChecked(true);
    levelLayout->addWidget(box);
    levelLayout->addStretch();
    pages_->addWidget(levelPage);

    // 2: addresses.
    auto* addressPage = new QWidget(pages_);
    auto* addressLayout = new QVBoxLayout(addressPage);
    addressLayout->addWidget(
        Title(QStringLiteral("需要显示日志的源，目的或探测器地址"), addressPage));
    // The fields start from the stored texts and are normalised only when the summary is shown or
    // the condition is saved.
    source_ = AddressField("ipSource", condition_.source, addressPage);
    destination_ = AddressField("ipDest", condition_.destination, addressPage);
    detector_ = AddressField("ipAgent", condition_.detector, addressPage);
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"源地址", source_}, {"目的地址", destination_}, {"探测器地址", detector_}};
    for (const auto& [label, edit] : fields) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(QString::fromUtf8(label), addressPage);
        caption->setMinimumWidth(70);
        row->addWidget(caption);
        row->addWidget(edit);
        addressLayout->addLayout(row);
    }
    addressLayout->addStretch();
    pages_->addWidget(addressPage);

    // 3: summary.
    auto* summaryPage = new QWidget(pages_);
    auto* summaryLayout = new QVBoxLayout(summaryPage);
    summaryLayout->addWidget(
        Title(QStringLiteral("您所选择的需要显示日志的条件如下"), summaryPage));
    summary_ = new QTextEdit(summaryPage);
    summary_->setObjectName(QStringLiteral("summaryText"));
    summary_->setReadOnly(true);
    summaryLayout->addWidget(summary_);
    pages_->addWidget(summaryPage);

    auto makeButton = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        // Off, so that no button becomes the dialog's default by taking focus.
        b->setAutoDefault(false);
        return b;
    };
    help_ = makeButton("btnHelp", "帮助");
    help_->hide();
    prior_ = makeButton("btnPrior", "上一步");
    next_ = makeButton("btnNext", "下一步");
    exit_ = makeButton("btnExit", "退出");
    connect(prior_, &QPushButton::clicked, this, &CustomViewWizard::Prior);
    connect(next_, &QPushButton::clicked, this, &CustomViewWizard::Next);
    connect(exit_, &QPushButton::clicked, this, &CustomViewWizard::Finish);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(help_);
    buttons->addWidget(prior_);
    buttons->addWidget(next_);
    buttons->addWidget(exit_);
    auto* right = new QVBoxLayout;
    right->addWidget(pages_, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(right, 1);

    ShowPage(WelcomePage);
    // The dialog is at least 469 by 309, larger if its contents need it.
    resize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

QStringList CustomViewWizard::StepTexts() {
    return {QStringLiteral("欢迎"), QStringLiteral("危险程度"), QStringLiteral("地址"),
            QStringLiteral("条件确认")};
}

void CustomViewWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the window that opened it, on the desktop without one.
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->frameGeometry().center() - rect().center());
    else if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
}

int CustomViewWizard::CurrentPage() const {
    return pages_->currentIndex();
}

int CustomViewWizard::SelectedItem() const {
    const int id = severity_->checkedId();
    // If no radio button is checked, item 0 is used.
    return id < 0 ? 0 : id;
}

void CustomViewWizard::ShowPage(int page) {
    pages_->setCurrentIndex(page);
    for (int i = 0; i < steps_.size(); ++i) {
        steps_[i]->setProperty("current", i == page);
        // Unpolishing and polishing again make the style re-read the changed "current" property.
        steps_[i]->style()->unpolish(steps_[i]);
        steps_[i]->style()->polish(steps_[i]);
    }
    if (page == SummaryPage) {
        // The summary uses the same normalisation as Finish, so it shows exactly what would be
        // saved.
        summary_->setPlainText(
            Summary(SeverityTexts().value(SelectedItem()), AddressFieldText(source_->text()),
                    AddressFieldText(destination_->text()), AddressFieldText(detector_->text())));
    }
    UpdateButtons();
}

void CustomViewWizard::UpdateButtons() {
    const int page = CurrentPage();
    prior_->setEnabled(page != WelcomePage);
    next_->setEnabled(page != SummaryPage);
    // On the summary page the exit button becomes the confirm button; Finish tells the two apart
    // by the page.
    exit_->setText(page == SummaryPage ? QStringLiteral("确定") : QStringLiteral("退出"));
}

void CustomViewWizard::Next() {
    if (CurrentPage() < SummaryPage)
        ShowPage(CurrentPage() + 1);
}

void CustomViewWizard::Prior() {
    if (CurrentPage() > WelcomePage)
        ShowPage(CurrentPage() - 1);
}

// Exit on any earlier page, or No to the prompt, leaves the condition untouched and rejects the
// dialog.
void CustomViewWizard::Finish() {
    if (CurrentPage() == SummaryPage &&
        MessageBox::Current().Show(windowTitle(), QStringLiteral("是否保存？"),
                                   MessageBox::Icon::Warning,
                                   MessageBox::Yes | MessageBox::No) == MessageBox::Answer::Yes) {
        // Saving clears firstRun whatever else changed.
        condition_.firstRun = false;
        condition_.severity = SeverityOfItem(SelectedItem());
        condition_.source = AddressFieldText(source_->text());
        condition_.destination = AddressFieldText(destination_->text());
        condition_.detector = AddressFieldText(detector_->text());
        saved_ = true;
    }
    if (saved_)
        accept();
    else
        reject();
}

bool ShowCustomWizard(CustomCondition& condition, QWidget* parent) {
    CustomViewWizard wizard(condition, parent);
    wizard.exec();
    // The caller's condition changes only when the wizard saved; the result says whether it did.
    if (wizard.Saved())
        condition = wizard.Condition();
    return wizard.Saved();
}

} // namespace lk
