/*
 * Builds a modal information box with two read-only fields for the version and date passed in, a
 * link label that opens the update page, and a single OK button. Nothing is fetched here: the
 * caller supplies both values, and Version and Date only read them back from the fields.
 */
#include "rules/update/RuleLibraryInfoDialog.h"

#include "platform/WebPage.h"
#include "public/WebAddresses.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lk {

RuleLibraryInfoDialog::RuleLibraryInfoDialog(const QString& version, const QString& date,
                                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("RuleLibraryInfoDialog"));
    setWindowTitle(QStringLiteral("信息"));
    auto* group = new QGroupBox(QStringLiteral("当前控制台规则库信息"), this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(new QLabel(QStringLiteral("版本号"), group));
    version_ = new QLineEdit(version, group);
    version_->setObjectName(QStringLiteral("edtVersion"));
    // Read-only keeps the text selectable while the operator cannot change it, so Version returns
    // exactly what was passed in.
    version_->setReadOnly(true);
    inner->addWidget(version_);
    inner->addWidget(new QLabel(QStringLiteral("最后升级日期"), group));
    date_ = new QLineEdit(date, group);
    date_->setObjectName(QStringLiteral("edtDate"));
    date_->setReadOnly(true);
    inner->addWidget(date_);
    auto* link =
        new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:blue\">按此获得最新升级信息</a>")
                       .arg(QLatin1String(WebAddresses::kProductUpdate)),
                   group);
    link->setObjectName(QStringLiteral("lblUpdateLink"));
    link->setCursor(Qt::PointingHandCursor);
    // With mouse-only link interaction and external link opening left off, a click emits
    // linkActivated instead of opening the address directly, so the page is opened through
    // OpenWebPage.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { OpenWebPage(QUrl(url)); });
    inner->addWidget(link);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    // As the default button, OK answers Enter. There is no reject button, but Esc still closes the
    // box through QDialog.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

QString RuleLibraryInfoDialog::Version() const {
    return version_->text();
}
QString RuleLibraryInfoDialog::Date() const {
    return date_->text();
}

} // namespace lk
