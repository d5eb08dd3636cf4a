#pragma once
#include "public/TemplateHeader.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <map>
#include <stdexcept>
#include <string>

namespace lk {

// One rule of a library as the editor, the custom-rule dialog and the upgrade hold it. Texts
// are 8-bit (GBK) bytes; the signature text is opaque to the console.
struct RuleEntry {
    quint32 id = 0;
    quint32 group = 0;
    quint32 action = 0;
    QByteArray text;
    QByteArray msg;
    bool active = false;
};

// One rule as the template reader of TemplateFile holds it: numbers as read, texts wide.
struct RuleComment {
    quint32 id = 0;
    qint32 action = 0;
    qint32 group = 0;
    qint32 active = 0;
    QString text;
    QString msg;
};

// Rules by id, iterated in ascending id order (the order every writer uses).
using RuleMap = std::map<quint32, RuleEntry>;
using RuleCommentMap = std::map<quint32, RuleComment>;

// Rule id ranges of the library; each page of the editor shows one.
struct RuleIdRange {
    quint32 first;
    quint32 last;
    bool Contains(quint32 id) const { return id >= first && id <= last; }
};
inline constexpr RuleIdRange kSystemRules{10000, 79999};
inline constexpr RuleIdRange kCustomRules{80000, 85000};
inline constexpr RuleIdRange kUrlFilterRules{85001, 90000};
inline constexpr RuleIdRange kKeywordFilterRules{90001, 95000};

// A failure of the rule files and templates; carries the text shown to the operator.
class RuleException : public std::runtime_error {
public:
    explicit RuleException(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// The text of a writer that cannot create its file.
inline QString OpenFileErrorText() {
    return QStringLiteral("打开文件错误");
}

} // namespace lk
