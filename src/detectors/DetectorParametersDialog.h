#pragma once
#include "detectors/ParameterDialog.h"
#include "detectors/params/AgentParameters.h"

#include <QMetaObject>
#include <vector>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace lk {

class DetectorCommands;
class DetectorConsole;

// The parameter dialog of a network detector: the main console's address, the firewall filter
// time, the remote consoles and the data address (the last two shown only). Sending new
// parameters restarts what the change needs once the detector has accepted them.
class DetectorParametersDialog : public ParameterDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 102;

    // The pages, in order.
    enum Page { PageMaster, PageFirewall, PageRemote, PageData };

    DetectorParametersDialog(DetectorCommands& commands, DetectorConsole& console, QWidget* parent);
    ~DetectorParametersDialog() override;

    void LoadText(const QByteArray& text) override { LoadParameters(text); }
    void OnApplied() override { ApplyAfterSet(); }
    DetectorKey Key() const override { return key_; }

    // Fills the dialog from the detector's text (network detectors and channels only).
    void LoadParameters(const QByteArray& text);
    // "确定" (and "退出" with a yes): asks, checks, sends the text and shows the waiting box
    // until it is closed, which closes this dialog. False when it stopped before sending.
    bool SaveParameters(bool fromQuit = false);
    // "退出".
    void Quit();
    // The detector took the new text: restart what the change needs.
    void ApplyAfterSet();
    // The idle rule: "确定" only with a change.
    void UpdateIdleState();

    // The values as the dialog shows them.
    AgentFields Fields() const;
    const std::vector<AgentConfigElement>& Elements() const { return elements_; }
    QTabWidget* Pages() const { return pages_; }

    // The change marks.
    bool masterChanged = false;
    bool remoteChanged = false;
    bool filterTimeChanged = false;

    // Closing gives the idle processing back.
    void done(int result) override;

private:
    void BuildPages();
    QLineEdit* AddressEdit(const char* name);
    void ShowFields(const AgentFields& f);
    QWidget* FieldWidget(AgentField field) const;
    Page PageOf(AgentField field) const;
    void ShowWarning(const QString& text);
    void FocusField(AgentField field);
    void ClearMarks();
    void ReleaseIdle();

    DetectorCommands& commands_;
    DetectorConsole& console_;
    DetectorKey key_;
    std::vector<AgentConfigElement> elements_;
    std::array<qint32, kRemoteConsoles> ports_ = {};

    QTabWidget* pages_ = nullptr;
    QLineEdit* master_ = nullptr;
    QSpinBox* filterTime_ = nullptr;
    std::array<QLineEdit*, kRemoteConsoles> remote_ = {};
    QGroupBox* dataGroup_ = nullptr;
    QLineEdit* bindIp_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* quit_ = nullptr;
    QPushButton* help_ = nullptr;
    QMetaObject::Connection idle_;
};

} // namespace lk
