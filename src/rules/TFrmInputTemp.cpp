/*
 * A modal dialog that asks for a template name. Confirm checks the typed text with
 * TemplateNameError before accepting. Ask builds the dialog, runs it and returns the name only
 * when the dialog was accepted, otherwise an empty string.
 */
#include "rules/TFrmInputTemp.h"

#include "platform/MessageBox.h"
#include "rules/files/TemplateList.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lk {

TFrmInputTemp::TFrmInputTemp(QWidget* parent) : QDialog(parent), edit_(new QLineEdit) {
    setObjectName(QStringLiteral("TFrmInputTemp"));
    setWindowTitle(QStringLiteral("输入模版名称"));
    auto* group = new QGroupBox(QStringLiteral("请输入模版名称"));
    auto* inner = new QVBoxLayout(group);
    edit_->setObjectName(QStringLiteral("Edit1"));
    // The edit stops accepting typed characters at this cap, so Confirm only ever sees names
    // within the length. Every other rule on the name comes from TemplateNameError.
    edit_->setMaxLength(int(kTemplateNameMaxChars));
    inner->addWidget(edit_);
    inner->addWidget(new QLabel(QStringLiteral("(最大12个字符)")));

    auto* ok = new QPushButton(QStringLiteral("确定"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFrmInputTemp::Confirm);
    connect(cancel, &QPushButton::clicked, this, &TFrmInputTemp::Cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

QString TFrmInputTemp::Name() const {
    return edit_->text();
}

void TFrmInputTemp::Confirm() {
    // An error text means the name is refused. The message is shown, the dialog stays open, and
    // the text is selected so that the next typing replaces it.
    if (const std::optional<QString> error = TemplateNameError(edit_->text())) {
        MessageBox::Current().Show(QStringLiteral("信息"), *error, MessageBox::Icon::Information,
                                   MessageBox::Ok);
        edit_->setFocus();
        edit_->selectAll();
        return;
    }
    accept();
}

void TFrmInputTemp::Cancel() {
    // After a cancel, Name() then also reads empty, which matches what Ask returns.
    edit_->clear();
    reject();
}

QString TFrmInputTemp::Ask(QWidget* parent) {
    TFrmInputTemp dialog(parent);
    dialog.exec();
    // The result is checked rather than Name(), because Esc and the close box reject through
    // QDialog without clearing the edit.
    return dialog.result() == QDialog::Accepted ? dialog.Name() : QString();
}

} // namespace lk
