/*
 * Builds a modal notice dialog: an information icon beside word-wrapped text, and below them a
 * check box and an OK button that accepts. Show creates one on the stack, runs it until it closes
 * and returns whether the check box was ticked, leaving the caller to act on that answer.
 * TipTexts::ViewSwitch supplies one fixed notice text.
 */
#include "shell/TFrmTips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lk {

TFrmTips::TFrmTips(const QString& text, QWidget* parent)
    : QDialog(parent), text_(new QLabel(text, this)),
      dontRemind_(new QCheckBox(QStringLiteral("以后不再提醒"), this)) {
    setObjectName(QStringLiteral("TFrmTips"));
    setWindowTitle(QStringLiteral("提示"));
    setModal(true);
    text_->setObjectName(QStringLiteral("LabelText"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(320);
    // Text can be selected and links clicked, but with external opening off a link only emits
    // linkActivated and opens nothing.
    text_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    text_->setOpenExternalLinks(false);
    dontRemind_->setObjectName(QStringLiteral("CheckBox1"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // These row layouts get their parent when added to the dialog's vertical layout below.
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dontRemind_);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
}

QString TFrmTips::Text() const {
    return text_->text();
}

bool TFrmTips::DontRemind() const {
    return dontRemind_->isChecked();
}

bool TFrmTips::Show(QWidget* parent, const QString& text) {
    TFrmTips tips(text, parent);
    // The exec result is ignored: however the dialog is closed, the check box state is still
    // returned.
    tips.exec();
    return tips.DontRemind();
}

} // namespace lk

namespace lk::TipTexts {

QString ViewSwitch() {
    return QStringLiteral(
        "切换到该种日志显示方式原有的控制台日志将会部分清除.但所有日志仍然会记录到数据库中.");
}

} // namespace lk::TipTexts
