#pragma once
#include "detectors/DetectorKey.h"

#include <QByteArray>
#include <QDialog>

namespace lk {

// A detector's parameter dialog: filled from the parameter text the detector sent, it sends
// the operator's new text through the main window (window message 1128) and, once the
// detector has acknowledged it, restarts what the change needs while the waiting box reports
// each step. The detector commands own the one dialog that can be open at a time.
class ParameterDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // The detector's parameter text (outside input).
    virtual void LoadText(const QByteArray& text) = 0;
    // The detector acknowledged the new text: restart it as the change needs.
    virtual void OnApplied() = 0;
    // The detector the dialog edits (the current detector when it was created).
    virtual DetectorKey Key() const = 0;
};

} // namespace lk
