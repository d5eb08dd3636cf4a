/*
 * Shows one alert's detail as HTML, built by DetailHtml, in a text browser with one close button.
 * ShowAlert replaces the page and brings the dialog to the front, and Html returns what the
 * browser currently holds.
 */
#include "tallyglass/AlertRecordDialog.h"

#include "tallyglass/DetailHtml.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tallyglass {

AlertRecordDialog::AlertRecordDialog(QWidget* parent)
    : QDialog(parent), page_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("详细信息"));
    setObjectName(QStringLiteral("AlertRecordDialog"));
    // Links in the generated page are not followed, so clicking one leaves the alert page in
    // place.
    page_->setOpenLinks(false);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page_);
    layout->addWidget(buttons);
    resize(560, 640);
}

void AlertRecordDialog::ShowAlert(const AlertDetail& alert) {
    page_->setHtml(DetailHtml(alert));
    show();
    raise();
    activateWindow();
}

QString AlertRecordDialog::Html() const {
    return page_->toHtml();
}

} // namespace tallyglass
