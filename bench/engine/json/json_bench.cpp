// Parse + merge of a save file of about 2 KB (target: at most 30 us), and writing it.
#include <engine/json/serializer.h>

#include <benchmark/benchmark.h>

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

// The parse alone, to tell the parser's share from the merge's.
void BM_ParseSaveFile(benchmark::State& state) {
    const std::string text = engine::json::Serialize(MakeSave());
    for (auto _ : state) {
        auto parsed = engine::json::Parse(text);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParseSaveFile)->Unit(benchmark::kMicrosecond);

void BM_SerializeSaveFile(benchmark::State& state) {
    const Save save = MakeSave();
    for (auto _ : state) {
        std::string text = engine::json::Serialize(save);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SerializeSaveFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
