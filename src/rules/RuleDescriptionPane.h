#pragma once
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

namespace lk {

// The editor's description pane: shows a help page, or the welcome text when there is none.
class RuleDescriptionPane {
public:
    static QString WelcomeText() {
        return QStringLiteral("欢迎使用规则编辑系统，您在此可以编辑添加系统规则");
    }
    virtual ~RuleDescriptionPane() = default;
    virtual QWidget* Widget() = 0;
    // An empty or missing page shows the welcome text.
    virtual void Navigate(const QUrl& page) = 0;
};

// The embedded browser pane (QWebEngineView).
std::unique_ptr<RuleDescriptionPane> MakeWebDescriptionPane(QWidget* parent);

using DescriptionPaneFactory = std::function<std::unique_ptr<RuleDescriptionPane>(QWidget*)>;

} // namespace lk
