/*
 * Parses a rule file with expat only to test that it is well formed. Pieces are fed in order and
 * the first parse error returns false; running out of data, or an empty read, returns true.
 */
#include "rules/upgrade/RuleFileCheck.h"

#include "messaging/MessageCatalog.h"
#include "rules/files/RuleTypes.h"

#include <QFile>
#include <expat.h>
#include <memory>

namespace lk {

namespace {
constexpr qint64 kPieceBytes = 8072;

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
} // namespace

bool ValidateRuleFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw RuleException(MessageCatalog::Message(21)); // "打开文件错误"
    // The unique_ptr frees the parser on every return and throw.
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        throw RuleException(QStringLiteral("内存不足"));
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPieceBytes);
        if (piece.isEmpty())
            break;
        if (XML_Parse(parser.get(), piece.constData(), int(piece.size()), 0) == XML_STATUS_ERROR)
            return false;
    }
    return true;
}

} // namespace lk
