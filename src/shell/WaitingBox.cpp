/*
 * Implements a non-modal, always-on-top box that collects time-stamped lines with status icons,
 * plus an optional label and one close button. It keeps the main window informed through window
 * messages: open state 1 on construction, then open state 0 and a closed notice exactly once,
 * whether the box goes by closeEvent or only by destruction, the told_ flag keeping these from
 * repeating. Other code can drive it through the setters directly or by window messages that
 * event() turns into the same calls. Each line stores its icon number in a data role so LineIcon
 * can read it back.
 */
#include "shell/WaitingBox.h"

#include "messaging/MessageCatalog.h"
#include "platform/WindowMessage.h"
#include "public/ConsoleDateTime.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lk {

namespace {
// A custom data role holding the line's icon as an int, so the icon kind can be read back apart
// from the drawn QIcon.
constexpr int kIconRole = Qt::UserRole + 1;

// Information is returned after the switch, which also covers any value outside the enum.
QIcon IconFor(const QStyle* style, WaitingIcon icon) {
    switch (icon) {
    case WaitingIcon::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case WaitingIcon::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case WaitingIcon::Information:
        break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

// An icon number from a window message; an unknown one shows as information.
WaitingIcon IconOf(qint64 number) {
    // Mirrors the WaitingIcon values: 1 warning, 2 error, anything else such as 0, -1 or 3
    // information.
    return number == 1   ? WaitingIcon::Warning
           : number == 2 ? WaitingIcon::Error
                         : WaitingIcon::Information;
}
} // namespace

WaitingBox::WaitingBox(QObject* mainWindow, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      main_(mainWindow), label_(new QLabel(this)), lines_(new QTreeWidget(this)),
      button_(new QPushButton(this)) {
    setObjectName(QStringLiteral("WaitingBox"));
    setWindowTitle(QString::fromUtf8(MessageCatalog::kInfoCaption));
    // Closing frees the box; main_ is a QPointer, so a main window destroyed first is simply not
    // told.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(420, 220);
    label_->setObjectName(QStringLiteral("messageLabel"));
    // Hidden until SetLabel gets non-empty text.
    label_->hide();
    lines_->setObjectName(QStringLiteral("lineList"));
    lines_->setColumnCount(2);
    lines_->setHeaderHidden(true);
    lines_->setRootIsDecorated(false);
    // The time column shrinks to its text and the message column takes the rest.
    lines_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    button_->setObjectName(QStringLiteral("closeButton"));
    connect(button_, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(lines_, 1);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    if (main_)
        SendWindowMessage(main_, WM_INFO_OPENSTATE, {}, 1);
}

WaitingBox::~WaitingBox() {
    // Covers a box deleted without being closed; here the closed notice is posted, whereas
    // closeEvent sends it.
    if (!told_ && main_) {
        told_ = true;
        SendWindowMessage(main_, WM_INFO_OPENSTATE, {}, 0);
        PostWindowMessage(main_, WM_INFO_CLOSED);
    }
}

void WaitingBox::closeEvent(QCloseEvent* e) {
    // told_ lets the notices go out once: after a close, the destructor run through
    // delete-on-close finds it already set.
    if (!told_ && main_) {
        told_ = true;
        SendWindowMessage(main_, WM_INFO_OPENSTATE, {}, 0);
        SendWindowMessage(main_, WM_INFO_CLOSED);
    }
    QDialog::closeEvent(e);
}

void WaitingBox::SetButtonCaption(const QString& caption) {
    button_->setText(caption);
}

void WaitingBox::SetButtonEnabled(bool enabled) {
    button_->setEnabled(enabled);
}

void WaitingBox::SetLabel(const QString& text) {
    label_->setText(text);
    // An empty text hides the label again so it takes no room.
    label_->setVisible(!text.isEmpty());
}

void WaitingBox::AddLine(const QString& text, WaitingIcon icon) {
    // Column 0 holds the current time in the console's format and column 1 the text, which is what
    // LineText reads.
    auto* item = new QTreeWidgetItem({FormatConsoleTime(QTime::currentTime()), text});
    item->setIcon(0, IconFor(style(), icon));
    item->setData(0, kIconRole, int(icon));
    lines_->addTopLevelItem(item);
    // Keeps the newest line in view.
    lines_->scrollToItem(item);
}

int WaitingBox::LineCount() const {
    return lines_->topLevelItemCount();
}

QString WaitingBox::LineText(int line) const {
    const QTreeWidgetItem* item = lines_->topLevelItem(line);
    // An out-of-range row gives a null item and so an empty string.
    return item ? item->text(1) : QString();
}

WaitingIcon WaitingBox::LineIcon(int line) const {
    const QTreeWidgetItem* item = lines_->topLevelItem(line);
    // The stored int goes back through IconOf, and a missing line yields Information.
    return item ? IconOf(item->data(0, kIconRole).toInt()) : WaitingIcon::Information;
}

bool WaitingBox::event(QEvent* e) {
    // Only window messages are handled here; every other event goes to QDialog.
    if (const WindowMessage* m = WindowMessage::From(e)) {
        const QString text = m->Payload().toString();
        switch (m->Number()) {
        case WM_INFO_SETLABEL:
            SetLabel(text);
            return true;
        case WM_INFO_ADDLINE:
            // The icon number travels in the message's first parameter.
            AddLine(text, IconOf(m->First()));
            return true;
        case WM_INFO_SETBUTTON:
            SetButtonCaption(text);
            return true;
        case WM_INFO_TRANSFERERROR:
            // Adds catalogue message 22 as an error line, then closes the box, which sends the
            // close notices and, through delete-on-close, frees it.
            AddLine(MessageCatalog::Message(22), WaitingIcon::Error);
            close();
            return true;
        default:
            // Unknown window messages are reported as not handled.
            return false;
        }
    }
    return QDialog::event(e);
}

} // namespace lk
