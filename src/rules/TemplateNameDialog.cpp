/*
 * Shows a modal dialog asking for a template name, using a line edit capped at
 * kTemplateNameMaxChars and two buttons wired to Confirm and Cancel. Confirm accepts only a name
 * for which TemplateNameError returns nothing; otherwise it shows that error and keeps the dialog
 * open. Cancel empties the edit before rejecting. Ask builds the dialog on the stack, runs it, and
 * returns the name only when the dialog was accepted.
 */
#include "rules/TemplateNameDialog.h"

#include "platform/MessageBox.h"
#include "rules/files/TemplateList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lk {

TemplateNameDialog::TemplateNameDialog(QWidget* parent) : QDialog(parent), edit_(new QLineEdit) {
    setObjectName(QStringLiteral("TemplateNameDialog"));
    setWindowTitle(QStringLiteral("输入模版名称"));
    auto* group = new QGroupBox(QStringLiteral("请输入模版名称"));
    auto* inner = new QVBoxLayout(group);
    edit_->setObjectName(QStringLiteral("nameEdit"));
    edit_->setMaxLength(int(kTemplateNameMaxChars));
    inner->addWidget(edit_);
    inner->addWidget(new QLabel(QStringLiteral("(最大12个字符)")));

    auto* ok = new QPushButton(QStringLiteral("确定"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // As the default button, OK is also triggered by Enter, so Enter goes through the same name
    // check.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TemplateNameDialog::Confirm);
    connect(cancel, &QPushButton::clicked, this, &TemplateNameDialog::Cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

QString TemplateNameDialog::Name() const {
    return edit_->text();
}

void TemplateNameDialog::Confirm() {
    if (const std::optional<QString> error = TemplateNameError(edit_->text())) {
        MessageBox::Current().Show(QStringLiteral("信息"), *error, MessageBox::Icon::Information,
                                   MessageBox::Ok);
        edit_->setFocus();
        // Selecting the rejected name lets the operator's next keystrokes replace it.
        edit_->selectAll();
        return;
    }
    accept();
}

void TemplateNameDialog::Cancel() {
    // Clearing first makes Name() return empty after cancelling, even if the caller reads it
    // directly.
    edit_->clear();
    reject();
}

QString TemplateNameDialog::Ask(QWidget* parent) {
    TemplateNameDialog dialog(parent);
    dialog.exec();
    // Closing with the window's close button also rejects, so that case returns an empty string as
    // well.
    return dialog.result() == QDialog::Accepted ? dialog.Name() : QString();
}

} // namespace lk
