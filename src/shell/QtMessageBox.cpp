/*
 * Implements MessageBox with QMessageBox. Icons map to Qt icons, the requested buttons get their
 * own captions, and the box belongs to the active window unless that window is a splash screen or
 * deletes itself on close. Show runs modally and maps the pressed button back to an Answer; Notify
 * shows a modeless box that frees itself.
 */
#include "shell/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace lk {

namespace {
// Warning and Exclamation both map to Warning; None and any unlisted value end at NoIcon.
QMessageBox::Icon ToQt(MessageBox::Icon icon) {
    switch (icon) {
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Warning:
    case MessageBox::Icon::Exclamation:
        return QMessageBox::Warning;
    case MessageBox::Icon::Error:
        return QMessageBox::Critical;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The active window, unless that is a passing one (the start-up picture) that may be gone
// before the operator answers.
QWidget* Owner() {
    // With a nullptr owner the box becomes a top-level window, so it survives the owner closing
    // before the operator answers.
    QWidget* owner = QApplication::activeWindow();
    if (owner &&
        (owner->windowType() == Qt::SplashScreen || owner->testAttribute(Qt::WA_DeleteOnClose)))
        owner = nullptr;
    return owner;
}
} // namespace

MessageBox::Answer QtMessageBox::Show(const QString& caption, const QString& text, Icon icon,
                                      Buttons buttons) {
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::NoButton, Owner());
    struct Pair {
        Button ours;
        QMessageBox::StandardButton qt;
        const char* caption;
    };
    static const Pair pairs[] = {{Yes, QMessageBox::Yes, "是(&Y)"},
                                 {No, QMessageBox::No, "否(&N)"},
                                 {Ok, QMessageBox::Ok, "确定"},
                                 {Cancel, QMessageBox::Cancel, "取消"}};
    // Buttons are added in the fixed order Yes, No, Ok, Cancel whatever the order of the flags; Qt
    // then places them by role.
    for (const Pair& p : pairs)
        if (buttons & p.ours)
            box.addButton(p.qt)->setText(QString::fromUtf8(p.caption));
    // When no known flag is set, for example buttons == 0, an Ok button is added so that the box
    // can still be closed.
    if (!(buttons & (Yes | No | Ok | Cancel)))
        box.addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    // Yes, No and Cancel map to themselves; Ok and any other result return Answer::Ok.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}

void QtMessageBox::Notify(const QString& caption, const QString& text, Icon icon) {
    // The box is created on the heap because the function returns at once. WA_DeleteOnClose frees
    // it when the operator closes it.
    auto* box = new QMessageBox(ToQt(icon), caption, text, QMessageBox::NoButton, Owner());
    box->addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace lk
