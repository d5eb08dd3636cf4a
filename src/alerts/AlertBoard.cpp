/*
 * Takes decoded alerts, counts them, passes each to an optional sink and places the ones to be
 * shown into a grouped tree model according to the current grouping view. Every row that is shown
 * gets a sequence number, and its stored body is kept in rawBodyTable_ under that number. The
 * entry is removed when the row is deleted outside a rebuild, or by DropUnusedStored after one.
 * While the board is locked, new rows wait in held_ until unlock. A grouping change collects the
 * rows now in the tree into keptRows_ and rebuilds the tree from them.
 */
#include "alerts/AlertBoard.h"

#include "alerts/EventFilter.h"
#include "messaging/Addresses.h"
#include "public/ConsoleDateTime.h"

#include <QSet>

namespace lk {

namespace {

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kHourMs = 3600000;
constexpr quint32 kBroadcast = 0xFFFFFFFF;

bool IsSubnetView(std::optional<AlertGrouping> g) {
    return g == AlertGrouping::Source || g == AlertGrouping::Destination;
}

} // namespace

AlertBoard::AlertBoard(std::shared_ptr<const EventFilterList> filters, QObject* parent)
    : QObject(parent), filters_(std::move(filters)), model_(this) {
    // During a rebuild the tree is emptied and refilled, so deletions must not drop bodies then;
    // DropUnusedStored settles the table afterwards.
    model_.onRowDeleted = [this](const AlertRow& row) {
        if (!rebuilding_)
            rawBodyTable_.remove(row.SequenceNumber);
    };
    SetReferenceNow(QDateTime::currentDateTime());
}

void AlertBoard::OnAlert(const AlertMessage& alert) {
    // If decoding throws, the alert is dropped whole: it is not counted, not passed to the sink
    // and not shown.
    try {
        const AlertRecord& record = decoder_.DecodeAlert(alert.body);
        // The sink sees every decoded alert, before the grouping, window and lock checks below
        // decide whether it is shown.
        PassToSink(record, AlertOrigin{alert.address, 1}, alert.objectType);
        AddAlert(record, AlertOrigin{alert.address, 1}, alert.body);
    } catch (const std::exception&) {
    }
}

void AlertBoard::OnIntranetAlert(const AlertMessage& alert) {
    try {
        const AlertRecord& record = decoder_.DecodeIntranetAlert(alert.body);
        PassToSink(record, AlertOrigin{alert.address, 1}, alert.objectType);
        // Stored in the network detector's form, so that every stored body reads back alike.
        AddAlert(record, AlertOrigin{alert.address, 1}, NetworkAlertBody(record));
    } catch (const std::exception&) {
    }
}

void AlertBoard::PassToSink(const AlertRecord& record, const AlertOrigin& origin, int objectType) {
    if (!sink_)
        return;
    const bool filtered = filters_ && filters_->Matches(record.RuleID, record.SrcIP, record.DestIP);
    sink_->Receive(record, origin, objectType, filtered);
}

QString AlertBoard::StatusText() const {
    return QStringLiteral("共发生%1(%2)次攻击").arg(alertCount_).arg(attackCount_);
}

void AlertBoard::AddAlert(const AlertRecord& record, const AlertOrigin& origin,
                          QByteArrayView body) {
    // The counters are added in unsigned arithmetic and cast back, so they wrap instead of
    // overflowing a signed int.
    attackCount_ = qint32(quint32(attackCount_) + record.LastTimes);
    alertCount_ = qint32(quint32(alertCount_) + 1);
    if (hooks_.statusText)
        hooks_.statusText(StatusText());
    // Whether an event filter hides this alert, known once for every alert that arrives.
    const bool filtered = filters_ && filters_->Matches(record.RuleID, record.SrcIP, record.DestIP);
    // With no grouping set, or an alert not marked for the console, the alert is only counted; the
    // beep below still sounds for filtered alerts and for those outside the display window.
    if (!grouping_ || !(record.Actions & AlertAction::ShowOnConsole))
        return;
    if (!locked_ && (record.Actions & AlertAction::Beep) && hooks_.beep)
        hooks_.beep();
    if (!WithinDisplayWindow(record.LogDate))
        return;
    AlertRow row = MakeDrawData(record, origin);
    StoredAlert stored = MakeMemLogData(record, origin, body);
    // While locked, filtered alerts are dropped at once and the rest are held; held rows are
    // checked again with the row filter when they are released.
    if (locked_) {
        if (!filtered)
            Hold(std::move(row), std::move(stored));
        return;
    }
    Show(std::move(row), std::move(stored), filtered);
}

bool AlertBoard::WithinDisplayWindow(quint32 logDate) const {
    const qint64 offMs = referenceMs_ - qint64(logDate) * 1000;
    // The distance from the reference time, taken modulo one day, must be under one hour. With the
    // reference at 10:00, an alert at 09:30 of the same day or of the day before gives 30 minutes
    // and is shown, while one at 08:00 gives two hours and is not.
    return (offMs < 0 ? -offMs : offMs) % kDayMs < kHourMs;
}

bool AlertBoard::IsFiltered(const AlertRow& row) const {
    return filters_ && filters_->RowIsFiltered(row);
}

void AlertBoard::Show(AlertRow row, StoredAlert stored, bool filtered) {
    // The group is found (and cut) before the filters are asked, as for every row.
    AlertNode* group = FindGroup(row);
    InsertRow(std::move(row), std::move(stored), group, true, filtered);
}

void AlertBoard::Hold(AlertRow row, StoredAlert stored) {
    held_.push_back(HeldAlert{std::move(row), std::move(stored)});
    TrimHeld();
}

void AlertBoard::TrimHeld() {
    while (int(held_.size()) > maxRows_)
        held_.pop_front();
}

void AlertBoard::ReleaseHeld() {
    // held_ is swapped out first, so it is empty while the rows are shown.
    std::deque<HeldAlert> held;
    held.swap(held_);
    for (HeldAlert& h : held) {
        const bool filtered = IsFiltered(h.row);
        Show(std::move(h.row), std::move(h.stored), filtered);
    }
}

void AlertBoard::SetReferenceNow(const QDateTime& now) {
    referenceMs_ = LocalWallClockSeconds(now) * 1000 + now.time().msec();
}

void AlertBoard::SetLimits(int maxGroups, int maxRows) {
    // Limits below kMinLimit are raised to it; only the held queue is trimmed now, while the tree
    // is trimmed as rows arrive.
    maxGroups_ = std::max(maxGroups, kMinLimit);
    maxRows_ = std::max(maxRows, kMinLimit);
    TrimHeld();
}

void AlertBoard::Cut(AlertNode* group) {
    if (!group)
        group = model_.Root();
    // Stops one below the limit to leave room for the row about to be added: with maxRows_ at 100
    // and 100 children, one is deleted and the insert brings the count back to 100.
    while (group->ChildCount() >= maxRows_)
        model_.Delete(group->Bottom());
}

AlertNode* AlertBoard::FindGroup(const AlertRow& row) {
    switch (*grouping_) {
    case AlertGrouping::Time:
    case AlertGrouping::Intranet:
    case AlertGrouping::IntranetSource:
    case AlertGrouping::Custom: // bounded like the other top-level views
        // These views put rows straight under the root, so the root's row count is what gets
        // bounded.
        Cut(model_.Root());
        return nullptr;
    case AlertGrouping::Source:
    case AlertGrouping::Destination:
        return nullptr;
    case AlertGrouping::EventName:
        return GroupByText(row.Msg);
    case AlertGrouping::Detector:
        return GroupByText(DottedNet(row.LogHost));
    case AlertGrouping::Severity:
    case AlertGrouping::Service:
    case AlertGrouping::Technique:
    case AlertGrouping::AttackClass:
    case AlertGrouping::Popularity:
        break;
    }
    const FixedGroupChoice choice = ChooseFixedGroup(*grouping_, row.Groups);
    // An index with no fixed group leaves the row at the top level, with nothing cut.
    if (choice.group >= fixedGroups_.size())
        return nullptr;
    for (int g : choice.alsoCut)
        Cut(fixedGroups_[g]);
    AlertNode* group = fixedGroups_[choice.group];
    if (choice.cut)
        Cut(group);
    return group;
}

AlertNode* AlertBoard::GroupByText(const QString& key) {
    AlertNode* root = model_.Root();
    // With the limit reached the bottom group goes first, even when the key has its group.
    if (root->ChildCount() > 0 && root->ChildCount() >= maxGroups_)
        model_.Delete(root->Bottom());
    // Only the groups up to the match are cut during the scan; the match ignores case, and when
    // none is found a new group is added.
    for (int i = 0; i < root->ChildCount(); ++i) {
        AlertNode* node = root->Child(i);
        Cut(node);
        if (node->text.compare(key, Qt::CaseInsensitive) == 0)
            return node;
    }
    return model_.AddGroup(nullptr, key);
}

ShownNames AlertBoard::NamesOf(const AlertRow& row) const {
    if (!hooks_.addressName)
        return {};
    return ShownNames{hooks_.addressName(row.SrcIP, AddressSide::Source),
                      hooks_.addressName(row.DestIP, AddressSide::Destination)};
}

void AlertBoard::InsertRow(AlertRow row, StoredAlert stored, AlertNode* group, bool assign,
                           bool filtered) {
    // Refused rows return before a sequence number is taken, so they use no number and store no
    // body.
    if (filtered)
        return;
    if (grouping_ == AlertGrouping::Custom &&
        !(hooks_.customCondition && hooks_.customCondition(row)))
        return;
    if (grouping_ == AlertGrouping::IntranetSource &&
        !(hooks_.inAddressBook && hooks_.inAddressBook(NetToHost(row.SrcIP))))
        return;
    if (grouping_ == AlertGrouping::Intranet && !(row.Groups & AlertGroups::Intranet))
        return;
    // New alerts take the next number and store their body under it; rows replayed by RebuildTree
    // keep their number, and the empty StoredAlert passed in is discarded.
    if (assign) {
        row.SequenceNumber = ++sequence_;
        stored.SequenceNumber = row.SequenceNumber;
        rawBodyTable_.insert(row.SequenceNumber, std::move(stored));
    }
    if (IsSubnetView(grouping_)) {
        InsertIntoSubnetTree(row);
        return;
    }
    model_.AddRow(group, row, NamesOf(row));
}

AlertNode* AlertBoard::ChildWithText(AlertNode* parent, const QString& text) {
    for (const auto& child : parent->children)
        if (child->group && child->text == text)
            return child.get();
    return nullptr;
}

void AlertBoard::InsertIntoSubnetTree(const AlertRow& row) {
    const quint32 host = NetToHost(grouping_ == AlertGrouping::Source ? row.SrcIP : row.DestIP);
    if (host == kBroadcast) {
        // Not shown: its stored body goes with it.
        rawBodyTable_.remove(row.SequenceNumber);
        return;
    }
    // Each level of the subnet tree holds at most MaxGroups nodes: a new node first makes room
    // by deleting the bottom one of its level (the oldest), so that the tree stays bounded
    // whatever addresses arrive.
    auto branch = [this](AlertNode* parent, quint32 octet) {
        const QString text = QString::number(octet);
        AlertNode* level = parent ? parent : model_.Root();
        if (AlertNode* found = ChildWithText(level, text))
            return found;
        if (level->ChildCount() >= maxGroups_)
            model_.Delete(level->Bottom());
        return model_.AddGroup(parent, text);
    };
    AlertNode* a = branch(nullptr, host >> 24);
    AlertNode* b = branch(a, (host >> 16) & 0xFF);
    AlertNode* c = branch(b, (host >> 8) & 0xFF);
    model_.AddRow(c, row, NamesOf(row));
    // Rows are trimmed after adding, so each third-level group keeps at most maxRows_ rows.
    if (c->ChildCount() > maxRows_)
        model_.Delete(c->Bottom());
}

void AlertBoard::SetCaption(QString caption) {
    caption_ = std::move(caption);
    if (hooks_.captionChanged)
        hooks_.captionChanged(caption_);
}

void AlertBoard::SetLock(bool on) {
    if (on == locked_)
        return;
    locked_ = on;
    if (on) {
        SetCaption(caption_ + LockSuffix());
        return;
    }
    // The suffix is stripped by its length, which relies on it being last in the caption;
    // SetGrouping re-adds it last while the board is locked.
    SetCaption(caption_.left(caption_.size() - LockSuffix().size()));
    ReleaseHeld();
}

void AlertBoard::SetGrouping(AlertGrouping grouping) {
    // Repeating the current grouping does nothing; Reset clears grouping_ first to force a
    // rebuild.
    if (grouping == grouping_)
        return;
    grouping_ = grouping;
    SetCaption(CaptionOf(grouping) + (locked_ ? LockSuffix() : QString()));
    // Custom keeps the rows kept from the last other view, so the custom condition is applied to
    // those instead of to the custom view's own rows.
    if (grouping != AlertGrouping::Custom)
        RefillKeptRows();
    RebuildTree();
}

void AlertBoard::RefillKeptRows() {
    keptRows_.clear();
    std::function<void(const AlertNode&)> walk = [&](const AlertNode& node) {
        for (const auto& child : node.children) {
            if (child->IsRow())
                keptRows_.prepend(child->row);
            walk(*child);
        }
    };
    walk(*model_.Root());
}

void AlertBoard::RebuildTree() {
    // Set for the whole rebuild, including DeleteAll and any Cut inside FindGroup, so the
    // onRowDeleted hook removes no stored body meanwhile.
    rebuilding_ = true;
    const AlertGroupingShape& shape = ShapeOf(*grouping_);
    QList<int> hidden;
    if (shape.hiddenColumn >= 0)
        hidden.append(shape.hiddenColumn);
    model_.BeginBatch();
    fixedGroups_.clear();
    model_.DeleteAll();
    model_.SetColumns(shape.columns, hidden);
    model_.SetSortable(IsSubnetView(grouping_));
    // The groups are added back to front with prepend, so fixedGroups_ follows the order of
    // shape.groups and the indexes from ChooseFixedGroup match.
    for (auto it = shape.groups.crbegin(); it != shape.groups.crend(); ++it)
        fixedGroups_.prepend(model_.AddGroup(nullptr, *it));
    for (const AlertRow& row : std::as_const(keptRows_)) {
        AlertNode* group = FindGroup(row);
        // The filters are asked again for each kept row, so a filter change takes effect on the
        // rebuilt view.
        InsertRow(row, StoredAlert(), group, false, IsFiltered(row));
    }
    model_.EndBatch();
    rebuilding_ = false;
    DropUnusedStored();
}

void AlertBoard::DropUnusedStored() {
    // Rows that did not come back have lost their place; their bodies go with them, except
    // for those the custom view may still bring back from the kept rows.
    QSet<quint32> used;
    std::function<void(const AlertNode&)> walk = [&](const AlertNode& node) {
        for (const auto& child : node.children) {
            if (child->IsRow())
                used.insert(child->row.SequenceNumber);
            walk(*child);
        }
    };
    walk(*model_.Root());
    for (const AlertRow& row : std::as_const(keptRows_))
        used.insert(row.SequenceNumber);
    for (auto it = rawBodyTable_.begin(); it != rawBodyTable_.end();)
        it = used.contains(it.key()) ? std::next(it) : rawBodyTable_.erase(it);
}

void AlertBoard::Reset() {
    alertCount_ = 0;
    attackCount_ = 0;
    if (hooks_.statusText)
        hooks_.statusText(StatusText());
    fixedGroups_.clear();
    model_.DeleteAll();
    rawBodyTable_.clear();
    keptRows_.clear();
    held_.clear();
    // grouping_ is cleared and then re-applied so SetGrouping does not skip it; the tree gets its
    // columns and fixed groups back, with no rows, since both the tree and the kept rows are
    // empty.
    const std::optional<AlertGrouping> grouping = grouping_;
    grouping_.reset();
    if (grouping)
        SetGrouping(*grouping);
}

const StoredAlert& AlertBoard::FindStored(quint32 sequence) {
    // A number with no entry gets an empty StoredAlert inserted, so a reference is always
    // returned; that entry stays until a rebuild's DropUnusedStored or Reset removes it.
    auto it = rawBodyTable_.find(sequence);
    if (it == rawBodyTable_.end())
        it = rawBodyTable_.insert(sequence, StoredAlert());
    return *it;
}

} // namespace lk
