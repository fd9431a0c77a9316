/*
 * Checks file writing, reading, backups and cleanup in a real temporary directory. A write is
 * expected to replace its target as a whole, so after a failure the old content and the old backup
 * must both still be there. Functions report trouble through an error text, which the tests search
 * for the path and the reason. Counting directory entries is how they notice leftovers. Each test
 * makes its own TempDir, so the counts take in its own files alone.
 */
#include <engine/services/file_io.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using engine_test::CountEntries;
using engine_test::ReadText;
using engine_test::TempDir;
using engine_test::WriteText;

TEST(FileIo, WriteReplacesContentAndLeavesNoTemporaries) {
    TempDir dir;
    auto file = dir / "slot.sav";
    // The explicit length of 4 keeps the zero byte and what follows it; built from a plain C
    // string, the value would end after the first letter.
    std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(engine::WriteFileAtomic(file, "first version, longer than the second"));
    ASSERT_TRUE(engine::WriteFileAtomic(file, binary));

    engine::ReadResult read = engine::ReadFile(file);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.bytes, binary);
    EXPECT_EQ(CountEntries(dir.Path()), 1u);  // no ".tmp-" and no ".bak" without asking
}

TEST(FileIo, BackupHoldsThePreviousContent) {
    TempDir dir;
    auto file = dir / "prefs.json";
    auto backup = engine::BackupPathFor(file);
    EXPECT_EQ(backup.filename(), "prefs.json.bak");

    ASSERT_TRUE(engine::WriteFileAtomic(file, "v1", true));
    EXPECT_FALSE(std::filesystem::exists(backup));  // nothing to back up on the first write
    ASSERT_TRUE(engine::WriteFileAtomic(file, "v2", true));
    ASSERT_TRUE(engine::WriteFileAtomic(file, "v3", true));
    EXPECT_EQ(ReadText(file), "v3");
    EXPECT_EQ(ReadText(backup), "v2");

    // The backup is its own file: a later plain write leaves it alone.
    ASSERT_TRUE(engine::WriteFileAtomic(file, "v4"));
    EXPECT_EQ(ReadText(backup), "v2");

    // A folder in the backup's place is moved aside: the write and this backup still happen.
    std::filesystem::remove(backup);
    // The child makes the folder non-empty, so a plain remove could not clear it out of the way.
    std::filesystem::create_directories(backup / "child");
    engine::IoStatus blocked = engine::WriteFileAtomic(file, "v5", true);
    ASSERT_TRUE(blocked) << blocked.error;
    EXPECT_EQ(ReadText(file), "v5");
    EXPECT_EQ(ReadText(backup), "v4");
}

// Lowers the file-size limit so a write fails half way (root ignores permissions, not this limit).
class FileSizeLimit {
  public:
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call fails with EFBIG instead, and the code under test gets to handle it.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // The soft limit alone goes down. The hard limit stays, so an unprivileged process may
        // raise the soft one again afterwards.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts the limit back before the signal handler, so there is no moment when the limit is low
    // and the signal could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(FileIo, FailedWriteKeepsTheOldFileIntact) {
    TempDir dir;
    auto file = dir / "profile.sav";
    ASSERT_TRUE(engine::WriteFileAtomic(file, "old content", true));
    ASSERT_TRUE(engine::WriteFileAtomic(file, "good content", true));

    engine::IoStatus status;
    {
        // The limit holds for this block alone, so the checks and any test output below run
        // without it. The 4096 bytes can't fit into 64.
        FileSizeLimit limit(64);
        status = engine::WriteFileAtomic(file, std::string(4096, 'x'), true);
    }
    ASSERT_FALSE(status);
    EXPECT_NE(status.error.find(file.string()), std::string::npos) << status.error;
    EXPECT_NE(status.error.find("too large"), std::string::npos) << status.error;
    EXPECT_EQ(ReadText(file), "good content");
    EXPECT_EQ(ReadText(engine::BackupPathFor(file)), "old content");
    EXPECT_EQ(CountEntries(dir.Path()), 2u);  // the half-written temporary is gone
}

TEST(FileIo, ErrorsNameTheFileAndTheReason) {
    TempDir dir;
    auto blocker = dir / "not-a-folder";
    WriteText(blocker, "plain file");

    engine::IoStatus underFile = engine::WriteFileAtomic(blocker / "x.sav", "data");
    ASSERT_FALSE(underFile);
    EXPECT_NE(underFile.error.find((blocker / "x.sav").string()), std::string::npos) << underFile.error;
    EXPECT_NE(underFile.error.find("Not a directory"), std::string::npos) << underFile.error;

    // A folder sitting where the file should go survives, and the temporary is cleaned up.
    auto folderTarget = dir / "taken";
    std::filesystem::create_directories(folderTarget / "child");
    EXPECT_FALSE(engine::WriteFileAtomic(folderTarget, "data", true));
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget / "child"));
    // The two entries are not-a-folder and taken: neither a temporary nor a backup was left beside
    // them.
    EXPECT_EQ(CountEntries(dir.Path()), 2u);

    EXPECT_FALSE(engine::WriteFileAtomic("", "data"));

    engine::ReadResult missing = engine::ReadFile(dir / "absent.sav");
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.missing);
    EXPECT_NE(missing.error.find("absent.sav"), std::string::npos);

    // The missing flag separates a file that isn't there from one that can't be read. A path below
    // a plain file, and a directory further down, both fail with the flag unset, so a caller can
    // tell them from an absent file.
    engine::ReadResult notDir = engine::ReadFile(blocker / "x.sav");
    EXPECT_FALSE(notDir);
    EXPECT_FALSE(notDir.missing);

    engine::ReadResult dirRead = engine::ReadFile(folderTarget);
    EXPECT_FALSE(dirRead);
    EXPECT_FALSE(dirRead.missing);
}

