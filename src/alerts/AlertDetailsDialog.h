#pragma once
#include "alerts/DetailPage.h"

#include <QDialog>

class QFrame;
class QPushButton;
class QTabWidget;
class QWebEngineView;

namespace lk {

class AlertDetailsView;

// The details dialog of one alert: the page of its fields and, beside it on request, the
// event's description page from the console's help. The panel stays open or closed from one
// opening to the next.
class AlertDetailsDialog : public QDialog {
    Q_OBJECT
public:
    AlertDetailsDialog(QString appPath, AddressBookName bookName, QWidget* parent = nullptr);

    // Fills the page and shows the dialog modally.
    void ShowDetails(const DetailRecord& record, const AlertOrigin& origin);
    // Fills the page and sets the panel as it was last time, without showing the dialog.
    void Fill(const DetailRecord& record, const AlertOrigin& origin);

    void SetPanel(bool open);
    bool PanelOpen() const { return panelOpen_; }
    AlertDetailsView* Frame() const { return frame_; }
    QWebEngineView* MessageBrowser() const { return descriptionBrowser_; }
    const DetailRecord& Record() const { return record_; }

    // Client widths with the panel closed and open.
    static int ClosedWidth();
    static int OpenWidth();

private:
    void ProducePage();
    void OpenHelpTopic();

    QString appPath_;
    AddressBookName bookName_;
    DetailRecord record_;
    AlertOrigin origin_;
    bool panelOpen_ = false;
    QTabWidget* pages_;
    AlertDetailsView* frame_;
    QFrame* descriptionPanel_;
    QWebEngineView* descriptionBrowser_;
};

} // namespace lk
