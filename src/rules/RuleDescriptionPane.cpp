/*
 * Implements the description pane over a web view. Navigate loads a page, and a missing local
 * file, a failed load or an empty URL all fall back to the escaped welcome text.
 */
#include "rules/RuleDescriptionPane.h"

#include <QFileInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace lk {

namespace {

// Loads help pages; a page that does not exist, or a load that fails, shows the welcome text
// instead of an error page.
class WebDescriptionPane : public RuleDescriptionPane {
public:
    explicit WebDescriptionPane(QWidget* parent) : view_(new QWebEngineView(parent)) {
        view_->setObjectName(QStringLiteral("descriptionBrowser"));
        // The welcome page is loaded with the base about:blank, so its own finish is recognised
        // here and cannot trigger another fall-back.
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
            const bool welcome = view_->url() == QUrl(QStringLiteral("about:blank"));
            if (!welcome && (!ok || view_->url().isEmpty()))
                ShowWelcome();
        });
        ShowWelcome();
    }
    QWidget* Widget() override { return view_; }
    void Navigate(const QUrl& page) override {
        // Missing local files are caught before loading, so they never reach the view.
        if (page.isEmpty() || (page.isLocalFile() && !QFileInfo::exists(page.toLocalFile())))
            ShowWelcome();
        else
            view_->setUrl(page);
    }

private:
    void ShowWelcome() {
        // Escaping keeps the welcome text from being read as markup.
        view_->setHtml(QStringLiteral("<html><body>") + WelcomeText().toHtmlEscaped() +
                           QStringLiteral("</body></html>"),
                       QUrl(QStringLiteral("about:blank")));
    }
    QWebEngineView* view_;
};

} // namespace

std::unique_ptr<RuleDescriptionPane> MakeWebDescriptionPane(QWidget* parent) {
    return std::make_unique<WebDescriptionPane>(parent);
}

} // namespace lk
