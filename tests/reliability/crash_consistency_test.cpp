// Kills a saving child process (save_worker) with SIGKILL at random moments, many times over, and after
// each kill checks what the next start sees: every record file still there, every record from one and the
// same completed save, never older than the last save the child reported done, no reward paid twice or
// lost, nothing damaged, no temporary left. Bounded in kills and in time.
#include "save_set.h"

#include <engine/log.h>
#include <engine/services/file_io.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMaxKills = 250;
constexpr auto kTimeBudget = std::chrono::seconds(25);
constexpr const char* kRecords[] = {"LevelProgressData", "UserInventory", "UserData", "SettingsData"};

class ScratchFolder {
  public:
    ScratchFolder() {
        path_ = fs::temp_directory_path() / ("drill-kill-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// One child: started on the folder, its stdout read line by line for "saved <n>".
class Worker {
  public:
    explicit Worker(const fs::path& folder) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(SAVE_WORKER_PATH, SAVE_WORKER_PATH, folder.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Worker() {
        if (pid_ > 0) {
            Kill();
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }
    bool Started() const { return pid_ > 0 && out_ >= 0; }

    // Reads what the child wrote, waiting at most `wait`.
    void Read(std::chrono::microseconds wait) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count() / 1000)) <= 0) {
            return;
        }
        char buffer[4096];
        ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
            const std::string line = pending_.substr(0, end);
            if (std::getenv("DRILL_KILL_TRACE") != nullptr) {
                std::fprintf(stderr, "child: %s\n", line.c_str());
            }
            if (line.rfind("saved ", 0) == 0) {
                lastSaved_ = std::max(lastSaved_, std::stoll(line.substr(6)));
            } else if (line.rfind("ready ", 0) == 0) {
                // What a start sees is a completed save too (one a kill interrupted may have been finished).
                lastSaved_ = std::max(lastSaved_, std::stoll(line.substr(6)));
                ready_ = true;
            } else if (line.rfind("failed", 0) == 0) {
                failed_ = true;
            }
        }
    }
    int Kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // What it wrote before it died is still in the pipe.
        for (int i = 0; i < 64; ++i) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) {
                break;
            }
            const std::size_t before = pending_.size();
            Read(std::chrono::microseconds(0));
            if (pending_.size() == before && (p.revents & POLLHUP) != 0) {
                break;
            }
        }
        return status;
    }
    long long LastSaved() const { return lastSaved_; }
    bool Failed() const { return failed_; }
    bool Ready() const { return ready_; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    long long lastSaved_ = -1;
    bool failed_ = false;
    bool ready_ = false;
};

TEST(CrashConsistency, EveryStartAfterAKillSeesOneCompleteSave) {
    ScratchFolder scratch;
    const fs::path data = scratch.Path() / "data";
    const fs::path saves = data / "Saves";
    std::mt19937 random(20261224);
    // Most kills land among the child's back-to-back saves; one in eight lands in its start-up (loading,
    // recovery of the previous kill's leftovers, first files).
    std::uniform_int_distribution<int> afterReadyUs(0, 60000);
    std::uniform_int_distribution<int> startupShare(0, 7);
    std::chrono::microseconds startup{20000};  // measured on the way

    long long lastReported = 0;  // the newest save a child reported finished, or started from
    int kills = 0;
    int finishedForward = 0;
    const auto start = Clock::now();
    while (kills < kMaxKills && Clock::now() - start < kTimeBudget) {
        {
            Worker worker(data);
            ASSERT_TRUE(worker.Started());
            const auto spawned = Clock::now();
            auto killAt = spawned + std::chrono::microseconds(
                                        std::uniform_int_distribution<long>(0, startup.count())(random));
            if (startupShare(random) != 0) {
                while (!worker.Ready() && Clock::now() - spawned < std::chrono::seconds(10)) {
                    worker.Read(std::chrono::milliseconds(5));
                }
                ASSERT_TRUE(worker.Ready()) << "the child did not start";
                startup = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - spawned);
                killAt = Clock::now() + std::chrono::microseconds(afterReadyUs(random));
            }
            while (Clock::now() < killAt) {
                worker.Read(std::chrono::duration_cast<std::chrono::microseconds>(killAt - Clock::now()));
            }
            worker.Kill();
            if (std::getenv("DRILL_KILL_TRACE") != nullptr) {
                std::fprintf(stderr, "kill %d\n", kills + 1);
            }
            ASSERT_FALSE(worker.Failed()) << "a save failed in the child";
            lastReported = std::max(lastReported, worker.LastSaved());
        }
        ++kills;
        if (!fs::exists(saves)) {
            continue;  // killed before its first record was written
        }
        // Once a save has completed, the save path never leaves a record without its file, even mid-save.
        if (fs::exists(saves / ".generation")) {
            for (const char* record : kRecords) {
                ASSERT_TRUE(fs::exists(saves / (std::string(record) + ".sav")))
                    << record << " after kill " << kills;
            }
        }

        // The next start, on a copy, so that the child's own start recovers the original as it was left.
        const fs::path copy = scratch.Path() / "copy";
        fs::remove_all(copy);
        fs::copy(data, copy, fs::copy_options::recursive);
        engine::LogCapture log;
        {
            fw::data::DataContainer next(copy);
            drill_reliability::RegisterSaveSet(next);
            const long long n = drill_reliability::StepOf(next);
            ASSERT_GE(n, lastReported) << "rolled back past a completed save after kill " << kills;
            ASSERT_LE(n, lastReported + 1) << "ahead of any save after kill " << kills;
            const std::string disagreement =
                drill_reliability::Disagreement(next, static_cast<std::int32_t>(n));
            ASSERT_EQ(disagreement, "") << "records from different saves after kill " << kills;
        }
        ASSERT_TRUE(log.Texts(engine::LogLevel::Error).empty())
            << "after kill " << kills << ": " << log.Texts(engine::LogLevel::Error).front();
        finishedForward += log.Contains("Finished the interrupted save") ? 1 : 0;
        for (const auto& entry : fs::directory_iterator(copy / "Saves")) {
            const std::string name = entry.path().filename().string();
            ASSERT_FALSE(engine::IsTemporaryName(name)) << name << " left after kill " << kills;
            ASSERT_EQ(name.find(".corrupt-"), std::string::npos) << name << " after kill " << kills;
        }
    }
    std::printf("%d kills, %d of them after a save's commit and before its renames; last save %lld\n", kills,
                finishedForward, lastReported);
    RecordProperty("kills", kills);
    RecordProperty("finished_forward", finishedForward);
    EXPECT_GE(kills, 20) << "too few kills to say anything";
    EXPECT_GT(lastReported, 0) << "the child never finished a save";
}

}  // namespace
