#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

namespace lk {

// One network of an intranet detector's lists: address and mask as the operator sees them.
struct IntranetNetwork {
    QString net;
    QString mask;
    friend bool operator==(const IntranetNetwork&, const IntranetNetwork&) = default;
};

// One daily scan window, its times as shown ("H:MM", or as the detector sent them).
struct ScanWindow {
    QString start;
    QString end;
    friend bool operator==(const ScanWindow&, const ScanWindow&) = default;
};

// The run-time parameters of an intranet detector.
struct IntranetParameters {
    static constexpr int kCheckItems = 7;
    static constexpr int kDefaultInterval = 30;

    std::vector<IntranetNetwork> watched; // the monitored networks
    std::vector<IntranetNetwork> inside;  // the enterprise ranges
    QString gateway = QStringLiteral("0.0.0.0");
    int interval = kDefaultInterval; // seconds between scans
    std::vector<ScanWindow> windows;
    std::array<bool, kCheckItems> checks{};
};

// The element names of the check items, in the order they are written.
extern const std::array<const char*, IntranetParameters::kCheckItems> kIntranetCheckNames;

// Reads a parameter text into `into` (appending to its lists). Element names in any letter
// case; attributes count by position. False on a syntax error; what was read before stays.
bool LoadIntranetParameters(QByteArrayView text, IntranetParameters& into);

// The parameter text the detector takes (8-bit, "\n" line ends, no trailing line end).
QByteArray WriteIntranetParameters(const IntranetParameters& parameters);

// The network list checks of the input dialog, in the order they are made.
enum class NetworkCheck { Ok, Duplicate, TooLarge, BadMask };

inline constexpr quint64 kMaxIntranetAddresses = 65536;

// True for a mask of ones followed by zeros (all ones and all zeros included).
bool IsContiguousMask(quint32 mask);

// Addresses a network with this mask spans: 2^32 minus the mask's value.
quint64 AddressCount(quint32 mask);

// Checks `entered` against `list`; `editedRow` is the row it replaces, or -1 when it is added.
NetworkCheck CheckNetwork(const std::vector<IntranetNetwork>& list, int editedRow,
                          const IntranetNetwork& entered);

// Whether the enterprise range `range` contains the network `net`.
bool NetworkContains(const IntranetNetwork& range, const IntranetNetwork& net);

// The first monitored network that no enterprise range contains.
std::optional<qsizetype> FirstUncontained(const std::vector<IntranetNetwork>& watched,
                                          const std::vector<IntranetNetwork>& inside);

// The operator is warned before the first monitored network is added.
inline bool WarnBeforeFirstNetwork(const std::vector<IntranetNetwork>& watched) {
    return watched.empty();
}

// A scan time as the list shows it: the hour as it is, the minute with two digits.
QString ScanTimeText(int hour, int minute);

enum class ScanWindowCheck { Ok, SameTimes, BadStart, BadEnd };

// Checks a new scan window given as its two shown times.
ScanWindowCheck CheckScanWindow(const QString& start, const QString& end);

// A shown time ("22:05") as the detector's time value ("-1 -1 -1 22 05"), and back; the
// detector's form must have five space-separated fields.
QByteArray ScanTimeValue(const QString& shown);
std::optional<QString> ShownScanTime(const QString& value);

} // namespace lk
