#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tallyglass {

// The line under a view that tells what its query is doing: a progress bar and a cancel
// button while one runs, then the outcome (or the reason of a failure).
class QueryStatus : public QWidget {
    Q_OBJECT
public:
    explicit QueryStatus(QWidget* parent = nullptr);

    // A query started: a busy bar until progress is known.
    void Start(const QString& text);
    // `total` 0: a count of unknown end ("text" shows it).
    void Progress(qint64 done, qint64 total, const QString& text);
    void Finish(const QString& text);
    void Fail(const QString& reason);

    bool Running() const;
    QString Text() const;

signals:
    void cancelRequested();

private:
    void Stop();

    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

} // namespace tallyglass
