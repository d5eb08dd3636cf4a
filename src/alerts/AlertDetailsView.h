#pragma once
#include "alerts/DetailPage.h"

#include <QWidget>

class QWebEngineView;

namespace lk {

// The frame of the details dialog: the browser `cwbDetail` that shows the produced page. Its
// page turns the page's command link into panel commands and opens the raw-data pop-ups.
class AlertDetailsView : public QWidget {
    Q_OBJECT
public:
    explicit AlertDetailsView(QWidget* parent = nullptr);

    // Produces the page of this alert and loads it (once the first blank document is there).
    void ShowPage(const DetailRecord& record, const AlertOrigin& origin, DetailPageState state,
                  const AddressBookName& bookName);

    QWebEngineView* Browser() const { return browser_; }
    const QString& LastPage() const { return page_; }
    // The page of the raw-data pop-up of the alert shown.
    const QString& MessagePage() const { return messagePage_; }
    bool BlankLoaded() const { return blankLoaded_; }

    // The base address the page is loaded with; its command links resolve against it.
    static QUrl BaseUrl();

signals:
    // The link asked to open (true) or close (false) the description panel.
    void panelCommand(bool open);
    // The produced page has finished loading.
    void pageLoaded(bool ok);

private:
    void Load();

    QWebEngineView* browser_;
    QString page_;
    QString messagePage_;
    bool blankLoaded_ = false;
    bool pending_ = false;
    int reloads_ = 0; // of the current page after a load that did not finish
    static constexpr int kReloads = 3;
};

} // namespace lk
