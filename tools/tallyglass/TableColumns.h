#pragma once
#include <QStringList>

class QTableView;

namespace tallyglass {

// Gives each column of a table the width of the widest text it typically holds (its sample) or
// of its title, whichever is wider, so that times and addresses show whole from the first page
// on and columns do not jump from page to page. The operator may still drag a column wider.
void SizeColumnsToSamples(QTableView& table, const QStringList& samples);

} // namespace tallyglass
