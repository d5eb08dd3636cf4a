#pragma once
#include "rulepull/LibraryUpdate.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace rulepull {

// The small window of a run started from the console's menu: what the run is doing, how much
// of the library has come, and at the end its result (new version installed, already current,
// or failed with the reason). Closing it during a run cancels the run.
class PullWindow : public QWidget {
    Q_OBJECT
public:
    explicit PullWindow(LibraryUpdate& update, QWidget* parent = nullptr);

    // The texts shown, for the run's result.
    static QString StageText(LibraryUpdate::Stage stage);
    static QString ResultText(const PullResult& result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowResult(const PullResult& result);

    LibraryUpdate& update_;
    QLabel* status_;
    QProgressBar* progress_;
    QLabel* result_;
    QPushButton* close_;
};

} // namespace rulepull
