#include "alerts/AlertDetailsView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace lk {

namespace {

constexpr int kPopupWidth = 320;
constexpr int kPopupHeight = 200;

// The details page: the command links become panel commands, window.open makes a pop-up.
class DetailWebPage : public QWebEnginePage {
public:
    DetailWebPage(AlertDetailsView* frame, QObject* parent)
        : QWebEnginePage(parent), frame_(frame) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // A page handed over as text arrives as a data address holding that text.
        if (url.scheme() != u"data") {
            const QString address = url.toString();
            const bool hide = address.contains(DetailPage::HideCommand());
            if (hide || address.contains(DetailPage::ShowCommand())) {
                QMetaObject::invokeMethod(
                    frame_, [frame = frame_, hide] { emit frame->panelCommand(!hide); },
                    Qt::QueuedConnection);
                return false;
            }
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

    // The raw-data pop-up: a small window with the full dump of the alert shown. The console
    // writes its page (the browser cannot have a sized pop-up written by script).
    QWebEnginePage* createWindow(WebWindowType) override {
        auto* view = new QWebEngineView;
        view->setObjectName(QStringLiteral("messageWindow"));
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowTitle(QStringLiteral("原始信息"));
        view->setFixedSize(kPopupWidth, kPopupHeight);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            view->move(screen->geometry().center() - QPoint(kPopupWidth / 2, kPopupHeight / 2));
        auto* page = new QWebEnginePage(profile(), view);
        view->setPage(page);
        connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
        connect(page, &QWebEnginePage::titleChanged, view, &QWidget::setWindowTitle);
        // Closed with the dialog's frame at the latest.
        connect(frame_, &QObject::destroyed, view, &QWidget::close);
        view->show();
        QMetaObject::invokeMethod(
            view,
            [view, html = frame_->MessagePage()] {
                view->setHtml(html, AlertDetailsView::BaseUrl());
            },
            Qt::QueuedConnection);
        return page;
    }

private:
    AlertDetailsView* frame_;
};

} // namespace

QUrl AlertDetailsView::BaseUrl() {
    return QUrl(QStringLiteral("http://details.invalid/"));
}

AlertDetailsView::AlertDetailsView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AlertDetailsView"));
    browser_ = new QWebEngineView(this);
    browser_->setObjectName(QStringLiteral("detailBrowser"));
    browser_->setPage(new DetailWebPage(this, browser_));
    browser_->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    connect(browser_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!blankLoaded_) {
            blankLoaded_ = true;
            // Not from inside the browser's own notification.
            if (pending_)
                QMetaObject::invokeMethod(this, &AlertDetailsView::Load, Qt::QueuedConnection);
            return;
        }
        // A page whose load the browser cut short (a link's refused navigation can end the
        // load that replaces the page) is loaded again, a few times at most.
        if (!ok && reloads_ < kReloads) {
            ++reloads_;
            QMetaObject::invokeMethod(this, &AlertDetailsView::Load, Qt::QueuedConnection);
            return;
        }
        emit pageLoaded(ok);
    });
    browser_->setUrl(QUrl(QStringLiteral("about:blank")));
}

void AlertDetailsView::ShowPage(const DetailRecord& record, const AlertOrigin& origin,
                                DetailPageState state, const AddressBookName& bookName) {
    const DetailPage producer(record, origin, state, bookName);
    page_ = producer.Produce();
    messagePage_ = DetailPage::MessageWindowPage(producer.FullDump());
    reloads_ = 0;
    if (blankLoaded_)
        Load();
    else
        pending_ = true;
}

void AlertDetailsView::Load() {
    pending_ = false;
    browser_->setHtml(page_, BaseUrl());
}

} // namespace lk
