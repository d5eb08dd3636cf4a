/*
 * Builds the modal question asked at exit, with three buttons and a check box. Each button records
 * its Choice through Finish, which closes the dialog; Ask runs the dialog and reports both the
 * choice and the check box state.
 */
#include "shell/ExitQueryDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lk {

ExitQueryDialog::ExitQueryDialog(QWidget* parent)
    : QDialog(parent), dontAsk_(new QCheckBox(QStringLiteral("以后不再提醒"), this)) {
    setObjectName(QStringLiteral("ExitQueryDialog"));
    setWindowTitle(QStringLiteral("中央控制台"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* question = new QLabel(QStringLiteral("是否保存所有的探测器条目?"), this);
    question->setObjectName(QStringLiteral("questionLabel"));
    auto* note =
        new QLabel(QStringLiteral("保存的探测器下次启动时会自动出现在探测器状态面版上"), this);
    note->setObjectName(QStringLiteral("noteLabel"));
    dontAsk_->setObjectName(QStringLiteral("dontAskBox"));

    auto* yes = new QPushButton(QStringLiteral("确定"), this);
    yes->setObjectName(QStringLiteral("BtnYes"));
    // As the default button, Enter chooses to save.
    yes->setDefault(true);
    auto* no = new QPushButton(QStringLiteral("退出"), this);
    no->setObjectName(QStringLiteral("BtnNo"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Every button goes through Finish, so choice_ is set before exec returns.
    connect(yes, &QPushButton::clicked, this, [this] { Finish(Choice::Save); });
    connect(no, &QPushButton::clicked, this, [this] { Finish(Choice::DontSave); });
    connect(cancel, &QPushButton::clicked, this, [this] { Finish(Choice::Cancel); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(question);
    texts->addWidget(note);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dontAsk_);
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

bool ExitQueryDialog::DontAskAgain() const {
    return dontAsk_->isChecked();
}

// Cancel rejects and the other two choices accept. Escape or the title bar's close also rejects
// without calling Finish, leaving choice_ at its initial Cancel.
void ExitQueryDialog::Finish(Choice choice) {
    choice_ = choice;
    if (choice == Choice::Cancel)
        reject();
    else
        accept();
}

// The dialog lives on the stack, so the check box is read after exec returns and before the dialog
// is destroyed; it is reported even when the user cancels.
ExitQueryDialog::Choice ExitQueryDialog::Ask(QWidget* parent, bool& dontAskAgain) {
    ExitQueryDialog dialog(parent);
    dialog.exec();
    dontAskAgain = dialog.DontAskAgain();
    return dialog.GetChoice();
}

} // namespace lk
