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
constexpr int kIconRole = Qt::UserRole + 1;

QIcon IconFor(const QStyle* style, int icon) {
    switch (icon) {
    case 1:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 2:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
}
} // namespace

WaitingBox::WaitingBox(QObject* mainWindow, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      main_(mainWindow), label_(new QLabel(this)), lines_(new QTreeWidget(this)),
      button_(new QPushButton(this)) {
    setObjectName(QStringLiteral("WaitingBox"));
    setWindowTitle(QString::fromUtf8(MessageCatalog::kInfoCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(420, 220);
    label_->setObjectName(QStringLiteral("messageLabel"));
    label_->hide();
    lines_->setObjectName(QStringLiteral("lineList"));
    lines_->setColumnCount(2);
    lines_->setHeaderHidden(true);
    lines_->setRootIsDecorated(false);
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
    if (!told_ && main_) {
        told_ = true;
        SendWindowMessage(main_, WM_INFO_OPENSTATE, {}, 0);
        PostWindowMessage(main_, WM_INFO_CLOSED);
    }
}

void WaitingBox::closeEvent(QCloseEvent* e) {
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
    label_->setVisible(!text.isEmpty());
}

void WaitingBox::AddLine(const QString& text, int icon) {
    if (icon < 0 || icon > 2)
        icon = 0;
    auto* item = new QTreeWidgetItem({FormatConsoleTime(QTime::currentTime()), text});
    item->setIcon(0, IconFor(style(), icon));
    item->setData(0, kIconRole, icon);
    lines_->addTopLevelItem(item);
    lines_->scrollToItem(item);
}

int WaitingBox::LineCount() const {
    return lines_->topLevelItemCount();
}

QString WaitingBox::LineText(int line) const {
    const QTreeWidgetItem* item = lines_->topLevelItem(line);
    return item ? item->text(1) : QString();
}

int WaitingBox::LineIcon(int line) const {
    const QTreeWidgetItem* item = lines_->topLevelItem(line);
    return item ? item->data(0, kIconRole).toInt() : -1;
}

bool WaitingBox::event(QEvent* e) {
    if (const WindowMessage* m = WindowMessage::From(e)) {
        const QString text = m->Payload().toString();
        switch (m->Number()) {
        case WM_INFO_SETLABEL:
            SetLabel(text);
            return true;
        case WM_INFO_ADDLINE:
            AddLine(text, int(m->First()));
            return true;
        case WM_INFO_SETBUTTON:
            SetButtonCaption(text);
            return true;
        case WM_INFO_TRANSFERERROR:
            AddLine(MessageCatalog::Message(22), 2);
            close();
            return true;
        default:
            return false;
        }
    }
    return QDialog::event(e);
}

} // namespace lk
