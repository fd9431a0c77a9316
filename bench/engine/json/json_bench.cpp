// Parse + merge of a save file of about 2 KB beside a peer parser building its document from the same
// text (rapidjson, used only here), with the ratio printed after the table (target: at most 2x); the
// parse alone (flat, as the merge parses, and into the owning tree), and writing the file.
#include <engine/json/serializer.h>

#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Quest {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.Scripts.Data.QuestData";
    double Progress = 0;
    bool GettingReward = false;
    template <class V>
    void Fields(V& v) {
        v("Progress", Progress);
        v("GettingReward", GettingReward);
    }
};

struct Save {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.Scripts.Data.DailyQuestData";
    bool GettingExtraReward = false;
    std::int64_t RefreshTime = 0;
    std::map<std::int32_t, Quest> ActiveQuests;
    std::map<std::string, double> Inventory;
    std::vector<std::int32_t> Stages;
    std::string Name = "Player";
    float Speed = 1.0f;
    template <class V>
    void Fields(V& v) {
        v("GettingExtraReward", GettingExtraReward);
        v("RefreshTime", RefreshTime);
        v("ActiveQuests", ActiveQuests);
        v("Inventory", Inventory);
        v("Stages", Stages);
        v("Name", Name);
        v("Speed", Speed);
    }
};

Save MakeSave() {
    Save s;
    s.RefreshTime = 638000000000000000;
    for (int i = 0; i < 8; ++i) {
        s.ActiveQuests[i] = Quest{i * 1.25, i % 2 == 0};
    }
    for (int i = 0; i < 20; ++i) {
        s.Inventory["item_" + std::to_string(i)] = i * 10.5;
    }
    for (int i = 0; i < 10; ++i) {
        s.Stages.push_back(i * 3);
    }
    s.Speed = 7.6f;
    return s;
}

void BM_ParseAndMergeSaveFile(benchmark::State& state) {
    const std::string text = engine::json::Serialize(MakeSave());
    for (auto _ : state) {
        Save target;
        auto result = engine::json::Merge(text, target);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(target);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseAndMergeSaveFile)->Unit(benchmark::kMicrosecond);

// The peer: a full document from the same text, every number converted and every string copied out.
void BM_PeerParseSaveFile(benchmark::State& state) {
    const std::string text = engine::json::Serialize(MakeSave());
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(doc.HasParseError());
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_PeerParseSaveFile)->Unit(benchmark::kMicrosecond);

// The parse alone (the flat one the merge uses), to tell the parser's share from the merge's.
void BM_ParseSaveFile(benchmark::State& state) {
    const std::string text = engine::json::Serialize(MakeSave());
    for (auto _ : state) {
        auto parsed = engine::json::ParseDocument(text);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseSaveFile)->Unit(benchmark::kMicrosecond);

// The same text into the owning tree, for documents that are kept (remote values, assets).
void BM_ParseSaveFileToTree(benchmark::State& state) {
    const std::string text = engine::json::Serialize(MakeSave());
    for (auto _ : state) {
        auto parsed = engine::json::Parse(text);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseSaveFileToTree)->Unit(benchmark::kMicrosecond);

void BM_SerializeSaveFile(benchmark::State& state) {
    const Save save = MakeSave();
    for (auto _ : state) {
        std::string text = engine::json::Serialize(save);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SerializeSaveFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::RunWithRatios(argc, argv,
                                        {{"BM_ParseAndMergeSaveFile", "BM_PeerParseSaveFile", 2.0},
                                         {"BM_ParseSaveFile", "BM_PeerParseSaveFile", 0},
                                         {"BM_ParseSaveFileToTree", "BM_PeerParseSaveFile", 0}});
}
