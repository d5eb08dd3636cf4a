#include "detectors/DetectorTableModel.h"

#include "messaging/MessageCatalog.h"
#include "messaging/ConsoleErrors.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <vector>

namespace lk {

namespace {

// The catalog's names as QString, built once, searched in table order like LookupCode.
struct NameTable {
    std::vector<std::pair<QString, int>> entries;
    explicit NameTable(std::span<const CodedText> table) {
        for (const CodedText& t : table)
            entries.emplace_back(QString::fromUtf8(t.text), int(t.code));
    }
    int Code(const QString& name) const {
        for (const auto& [text, code] : entries)
            if (text == name)
                return code;
        return int(MessageCatalog::kNoCode);
    }
};

const NameTable& ObjectTypes() {
    static const NameTable table(MessageCatalog::ObjectTypeNames);
    return table;
}
const NameTable& Platforms() {
    static const NameTable table(MessageCatalog::PlatformNames);
    return table;
}

QIcon PictureIcon(int picture) {
    static const auto make = [](QColor colour, bool square) {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(colour.darker(150));
        p.setBrush(colour);
        if (square)
            p.drawRect(2, 2, 8, 8);
        else
            p.drawEllipse(1, 1, 10, 10);
        return QIcon(pixmap);
    };
    switch (picture) {
    case DetectorTableModel::RunningPicture: {
        static const QIcon icon = make(QColor(0, 170, 0), false);
        return icon;
    }
    case DetectorTableModel::DisconnectedPicture: {
        static const QIcon icon = make(QColor(200, 0, 0), false);
        return icon;
    }
    case DetectorTableModel::MasterPicture: {
        static const QIcon icon = make(QColor(30, 90, 200), true);
        return icon;
    }
    default:
        return {};
    }
}

const QString kEmpty;
const QString kUnknownType = QString::fromUtf8(MessageCatalog::kDefaultText);

} // namespace

DetectorTableModel::DetectorTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int DetectorTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int DetectorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant DetectorTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (const Bar* bar = BarOf(row, column); bar && bar->present)
            return QString::number(bar->value);
        return Text(row, column);
    case Qt::DecorationRole:
        return PictureIcon(PictureOf(row, column));
    case PictureRole:
        return PictureOf(row, column);
    case HasBarRole:
        return HasBar(row, column);
    case BarValueRole:
        return BarValue(row, column);
    case BarColourRole:
        return QColor::fromRgba(BarColour(row, column));
    default:
        return {};
    }
}

QVariant DetectorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumns)
        return QString::fromUtf8(MessageCatalog::DetectorColumns[size_t(section)]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int DetectorTableModel::AppendRow() {
    const int row = RowCount();
    beginInsertRows({}, row, row);
    rows_.emplace_back();
    endInsertRows();
    return row;
}

void DetectorTableModel::RemoveRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

const QString& DetectorTableModel::Text(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns)
        return kEmpty;
    return rows_[size_t(row)].cells[size_t(column)].text;
}

void DetectorTableModel::SetText(int row, int column, const QString& text) {
    if (row >= 0 && row < RowCount() && column >= 0 && column < kColumns)
        rows_[size_t(row)].cells[size_t(column)].text = text;
}

int DetectorTableModel::PictureOf(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns)
        return NoPicture;
    return rows_[size_t(row)].cells[size_t(column)].picture;
}

void DetectorTableModel::SetPicture(int row, int column, int picture) {
    if (row >= 0 && row < RowCount() && column >= 0 && column < kColumns)
        rows_[size_t(row)].cells[size_t(column)].picture = picture;
}

const DetectorTableModel::Bar* DetectorTableModel::BarOf(int row, int column) const {
    if (row < 0 || row >= RowCount())
        return nullptr;
    const Row& r = rows_[size_t(row)];
    return column == ColCpu ? &r.cpu : column == ColMemory ? &r.memory : nullptr;
}

DetectorTableModel::Bar* DetectorTableModel::BarOf(int row, int column) {
    return const_cast<Bar*>(std::as_const(*this).BarOf(row, column));
}

void DetectorTableModel::PutBar(int row, int column) {
    if (Bar* bar = BarOf(row, column))
        *bar = Bar{true, 0, kTeal};
}

bool DetectorTableModel::HasBar(int row, int column) const {
    const Bar* bar = BarOf(row, column);
    return bar && bar->present;
}

quint32 DetectorTableModel::BarValue(int row, int column) const {
    const Bar* bar = BarOf(row, column);
    return bar ? bar->value : 0;
}

QRgb DetectorTableModel::BarColour(int row, int column) const {
    const Bar* bar = BarOf(row, column);
    return bar ? bar->colour : kTeal;
}

void DetectorTableModel::SetLoad(int row, int column, quint32 value) {
    Bar* bar = BarOf(row, column);
    if (!bar)
        return;
    const quint32 redFrom = column == ColCpu ? kCpuRedFrom : kMemoryRedFrom;
    bar->present = true;
    bar->value = value;
    bar->colour = value < redFrom ? kTeal : kRed;
}

void DetectorTableModel::Repaint(int row) {
    if (row >= 0 && row < RowCount())
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void DetectorTableModel::RepaintAll() {
    if (RowCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, kColumns - 1));
}

quint32 DetectorTableModel::AddressOf(const QString& dotted) {
    const std::optional<quint32> host = HostFromDotted(dotted);
    return host ? HostToNet(*host) : 0;
}

int DetectorTableModel::ObjectTypeCode(const QString& name) {
    return ObjectTypes().Code(name);
}

int DetectorTableModel::PlatformCode(const QString& name) {
    return Platforms().Code(name);
}

int DetectorTableModel::FindDetectorRow(const DetectorKey& key) const {
    for (int row = 0; row < RowCount(); ++row) {
        const QString& address = Text(row, ColAddress);
        if (address.isEmpty())
            return -1;
        const QString& type = Text(row, ColType);
        if (type == kUnknownType)
            throw ConnectionError(QString::fromUtf8(MessageCatalog::LookupText(
                MessageCatalog::ProtocolErrorTexts, 9, 7))); // "unknown object"
        if (AddressOf(address) == key.ip && ObjectTypeCode(type) == key.objectType)
            return row;
    }
    return -1;
}

DetectorKey DetectorTableModel::ReadRowKey(int row) const {
    return {AddressOf(Text(row, ColAddress)), ObjectTypeCode(Text(row, ColType)),
            PlatformCode(Text(row, ColPlatform))};
}

} // namespace lk
