/*
 * Exercises a store of JSON-backed records against real files in a temporary folder. A test writes
 * small files, builds a ConfigAssets on that folder and reads typed records by name, the name
 * being the path below the folder without ".json". The record types here supply what the store
 * works from: a type name, the members a file may set, the members a remote value may set and a
 * rule check. A reference returned by Get is kept across remote updates and must show them, so a
 * loaded record's address matters as much as its contents.
 */
#include <engine/json/config_assets.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::json::AssetError;
using engine::json::ConfigAssets;

// The defaults double as expected results: a member left out of the file, or a store without a
// folder, must give exactly these values.
struct Tuning {
    static constexpr std::string_view kTypeName = "Tests.Tuning";
    int lives = 3;
    float speed = 1.0f;
    std::string title = "default";
    template <class V>
    void Fields(V& v) {
        v("lives", lives);
        v("speed", speed);
        v("title", title);
    }
    // Only these may come from the remote service.
    template <class V>
    void RemoteFields(V& v) {
        v("lives", lives);
        v("speed", speed);
    }
    // Catches what types cannot: 0 is a proper int but breaks this rule. An issue added here makes
    // ApplyRemote refuse the whole overlay.
    void Validate(engine::json::AssetIssues& issues) const {
        if (lives < 1) {
            issues.Add("lives", "must be at least 1");
        }
    }
};

// Has no members because just its type matters: asking for it under a name already loaded as
// Tuning must throw.
struct Other {
    static constexpr std::string_view kTypeName = "Tests.Other";
    template <class V>
    void Fields(V&) {}
};

class ConfigAssetsTest : public ::testing::Test {
  protected:
    // The process id keeps test processes that run at once apart. Within one process the path
    // repeats, so the destructor has to empty it for the next fixture.
    ConfigAssetsTest() : root_(fs::temp_directory_path() / ("config_assets_" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "sub");
    }
    ~ConfigAssetsTest() override { fs::remove_all(root_); }
    // The temporary stream dies at the end of the statement, which flushes and closes the file
    // before the test goes on to load it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }

    fs::path root_;
};

TEST_F(ConfigAssetsTest, LoadsOnceByNameAndHandsOutTheSameRecord) {
    Write("sub/Tuning.json", R"({"lives": 5, "title": "hard"})");
    ConfigAssets assets(root_);
    const Tuning& first = assets.Get<Tuning>("sub/Tuning");
    EXPECT_EQ(first.lives, 5);
    EXPECT_FLOAT_EQ(first.speed, 1.0f) << "members left out keep their defaults";
    // Makes a second read visible: lives would become 9 instead of 5.
    Write("sub/Tuning.json", R"({"lives": 9})");
    EXPECT_EQ(&assets.Get<Tuning>("sub/Tuning"), &first) << "cached, not read again";
    EXPECT_EQ(assets.Get<Tuning>("sub/Tuning").lives, 5);
    EXPECT_EQ(assets.LoadedNames(), std::vector<std::string>{"sub/Tuning"});
    EXPECT_THROW(assets.Get<Other>("sub/Tuning"), std::logic_error) << "one name, two record types";
}

TEST_F(ConfigAssetsTest, ProblemsNameTheFileTheMemberAndTheReason) {
    // Holds two problems, an unknown member and a lives value that Validate refuses. The expected
    // message starts with the unknown member.
    Write("Bad.json", R"({"lives": 0, "colour": 1})");
    Write("Torn.json", R"({"lives": )");
    ConfigAssets assets(root_);
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"Bad", R"(Bad.json: member "colour": is not a member of Tests.Tuning)"},
        {"Torn", "Torn.json: not valid JSON: "},
        {"Absent", "Absent.json: missing (looked for " + (root_ / "Absent.json").string() + ")"},
    };
    for (const auto& c : cases) {
        try {
            assets.Get<Tuning>(c.name);
            ADD_FAILURE() << c.name << " accepted";
        } catch (const AssetError& error) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and leaves the parser's own wording after "not valid JSON: " open.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
        EXPECT_FALSE(assets.IsLoaded(c.name)) << "a failed load is not cached";
    }
}

TEST_F(ConfigAssetsTest, WithoutAFolderEveryAssetIsItsDefaults) {
    ConfigAssets assets;
    EXPECT_EQ(assets.Get<Tuning>("Anything").title, "default");
}

TEST_F(ConfigAssetsTest, RemoteValuesOverlayOnlyRemoteMembersAndTellTheConsumersOnce) {
    Write("Tuning.json", R"({"lives": 2})");
    ConfigAssets assets(root_);
    const Tuning& tuning = assets.Get<Tuning>("Tuning");
    std::vector<std::string> changes;
    engine::ScopedConnection connection =
        assets.Changed().Connect([&](const std::string& name) { changes.push_back(name); });

    auto remote = [](const char* text) { return engine::json::Parse(text).value; };
    // An empty list means no problems: the title is passed over without being reported.
    EXPECT_TRUE(assets.ApplyRemote("Tuning", remote(R"({"lives": 4, "speed": 2.5, "title": "x"})")).empty());
    EXPECT_EQ(tuning.lives, 4);
    EXPECT_FLOAT_EQ(tuning.speed, 2.5f);
    EXPECT_EQ(tuning.title, "default") << "not a remote member";
    EXPECT_EQ(changes, std::vector<std::string>{"Tuning"});

    // The same values again change nothing and tell nobody.
    assets.ApplyRemote("Tuning", remote(R"({"lives": 4})"));
    EXPECT_EQ(changes.size(), 1u);

    // A value of the wrong type, or one that breaks the record's rules, leaves the record as it was.
    const std::vector<std::string> typeProblems =
        assets.ApplyRemote("Tuning", remote(R"({"lives": "many"})"));
    ASSERT_EQ(typeProblems.size(), 1u);
    EXPECT_NE(typeProblems[0].find("lives"), std::string::npos) << typeProblems[0];
    const std::vector<std::string> ruleProblems =
        assets.ApplyRemote("Tuning", remote(R"({"lives": 0, "speed": 9})"));
    // Speed 9 is fine by itself, but the broken lives rule holds it back too, so speed stays 2.5.
    ASSERT_EQ(ruleProblems.size(), 1u);
    EXPECT_EQ(ruleProblems[0], R"(member "lives": must be at least 1)");
    EXPECT_EQ(tuning.lives, 4);
    EXPECT_FLOAT_EQ(tuning.speed, 2.5f);
    EXPECT_EQ(changes.size(), 1u);

    // A name that was not loaded through Get has no record to overlay, so even an empty object
    // brings back a problem.
    EXPECT_FALSE(assets.ApplyRemote("NotLoaded", remote("{}")).empty());
}

}  // namespace
