#include "platform/HelpWindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lk {

HelpWindow::HelpWindow(HelpIndex index, QWidget* parent)
    : QWidget(parent), index_(std::move(index)), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(true);
    browser_->setSearchPaths({index_.Folder()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(720, 540);
}

bool HelpWindow::ShowTopic(int topic) {
    return ShowFile(index_.TopicFile(topic));
}

bool HelpWindow::ShowEvent(int eventNumber) {
    return ShowFile(index_.EventPage(eventNumber));
}

bool HelpWindow::ShowFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    browser_->setSource(QUrl::fromLocalFile(path));
    return true;
}

} // namespace lk
