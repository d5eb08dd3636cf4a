/*
 * Widens each column to the larger of its sample text plus padding and its header's size hint,
 * skipping stretched columns.
 */
#include "tallyglass/TableColumns.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tallyglass {

void SizeColumnsToSamples(QTableView& table, const QStringList& samples) {
    QHeaderView* header = table.horizontalHeader();
    // Columns without a sample, or samples without a column, are left alone.
    const int columns = std::min(int(samples.size()), header->count());
    // The cell's text margins on both sides and some air between the columns.
    const int padding = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 10;
    const QFontMetrics metrics = table.fontMetrics();
    for (int column = 0; column < columns; ++column) {
        // A stretched column takes the remaining room, so setting its size would have no lasting
        // effect.
        if (header->sectionResizeMode(column) == QHeaderView::Stretch)
            continue;
        const int width = std::max(metrics.horizontalAdvance(samples.at(column)) + padding,
                                   header->sectionSizeHint(column));
        header->resizeSection(column, width);
    }
}

} // namespace tallyglass
