#pragma once
#include "rules/files/TemplateList.h"

#include <QList>
#include <QString>

namespace lk {

// One cell of the template grid.
struct TemplateCell {
    int column = 0; // 0-4
    int row = 0;
    int sysuse = 0;
    QString name;
};

// The templates of the dialog in grid order: five cells a row, filled row by row with no gaps.
class TemplateCells {
public:
    static constexpr int kColumns = 5;

    void Assign(const QList<TemplateEntry>& entries);
    // Puts a template into the first empty cell.
    const TemplateCell& Append(const QString& name, int sysuse);
    // Removes a template; the later ones move one cell back. False when it is not there.
    bool Remove(const QString& name);
    const TemplateCell* Find(const QString& name) const;
    const TemplateCell* At(int column, int row) const;

    const QList<TemplateCell>& Cells() const { return cells_; }
    int RowCount() const { return int((cells_.size() + kColumns - 1) / kColumns); }
    QList<TemplateEntry> Entries() const;

private:
    void Relayout();
    QList<TemplateCell> cells_;
};

} // namespace lk
