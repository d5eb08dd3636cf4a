#include "sv/ByteDump.h"

#include "public/GbkText.h"

namespace sv {

QString HexDump(QByteArrayView bytes) {
    static const char digits[] = "0123456789abcdef";
    constexpr qsizetype kPerLine = 16;
    QString out;
    out.reserve((bytes.size() / kPerLine + 1) * 78);
    for (qsizetype line = 0; line < bytes.size(); line += kPerLine) {
        out += QStringLiteral("%1 ").arg(line, 8, 16, QLatin1Char('0'));
        QString ascii;
        for (qsizetype i = 0; i < kPerLine; ++i) {
            if (i == kPerLine / 2)
                out += QLatin1Char(' ');
            if (line + i < bytes.size()) {
                const auto b = static_cast<unsigned char>(bytes[line + i]);
                out += QLatin1Char(' ');
                out += QLatin1Char(digits[b >> 4]);
                out += QLatin1Char(digits[b & 15]);
                ascii += b >= 0x20 && b < 0x7f ? QLatin1Char(char(b)) : QLatin1Char('.');
            } else {
                out += QStringLiteral("   ");
            }
        }
        out += QStringLiteral("  |") + ascii + QStringLiteral("|\n");
    }
    return out;
}

QString ReadableText(QByteArrayView bytes) {
    const QString text = lk::FromGbk(bytes);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                continue;
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            out += c;
        } else if (c.category() == QChar::Other_Control) {
            out += QChar(0x00B7);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace sv
