#pragma once
#include "platform/HelpIndex.h"

#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace lk {

// Shows pages of the console's help in a window of its own, closed with its button or Esc.
// Links between pages are followed inside the window; links to web sites go to the desktop's
// browser.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(HelpIndex index, QWidget* parent = nullptr);

    // Each shows the page and returns true, or leaves the window as it was and returns
    // false when the page does not exist.
    bool ShowTopic(int topic);
    bool ShowEvent(int eventNumber);
    bool ShowFile(const QString& path);
    // Shows the topic, else the index topic, else a page that lists the installed topics (or
    // says that no help is installed): the window never stays empty.
    void ShowTopicOrIndex(int topic, int indexTopic);
    // Places the window over the middle of `over`.
    void CentreOver(const QWidget* over);

    const HelpIndex& Index() const { return index_; }
    QTextBrowser* Browser() const { return browser_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    HelpIndex index_;
    QTextBrowser* browser_;
    QPushButton* close_;
};

} // namespace lk
