#pragma once
#include "rules/RuleEditorWindow.h"
#include "rules/TemplateCells.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace lk {

// What the template dialog reaches outside itself; an empty member takes the default beside it.
struct TemplateDialogHooks {
    std::function<QString(QWidget*)> askName;          // default: TemplateNameDialog
    std::function<QString(QWidget*)> chooseImportFile; // default: an open-file dialog
    std::function<QString(QWidget*)> chooseExportFile; // default: a save-file dialog
    // Opens the rule editor on a template file. Default: RuleEditorWindow, modally.
    std::function<void(QWidget*, const QString& appPath, const QString& path)> openEditor;
    RuleEditorHooks editor; // passed to the default editor
    QDateTime now;          // the time written into new templates; default: the clock
};

// The template dialog: the templates as a grid of icons, in library mode (the rule library
// command) or in detector mode (choosing the template of one detector's rule file).
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    TemplateDialog(QWidget* parent, const QString& appPath, TemplateDialogHooks hooks = {});

    // Sets the dialog up and shows it modally.
    void OpenLibrary();
    // Detector mode when `address` is a dotted IPv4 address, else library mode. The success
    // flag afterwards tells whether \template\rule.temp was written.
    bool OpenForDetector(const QString& address);
    // The set-up of the two Open calls without the modal loop.
    void Prepare(const QString& detectorAddress = {});

    bool Succeeded() const { return success_; }
    bool DetectorMode() const { return detectorMode_; }
    const TemplateCells& Cells() const { return cells_; }
    QString SelectedName() const { return selectedName_; }
    // Selects the named cell (as a click on it does); false when there is none.
    bool SelectCell(int column, int row);

    // The buttons.
    void ViewEdit();
    void NewTemplate();
    void ImportTemplate();
    void ExportTemplate();
    void DeleteTemplate();
    void Apply();
    void Confirm();
    void Leave();

    void LoadTemplateList();
    bool SaveTemplateList();
    bool NameTaken(const QString& name) const;

public slots:
    void reject() override;

private:
    void BuildWidgets();
    void ShowGrid();
    void UpdateButtons();
    void SetApplyEnabled(bool enabled);
    std::optional<QString> SelectedFile() const;
    void Say(const QString& text) const;
    bool AskYesNo(const QString& caption, const QString& text) const;

    QString appPath_;
    TemplateDialogHooks hooks_;
    TemplateCells cells_;
    QString selectedName_;
    int selectedColumn_ = -1;
    int selectedRow_ = -1;
    bool detectorMode_ = false;
    bool success_ = false;

    QTableWidget* grid_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* btnView_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QPushButton* btnImport_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnApply_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
};

// Entry points for the main window and the rule upgrade.
// "规则库...(&R)": the template dialog in library mode.
void OpenRuleTemplates(QWidget* parent, const QString& appPath, TemplateDialogHooks hooks = {});
// The operator's rule upgrade of one detector: true when \template\rule.temp was written.
bool OpenRuleTemplatesForDetector(QWidget* parent, const QString& appPath,
                                  const QString& detectorAddress, TemplateDialogHooks hooks = {});

} // namespace lk
