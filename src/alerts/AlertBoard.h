#pragma once
#include "alerts/AlertModes.h"
#include "alerts/AlertRecord.h"
#include "alerts/AlertSink.h"
#include "alerts/AlertTreeModel.h"
#include "alerts/IpDisplay.h"
#include "messaging/Reports.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace lk {

class EventFilterList;

// The alert window's logic: the intake of decoded alerts, the groupings and their limits, the
// lock, the kept rows of a rebuild and the stored bodies of the shown rows. The tree itself is
// the model it fills; the window only shows that model.
class AlertBoard : public QObject {
    Q_OBJECT
public:
    // What the board reaches outside itself. Every member may stay empty.
    struct Hooks {
        std::function<void(const QString&)> statusText;     // the alert counters
        std::function<void(const QString&)> captionChanged; // the window caption
        std::function<void()> beep;                         // alerts with the beep bit
        // The custom view: whether a row meets the operator's condition (none: no row does).
        std::function<bool(const AlertRow&)> customCondition;
        // The intranet source view: whether a source address (host byte order) lies in the
        // address book (none: the book is empty).
        std::function<bool(quint32 host)> inAddressBook;
        // The name shown for an address (network byte order) in the source or destination
        // column; nothing, or no hook, for the dotted address.
        std::function<std::optional<QString>(quint32 net, AddressSide side)> addressName;
    };

    static constexpr int kMinLimit = 5;

    explicit AlertBoard(std::shared_ptr<const EventFilterList> filters, QObject* parent = nullptr);

    Hooks& GetHooks() { return hooks_; }
    // Every decoded alert is handed to the sink before the window looks at it (none: nobody).
    void SetSink(std::shared_ptr<AlertSink> sink) { sink_ = std::move(sink); }
    AlertTreeModel& Model() { return model_; }
    const AlertTreeModel& Model() const { return model_; }

    // Records from the message handlers. A body that cannot be decoded, and anything that
    // fails while the alert is shown, loses that one alert.
    void OnAlert(const AlertMessage& alert);
    void OnIntranetAlert(const AlertMessage& alert);
    // Every decoded alert comes in here.
    void AddAlert(const AlertRecord& record, const AlertOrigin& origin, QByteArrayView body);
    // The one place each decoded alert passes with its filtered flag: the sink's intake.
    void PassToSink(const AlertRecord& record, const AlertOrigin& origin, int objectType);

    // Nothing until the first grouping is chosen.
    std::optional<AlertGrouping> Grouping() const { return grouping_; }
    void SetGrouping(AlertGrouping grouping);
    void Reset();
    // While locked the tree stands still; the alerts that would have been shown meanwhile are
    // held (the newest MaxRows of them) and go in, in the order they came, when it is released.
    void SetLock(bool on);
    bool IsLocked() const { return locked_; }
    int HeldCount() const { return int(held_.size()); }
    QString Caption() const { return caption_; }

    // MaxGroups and MaxRows; values below 5 count as 5.
    void SetLimits(int maxGroups, int maxRows);
    int MaxGroups() const { return maxGroups_; }
    int MaxRows() const { return maxRows_; }

    // The time the alerts are compared with (the window moves it every minute).
    void SetReferenceNow(const QDateTime& now);

    // The stored record of a row; an empty one is created when there is none.
    const StoredAlert& FindStored(quint32 sequence);
    bool HasStored(quint32 sequence) const { return rawBodyTable_.contains(sequence); }
    int StoredCount() const { return int(rawBodyTable_.size()); }

    qint32 AlertCount() const { return alertCount_; }
    qint32 AttackCount() const { return attackCount_; }
    quint32 LastSequence() const { return sequence_; }
    const QList<AlertRow>& KeptRows() const { return keptRows_; }
    QString StatusText() const;

private:
    struct HeldAlert {
        AlertRow row;
        StoredAlert stored;
    };

    bool WithinDisplayWindow(quint32 logDate) const;
    bool IsFiltered(const AlertRow& row) const;
    void Show(AlertRow row, StoredAlert stored, bool filtered);
    void Hold(AlertRow row, StoredAlert stored);
    void TrimHeld();
    void ReleaseHeld();
    AlertNode* FindGroup(const AlertRow& row);
    void InsertRow(AlertRow row, StoredAlert stored, AlertNode* group, bool assign, bool filtered);
    void Cut(AlertNode* group);
    AlertNode* GroupByText(const QString& key);
    void InsertIntoSubnetTree(const AlertRow& row);
    ShownNames NamesOf(const AlertRow& row) const;
    static AlertNode* ChildWithText(AlertNode* parent, const QString& text);
    void RefillKeptRows();
    void RebuildTree();
    void DropUnusedStored();
    void SetCaption(QString caption);

    std::shared_ptr<const EventFilterList> filters_;
    Hooks hooks_;
    std::shared_ptr<AlertSink> sink_;
    AlertTreeModel model_;
    AlertDecoder decoder_;

    std::optional<AlertGrouping> grouping_;
    int maxGroups_ = 15;
    int maxRows_ = 100;
    qint32 alertCount_ = 0;
    qint32 attackCount_ = 0;
    quint32 sequence_ = 0;
    QHash<quint32, StoredAlert> rawBodyTable_;
    QList<AlertRow> keptRows_;
    std::deque<HeldAlert> held_;
    QList<AlertNode*> fixedGroups_;
    bool locked_ = false;
    bool rebuilding_ = false;
    qint64 referenceMs_ = 0; // wall-clock milliseconds since 1970
    QString caption_;
};

} // namespace lk
