/*
 * Exercises the preferences store through real files: tests build a Prefs on a path in a TempDir,
 * set values, Save, and read them back through a second Prefs opened on the same path. Loading
 * happens in the constructor and reports its problems to the log there, so a LogCapture has to
 * exist before the Prefs it watches. The later tests damage the file, block its folder or offer
 * values it cannot store, and check that the rest of the data stays usable.
 */
#include <engine/log.h>
#include <engine/services/prefs.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using engine_test::ReadText;
using engine_test::TempDir;
using engine_test::WriteText;

TEST(Prefs, ValuesSurviveAReloadWithTheirTypes) {
    TempDir dir;
    auto file = dir / "prefs.json";
    {
        // The block destroys this Prefs before the next one opens the file, so the reads further
        // down can only come from disk.
        engine::Prefs prefs(file);
        EXPECT_TRUE(prefs.Save());
        EXPECT_FALSE(std::filesystem::exists(file));  // nothing changed, nothing written

        prefs.SetInt("isVibrationEnabledKey", 1);
        // The lowest int has no positive counterpart, so reading its digits first and negating
        // afterwards would overflow.
        prefs.SetInt("min", std::numeric_limits<int>::min());
        // 1.0f is a whole number, so the file must still mark it as a float. Otherwise it would
        // come back as an int and the GetInt check below would give 1 instead of -7.
        prefs.SetFloat("whole", 1.0f);
        // The reload compares with ==, so enough digits must be written to restore exactly the
        // same float.
        prefs.SetFloat("tenth", 0.1f);
        prefs.SetFloat("tiny", 1e-30f);
        prefs.SetString("Zone", "gdpr");
        prefs.SetString("quoted", "a \"b\"\n\\ \xc3\xa9");
        prefs.SetString("empty", "");
        prefs.SetInt("gone", 5);
        prefs.DeleteKey("gone");
        ASSERT_TRUE(prefs.Save());
    }
    engine::Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("isVibrationEnabledKey"), 1);
    EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs.GetFloat("whole"), 1.0f);
    EXPECT_EQ(prefs.GetInt("whole", -7), -7);  // a float does not read as an int
    EXPECT_EQ(prefs.GetFloat("tenth"), 0.1f);
    EXPECT_EQ(prefs.GetFloat("tiny"), 1e-30f);
    EXPECT_EQ(prefs.GetString("Zone"), "gdpr");
    EXPECT_EQ(prefs.GetString("quoted"), "a \"b\"\n\\ \xc3\xa9");
    EXPECT_TRUE(prefs.HasKey("empty"));  // a stored empty string counts as stored
    EXPECT_EQ(prefs.GetString("empty", "default"), "");
    EXPECT_FALSE(prefs.HasKey("gone"));
    EXPECT_EQ(prefs.GetString("absent", "fallback"), "fallback");
    EXPECT_FALSE(prefs.IsDirty());

    prefs.SetString("whole", "now a string");  // a set replaces the old type
    EXPECT_EQ(prefs.GetFloat("whole", 3.0f), 3.0f);
    // Deleting has to count as a change. If it did not, Save would write nothing and the reopened
    // store would still hold the old keys.
    prefs.DeleteAll();
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(engine::Prefs(file).Count(), 0u);
}

TEST(Prefs, DamagedFileIsSetAsideAndTheBackupUsed) {
    // Two of these are valid JSON, an array and a string, so parsing alone is not enough: the root
    // must be an object. The others are a cut-off object, an empty file and bytes that are no JSON
    // at all.
    const char* damaged[] = {"{\"a\": 1,", "[1, 2]", "", "\x01\x02\xff", "\"just a string\""};
    for (const char* content : damaged) {
        TempDir dir;
        auto file = dir / "prefs.json";
        {
            engine::Prefs prefs(file);
            // The two saves store different numbers so that the source of a recovered value shows:
            // 3 comes from the backup, while 4 was lost with the damaged file.
            prefs.SetInt("counter", 3);
            ASSERT_TRUE(prefs.Save());
            prefs.SetInt("counter", 4);
            ASSERT_TRUE(prefs.Save());  // the backup now holds counter = 3
        }
        WriteText(file, content);

        engine::LogCapture capture;
        engine::Prefs prefs(file);
        EXPECT_TRUE(capture.Contains(file.string(), engine::LogLevel::Error)) << content;
        EXPECT_EQ(prefs.GetInt("counter"), 3) << content;

        // The end of the set-aside name is not fixed, so the folder is searched by prefix. The
        // content must equal the damaged bytes, which shows that nothing was lost or rewritten.
        bool keptAside = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("prefs.json.corrupt-", 0) == 0) {
                keptAside = ReadText(entry.path()) == content;
            }
        }
        EXPECT_TRUE(keptAside) << content;
    }
}

