/*
 * Lays out the details dialog in fixed pixels: a tab holding the details frame on the left and,
 * when the panel is open, a description browser to its right, with the dialog's fixed width
 * switching between the two widths. The frame's panel commands toggle the panel and produce the
 * page again with the new state. Fill stores the record and origin, produces the page and
 * reapplies the last panel state, and ShowDetails then runs the dialog modally.
 */
#include "alerts/AlertDetailsDialog.h"

#include "alerts/AlertDetailsView.h"
#include "platform/HelpIndex.h"
#include "platform/HelpWindow.h"

#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace lk {

namespace {

constexpr int kClientHeight = 423;
constexpr QRect kPageRect(8, 4, 321, 390);
constexpr QRect kPanelRect(328, 30, 320, 353);
constexpr int kButtonTop = 396;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kExtraWidth = 4;

QPushButton* Button(QWidget* parent, const char* name, const char* text, int left) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
    return b;
}

} // namespace

// With the page rect at left 8 and width 321, this gives 321 + 16 + 4 = 341.
int AlertDetailsDialog::ClosedWidth() {
    return kPageRect.width() + 2 * kPageRect.left() + kExtraWidth;
}

// QRect::right() is left + width - 1, so the panel's 328 + 320 - 1 = 647 becomes 648, plus the 8
// margin and 4 extra: 660.
int AlertDetailsDialog::OpenWidth() {
    return kPanelRect.right() + 1 + kPageRect.left() + kExtraWidth;
}

AlertDetailsDialog::AlertDetailsDialog(QString appPath, AddressBookName bookName, QWidget* parent)
    : QDialog(parent), appPath_(std::move(appPath)), bookName_(std::move(bookName)) {
    setObjectName(QStringLiteral("AlertDetailsDialog"));
    setWindowTitle(QStringLiteral("详细信息"));

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setGeometry(kPageRect);
    frame_ = new AlertDetailsView(pages_); // made inside its window: the browser does not move
    pages_->addTab(frame_, QStringLiteral("详细信息"));

    descriptionPanel_ = new QFrame(this);
    descriptionPanel_->setObjectName(QStringLiteral("descriptionPanel"));
    descriptionPanel_->setGeometry(kPanelRect);
    descriptionBrowser_ = new QWebEngineView(descriptionPanel_);
    descriptionBrowser_->setObjectName(QStringLiteral("descriptionBrowser"));
    auto* panelLayout = new QVBoxLayout(descriptionPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(descriptionBrowser_);
    // A description page that fails to load gives way to the page that names the event.
    connect(descriptionBrowser_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // Only a visible panel gets the fallback page, so a failed load while the panel is closed
        // leaves the browser as it is.
        if (!ok && descriptionPanel_->isVisible())
            descriptionBrowser_->setHtml(MissingDescriptionPage(record_.numbers.RuleID));
    });

    // The prior and next buttons, and the description button below, are created but stay hidden.
    Button(this, "btnPrior", "上一条", 8)->hide();
    Button(this, "btnNext", "下一条", 88)->hide();
    QPushButton* describe = Button(this, "btnDescribe", "详细描述", 168);
    describe->hide();
    connect(describe, &QPushButton::clicked, this, &AlertDetailsDialog::OpenHelpTopic);
    QPushButton* exit = Button(this, "btnExit", "退出", 254);
    exit->setDefault(true);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    // SetPanel runs before ProducePage so the page is produced with the panel state just set.
    connect(frame_, &AlertDetailsView::panelCommand, this, [this](bool open) {
        SetPanel(open);
        ProducePage();
    });
    // Starts closed, which also gives the dialog its first fixed size.
    SetPanel(false);
}

void AlertDetailsDialog::ProducePage() {
    frame_->ShowPage(record_, origin_, DetailPageState{true, panelOpen_}, bookName_);
}

void AlertDetailsDialog::Fill(const DetailRecord& record, const AlertOrigin& origin) {
    record_ = record;
    origin_ = origin;
    ProducePage();
    // Reapplied so that an open panel loads the description of the new record's event, not the
    // previous one.
    SetPanel(panelOpen_);
}

void AlertDetailsDialog::ShowDetails(const DetailRecord& record, const AlertOrigin& origin) {
    Fill(record, origin);
    exec();
}

void AlertDetailsDialog::SetPanel(bool open) {
    panelOpen_ = open;
    descriptionPanel_->setVisible(open);
    if (open) {
        const quint32 event = record_.numbers.RuleID;
        // The help index is loaded again on every opening; an empty page path means the event has
        // no description file.
        const QString page = HelpIndex::Load(appPath_).EventPage(int(event));
        if (page.isEmpty())
            descriptionBrowser_->setHtml(MissingDescriptionPage(event));
        else
            descriptionBrowser_->setUrl(QUrl::fromLocalFile(page));
    }
    setFixedSize(open ? OpenWidth() : ClosedWidth(), kClientHeight);
}

void AlertDetailsDialog::OpenHelpTopic() {
    if (record_.numbers.RuleID == 0)
        return;
    auto* help = new HelpWindow(HelpIndex::Load(appPath_));
    help->setAttribute(Qt::WA_DeleteOnClose);
    // The help window has no parent and deletes itself on close; when the topic cannot be shown it
    // is never shown, so it is deleted here.
    if (help->ShowTopic(int(record_.numbers.RuleID)))
        help->show();
    else
        delete help;
}

} // namespace lk
