// A 5,000-rule template: loading and saving it with both readers and writers, generating the
// detector rule file from it, and opening it in the rule editor (offscreen).
#include "public/GbkText.h"
#include "rules/RuleEditorWindow.h"
#include "rules/files/DetectorRuleFile.h"
#include "rules/files/RuleMapFile.h"
#include "rules/files/TemplateFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lk;

namespace {

constexpr int kRules = 5000;

// One temporary directory is kept for the whole process. Being static, it is removed only at exit,
// and every generated file sits in it.
const QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// Builds 5000 rules. The first 4000 ids step by 3 from 10000 to 21997, and the last 1000 run from
// 80001 to 81000, so ids fall in two separate ranges.
RuleMap SampleRules() {
    RuleMap map;
    for (int i = 0; i < kRules; ++i) {
        const quint32 id = i < 4000 ? 10000 + i * 3 : 80001 + (i - 4000);
        // Packs i % 4 into bits 0-3, i % 5 into bits 4-7 and 1 + i % 30 from bit 20. For example,
        // i = 7 gives 3 | 2<<4 | 8<<20.
        const quint32 group = quint32(i % 4) | quint32(i % 5) << 4 | quint32(1 + i % 30) << 20;
        // The description text holds <, & and quotes and is converted to GBK, so readers and
        // writers must escape and re-encode it. The last field is false for every third rule.
        map[id] = {id,
                   group,
                   0x20001u | quint32(i % 7) << 2,
                   "YWxlcnQgdGNwIGFueSBhbnkgLT4gYW55IDgwIChtc2c6IkN1c3RvbSI7KQ==",
                   ToGbk(QStringLiteral("规则 <%1> & \"事件\"").arg(i)),
                   i % 3 != 0};
    }
    return map;
}

const QString& TemplatePath() {
    // The template is written once, on first call, and later calls reuse its path.
    static const QString path = [] {
        const QString p = Dir().filePath("bench.template");
        SaveTemplateFile(p, {"3.2.0417", "2026-11-20 9:30:00", "bench"}, SampleRules());
        return p;
    }();
    return path;
}

void BM_LoadRuleMap(benchmark::State& state) {
    RuleHeaderTexts header;
    RuleMap map;
    for (auto _ : state) {
        // header and map live outside the loop and are refilled on each call.
        LoadRuleMap(TemplatePath(), header, map);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_LoadRuleMap)->Unit(benchmark::kMillisecond);

void BM_ReadRuleComments(benchmark::State& state) {
    TemplateFile online;
    RuleCommentMap map;
    for (auto _ : state) {
        online.ReadRuleComments(TemplatePath(), map);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_ReadRuleComments)->Unit(benchmark::kMillisecond);

void BM_SaveTemplateFile(benchmark::State& state) {
    const RuleMap map = SampleRules();
    const QString out = Dir().filePath("saved.template");
    for (auto _ : state)
        SaveTemplateFile(out, {"3.2", "2026-1-1 0:00:00", "bench"}, map);
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_SaveTemplateFile)->Unit(benchmark::kMillisecond);

void BM_WriteTemplateFile(benchmark::State& state) {
    TemplateFile online;
    RuleFileHeader header;
    RuleCommentMap map;
    // The header and comments are read once, before the loop, so only WriteTemplateFile is timed.
    online.ReadRuleHeader(TemplatePath(), header);
    online.ReadRuleComments(TemplatePath(), map);
    const QString out = Dir().filePath("written.template");
    for (auto _ : state)
        online.WriteTemplateFile(header, map, out);
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_WriteTemplateFile)->Unit(benchmark::kMillisecond);

void BM_WriteDetectorRuleFileFromTemplate(benchmark::State& state) {
    const QString out = Dir().filePath("rule.temp");
    for (auto _ : state)
        WriteDetectorRuleFileFromTemplate(TemplatePath(), out);
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_WriteDetectorRuleFileFromTemplate)->Unit(benchmark::kMillisecond);

// A pane that shows nothing: the browser's start-up is not part of opening a template.
class BlankPane : public RuleDescriptionPane {
public:
    // Returns a plain empty widget and ignores navigation, so the editor gets a pane without
    // starting a browser.
    QWidget* Widget() override { return &widget_; }
    void Navigate(const QUrl&) override {}

private:
    QWidget widget_;
};

// The editor is built and destroyed inside the loop, so its construction and teardown are timed
// along with Load.
void BM_OpenInEditor(benchmark::State& state) {
    RuleEditorHooks hooks;
    hooks.makePane = [](QWidget*) { return std::make_unique<BlankPane>(); };
    for (auto _ : state) {
        RuleEditorWindow editor(nullptr, hooks);
        editor.Load(Dir().path(), TemplatePath());
        benchmark::DoNotOptimize(editor.Rules().size());
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_OpenInEditor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // This must be set before QApplication is constructed so the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
