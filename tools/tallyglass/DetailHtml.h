#pragma once
#include "tallyglass/ArchiveReader.h"

#include <QString>

namespace tallyglass {

// The page of one archived alert: its fields under the titles of the console's details page,
// what the archive adds (arrival, console, whether a filter hid it), and the hexadecimal and
// character dump of the raw bytes. Every field is outside input and is escaped.
QString DetailHtml(const AlertDetail& alert);

} // namespace tallyglass
