#include "tallyglass/AlertTableModel.h"

#include "alerts/DetailPage.h"
#include "messaging/MessageCatalog.h"
#include "public/ConsoleDateTime.h"

namespace tallyglass {

void AlertTableModel::SetRows(QList<AlertListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int AlertTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int AlertTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlertTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const AlertListRow& r = rows_.at(index.row());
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
        return r.filtered ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return {};
    }
}

QVariant AlertTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kTitles[ColumnCount] = {"时间",     "危险程度", "事件名称", "事件编号",
                                                     "探测器",   "攻击来源", "源端口",   "攻击目标",
                                                     "目标端口", "次数",     "已过滤"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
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
    if (!index.isValid() || index.row() >= rows_.size() || role != Qt::DisplayRole)
        return {};
    const SysLogListRow& r = rows_.at(index.row());
    switch (index.column()) {
    case Time:
        return lk::FormatConsoleDateTime(r.logdate);
    case Danger:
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
    static const char* const kTitles[ColumnCount] = {"时间", "危险程度", "来源", "用户", "内容"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}

} // namespace tallyglass
