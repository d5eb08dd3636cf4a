#pragma once
#include "cfgdesk/InstallationSetup.h"

#include <QHash>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace cfgdesk {

class ConsoleNotifier;
class DatabaseProbe;

// The parameter set-up window ("参数设置"): shows what the console reads at start, checks
// what the operator types, writes the files and tells the running console.
class SetupWindow : public QWidget {
    Q_OBJECT
public:
    explicit SetupWindow(const QString& appPath, QWidget* parent = nullptr);

    // The form's fields as an entry (the address only when one is typed or one was loaded).
    SetupEntry Entry() const;

public slots:
    void Reload();
    void Save();
    void TestConnection();
    void ReopenLogStore();

private:
    void ShowValues(const SetupValues& values);
    void ShowRefusal(const SetupRefusal& refusal);
    void ShowStatus(const QString& text, bool problem = false);
    void UpdateDatabaseFields();
    DatabaseEntry DatabaseFields() const;

    InstallationSetup setup_;
    SetupSnapshot loaded_;
    ConsoleNotifier* notifier_;
    DatabaseProbe* probe_;

    QRadioButton* sqlite_;
    QRadioButton* postgres_;
    QLineEdit* path_;
    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* database_;
    QLineEdit* user_;
    QPushButton* testButton_;
    QLineEdit* groupCount_;
    QLineEdit* alertCount_;
    QCheckBox* clockSync_;
    QLineEdit* bindAddress_;
    QLabel* status_;
    QHash<int, QWidget*> fieldWidgets_;
};

} // namespace cfgdesk