TEST(Prefs, DamagedFileWithoutBackupStartsEmpty) {
    TempDir dir;
    auto file = dir / "prefs.json";
    WriteText(file, "{not json");
    engine::LogCapture capture;
    engine::Prefs prefs(file);
    EXPECT_EQ(prefs.Count(), 0u);
    EXPECT_TRUE(capture.Contains("empty preferences", engine::LogLevel::Error));
    // Starting empty after damage must not block later saves: the reopened store has to find a
    // good file in place of the broken one.
    prefs.SetInt("fresh", 1);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(engine::Prefs(file).GetInt("fresh"), 1);
}

TEST(Prefs, UnusableMembersAreSkippedAndNamed) {
    TempDir dir;
    auto file = dir / "prefs.json";
    // 4294967296 is 2^32, one more than 32 unsigned bits can hold, and 1e300 lies far above the
    // largest float, about 3.4e38. Both are well-formed JSON, so range checks must reject them,
    // while the good members beside them still load.
    WriteText(file, R"({"ok": 2, "flag": true, "list": [1], "huge": 4294967296, "far": 1e300, "f": 2.5})");
    engine::LogCapture capture;
    engine::Prefs prefs(file);
    EXPECT_EQ(prefs.GetInt("ok"), 2);
    EXPECT_EQ(prefs.GetFloat("f"), 2.5f);
    for (const char* key : {"flag", "list", "huge", "far"}) {
        EXPECT_FALSE(prefs.HasKey(key)) << key;
        EXPECT_TRUE(capture.Contains(std::string("'") + key + "'", engine::LogLevel::Error)) << key;
    }
}

TEST(Prefs, MissingOrBlockedDataFolderNeverStopsTheProgram) {
    TempDir dir;
    // A missing folder is created on save.
    engine::Prefs nested(dir / "data" / "deeper" / "prefs.json");
    nested.SetInt("a", 1);
    EXPECT_TRUE(nested.Save());

    // A folder path that runs through a regular file: reading and saving fail with the folder named.
    WriteText(dir / "blocker", "file");
    // No folder can be created below a regular file, so this fails whatever rights the test runs
    // with.
    auto folder = dir / "blocker" / "data";
    engine::LogCapture capture;
    engine::Prefs prefs(folder / "prefs.json");
    prefs.SetFloat("volume", 0.5f);
    engine::IoStatus status = prefs.Save();
    EXPECT_FALSE(status);
    EXPECT_NE(status.error.find(folder.string()), std::string::npos) << status.error;
    EXPECT_TRUE(capture.Contains(folder.string(), engine::LogLevel::Error));
    EXPECT_EQ(prefs.GetFloat("volume"), 0.5f);  // values stay usable in memory
    // A failed save has to keep the change mark, or the next Save would find nothing to write.
    EXPECT_TRUE(prefs.IsDirty());

    // No data folder at all: a memory-only store that saves quietly.
    capture.Clear();
    // The braces matter: with parentheses this line would declare a function instead of a store.
    engine::Prefs memory{std::filesystem::path()};
    memory.SetInt("FirstRun", 1);
    EXPECT_TRUE(memory.Save());
    EXPECT_EQ(memory.GetInt("FirstRun"), 1);
    EXPECT_TRUE(capture.Texts(engine::LogLevel::Error).empty());
}

TEST(Prefs, NonFiniteFloatIsRefused) {
    TempDir dir;
    engine::LogCapture capture;
    engine::Prefs prefs(dir / "prefs.json");
    // The finite value goes in first so that a refused NaN can be told from one that overwrote or
    // removed the key.
    prefs.SetFloat("x", 1.5f);
    prefs.SetFloat("x", std::nanf(""));
    prefs.SetFloat("y", std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.GetFloat("x"), 1.5f);
    EXPECT_FALSE(prefs.HasKey("y"));
    EXPECT_TRUE(capture.Contains("'y'", engine::LogLevel::Error));
}

}  // namespace
