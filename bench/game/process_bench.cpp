// The cold start as a whole process, beside its floor in the same run:
//   BM_ProcessColdStartFreshData    exec of `drillrun --headless --frames 1` on an empty data folder (a first
//                                   start: every record is created and saved) to its exit after the first
//                                   interactive frame;
//   BM_ProcessColdStartKeptData     the same on the folder an earlier start left (a returning player);
//   BM_FloorExecTrivialProgram      exec of a program that does nothing to its exit.
// Wall time from the spawn to the reaped exit (UseManualTime): what the start waits on counts as much as
// what it computes. The ratio is ours over the floor's wall time.
#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Spawns the program with its output to /dev/null, returns the wall seconds to its reaped exit, or a
// negative value when it did not exit with 0.
double RunOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

std::filesystem::path DataFolder() {
    return std::filesystem::temp_directory_path() / ("drill-process-bench-" + std::to_string(getpid()));
}

void RunProcess(benchmark::State& state, const std::vector<std::string>& args, bool freshData) {
    const std::filesystem::path data = DataFolder();
    std::filesystem::remove_all(data);
    for (auto _ : state) {
        if (freshData) {
            state.PauseTiming();
            std::filesystem::remove_all(data);
            state.ResumeTiming();
        }
        const double seconds = RunOnce(args);
        if (seconds < 0) {
            state.SkipWithError(("'" + args[0] + "' did not exit with 0").c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove_all(data);
}

std::vector<std::string> GameArgs() {
    return {DRILL_GAME_PROGRAM, "--headless", "--frames",   "1",
            "--log-level",      "off",        "--data-dir", DataFolder().string()};
}

void BM_ProcessColdStartFreshData(benchmark::State& state) {
    RunProcess(state, GameArgs(), true);
}
BENCHMARK(BM_ProcessColdStartFreshData)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProcessColdStartKeptData(benchmark::State& state) {
    RunProcess(state, GameArgs(), false);
}
BENCHMARK(BM_ProcessColdStartKeptData)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FloorExecTrivialProgram(benchmark::State& state) {
    RunProcess(state, {DRILL_TRIVIAL_PROGRAM}, false);
}
BENCHMARK(BM_FloorExecTrivialProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_ProcessColdStartFreshData/manual_time", "BM_FloorExecTrivialProgram/manual_time", 0},
         {"BM_ProcessColdStartKeptData/manual_time", "BM_FloorExecTrivialProgram/manual_time", 0}});
}
