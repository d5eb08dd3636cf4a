/*
 * Two flat table models serve the table views: one for alert history rows and one for system log
 * rows. Each holds a row list that SetRows replaces as a whole, and data turns each row into
 * display text column by column. Header titles come from a fixed per-column array. SampleTexts
 * supplies widest-case strings for sizing the columns. Both models format times with
 * lk::FormatConsoleDateTime.
 */
#include "tallyglass/AlertTableModel.h"

#include "alerts/DetailPage.h"
#include "messaging/MessageCatalog.h"
#include "public/ConsoleDateTime.h"

namespace tallyglass {

namespace {

// Both models use the time sample, and every address column uses kAddressSample, the longest
// dotted IPv4 text.
const QString kTimeSample = QStringLiteral("2026-12-31 23:59:59");
const QString kAddressSample = QStringLiteral("255.255.255.255");

} // namespace

QStringList AlertTableModel::SampleTexts() {
    // Sized to ColumnCount so every column has an entry; Event is never assigned and stays an
    // empty string.
    QStringList samples(ColumnCount);
    samples[Time] = kTimeSample;
    samples[Danger] = QStringLiteral("严重");
    samples[RuleId] = QStringLiteral("999999");
    samples[Detector] = kAddressSample;
    samples[Source] = kAddressSample;
    samples[SourcePort] = QStringLiteral("65535");
    samples[Destination] = kAddressSample;
    samples[DestinationPort] = QStringLiteral("65535");
    samples[Count] = QStringLiteral("999999");
    samples[Hidden] = QStringLiteral("否");
    return samples;
}

void AlertTableModel::SetRows(QList<AlertListRow> rows) {
    // This is a full reset, not a row insert, so views drop every index and selection into the old
    // list; any QModelIndex held from before is stale afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int AlertTableModel::rowCount(const QModelIndex& parent) const {
    // In a flat table only the invisible root has children, so any valid parent gets zero rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int AlertTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlertTableModel::data(const QModelIndex& index, int role) const {
    // Guards against an index left over from before a SetRows that shrank the list.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const AlertListRow& r = rows_.at(index.row());
    // The numeric columns are right-aligned; every other column returns no alignment and keeps the
    // view's default.
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case RuleId:
        case SourcePort:
        case DestinationPort:
        case Count:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    // Only display text is served past this point; any other role, such as tooltip or decoration,
    // gets an empty QVariant.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Time:
        return lk::FormatConsoleDateTime(r.logdate);
    case Danger:
        return lk::DangerText(quint32(r.severity));
    case Event:
        return r.event;
    case RuleId:
        return qint64(r.ruleId);
    case Detector:
        return r.detector;
    case Source:
        return r.src;
    case SourcePort:
        return r.srcPort;
    case Destination:
        return r.dst;
    case DestinationPort:
        return r.dstPort;
    case Count:
        return r.count;
    case Hidden:
        // The filtered flag is shown as yes/no text, not as a checkbox.
        return r.filtered ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return {};
    }
}

QVariant AlertTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Titles must stay in the Column enum's order, because section is used directly as the array
    // index.
    static const char* const kTitles[ColumnCount] = {"时间",     "危险程度", "事件名称", "事件编号",
                                                     "探测器",   "攻击来源", "源端口",   "攻击目标",
                                                     "目标端口", "次数",     "已过滤"};
    // Sections outside 0..ColumnCount-1 get an empty QVariant instead of reading past the array.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

QStringList SysLogTableModel::SampleTexts() {
    // Message gets no sample and stays an empty string.
    QStringList samples(ColumnCount);
    samples[Time] = kTimeSample;
    samples[Danger] = QStringLiteral("严重");
    samples[Source] = QStringLiteral("中央控制台");
    samples[User] = QStringLiteral("administrator");
    return samples;
}

void SysLogTableModel::SetRows(QList<SysLogListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int SysLogTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int SysLogTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SysLogTableModel::data(const QModelIndex& index, int role) const {
    // Unlike the alert model, no alignment role is served, so every column uses the view's
    // default.
    if (!index.isValid() || index.row() >= rows_.size() || role != Qt::DisplayRole)
        return {};
    const SysLogListRow& r = rows_.at(index.row());
    switch (index.column()) {
    case Time:
        return lk::FormatConsoleDateTime(r.logdate);
    case Danger:
        // System log severities are named through the message catalog, while alert severities go
        // through lk::DangerText.
        return lk::MessageCatalog::Text(lk::MessageCatalog::SeverityNames, quint32(r.danger));
    case Source:
        return r.source;
    case User:
        return r.user;
    case Message:
        return r.msg;
    default:
        return {};
    }
}

QVariant SysLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Same order as this model's Column enum.
    static const char* const kTitles[ColumnCount] = {"时间", "危险程度", "来源", "用户", "内容"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

} // namespace tallyglass
