/*
 * Keeps the detector rows in a vector and exposes them to Qt views as a flat ten-column table
 * model. Display texts, decoration icons and the custom load-bar roles are all built in data()
 * from each row's typed fields at every call. The setters change a row's fields and emit
 * dataChanged only for the cells whose text or picture depends on them. AppendRow and RemoveRow
 * wrap the vector change in Qt's begin and end insert or remove calls, so attached views and
 * selection models stay in step.
 */
#include "detectors/DetectorTableModel.h"

#include "messaging/Addresses.h"
#include "messaging/MessageCatalog.h"
#include "public/GbkText.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace lk {

namespace {

// Each picture's icon is drawn once, on first use, into a 12×12 transparent pixmap. The two link
// states are round dots and the master console is a square, each outlined in a darker shade of its
// fill. Picture::None gives an empty QIcon.
QIcon PictureIcon(DetectorTableModel::Picture picture) {
    using Picture = DetectorTableModel::Picture;
    static const auto make = [](QColor colour, bool square) {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // darker(150) gives an outline at two thirds of the fill's brightness.
        p.setPen(colour.darker(150));
        p.setBrush(colour);
        if (square)
            p.drawRect(2, 2, 8, 8);
        else
            p.drawEllipse(1, 1, 10, 10);
        return QIcon(pixmap);
    };
    switch (picture) {
    case Picture::Running: {
        static const QIcon icon = make(QColor(0, 170, 0), false);
        return icon;
    }
    case Picture::Disconnected: {
        static const QIcon icon = make(QColor(200, 0, 0), false);
        return icon;
    }
    case Picture::MasterConsole: {
        static const QIcon icon = make(QColor(30, 90, 200), true);
        return icon;
    }
    case Picture::None:
        break;
    }
    return {};
}

QString StateText(DetectorState state) {
    // Each name is converted once. Any state other than Running uses the second name.
    static const QString running = QString::fromUtf8(MessageCatalog::LinkStateNames[0]);
    static const QString disconnected = QString::fromUtf8(MessageCatalog::LinkStateNames[1]);
    return state == DetectorState::Running ? running : disconnected;
}

QString ConsoleText(ConsoleRole console) {
    switch (console) {
    case ConsoleRole::Master:
        return MessageCatalog::Message(34); // "主控制台"
    case ConsoleRole::Secondary:
        return MessageCatalog::Message(35); // "辅控制台"
    case ConsoleRole::Unknown:
        break;
    }
    return {};
}

// HasBarRole, BarValueRole and BarColourRole give values only for these two columns.
bool IsBarColumn(int column) {
    return column == DetectorTableModel::ColCpu || column == DetectorTableModel::ColMemory;
}

} // namespace

DetectorKey DetectorRow::Key() const {
    return {address, objectType, platform.value_or(int(MessageCatalog::kNoCode))};
}

DetectorTableModel::DetectorTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int DetectorTableModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat table: any valid parent has no children, as Qt expects of table models.
    return parent.isValid() ? 0 : RowCount();
}

int DetectorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString DetectorTableModel::DisplayText(const DetectorRow& row, int column) const {
    switch (column) {
    case ColAddress:
        // The address is stored in network order and shown in dotted form.
        return DottedFromNet(row.address);
    case ColType:
        return MessageCatalog::ObjectTypeName(row.objectType);
    case ColPlatform:
        return row.platform ? MessageCatalog::PlatformName(*row.platform) : QString();
    case ColRuleVersion:
        return FromGbk(row.ruleVersion);
    case ColTemplate:
        // A stamp with name N and date D shows as N(D). Without a stamp the cell is blank.
        return row.templateStamp ? row.templateStamp->name + QLatin1Char('(') +
                                       row.templateStamp->date + QLatin1Char(')')
                                 : QString();
    case ColState:
        return StateText(row.state);
    case ColCpu:
        return QString::number(row.cpu);
    case ColMemory:
        return QString::number(row.memory);
    case ColDisk:
        // An empty optional shows as a blank cell, while a reported 0 shows as 0.
        return row.diskMegabytes ? QString::number(*row.diskMegabytes) : QString();
    case ColConsole:
        return ConsoleText(row.console);
    default:
        return {};
    }
}

QVariant DetectorTableModel::data(const QModelIndex& index, int role) const {
    // The index checks come first, so a stale index after a removal gives an empty QVariant
    // instead of reaching Row(), whose at() would throw.
    if (!index.isValid() || !IsRow(index.row()) || index.column() >= kColumns)
        return {};
    const DetectorRow& row = Row(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(row, column);
    case Qt::DecorationRole:
        return PictureIcon(PictureOf(row, column));
    case PictureRole:
        return QVariant::fromValue(PictureOf(row, column));
    case HasBarRole:
        return IsBarColumn(column);
    case BarValueRole:
        // BarValueRole holds the raw load value. Other columns get an invalid QVariant.
        return column == ColCpu      ? QVariant(row.cpu)
               : column == ColMemory ? QVariant(row.memory)
                                     : QVariant();
    case BarColourRole:
        // The colour uses the column's own threshold. For example, CPU 85 is red and memory 69 is
        // teal.
        return IsBarColumn(column) ? QVariant(QColor::fromRgba(LoadColour(
                                         column, column == ColCpu ? row.cpu : row.memory)))
                                   : QVariant();
    default:
        return {};
    }
}

