#pragma once
#include "detectors/DetectorKey.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <vector>

namespace lk {

// The detector table: the console's only store of detector state. There is no separate list
// of detectors; every lookup reads the cells back. Rows are only ever appended, never sorted.
// Setters change cells quietly; Repaint() tells the views.
class DetectorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColAddress,
        ColType,
        ColPlatform,
        ColRuleVersion,
        ColTemplate,
        ColState,
        ColCpu,
        ColMemory,
        ColDisk,
        ColConsole,
        kColumns
    };
    // Pictures of the main window's image list.
    enum Picture {
        NoPicture = -1,
        MasterPicture = 40,
        RunningPicture = 53,
        DisconnectedPicture = 54
    };
    enum Role { PictureRole = Qt::UserRole + 1, BarValueRole, BarColourRole, HasBarRole };

    static constexpr QRgb kTeal = 0xFF008080;
    static constexpr QRgb kRed = 0xFFFF0000;
    static constexpr QRgb kBarBackground = 0xFFFFFFFF;
    static constexpr quint32 kCpuRedFrom = 85;
    static constexpr quint32 kMemoryRedFrom = 70;

    explicit DetectorTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int RowCount() const { return int(rows_.size()); }
    // Appends an empty row and returns its number.
    int AppendRow();
    void RemoveRow(int row);

    const QString& Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    int PictureOf(int row, int column) const;
    void SetPicture(int row, int column, int picture);
    // Progress bars of the CPU and memory columns.
    void PutBar(int row, int column); // value 0, teal on white
    bool HasBar(int row, int column) const;
    quint32 BarValue(int row, int column) const;
    QRgb BarColour(int row, int column) const;
    // Sets the value and the colour its threshold calls for.
    void SetLoad(int row, int column, quint32 value);
    void Repaint(int row);
    void RepaintAll();

    // The row of the detector, or -1. The scan stops at a row without an address; a type cell
    // reading "-" stops it with the "unknown object" failure.
    int FindDetectorRow(const DetectorKey& key) const;
    DetectorKey ReadRowKey(int row) const;
    // The address of a row's address cell (network order); 0 when it does not read as one.
    static quint32 AddressOf(const QString& dotted);
    // Object-type and platform codes of their names (0xFFFF when unknown).
    static int ObjectTypeCode(const QString& name);
    static int PlatformCode(const QString& name);

private:
    struct Cell {
        QString text;
        int picture = NoPicture;
    };
    struct Bar {
        bool present = false;
        quint32 value = 0;
        QRgb colour = kTeal;
    };
    struct Row {
        std::array<Cell, kColumns> cells;
        Bar cpu, memory;
    };
    const Bar* BarOf(int row, int column) const;
    Bar* BarOf(int row, int column);

    std::vector<Row> rows_;
};

} // namespace lk
