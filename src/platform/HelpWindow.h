#pragma once
#include "platform/HelpIndex.h"

#include <QWidget>

class QTextBrowser;

namespace lk {

// Shows pages of the console's help. Links between pages are followed inside the window;
// links to web sites go to the desktop's browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(HelpIndex index, QWidget* parent = nullptr);

    // Each shows the page and returns true, or leaves the window as it was and returns
    // false when the page does not exist.
    bool ShowTopic(int topic);
    bool ShowEvent(int eventNumber);
    bool ShowFile(const QString& path);

    const HelpIndex& Index() const { return index_; }
    QTextBrowser* Browser() const { return browser_; }

private:
    HelpIndex index_;
    QTextBrowser* browser_;
};

} // namespace lk