QVariant DetectorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers come from the catalog, by column number. Everything else
    // falls back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumns)
        return QString::fromUtf8(MessageCatalog::DetectorColumns[size_t(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

DetectorTableModel::Picture DetectorTableModel::PictureOf(const DetectorRow& row, int column) {
    // The address cell shows the link state and the type cell marks a master console; every other
    // cell has no picture. SetState and SetInformation signal exactly these cells.
    if (column == ColAddress)
        return row.state == DetectorState::Running ? Picture::Running : Picture::Disconnected;
    if (column == ColType && row.console == ConsoleRole::Master)
        return Picture::MasterConsole;
    return Picture::None;
}

bool DetectorTableModel::IsKnownObjectType(int objectType) {
    // A type counts as unknown when the catalog returns its default text for it.
    return MessageCatalog::ObjectTypeName(objectType) !=
           QLatin1String(MessageCatalog::kDefaultText);
}

QRgb DetectorTableModel::LoadColour(int column, quint32 value) {
    // A bar is red from the threshold upward. CPU 84 is teal and 85 is red; memory 69 is teal and
    // 70 is red.
    const quint32 redFrom = column == ColCpu ? kCpuRedFrom : kMemoryRedFrom;
    return value < redFrom ? kTeal : kRed;
}

int DetectorTableModel::FindRow(quint32 address, int objectType) const {
    // Linear scan where the first match wins. Returns -1 when no row has both values.
    for (int row = 0; row < RowCount(); ++row)
        if (rows_[size_t(row)].address == address && rows_[size_t(row)].objectType == objectType)
            return row;
    return -1;
}

int DetectorTableModel::AppendRow(quint32 address, int objectType) {
    const int row = RowCount();
    // beginInsertRows is called before the vector grows, with the new index equal to the old row
    // count.
    beginInsertRows({}, row, row);
    // The defaults leave the row Disconnected, with an Unknown role, zero load and no platform,
    // stamp or disk figure.
    DetectorRow added;
    added.address = address;
    added.objectType = objectType;
    rows_.push_back(std::move(added));
    endInsertRows();
    return row;
}

void DetectorTableModel::RemoveRow(int row) {
    // An invalid row number is ignored without any signal.
    if (!IsRow(row))
        return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void DetectorTableModel::CellsChanged(int row, int firstColumn, int lastColumn) {
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

void DetectorTableModel::SetState(int row, DetectorState state) {
    // Setting the state a row already has emits nothing, so repeated status reports do not repaint
    // or refit the state cells.
    if (!IsRow(row) || rows_[size_t(row)].state == state)
        return;
    rows_[size_t(row)].state = state;
    CellsChanged(row, ColAddress, ColAddress); // its picture
    CellsChanged(row, ColState, ColState);
}

void DetectorTableModel::SetLoad(int row, quint32 cpu, quint32 memory, quint32 diskMegabytes) {
    if (!IsRow(row))
        return;
    DetectorRow& r = rows_[size_t(row)];
    r.cpu = cpu;
    r.memory = memory;
    r.diskMegabytes = diskMegabytes;
    // ColCpu through ColDisk are adjacent, so one signal covers both bars and the disk figure.
    // Unlike SetState, this emits even when nothing changed.
    CellsChanged(row, ColCpu, ColDisk);
}

void DetectorTableModel::SetPlatform(int row, int platform) {
    if (!IsRow(row))
        return;
    rows_[size_t(row)].platform = platform;
    CellsChanged(row, ColPlatform, ColPlatform);
}

void DetectorTableModel::SetInformation(int row, int platform, const QByteArray& ruleVersion,
                                        const TemplateStamp& stamp, ConsoleRole console) {
    if (!IsRow(row))
        return;
    DetectorRow& r = rows_[size_t(row)];
    r.platform = platform;
    r.ruleVersion = ruleVersion;
    r.templateStamp = stamp;
    r.console = console;
    CellsChanged(row, ColType, ColTemplate); // the type column's picture shows the role
    CellsChanged(row, ColConsole, ColConsole);
}

void DetectorTableModel::ClearTemplateStamp(int row) {
    if (!IsRow(row))
        return;
    // The cell turns blank. DetectorTable then asks for the detector's information again on its
    // next status report.
    rows_[size_t(row)].templateStamp.reset();
    CellsChanged(row, ColTemplate, ColTemplate);
}

} // namespace lk
