/*
 * Hosts a QTextBrowser whose search path is the help folder, so relative links resolve there, and
 * whose window title follows the loaded page. Every Show method ends in ShowFile, which changes
 * the page only when the file exists; ShowTopicOrIndex falls back to a generated page listing
 * installed topics.
 */
#include "platform/HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lk {

HelpWindow::HelpWindow(HelpIndex index, QWidget* parent)
    : QWidget(parent, Qt::Window), index_(std::move(index)), browser_(new QTextBrowser(this)),
      close_(new QPushButton(QStringLiteral("关闭"), this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("岚镜中央控制台 帮助"));
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(true);
    browser_->setSearchPaths({index_.Folder()});
    close_->setObjectName(QStringLiteral("closeButton"));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // sourceChanged fires after each navigation, so the title takes the loaded page's document
    // title; a page without one leaves the bare title.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("岚镜中央控制台 帮助")
                                       : QStringLiteral("岚镜中央控制台 帮助 - ") + title);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);
    resize(860, 640);
}

void HelpWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void HelpWindow::ShowTopicOrIndex(int topic, int indexTopic) {
    // Short-circuit: the index topic is tried only when the requested topic has no page.
    if (ShowTopic(topic) || ShowTopic(indexTopic))
        return;
    QString html = QStringLiteral("<h2>帮助</h2>");
    const QList<int> topics = index_.Topics();
    if (topics.isEmpty()) {
        // The folder goes into markup, so it is HTML-escaped.
        html += QStringLiteral("<p>没有安装帮助页（%1）。</p>")
                    .arg(QDir::toNativeSeparators(index_.Folder()).toHtmlEscaped());
    } else {
        html += QStringLiteral("<p>没有找到主题 %1 的帮助页。已安装的主题：</p><ul>").arg(topic);
        // Each entry links to the topic's file URL, so a click loads that page in this browser;
        // the URL is escaped for the attribute.
        for (int t : topics)
            html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                        .arg(QUrl::fromLocalFile(index_.TopicFile(t)).toString().toHtmlEscaped())
                        .arg(t);
        html += QStringLiteral("</ul>");
    }
    browser_->setHtml(html);
    setWindowTitle(QStringLiteral("岚镜中央控制台 帮助"));
}

void HelpWindow::CentreOver(const QWidget* over) {
    if (!over)
        return;
    const QRect frame = over->frameGeometry();
    // Uses the current width and height, so it centres correctly only once the window has its
    // final size.
    move(frame.center() - QPoint(width() / 2, height() / 2));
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
