#pragma once
#include "detectors/DetectorKey.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace lk {

class DetectorConsole;
class DetectorTable;

// Activation of a detector that is connected to the message service but not running: the
// operator names it by address and kind; a disconnected row is added and the detector is
// started. The dialog stays open for further additions.
class ActivateDetectorDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 101;
    static constexpr int kKinds = 7; // list entries for the kind codes 1..7

    ActivateDetectorDialog(DetectorTable& table, DetectorConsole& console,
                           QWidget* parent = nullptr);

    // The key a kind code and address stand for; nothing for a code without a kind.
    static std::optional<DetectorKey> KeyOf(quint32 kindCode, quint32 addressNet);
    // "添加": checks, then adds; the message shown, or empty when the detector was added.
    QString Add();

    QLineEdit* AddressEdit() const { return address_; }
    QComboBox* KindList() const { return kinds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    DetectorTable& table_;
    DetectorConsole& console_;
    QLineEdit* address_;
    QComboBox* kinds_;
    QPlainTextEdit* memo_;
    QLabel* setupLink_;
    QPushButton* add_;
};

} // namespace lk
