#pragma once
#include <QByteArrayView>
#include <QString>

namespace rulefeed {

// What a rule library's file says of itself, read with the console's own template readers.
struct LibraryCheck {
    bool ok = false;
    QString version; // rulever of the header
    qsizetype rules = 0;
    QString error; // why the file is not an acceptable library
};

// A library is acceptable when the whole file is a well-formed template, its header carries a
// version that the header reader takes whole, and it holds at least one rule.
LibraryCheck CheckLibrary(QByteArrayView bytes);
LibraryCheck CheckLibraryFile(const QString& path);

// True when `offered` sorts after `installed` byte by byte in the console's 8-bit text, the
// order in which the console compares a detector's version with its library's.
bool IsNewerVersion(const QString& offered, const QString& installed);

} // namespace rulefeed
