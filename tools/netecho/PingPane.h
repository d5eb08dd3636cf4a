#pragma once
#include "netecho/PingOutput.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace netecho {

class PingSession;
struct PingOptions;

// One target's page: its replies as they come, the figures at the end, a stop button.
class PingPane : public QWidget {
    Q_OBJECT
public:
    explicit PingPane(QWidget* parent = nullptr);

    bool Start(const QString& target, const PingOptions& options);
    bool Running() const;

    // The line shown for a reply, a missing reply or an error.
    static QString EventLine(const PingEvent& event);

signals:
    void stateChanged();

private:
    PingSession* session_;
    QString target_;
    QPlainTextEdit* log_;
    QLabel* summary_;
    QPushButton* stop_;
};

} // namespace netecho
