/*
 * Reads a rule file's header fields. It parses only the first kHeaderBytes bytes with XmlReader.
 * For each rulever, lastupdate or modelname element, it copies the value attribute, cut to a
 * whole-character limit, into a RuleFileHeader.
 */
#include "public/TemplateHeader.h"

#include "public/TextUtil.h"
#include "public/XmlReader.h"

#include <QFile>

namespace lk {

std::optional<RuleFileHeader> ReadTemplateHeader(const QString& path, qsizetype ruleverChars) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    struct Slot {
        QStringView element;
        QString RuleFileHeader::*value;
        qsizetype maxChars;
    };
    const Slot kSlots[] = {
        {u"rulever", &RuleFileHeader::rulever, ruleverChars},
        {u"lastupdate", &RuleFileHeader::lastupdate, RuleFileHeader::kLastUpdateChars},
        {u"modelname", &RuleFileHeader::modelname, RuleFileHeader::kModelNameChars},
    };
    RuleFileHeader header;
    // A later element of the same name overwrites an earlier one; an element without a value
    // attribute leaves its field as it was.
    XmlReader xml([&header, &kSlots](const QString& name, const XmlAttributes& attributes) {
        for (const Slot& slot : kSlots) {
            if (!SameText(name, slot.element))
                continue;
            if (const XmlAttribute* value = FindAttribute(attributes, u"value"))
                header.*slot.value = LeftWholeChars(value->value, slot.maxChars);
            return;
        }
    });
    // The text is passed as a non-final block and the parse result is not checked. So a short or
    // malformed file still yields a header, with whatever fields were read before the cut or the
    // error.
    xml.ParseBuffer(file.read(RuleFileHeader::kHeaderBytes), /*finalBlock=*/false);
    return header;
}

} // namespace lk
