#include "alerts/AlertBoard.h"

#include "alerts/EventFilter.h"
#include "messaging/Addresses.h"
#include "public/ConsoleDateTime.h"

#include <QSet>
#include <QStringView>

namespace lk {

namespace {

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kHourMs = 3600000;

int ImageOf(quint32 groups) {
    switch (AlertGroups::Severity(groups)) {
    case 3:
        return 51;
    case 2:
        return 50;
    default:
        return 52;
    }
}

// The four dotted parts of an address text; nothing when the text is no address.
std::optional<std::array<QString, 4>> DottedParts(const QString& text) {
    const std::optional<quint32> host = HostFromDotted(text);
    if (!host)
        return std::nullopt;
    std::array<QString, 4> parts;
    for (int i = 0; i < 4; ++i)
        parts[size_t(i)] = QString::number((*host >> (24 - 8 * i)) & 0xFF);
    return parts;
}

} // namespace

AlertBoard::AlertBoard(std::shared_ptr<const EventFilterList> filters, QObject* parent)
    : QObject(parent), filters_(std::move(filters)), model_(this) {
    model_.onRowDeleted = [this](const AlertNode& node) {
        if (rebuilding_)
            return;
        const int column = model_.ColumnOf(QStringLiteral("id"));
        if (column >= 0 && column < node.texts.size())
            rawBodyTable_.remove(node.texts[column].toUInt()); // no number: 0
    };
    SetReferenceNow(QDateTime::currentDateTime());
}

void AlertBoard::OnAlert(const AlertMessage& alert) {
    try {
        const AlertRecord& record = decoder_.DecodeAlert(alert.body);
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
    attackCount_ = qint32(quint32(attackCount_) + record.LastTimes);
    alertCount_ = qint32(quint32(alertCount_) + 1);
    if (hooks_.statusText)
        hooks_.statusText(StatusText());
    if (locked_ || mode_ == AlertMode::None)
        return;
    if (!(record.Actions & AlertAction::ShowOnConsole))
        return;
    if ((record.Actions & AlertAction::Beep) && hooks_.beep)
        hooks_.beep();
    if (!WithinDisplayWindow(record.LogDate))
        return;
    AlertRow row = MakeDrawData(record, origin);
    StoredAlert stored = MakeMemLogData(record, origin, body);
    AlertNode* group = FindGroup(row);
    InsertRow(std::move(row), std::move(stored), group, true);
}

bool AlertBoard::WithinDisplayWindow(quint32 logDate) const {
    const qint64 offMs = referenceMs_ - qint64(logDate) * 1000;
    return (offMs < 0 ? -offMs : offMs) % kDayMs < kHourMs;
}

void AlertBoard::SetReferenceNow(const QDateTime& now) {
    referenceMs_ = LocalWallClockSeconds(now) * 1000 + now.time().msec();
}

void AlertBoard::SetLimits(int maxGroups, int maxRows) {
    maxGroups_ = std::max(maxGroups, kMinLimit);
    maxRows_ = std::max(maxRows, kMinLimit);
}

void AlertBoard::Cut(AlertNode* group) {
    if (!group)
        group = model_.Root();
    while (group->ChildCount() >= maxRows_)
        model_.Delete(group->Bottom());
}

AlertNode* AlertBoard::FindGroup(const AlertRow& row) {
    switch (mode_) {
    case AlertMode::Time:
    case AlertMode::Intranet:
    case AlertMode::IntranetSource:
    case AlertMode::Custom: // bounded like the other top-level views
        Cut(model_.Root());
        return nullptr;
    case AlertMode::Source:
    case AlertMode::Destination:
        return nullptr;
    case AlertMode::EventName:
        return GroupByText(row.msg);
    case AlertMode::Detector:
        return GroupByText(row.detector);
    default: {
        const FixedGroupChoice choice = ChooseFixedGroup(mode_, row.Groups);
        if (choice.group >= fixedGroups_.size())
            return nullptr;
        for (int g : choice.alsoCut)
            Cut(fixedGroups_[g]);
        AlertNode* group = fixedGroups_[choice.group];
        if (choice.cut)
            Cut(group);
        return group;
    }
    }
}

AlertNode* AlertBoard::GroupByText(const QString& key) {
    AlertNode* root = model_.Root();
    // With the limit reached the bottom group goes first, even when the key has its group.
    if (root->ChildCount() > 0 && root->ChildCount() >= maxGroups_)
        model_.Delete(root->Bottom());
    for (int i = 0; i < root->ChildCount(); ++i) {
        AlertNode* node = root->Child(i);
        Cut(node);
        if (node->texts.value(0).compare(key, Qt::CaseInsensitive) == 0)
            return node;
    }
    return model_.AddGroup(nullptr, key);
}

QList<QString> AlertBoard::FillRow(const AlertRow& row) const {
    const QStringList& titles = model_.Titles();
    QList<QString> texts;
    texts.reserve(titles.size());
    texts.append(QString());
    auto shown = [this](const QString& dotted, AddressSide side) {
        return hooks_.addressText ? hooks_.addressText(dotted, side) : dotted;
    };
    for (qsizetype i = 1; i < titles.size(); ++i) {
        const QString& t = titles[i];
        if (t == u"时间")
            texts.append(row.time);
        else if (t == u"事件")
            texts.append(row.msg);
        else if (t == u"源")
            texts.append(shown(row.src, AddressSide::Source));
        else if (t == u"目的")
            texts.append(shown(row.dst, AddressSide::Destination));
        else if (t == u"探测器")
            texts.append(row.detector);
        else if (t == u"id")
            texts.append(QString::number(row.SequenceNumber));
        else if (t == u"type")
            texts.append(QString::number(row.type));
        else if (t == u"group")
            texts.append(QString::number(row.Groups));
        else if (t == u"ruleid")
            texts.append(QString::number(row.RuleID));
        else
            texts.append(QString());
    }
    return texts;
}

void AlertBoard::InsertRow(AlertRow row, StoredAlert stored, AlertNode* group,
                           bool assign) {
    if (filters_ && filters_->RowIsFiltered(row))
        return;
    if (mode_ == AlertMode::Custom && !(hooks_.customCondition && hooks_.customCondition(row)))
        return;
    if (mode_ == AlertMode::IntranetSource) {
        const std::optional<quint32> host = HostFromDotted(row.src);
        if (!host || !(hooks_.inAddressBook && hooks_.inAddressBook(*host)))
            return;
    }
    if (mode_ == AlertMode::Intranet && !(row.Groups & AlertGroups::Intranet))
        return;
    if (assign) {
        row.SequenceNumber = ++sequence_;
        stored.SequenceNumber = row.SequenceNumber;
        rawBodyTable_.insert(row.SequenceNumber, stored);
    }
    currentRow_ = row;
    currentStored_ = std::move(stored);
    if (mode_ == AlertMode::Source || mode_ == AlertMode::Destination) {
        InsertIntoSubnetTree(row);
        return;
    }
    model_.AddRow(group, FillRow(row), ImageOf(row.Groups));
}

AlertNode* AlertBoard::ChildWithText(AlertNode* parent, const QString& text) {
    for (const auto& child : parent->children)
        if (child->texts.value(0) == text)
            return child.get();
    return nullptr;
}

void AlertBoard::InsertIntoSubnetTree(const AlertRow& row) {
    const QString& address = mode_ == AlertMode::Source ? row.src : row.dst;
    const auto parts = DottedParts(address);
    if (!parts || address == u"255.255.255.255") {
        // Not shown: its stored body goes with it.
        rawBodyTable_.remove(row.SequenceNumber);
        return;
    }
    // Each level of the subnet tree holds at most MaxGroups nodes: a new node first makes room
    // by deleting the bottom one of its level (the oldest), so that the tree stays bounded
    // whatever addresses arrive.
    auto branch = [this](AlertNode* parent, const QString& text) {
        AlertNode* level = parent ? parent : model_.Root();
        if (AlertNode* found = ChildWithText(level, text))
            return found;
        if (level->ChildCount() >= maxGroups_)
            model_.Delete(level->Bottom());
        return model_.AddGroup(parent, text);
    };
    AlertNode* a = branch(nullptr, (*parts)[0]);
    AlertNode* b = branch(a, (*parts)[1]);
    AlertNode* c = branch(b, (*parts)[2]);
    model_.AddRow(c, FillRow(row), ImageOf(row.Groups));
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
    if (on)
        SetCaption(caption_ + LockSuffix());
    else
        SetCaption(caption_.left(caption_.size() - LockSuffix().size()));
}

void AlertBoard::SetMode(int mode) {
    if (mode == mode_ || mode < 0 || mode >= AlertMode::Count)
        return;
    mode_ = mode;
    SetCaption(CaptionOfMode(mode) + (locked_ ? LockSuffix() : QString()));
    if (mode != AlertMode::Custom)
        RefillKeptRows();
    RebuildTree();
}

void AlertBoard::RefillKeptRows() {
    keptRows_.clear();
    const int time = model_.ColumnOf(QStringLiteral("时间"));
    const int event = model_.ColumnOf(QStringLiteral("事件"));
    const int detector = model_.ColumnOf(QStringLiteral("探测器"));
    const int id = model_.ColumnOf(QStringLiteral("id"));
    const int type = model_.ColumnOf(QStringLiteral("type"));
    const int group = model_.ColumnOf(QStringLiteral("group"));
    const int ruleid = model_.ColumnOf(QStringLiteral("ruleid"));
    std::function<void(const AlertNode&)> walk = [&](const AlertNode& node) {
        for (const auto& child : node.children) {
            const AlertNode& n = *child;
            if (n.texts.size() > 2) {
                AlertRow row;
                row.time = n.texts.value(time);
                row.msg = n.texts.value(event);
                row.detector = n.texts.value(detector).left(63);
                row.SequenceNumber = n.texts.value(id).toUInt();
                row.type = n.texts.value(type).toUInt();
                row.Groups = n.texts.value(group).toUInt();
                row.RuleID = n.texts.value(ruleid).toUInt();
                const auto stored = rawBodyTable_.constFind(row.SequenceNumber);
                const quint32 src = stored != rawBodyTable_.constEnd() ? stored->SrcIP : 0;
                const quint32 dst = stored != rawBodyTable_.constEnd() ? stored->DestIP : 0;
                row.src = DottedNet(src);
                row.dst = DottedNet(dst);
                keptRows_.prepend(row);
            }
            walk(n);
        }
    };
    walk(*model_.Root());
}

void AlertBoard::RebuildTree() {
    rebuilding_ = true;
    const AlertModeShape& shape = ShapeOfMode(mode_);
    QStringList titles = shape.columns;
    QList<int> hidden;
    if (shape.hiddenColumn >= 0)
        hidden.append(shape.hiddenColumn);
    for (const QString& t : HiddenColumnTitles()) {
        hidden.append(int(titles.size()));
        titles.append(t);
    }
    model_.BeginBatch();
    fixedGroups_.clear();
    model_.DeleteAll();
    model_.SetColumns(titles, hidden);
    model_.SetSortable(mode_ == AlertMode::Source || mode_ == AlertMode::Destination);
    for (auto it = shape.groups.crbegin(); it != shape.groups.crend(); ++it)
        fixedGroups_.prepend(model_.AddGroup(nullptr, *it));
    for (const AlertRow& row : std::as_const(keptRows_)) {
        AlertNode* group = FindGroup(row);
        InsertRow(row, StoredAlert(), group, false);
    }
    model_.EndBatch();
    rebuilding_ = false;
    DropUnusedStored();
}

void AlertBoard::DropUnusedStored() {
    // Rows that did not come back have lost their place; their bodies go with them, except
    // for those the custom view may still bring back from the kept rows.
    QSet<quint32> used;
    const int id = model_.ColumnOf(QStringLiteral("id"));
    std::function<void(const AlertNode&)> walk = [&](const AlertNode& node) {
        for (const auto& child : node.children) {
            if (child->IsRow())
                used.insert(child->texts.value(id).toUInt());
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
    const int mode = mode_;
    mode_ = AlertMode::None;
    SetMode(mode);
}

const StoredAlert& AlertBoard::FindStored(quint32 sequence) {
    auto it = rawBodyTable_.find(sequence);
    if (it == rawBodyTable_.end())
        it = rawBodyTable_.insert(sequence, StoredAlert());
    return *it;
}

QString AlertBoard::RowField(const AlertNode* node, const QString& title) const {
    if (!node || node->group)
        return QString();
    const int column = model_.ColumnOf(title);
    if (column < 0)
        return QString();
    const QString text = node->texts.value(column);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace lk
