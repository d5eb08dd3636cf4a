#pragma once
#include "detectors/SessionRecorder.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace lk {

class DetectorConsole;

// The TCP session request dialog: the address and port pattern and the recording time for
// the detector it was opened for. Made once and hidden when closed, so the fields keep their
// values between uses; "确定" starts (and replaces) the recording of its recorder.
class SessionRecordingDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 108;
    static constexpr int kDefaultSeconds = 300;

    SessionRecordingDialog(SessionRecorder& recorder, DetectorConsole& console,
                           QWidget* parent = nullptr);

    // Names the target detector (network order) in the caption and the recorder.
    void SetTarget(quint32 netAddress);
    // The pattern the fields give; nothing when an address is not a dotted IPv4 address.
    std::optional<SessionPattern> Pattern() const;
    // "确定": starts the recording; false (nothing sent) when the pattern is not valid.
    bool StartRecording();

    QLineEdit* SourceEdit() const { return source_; }
    QLineEdit* DestinationEdit() const { return destination_; }
    QSpinBox* SourcePortEdit() const { return sourcePort_; }
    QSpinBox* DestinationPortEdit() const { return destinationPort_; }
    QSpinBox* SecondsEdit() const { return seconds_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    SessionRecorder& recorder_;
    DetectorConsole& console_;
    QLineEdit* source_;
    QSpinBox* sourcePort_;
    QLineEdit* destination_;
    QSpinBox* destinationPort_;
    QSpinBox* seconds_;
    QPlainTextEdit* memo_;
    QPushButton* ok_;
};

} // namespace lk
