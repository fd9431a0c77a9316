// Save() of eight small records, crash-safe, against the floor: a bare loop writing the same bytes to the
// same number of files with the same steps (temporary file, fsync, rename, fsync of the folder).
// Target: Save() at most 3x the floor. Run on the real disk: the folder is made next to the program.
#include <fw/data/data_container.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<std::string_view, 8> kNames = {
    "Bench.Records.LevelProgressData", "Bench.Records.SettingsData",   "Bench.Records.AnalyticsData",
    "Bench.Records.UserData",          "Bench.Records.UserInventory",  "Bench.Records.RateUsData",
    "Bench.Records.AchievementsData",  "Bench.Records.DailyQuestData",
};

template <int N>
class Record final : public fw::data::Saveable<Record<N>> {
  public:
    static constexpr std::string_view kTypeName = kNames[N];
    std::int32_t level = N;
    std::string id = "level_" + std::to_string(N);
    bool flag = true;
    double coins = 1234.5;
    template <class V>
    void Fields(V& v) {
        v("current_level", level);
        v("current_level_id", id);
        v("flag", flag);
        v("coins", coins);
    }
};

std::filesystem::path Folder(const char* name) {
    auto path = std::filesystem::current_path() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

template <int... N>
void RegisterAll(fw::data::DataContainer& container, std::integer_sequence<int, N...>) {
    (container.RegisterSaveable<Record<N>>(), ...);
}

// The very bytes Save() writes for each record.
template <int... N>
void CollectTexts(std::vector<std::string>& texts, std::integer_sequence<int, N...>) {
    (texts.push_back(Record<N>().SerializeData()), ...);
}

void BM_SaveEightRecords(benchmark::State& state) {
    const auto folder = Folder("bench-saves");
    fw::data::DataContainer container(folder);
    RegisterAll(container, std::make_integer_sequence<int, 8>{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(container.Save());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveEightRecords)->Unit(benchmark::kMicrosecond);

void BM_FloorEightFilesWriteFsyncRename(benchmark::State& state) {
    const auto folder = Folder("bench-floor");
    std::vector<std::string> texts;
    std::vector<std::filesystem::path> paths;
    CollectTexts(texts, std::make_integer_sequence<int, 8>{});
    for (std::size_t i = 0; i < texts.size(); ++i) {
        paths.push_back(folder / ("File" + std::to_string(i) + ".sav"));
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string temp = paths[i].string() + ".tmp";
            int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            benchmark::DoNotOptimize(::write(fd, texts[i].data(), texts[i].size()));
            ::fsync(fd);
            ::close(fd);
            ::rename(temp.c_str(), paths[i].c_str());
            int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(dir);
            ::close(dir);
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FloorEightFilesWriteFsyncRename)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
