#pragma once
#include "alerts/CustomCondition.h"

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace lk {

// The four-page wizard that edits the custom view's condition: welcome, severity, addresses,
// summary. Only the summary page's last button saves, after a yes to "是否保存？".
class CustomViewWizard : public QDialog {
    Q_OBJECT
public:
    enum Page { WelcomePage, SeverityPage, AddressPage, SummaryPage };

    explicit CustomViewWizard(const CustomCondition& condition, QWidget* parent = nullptr);

    int CurrentPage() const;
    // The condition as the operator left it: the one given, or the saved one.
    const CustomCondition& Condition() const { return condition_; }
    bool Saved() const { return saved_; }

    void Next();
    void Prior();
    // The last button ("退出" or "确定").
    void Finish();

    // The radio items' texts, high to low; the item index of a saved severity and back.
    static QStringList SeverityTexts();
    // The steps the left panel lists, one per page.
    static QStringList StepTexts();
    static int SeverityItem(int severity);
    static int SeverityOfItem(int item);
    // What an address field reads as: an empty or partial address has its missing parts 0.
    static QString AddressFieldText(const QString& typed);
    // The summary page's text.
    static QString Summary(const QString& severityText, const QString& source,
                           const QString& destination, const QString& detector);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPage(int page);
    void UpdateButtons();
    int SelectedItem() const;

    CustomCondition condition_;
    bool saved_ = false;
    QStackedWidget* pages_;
    QButtonGroup* severity_;
    QLineEdit* source_;
    QLineEdit* destination_;
    QLineEdit* detector_;
    QTextEdit* summary_;
    QPushButton* help_;
    QPushButton* prior_;
    QPushButton* next_;
    QPushButton* exit_;
    QList<QLabel*> steps_;
};

// Shows the wizard modally on `condition`; true when a new condition was saved into it.
bool ShowCustomWizard(CustomCondition& condition, QWidget* parent);

} // namespace lk
