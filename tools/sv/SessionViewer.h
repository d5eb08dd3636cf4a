#pragma once
#include "sv/SessionRecord.h"

#include <QMainWindow>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace sv {

class SessionFilterModel;
class SessionLogFollower;
class SessionTableModel;

// The session viewer's window: the recorded sessions in a table with a filter, the chosen
// record's data as text and as a hex dump, following the file while the console appends.
class SessionViewer : public QMainWindow {
    Q_OBJECT
public:
    explicit SessionViewer(const QString& path, QWidget* parent = nullptr);

private:
    void OnUpdated(bool reset, const QList<SessionRecord>& records, const QString& problem);
    void ShowCurrent();
    void UpdateCount();

    SessionLogFollower* follower_;
    SessionTableModel* model_;
    SessionFilterModel* filtered_;
    QLineEdit* filter_;
    QCheckBox* follow_;
    QTableView* table_;
    QLabel* note_;
    QPlainTextEdit* text_;
    QPlainTextEdit* hex_;
    QLabel* count_;
    QLabel* problem_;
};

} // namespace sv
