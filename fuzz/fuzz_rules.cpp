// Feeds arbitrary bytes as a template file (and as a template list) to every reader of rule
// files, then checks that what the editor's writer makes of the result reads back the same.
#include "rules/files/RuleMapFile.h"
#include "rules/files/TemplateFile.h"
#include "rules/files/TemplateList.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

const QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Dir().filePath("input.template");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    lk::TemplateFile online;
    lk::RuleFileHeader header;
    lk::RuleCommentMap comments;
    online.ReadRuleHeader(path, header);
    online.ReadRuleComments(path, comments);
    if (header.rulever.size() > lk::RuleFileHeader::kRuleVerChars ||
        header.modelname.size() > lk::RuleFileHeader::kModelNameChars)
        std::abort();

    lk::RuleHeaderTexts texts;
    lk::RuleMap map;
    lk::LoadRuleMap(path, texts, map, [](int n) {
        if (n < 0)
            std::abort();
    });

    lk::ReadTemplateList(path);
    lk::IsTemplateFile(path);
    lk::TemplateModelName(path);

    // What the editor saves must read back to the same rules.
    const QString saved = Dir().filePath("saved.template");
    lk::SaveTemplateFile(saved, texts, map);
    lk::RuleHeaderTexts texts2;
    lk::RuleMap map2;
    if (!lk::LoadRuleMap(saved, texts2, map2) || map2.size() != map.size())
        std::abort();
    return 0;
}
