/*
 * Presents a modal notice: a standard information icon and wrapped text in the upper row, a
 * do-not-remind check box and a default OK button in the lower one. Show runs the dialog on the
 * stack and hands back the check box state once it closes, by OK or any other way;
 * TipTexts::ViewSwitch returns a fixed notice text for such a call.
 */
#include "shell/TipsDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lk {

TipsDialog::TipsDialog(const QString& text, QWidget* parent)
    : QDialog(parent), text_(new QLabel(text, this)),
      dontRemind_(new QCheckBox(QStringLiteral("以后不再提醒"), this)) {
    setObjectName(QStringLiteral("TipsDialog"));
    setWindowTitle(QStringLiteral("提示"));
    setModal(true);
    text_->setObjectName(QStringLiteral("LabelText"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(320);
    // Selectable text with clickable links; since external opening is off, a clicked link opens
    // nothing by itself.
    text_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    text_->setOpenExternalLinks(false);
    dontRemind_->setObjectName(QStringLiteral("dontRemindBox"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    // Being the default button, Enter accepts the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The two rows are parented when the outer vertical layout takes them.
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

QString TipsDialog::Text() const {
    return text_->text();
}

bool TipsDialog::DontRemind() const {
    return dontRemind_->isChecked();
}

bool TipsDialog::Show(QWidget* parent, const QString& text) {
    TipsDialog tips(text, parent);
    // exec's result is not used, so the answer depends only on the check box.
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
