/*
 * Turns rows of text cells into CSV bytes on a device, writing one whole row per call.
 */
#include "tallyglass/CsvWriter.h"

namespace tallyglass {

namespace {

bool StartsLikeFormula(const QString& value) {
    if (value.isEmpty())
        return false;
    switch (value.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QString CsvWriter::Cell(const QString& value) {
    // The apostrophe is added before quoting, so it ends up inside the quotes: =1,2 becomes
    // "'=1,2".
    QString cell = StartsLikeFormula(value) ? u'\'' + value : value;
    const bool quote =
        cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n');
    if (!quote)
        return cell;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

bool CsvWriter::WriteRow(const QStringList& cells) {
    // line_ is reused as the buffer for each row. The mark is added once, with the first row, and
    // started_ is set even if that write fails.
    line_.clear();
    if (!started_) {
        line_ += "\xEF\xBB\xBF";
        started_ = true;
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i)
            line_ += ',';
        line_ += Cell(cells.at(i)).toUtf8();
    }
    line_ += "\r\n";
    return out_.write(line_) == line_.size();
}

} // namespace tallyglass
