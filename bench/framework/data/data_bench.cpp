// Save() of eight small records as one generation (temporaries, journal commit, renames with backups)
// against the floor: a bare loop writing the same bytes to eight files (temporary file, fsync, rename),
// then one fsync of the folder, the least that makes eight renames durable.
// Target: Save() at most 1.5x the floor. BM_SaveVersusFloor runs both in turn in every iteration, so that
// the disk's drift falls on both alike, and prints the ratio. Run on the real disk: the folders are made
// next to the program.
#include <fw/data/data_container.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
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

// The floor: what any crash-safe replacement of eight files costs at least.
class Floor {
  public:
    Floor() : folder_(Folder("bench-floor")) {
        CollectTexts(texts_, std::make_integer_sequence<int, 8>{});
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            paths_.push_back(folder_ / ("File" + std::to_string(i) + ".sav"));
        }
    }
    ~Floor() { std::filesystem::remove_all(folder_); }
    void Run() {
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            std::string temp = paths_[i].string() + ".tmp";
            int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            benchmark::DoNotOptimize(::write(fd, texts_[i].data(), texts_[i].size()));
            ::fsync(fd);
            ::close(fd);
            ::rename(temp.c_str(), paths_[i].c_str());
        }
        int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }

  private:
    std::filesystem::path folder_;
    std::vector<std::string> texts_;
    std::vector<std::filesystem::path> paths_;
};

void BM_FloorEightFilesWriteFsyncRename(benchmark::State& state) {
    Floor floor;
    for (auto _ : state) {
        floor.Run();
    }
}
BENCHMARK(BM_FloorEightFilesWriteFsyncRename)->Unit(benchmark::kMicrosecond);

void BM_SaveVersusFloor(benchmark::State& state) {
    const auto folder = Folder("bench-saves-ratio");
    {
        fw::data::DataContainer container(folder);
        RegisterAll(container, std::make_integer_sequence<int, 8>{});
        Floor floor;
        using Clock = std::chrono::steady_clock;
        Clock::duration save{};
        Clock::duration bare{};
        for (auto _ : state) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(container.Save());
            const auto t1 = Clock::now();
            floor.Run();
            save += t1 - t0;
            bare += Clock::now() - t1;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["save_us"] = std::chrono::duration<double, std::micro>(save).count() / n;
        state.counters["floor_us"] = std::chrono::duration<double, std::micro>(bare).count() / n;
        state.counters["ratio"] = static_cast<double>(save.count()) / static_cast<double>(bare.count());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveVersusFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
