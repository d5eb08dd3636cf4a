/*
 * Declares the two table models, one over alert history rows and one over system log rows. Each
 * owns its row list, and the Column enum fixes both the column order and ColumnCount. Row and Rows
 * give callers read access to the rows currently shown.
 */
#pragma once
#include "tallyglass/ArchiveReader.h"

#include <QAbstractTableModel>

namespace tallyglass {

// The rows of one history page.
class AlertTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The order here is the display order and the index into the title and sample arrays;
    // ColumnCount must stay last because it sizes those arrays.
    enum Column {
        Time,
        Danger,
        Event,
        RuleId,
        Detector,
        Source,
        SourcePort,
        Destination,
        DestinationPort,
        Count,
        Hidden,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    // The widest text each column typically shows, for sizing the columns.
    static QStringList SampleTexts();

    void SetRows(QList<AlertListRow> rows);
    // Uses QList::at, so row must be in range; nothing checks it here.
    const AlertListRow& Row(int row) const { return rows_.at(row); }
    const QList<AlertListRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // Changed only through SetRows, which wraps the replacement in a model reset.
    QList<AlertListRow> rows_;
};

// The rows of one system log page.
class SysLogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Time, Danger, Source, User, Message, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    static QStringList SampleTexts(); // as above

    void SetRows(QList<SysLogListRow> rows);
    const QList<SysLogListRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<SysLogListRow> rows_;
};

} // namespace tallyglass
