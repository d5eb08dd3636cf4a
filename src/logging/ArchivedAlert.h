#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <memory>

namespace lk {

// One received alert as it waits for the archive: the values of the decoded record copied
// as they came (texts as their GBK bytes, addresses in network byte order, the raw data still
// in Base64), so that taking it costs the receiving thread little. The archive's own thread
// turns it into the table's columns.
struct ArchivedAlert {
    qint64 receivedMs = 0; // the console's clock when it arrived, milliseconds since 1970 UTC
    quint32 logDate = 0;   // the detector's wall-clock seconds
    quint32 detector = 0;
    qint32 detectorType = 0;
    quint32 ruleId = 0;
    quint32 groups = 0;
    quint32 actions = 0;
    quint32 actionState = 0;
    quint32 count = 0;
    quint32 src = 0;
    quint16 srcPort = 0;
    quint32 dst = 0;
    quint16 dstPort = 0;
    bool filtered = false;
    QByteArray event;
    QByteArray srcMac;
    QByteArray dstMac;
    QByteArray rawBase64;
    // When set, the four texts above are views into this block (ArchivedTextBlocks), which
    // they keep alive; otherwise they own their bytes.
    std::shared_ptr<const char[]> textBlock;
};

// Copies the texts of alerts being queued into blocks shared by a few hundred alerts each, so
// that queuing one costs the receiving thread no allocation of its own and the archive's thread
// frees one block where it would free four texts per alert. Each text is followed by a NUL, as
// the database clients' text parameters need. One instance per producing thread.
class ArchivedTextBlocks {
public:
    static constexpr qsizetype kBlockSize = 64 * 1024;
    // Texts longer together than this get their own copies instead of a block's room.
    static constexpr qsizetype kLargestShared = kBlockSize / 8;

    void SetTexts(ArchivedAlert& alert, QByteArrayView event, QByteArrayView srcMac,
                  QByteArrayView dstMac, QByteArrayView rawBase64);

private:
    QByteArray Put(QByteArrayView text);

    std::shared_ptr<char[]> block_;
    qsizetype used_ = 0;
};

} // namespace lk
