/*
 * Helpers for the XML tests: Bytes builds a byte array from a literal that holds NULs,
 * SeenElements turns each element start into one line of text, and WriteFile puts bytes in a
 * temporary folder and returns the path.
 */
#pragma once
#include "public/XmlReader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>

// Bytes of a literal that may hold NUL bytes.
template <size_t N> QByteArray Bytes(const char (&literal)[N]) {
    // N counts the NUL the compiler adds at the end, so N - 1 drops only that one; "a\0b" has N =
    // 4 and gives 3 bytes.
    return QByteArray(literal, N - 1);
}

// Records every element start as "name attr=value attr=value".
struct SeenElements {
    QStringList list;

    // The lambda captures this, so the SeenElements must outlive every reader that holds the
    // handler. An element with no attributes gives just its name.
    lk::StartElementHandler Handler() {
        return [this](const QString& name, const lk::XmlAttributes& attributes) {
            QString line = name;
            for (const lk::XmlAttribute& a : attributes)
                line += u' ' + a.name + u'=' + a.value;
            list << line;
        };
    }
};

// Returns the path, or an empty string if the file can't be opened or fewer bytes were written;
// WriteOnly truncates any existing file of that name.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}
