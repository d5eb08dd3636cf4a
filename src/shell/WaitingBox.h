#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace lk {

// The picture in front of a waiting box line (its number travels in window message 1140).
enum class WaitingIcon { Information = 0, Warning = 1, Error = 2 };

// The waiting and information box: a label, time-stamped lines with an icon and one button that
// closes it. While it is open the main window knows (window message 1144); closing frees it and
// tells the main window (1142). Worker threads reach it by window messages 1139-1141 and 1143.
class WaitingBox : public QDialog {
    Q_OBJECT
public:
    explicit WaitingBox(QObject* mainWindow, QWidget* parent = nullptr);
    ~WaitingBox() override;

    void SetButtonCaption(const QString& caption);
    void SetButtonEnabled(bool enabled);
    void SetLabel(const QString& text);
    void AddLine(const QString& text, WaitingIcon icon);

    QTreeWidget* Lines() const { return lines_; }
    QPushButton* Button() const { return button_; }
    int LineCount() const;
    QString LineText(int line) const;
    WaitingIcon LineIcon(int line) const; // Information for a line that is not there

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QPointer<QObject> main_;
    QLabel* label_;
    QTreeWidget* lines_;
    QPushButton* button_;
    bool told_ = false;
};

} // namespace lk
