#pragma once
#include "detector-sim/SimOptions.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace lk::tools {

// A detector's run-time parameters as the text it hands the console: the CLASS form for
// network detectors (and the other kinds), the root form for intranet detectors. New texts
// from the console are checked — well-formed, only known elements, sound values — and kept
// as they came.
class ParameterSet {
public:
    // The text goes back in one reply, which the console takes only up to 3072 bytes with
    // its header; a longer text is refused rather than kept unanswerable.
    static constexpr qsizetype kMaxTextBytes = 2800;

    ParameterSet(const DetectorConfig& config, quint32 masterConsole);

    const QByteArray& Text() const { return text_; }
    bool IsIntranetForm() const { return intranet_; }
    // Keeps `text` when it passes the checks; otherwise says why and keeps the old one.
    bool Apply(const QByteArray& text, QString* why);
    // The main console named by the parameters (masterip), when set.
    std::optional<quint32> MasterConsole() const;
    // Names the main console while the console has not set the parameters itself.
    void SetDefaultMaster(quint32 address);

    // The element names the detector knows.
    const QStringList& Known() const { return known_; }

private:
    QByteArray DefaultText() const;
    bool CheckClassForm(const QByteArray& text, QString* why) const;
    bool CheckIntranetForm(const QByteArray& text, QString* why) const;

    DetectorConfig config_;
    bool intranet_;
    bool fromConsole_ = false;
    quint32 master_;
    QStringList known_;
    QByteArray text_;
};

} // namespace lk::tools
