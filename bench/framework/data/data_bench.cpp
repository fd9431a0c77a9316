// Save() of eight small records as one generation against the floor: the same steps done bare, in a
// plain loop over the same bytes. Save() writes each record to a temporary and fsyncs it, reads the file
// it replaces, writes and fsyncs the journal of the generation, renames it into place and fsyncs the
// folder, then per record links the old file as its backup (link, rename) and renames the temporary into
// place, and fsyncs the folder again; the floor does exactly these system calls, with the journal text a
// real Save() wrote, and nothing else (no serializing, no digests, no bookkeeping).
// Target: Save() at most 1.5x the floor in wall time, printed after the table. BM_SaveVersusFloor also runs
// both in turn in every iteration, so that the disk's drift falls on both alike. Run on the real disk: the
// folders are made next to the program.
#include <fw/data/data_container.h>

#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(container.Save());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove_all(folder);
}
// Wall time: a save mostly waits on the disk, which CPU time does not see.
BENCHMARK(BM_SaveEightRecords)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The journal text Save() writes for the eight records, read back from a scratch folder.
std::string JournalText() {
    const auto folder = Folder("bench-journal");
    std::string text;
    {
        fw::data::DataContainer container(folder);
        RegisterAll(container, std::make_integer_sequence<int, 8>{});
        container.Save();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().filename() == ".generation") {
                std::ifstream in(entry.path(), std::ios::binary);
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    std::filesystem::remove_all(folder);
    return text;
}

void WriteAndSync(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);
    ::close(fd);
}

void SyncFolder(const std::filesystem::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
}

// The floor: Save()'s system calls in a plain loop, nothing else.
class Floor {
  public:
    Floor() : folder_(Folder("bench-floor")), journal_(JournalText()) {
        CollectTexts(texts_, std::make_integer_sequence<int, 8>{});
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            const std::string path = (folder_ / ("File" + std::to_string(i) + ".sav")).string();
            paths_.push_back({path, path + ".tmp", path + ".bak", path + ".bak.tmp"});
        }
        Run();  // every file there, so that each timed run replaces and backs up as a Save() does
    }
    ~Floor() { std::filesystem::remove_all(folder_); }
    void Run() {
        char buffer[16384];
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            WriteAndSync(paths_[i].temp, texts_[i]);
            const int old = ::open(paths_[i].file.c_str(), O_RDONLY | O_CLOEXEC);
            if (old >= 0) {
                while (::read(old, buffer, sizeof buffer) > 0) {
                }
                ::close(old);
            }
        }
        const std::string journal = (folder_ / ".generation").string();
        WriteAndSync(journal + ".tmp", journal_);
        ::rename((journal + ".tmp").c_str(), journal.c_str());
        SyncFolder(folder_);
        for (const Paths& p : paths_) {
            if (::link(p.file.c_str(), p.backupTemp.c_str()) == 0) {
                ::rename(p.backupTemp.c_str(), p.backup.c_str());
            }
            ::rename(p.temp.c_str(), p.file.c_str());
        }
        SyncFolder(folder_);
    }

  private:
    struct Paths {
        std::string file, temp, backup, backupTemp;
    };
    std::filesystem::path folder_;
    std::string journal_;
    std::vector<std::string> texts_;
    std::vector<Paths> paths_;
};

void BM_FloorEightFilesSaveSteps(benchmark::State& state) {
    Floor floor;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        floor.Run();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FloorEightFilesSaveSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);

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

int main(int argc, char** argv) {
    return bench_support::RunWithRatios(
        argc, argv, {{"BM_SaveEightRecords/manual_time", "BM_FloorEightFilesSaveSteps/manual_time", 1.5}});
}