TEST(FileIo, EnsureDirectoryCreatesParentsAndRefusesFiles) {
    TempDir dir;
    auto nested = dir / "a" / "b" / "Saves";
    ASSERT_TRUE(engine::EnsureDirectory(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(engine::EnsureDirectory(nested));  // already there is fine

    auto blocker = dir / "file";
    WriteText(blocker, "x");
    // A plain file blocks the directory both at the path itself and as a parent of it.
    for (const auto& bad : {blocker, blocker / "sub"}) {
        engine::IoStatus status = engine::EnsureDirectory(bad);
        EXPECT_FALSE(status) << bad;
        EXPECT_NE(status.error.find(bad.string()), std::string::npos) << status.error;
    }
    EXPECT_FALSE(engine::EnsureDirectory(""));
}

TEST(FileIo, SetFileAsideKeepsContentUnderFreshNames) {
    TempDir dir;
    auto file = dir / "prefs.json";
    WriteText(file, "{broken");
    std::string error;
    auto first = engine::SetFileAside(file, "corrupt", &error);
    ASSERT_FALSE(first.empty()) << error;
    EXPECT_FALSE(std::filesystem::exists(file));
    // With start position 0, rfind can match at the beginning alone, so this is a prefix test that
    // leaves the rest of the name open.
    EXPECT_EQ(first.filename().string().rfind("prefs.json.corrupt-", 0), 0u) << first;
    EXPECT_EQ(ReadText(first), "{broken");

    // The same name and reason a second time must give a new target; otherwise the first copy set
    // aside would be overwritten.
    WriteText(file, "{broken again");
    auto second = engine::SetFileAside(file, "corrupt", &error);
    ASSERT_FALSE(second.empty()) << error;
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadText(first), "{broken");

    EXPECT_TRUE(engine::SetFileAside(dir / "absent", "corrupt", &error).empty());
    EXPECT_NE(error.find("absent"), std::string::npos);
}

}  // namespace

namespace {

// Anything but a regular file, or a file over the cap, is refused without reading it (a fifo would block,
// a device would never end), and the error names the file and what it is.
TEST(FileIo, ReadsOnlyRegularFilesUpToTheCap) {
    TempDir dir;
    std::filesystem::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    // Links are followed before the type is judged: zero is reported as the device it leads to,
    // while link, which leads to a small regular file, is read.
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    WriteText(dir / "big", std::string(100, 'x'));
    WriteText(dir / "small", "{}");
    std::filesystem::create_symlink(dir / "small", dir / "link");
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c :
         {Case{"folder", "a directory"}, Case{"fifo", "a fifo"}, Case{"zero", "character device"},
          Case{"big", "larger than the limit of 64 bytes"}}) {
        engine::ReadResult read = engine::ReadFile(dir / c.name, 64);
        EXPECT_FALSE(read) << c.name;
        EXPECT_FALSE(read.missing) << c.name;
        EXPECT_NE(read.error.find((dir / c.name).string()), std::string::npos) << read.error;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    }
    engine::ReadResult linked = engine::ReadFile(dir / "link", 64);
    ASSERT_TRUE(linked) << linked.error;
    EXPECT_EQ(linked.bytes, "{}");
}

TEST(FileIo, OnlyTheWritersOwnStaleTemporariesAreRemoved) {
    TempDir dir;
    // Two names have the full form, a file name followed by .tmp- and two numbers. The others lack
    // part of it: a letter in place of a number, no second number, no name in front, or no such
    // suffix at all.
    for (const char* name : {"a.sav.tmp-12-0", "prefs.json.tmp-3-44", "a.sav", "a.sav.tmp-x-1",
                             "a.sav.tmp-1-", ".tmp-1-2", "notes.txt"}) {
        WriteText(dir / name, "x");
    }
    // The prefix limits this cleanup to prefs.json, so the a.sav temporary is left for the second
    // call, which gives no prefix. Seven files less two leaves the five counted at the end.
    EXPECT_EQ(engine::RemoveStaleTemporaries(dir.Path(), "prefs.json."), 1u);
    EXPECT_EQ(engine::RemoveStaleTemporaries(dir.Path()), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.sav.tmp-12-0"));
    EXPECT_EQ(CountEntries(dir.Path()), 5u);
}

}  // namespace
