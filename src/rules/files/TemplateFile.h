#pragma once
#include "rules/files/RuleTypes.h"

#include <QString>
#include <QStringList>

namespace lk {

struct XmlAttribute;

// Reads template files into wide-text records and writes them back, for the template dialog
// and the upgrade. One object holds the map and header of the file being read; an object must
// not be used from two threads at once.
class TemplateFile {
public:
    static constexpr qsizetype kBlockSize = 1023;
    static constexpr qsizetype kMsgChars = 2047;

    virtual ~TemplateFile() = default;

    // Reads the header from the first 2048 bytes of the file; values beyond them, or in a broken
    // document, stay empty. False only when the file cannot be opened.
    bool ReadRuleHeader(const QString& path, RuleFileHeader& header);
    // Reads every rule; the last element with a given id wins. False (and `map` unchanged) when
    // the file cannot be opened or is not well formed.
    bool ReadRuleComments(const QString& path, RuleCommentMap& map);
    // Writes the template file form with " />" on every line. False when the file cannot be
    // written.
    bool WriteTemplateFile(const RuleFileHeader& header, const RuleCommentMap& map,
                           const QString& path);

    // The file's bytes as WriteTemplateFile writes them.
    static QByteArray TemplateFileBytes(const RuleFileHeader& header, const RuleCommentMap& map);

private:
    void OnElement(const QString& name, const QList<XmlAttribute>& attributes);

    RuleCommentMap map_;
    bool keepRules_ = false;
};

} // namespace lk
