#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstddef>

namespace lk::test {

// A text written as the console's UTF-16 files are: byte-order mark, then little-endian units.
inline QByteArray Utf16File(const QString& text) {
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFE);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// A template file with these rule lines (each without its line end) under a normal header.
inline QByteArray TemplateWithRules(const QString& rules, const QString& rulever = "3.1",
                                    const QString& modelname = "default") {
    return Utf16File("<?xml version='1.0' encoding='UTF-16'?>\r\n<root>\r\n<rulever value=\"" +
                     rulever +
                     "\" />\r\n<lastupdate value=\"2026-1-2 3:04:05\" />\r\n"
                     "<modelname value=\"" +
                     modelname + "\" />\r\n" + rules + "</root>");
}

} // namespace lk::test
