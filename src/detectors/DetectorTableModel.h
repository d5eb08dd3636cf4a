#pragma once
#include "detectors/DetectorKey.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace lk {

// What the state column shows: "正常" while the detector reports, "断开" once it stopped or the
// link to it was lost.
enum class DetectorState { Running, Disconnected };

// Whether the detector names this console its main console; unknown until its information
// report arrives.
enum class ConsoleRole { Unknown, Master, Secondary };

// The rule template a detector was last upgraded from, and the date of that upgrade.
struct TemplateStamp {
    QString name;
    QString date;
    friend bool operator==(const TemplateStamp&, const TemplateStamp&) = default;
};

// One detector as the table keeps it. The address and object type name the row and never
// change; everything else follows the detector's reports.
struct DetectorRow {
    quint32 address = 0; // network byte order
    int objectType = 0;
    std::optional<int> platform; // a platform code, once reported or given
    QByteArray ruleVersion;      // as the detector reports it (GBK)
    std::optional<TemplateStamp> templateStamp;
    DetectorState state = DetectorState::Disconnected;
    ConsoleRole console = ConsoleRole::Unknown;
    quint32 cpu = 0;    // percent
    quint32 memory = 0; // percent
    std::optional<quint32> diskMegabytes;

    // The platform of a row that has none yet is the catalog's "no code".
    DetectorKey Key() const;
};

// The detector table: the console's only store of detector state, one typed row per detector.
// Rows are only ever appended, never sorted. Texts and pictures are made in data(); every
// setter tells the views which cells changed.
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
    // The small pictures beside a cell's text.
    enum class Picture { None, MasterConsole, Running, Disconnected };
    Q_ENUM(Picture)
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
    // `row` must be one of the table's rows.
    const DetectorRow& Row(int row) const { return rows_.at(size_t(row)); }
    // The row of the detector with this address and object type, or -1.
    int FindRow(quint32 address, int objectType) const;

    // Appends a disconnected row with empty load bars and returns its number.
    int AppendRow(quint32 address, int objectType);
    void RemoveRow(int row);

    void SetState(int row, DetectorState state);
    // CPU and memory bars and the disk figure of a status report.
    void SetLoad(int row, quint32 cpu, quint32 memory, quint32 diskMegabytes);
    void SetPlatform(int row, int platform);
    // Platform, rule version, template and console role of an information report.
    void SetInformation(int row, int platform, const QByteArray& ruleVersion,
                        const TemplateStamp& stamp, ConsoleRole console);
    void ClearTemplateStamp(int row);

    static Picture PictureOf(const DetectorRow& row, int column);
    // The catalog names the object type (an unknown one shows as "-").
    static bool IsKnownObjectType(int objectType);
    // The bar colour a load value calls for in the CPU or memory column.
    static QRgb LoadColour(int column, quint32 value);

private:
    bool IsRow(int row) const { return row >= 0 && row < RowCount(); }
    QString DisplayText(const DetectorRow& row, int column) const;
    void CellsChanged(int row, int firstColumn, int lastColumn);

    std::vector<DetectorRow> rows_;
};

} // namespace lk
