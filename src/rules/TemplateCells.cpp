/*
 * Keeps the template list as cells of a grid five columns wide, where a cell's position comes only
 * from its index: index i sits at column i % 5, row i / 5. Assign and Remove recompute every
 * position through Relayout. Append sets only the new cell's position, because the earlier indexes
 * do not change. Find and At look a cell up by name or by position, and Entries turns the cells
 * back into template entries in grid order.
 */
#include "rules/TemplateCells.h"

namespace lk {

void TemplateCells::Assign(const QList<TemplateEntry>& entries) {
    cells_.clear();
    for (const TemplateEntry& e : entries)
        cells_.append({0, 0, e.sysuse, e.name});
    Relayout();
}

const TemplateCell& TemplateCells::Append(const QString& name, int sysuse) {
    const int index = int(cells_.size());
    // With 7 cells, for example, the new index 7 lands at column 2, row 1.
    cells_.append({index % kColumns, index / kColumns, sysuse, name});
    return cells_.back();
}

bool TemplateCells::Remove(const QString& name) {
    for (qsizetype i = 0; i < cells_.size(); ++i) {
        if (cells_[i].name == name) {
            // Each later cell's index drops by one, so Relayout moves it one cell back; the 6th
            // cell (column 0, row 1) becomes column 4, row 0.
            cells_.removeAt(i);
            Relayout();
            return true;
        }
    }
    return false;
}

const TemplateCell* TemplateCells::Find(const QString& name) const {
    for (const TemplateCell& c : cells_) {
        // Only the first cell with an exactly equal name is found.
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

const TemplateCell* TemplateCells::At(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0)
        return nullptr;
    // Column 3, row 2 gives index 13. A position past the last cell yields null, and so do the
    // empty filler cells of the last row.
    const qsizetype index = qsizetype(row) * kColumns + column;
    return index < cells_.size() ? &cells_[index] : nullptr;
}

QList<TemplateEntry> TemplateCells::Entries() const {
    QList<TemplateEntry> entries;
    for (const TemplateCell& c : cells_)
        entries.append({c.name, c.sysuse});
    return entries;
}

void TemplateCells::Relayout() {
    for (qsizetype i = 0; i < cells_.size(); ++i) {
        cells_[i].column = int(i % kColumns);
        cells_[i].row = int(i / kColumns);
    }
}

} // namespace lk
