#pragma once
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace tallyglass {

// Comma-separated values for spreadsheets: UTF-8 with a byte-order mark, CR LF line ends,
// RFC 4180 quoting. A cell that a spreadsheet would take for a formula (starting with "=",
// "+", "-", "@", a tab or a carriage return) gets a leading apostrophe so that it stays text.
class CsvWriter {
public:
    explicit CsvWriter(QIODevice& out) : out_(out) {}

    // The byte-order mark goes before the first row. False when the device fails.
    bool WriteRow(const QStringList& cells);

    // One cell as it is written.
    static QString Cell(const QString& value);

private:
    QIODevice& out_;
    bool started_ = false;
    QByteArray line_;
};

} // namespace tallyglass
