// Translation of the whole interface: one subtree translation of the shell's canvas (every
// key, card and panel, active or not) in the Chinese region, as opening a panel does. Reports
// microseconds per translation for the language manager's own road (a scan of the table per
// label, a scan of the picture set per image) and, for comparison, the same walk with the
// table and the picture set indexed by text once (what one might write instead), in two
// states: the authored English texts (every label found) and the already translated texts
// (every lookup misses: the whole table is scanned for each label).
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=10 for ratios
// that the machine's load does not skew.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "language/language_config.h"
#include "language/language_manager.h"
#include "platform/host/headless_host.h"

namespace {

struct Shell {
    engine::Engine e;
    platform::HeadlessHost host{{1, 1}};
    engine::SceneObject* canvas = nullptr;
    language::LanguageManager* manager = nullptr;
    std::vector<engine::Text*> labels;
    std::vector<std::string> authored;
    std::vector<engine::Image*> images;
    std::vector<engine::SpriteRef> authoredSprites;
    std::unordered_map<std::string, std::string> index;  // English -> Chinese
    std::unordered_map<std::string, engine::SpriteRef> pictures;

    Shell() {
        e.setHost(&host);
        e.setPrefs(std::make_unique<engine::Prefs>());
        e.prefs().SetInt("GDPR", 1);
        game::GameSettings settings;
        settings.locale = "CN";
        game::buildGameScene(e, settings);
        canvas = e.FindPath("Canvas");
        manager = language::LanguageManager::_instance;
        // Back to the authored scene: the first frame has not run, but keep it explicit.
        canvas->walk([&](engine::SceneObject& o) {
            if (auto* t = o.GetComponent<engine::Text>()) {
                labels.push_back(t);
                authored.push_back(t->text);
            } else if (auto* im = o.GetComponent<engine::Image>()) {
                images.push_back(im);
                authoredSprites.push_back(im->sprite);
            }
        });
        for (size_t i = 0; i < language::LanguageConfig::rowCount; ++i) {
            const auto& row = language::LanguageConfig::languageArray[i];
            index.try_emplace(std::string(row[2]), std::string(row[1]));
        }
        for (const auto& s : manager->spriteArr)
            pictures.try_emplace(s->name, s);
    }
    void restore() {
        for (size_t i = 0; i < labels.size(); ++i)
            labels[i]->text = authored[i];
        for (size_t i = 0; i < images.size(); ++i)
            images[i]->sprite = authoredSprites[i];
    }
    // The same rules as the manager's, with both lookups indexed.
    void translateIndexed(engine::SceneObject& root) {
        root.walk([&](engine::SceneObject& o) {
            if (auto* t = o.GetComponent<engine::Text>()) {
                t->font = manager->font;
                if (auto it = index.find(t->text); it != index.end()) t->text = it->second;
            } else if (auto* im = o.GetComponent<engine::Image>()) {
                if (!im->sprite) return;
                if (auto it = pictures.find(im->sprite->name); it != pictures.end())
                    im->sprite = it->second;
            }
        });
    }
};

Shell& shell() {
    static Shell s;
    return s;
}

void counters(benchmark::State& state) {
    state.counters["labels"] = static_cast<double>(shell().labels.size());
    state.counters["images"] = static_cast<double>(shell().images.size());
    state.counters["rows"] = static_cast<double>(language::LanguageConfig::rowCount);
}

void BM_ShellFromEnglish_Manager(benchmark::State& state) {
    Shell& s = shell();
    s.e.log().keepHistory(false);
    for (auto _ : state) {
        s.restore();
        s.manager->changeTextPart(s.canvas);
        benchmark::DoNotOptimize(s.labels.front()->text.data());
    }
    counters(state);
}

void BM_ShellFromEnglish_Indexed(benchmark::State& state) {
    Shell& s = shell();
    for (auto _ : state) {
        s.restore();
        s.translateIndexed(*s.canvas);
        benchmark::DoNotOptimize(s.labels.front()->text.data());
    }
    counters(state);
}

void BM_ShellRestoreOnly(benchmark::State& state) {
    Shell& s = shell();
    for (auto _ : state) {
        s.restore();
        benchmark::DoNotOptimize(s.labels.front()->text.data());
    }
}

void BM_ShellAlreadyTranslated_Manager(benchmark::State& state) {
    Shell& s = shell();
    s.e.log().keepHistory(false);
    s.restore();
    s.manager->changeTextPart(s.canvas);
    for (auto _ : state) {
        s.manager->changeTextPart(s.canvas);
        benchmark::DoNotOptimize(s.labels.front()->text.data());
    }
    counters(state);
}

void BM_ShellAlreadyTranslated_Indexed(benchmark::State& state) {
    Shell& s = shell();
    s.restore();
    s.translateIndexed(*s.canvas);
    for (auto _ : state) {
        s.translateIndexed(*s.canvas);
        benchmark::DoNotOptimize(s.labels.front()->text.data());
    }
    counters(state);
}

// One lookup that misses (an already translated text) in a table of the size the original
// scenes came with, 155 rows: the whole English column is compared.
void BM_LookupMiss155Rows(benchmark::State& state) {
    std::vector<std::string> texts;
    std::vector<language::LanguageConfig::Row> rows;
    for (int i = 0; i < 155; ++i)
        texts.push_back("Interface text number " + std::to_string(i));
    for (const std::string& t : texts)
        rows.push_back({"1.0", "中文", t});
    const std::string missing = "换一个";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            language::LanguageConfig::find(rows.data(), rows.size(), 2, missing));
}

BENCHMARK(BM_LookupMiss155Rows)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ShellFromEnglish_Manager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellFromEnglish_Indexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellRestoreOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellAlreadyTranslated_Manager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShellAlreadyTranslated_Indexed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
