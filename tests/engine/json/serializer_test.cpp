/*
 * Checks the record writer and the merging reader as a pair. A record names its members once in a
 * Fields template, and that list drives both Serialize, which turns the record into indented JSON,
 * and Merge, which applies JSON onto a record that already exists. Merge reports on two levels:
 * parsed tells whether the document was usable at all, and memberErrors lists the members that
 * were refused while the others were applied. Many tests start from a defaulted Sample so that
 * they can tell which members a merge touched.
 */
#include <engine/json/serializer.h>
#include <engine/log.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::json::Merge;
using engine::json::Serialize;

// The initialisers matter to reading: a Reward that a merge has to create starts with Count 0 and
// Multiplier 1, then takes what the text gives.
struct Reward {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.LevelRewardData";
    std::string ItemId;
    std::int32_t Count = 0;
    std::int32_t Multiplier = 1;
    template <class V>
    void Fields(V& v) {
        v("ItemId", ItemId);
        v("Count", Count);
        v("Multiplier", Multiplier);
    }
};

// Saved as its number, 1 for Loop, so renumbering an entry would change the meaning of files
// already written.
enum class Mode : std::int32_t { Random = 0, Loop = 1 };

// Brings together the shapes the serializer handles here: scalars, an enum, a nested record, two
// nullable members, lists, and maps keyed by string and by integer. The defaults are spelled out
// again in the expected layout below, so changing one means changing that text too.
struct Sample {
    static constexpr std::string_view kTypeName = "Test.Data.Sample";
    bool flag = true;
    std::int32_t level = 3;
    // Lies above the int32 range, so narrowing to 32 bits on the way would show.
    std::int64_t big = 9000000000;
    float speed = 7.6f;
    double coins = 5.0;
    std::string name = "Rig \"A\"\n";
    Mode mode = Mode::Loop;
    Reward reward{"coins", 10, 2};
    std::shared_ptr<Reward> pending;
    std::optional<std::int32_t> best;
    std::vector<std::int32_t> stages{1, 2};
    std::vector<std::string> none;
    std::map<std::string, double> wallet{{"coins", 1.5}, {"keys", 2.0}};
    std::map<std::int32_t, Reward> byLevel{{7, Reward{"keys", 1, 1}}};
    // Missing from Fields on purpose of the layout test: the exact comparison would fail if this
    // member reached the text.
    std::string notSaved = "x";

    template <class V>
    void Fields(V& v) {
        // The order of these calls is the order in the text, and the string is the key, which may
        // differ from the member's name as "by_level" does.
        v("flag", flag);
        v("level", level);
        v("big", big);
        v("speed", speed);
        v("coins", coins);
        v("name", name);
        v("mode", mode);
        v("reward", reward);
        v("pending", pending);
        v("best", best);
        v("stages", stages);
        v("none", none);
        v("wallet", wallet);
        v("by_level", byLevel);
    }
};

TEST(JsonWriter, WritesTheSaveFileLayoutByteForByte) {
    // A "$type" entry opens each record and container, so a list needs an object around it and
    // keeps its items under "$values". An empty pointer or optional is written as null, an empty
    // list stays on one line, and the integer key 7 becomes "7" because JSON keys are strings.
    const std::string expected = R"({
  "$type": "Test.Data.Sample, DrillRun",
  "flag": true,
  "level": 3,
  "big": 9000000000,
  "speed": 7.6,
  "coins": 5.0,
  "name": "Rig \"A\"\n",
  "mode": 1,
  "reward": {
    "$type": "Core.LevelSystem.LevelRewardData, DrillRun",
    "ItemId": "coins",
    "Count": 10,
    "Multiplier": 2
  },
  "pending": null,
  "best": null,
  "stages": {
    "$type": "Engine.Json.List<int32>, DrillRun",
    "$values": [
      1,
      2
    ]
  },
  "none": {
    "$type": "Engine.Json.List<string>, DrillRun",
    "$values": []
  },
  "wallet": {
    "$type": "Engine.Json.Map<string,double>, DrillRun",
    "coins": 1.5,
    "keys": 2.0
  },
  "by_level": {
    "$type": "Engine.Json.Map<int32,Core.LevelSystem.LevelRewardData>, DrillRun",
    "7": {
      "$type": "Core.LevelSystem.LevelRewardData, DrillRun",
      "ItemId": "keys",
      "Count": 1,
      "Multiplier": 1
    }
  }
})";
    EXPECT_EQ(Serialize(Sample{}), expected);
}

struct Text {
    static constexpr std::string_view kTypeName = "T";
    std::string s;
    template <class V>
    void Fields(V& v) {
        v("s", s);
    }
};

TEST(JsonWriter, KeepsUtf8AndReplacesInvalidBytes) {
    EXPECT_EQ(Serialize(Text{"Zoë\t"}), "{\n  \"$type\": \"T, DrillRun\",\n  \"s\": \"Zoë\\t\"\n}");
    // The literal is split because a hex escape swallows the hex digits that follow it: "\xFFb"
    // would be one escape, not a byte and a letter.
    Text bad{std::string("a\xFF") + "b"};
    Text back{};
    ASSERT_TRUE(Merge(Serialize(bad), back).Ok());
    // The byte FF cannot occur in UTF-8. It comes back as U+FFFD, so the value changes, but the
    // written text remains something the strict reader accepts.
    EXPECT_EQ(back.s,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(JsonNumbers, FormatsShortestRoundTripWithPointZero) {
    struct Case {
        double value;
        const char* asDouble;
    };
    // Whole values gain ".0", and negative zero keeps its sign. 1e20 and 1e-6 are still written in
    // plain digits, while 1e21 and 1e-7 use an exponent and get no ".0".
    const Case cases[] = {
        {5.0, "5.0"},
        {7.6, "7.6"},
        {0.1, "0.1"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {123456789.0, "123456789.0"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1e-6, "0.000001"},
        {1e-7, "1e-07"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(engine::json::AppendDouble(out, c.value));
        EXPECT_EQ(out, c.asDouble) << c.value;
    }
    // Floats print as floats: the double nearest 7.6f would be 7.599999904632568.
    struct FloatCase {
        float value;
        const char* text;
    };
    const FloatCase floats[] = {
        {7.6f, "7.6"},    {0.1f, "0.1"},
        {5.0f, "5.0"},    {16777216.0f, "16777216.0"},
        {1e-7f, "1e-07"}, {std::numeric_limits<float>::max(), "3.4028235e+38"},
    };
    for (const FloatCase& c : floats) {
        std::string out;
        EXPECT_TRUE(engine::json::AppendFloat(out, c.value));
        EXPECT_EQ(out, c.text) << c.value;
    }
}

struct Numbers {
    static constexpr std::string_view kTypeName = "Test.Numbers";
    double d = 0;
    float f = 0;
    template <class V>
    void Fields(V& v) {
        v("d", d);
        v("f", f);
    }
};

TEST(JsonNumbers, EveryFiniteValueReadsBackBitForBit) {
    // The fixed seed and the generator's standard-defined sequence give the same values on each
    // run, so a failure can be repeated.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        Numbers in;
        // Random bit patterns reach subnormals and extreme exponents that a random range would
        // hardly hit. Infinities and NaN are drawn again because the writer turns them into zero.
        do {
            in.d = std::bit_cast<double>(random());
        } while (!std::isfinite(in.d));
        do {
            in.f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        } while (!std::isfinite(in.f));
        Numbers out;
        const std::string text = Serialize(in);
        ASSERT_TRUE(Merge(text, out).Ok()) << text;
        // Compares bits because == treats 0.0 and -0.0 as equal and would miss a lost sign.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(out.d), std::bit_cast<std::uint64_t>(in.d)) << text;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out.f), std::bit_cast<std::uint32_t>(in.f)) << text;
    }
}

TEST(JsonNumbers, NonFiniteIsWrittenAsZeroAndLoggedByMember) {
    // Has to exist before Serialize runs to catch what that call logs.
    engine::LogCapture log;
    Numbers in;
    in.d = std::numeric_limits<double>::quiet_NaN();
    in.f = -std::numeric_limits<float>::infinity();
    const std::string text = Serialize(in);
    EXPECT_NE(text.find("\"d\": 0.0"), std::string::npos);
    EXPECT_NE(text.find("\"f\": 0.0"), std::string::npos);
    EXPECT_TRUE(log.Contains("\"d\" is not a finite number", engine::LogLevel::Error));
    EXPECT_TRUE(log.Contains("\"f\" is not a finite number", engine::LogLevel::Error));
    // Starts from 1 so that a zero afterwards must have come from the text.
    Numbers back{1, 1};
    EXPECT_TRUE(Merge(text, back).Ok());
    EXPECT_EQ(back.d, 0.0);
}

TEST(JsonMerge, OverwritesPresentKeepsAbsentIgnoresUnknown) {
    Sample s;
    // An existing pointee with a remembered address tells filling in place from swapping in a new
    // object.
    s.pending = std::make_shared<Reward>(Reward{"old", 1, 1});
    Reward* pendingBefore = s.pending.get();
    // The "$type" names match none of the record's types and the merge still succeeds, so they do
    // not decide what is read. The unknown members hold nested containers, which have to be
    // skipped whole.
    const auto result = Merge(R"({
      "$type": "Something.Else, Elsewhere",
      "level": 42,
      "speed": 0.5,
      "reward": {"Count": 99, "Unknown": [1, {"deep": true}]},
      "pending": {"ItemId": "keys"},
      "best": 8,
      "stages": {"$type": "x", "$values": [5]},
      "wallet": {"$type": "x", "keys": 9.0, "gems": 3},
      "extra_member": {"a": 1}
    })",
                              s);
    ASSERT_TRUE(result.Ok()) << result.Describe();
    EXPECT_EQ(s.level, 42);
    EXPECT_EQ(s.speed, 0.5f);
    EXPECT_TRUE(s.flag);  // absent: default kept
    EXPECT_EQ(s.name, "Rig \"A\"\n");
    EXPECT_EQ(s.reward.Count, 99);        // nested record filled in place...
    EXPECT_EQ(s.reward.ItemId, "coins");  // ...its other members kept
    EXPECT_EQ(s.reward.Multiplier, 2);
    ASSERT_EQ(s.pending.get(), pendingBefore);  // same object, filled in place
    EXPECT_EQ(s.pending->ItemId, "keys");
    EXPECT_EQ(s.pending->Count, 1);
    EXPECT_EQ(s.best, 8);
    EXPECT_EQ(s.stages, std::vector<std::int32_t>{5});  // lists are replaced
    // Entries set by key over the defaults; the default entry not in the file stays.
    EXPECT_EQ(s.wallet, (std::map<std::string, double>{{"coins", 1.5}, {"keys", 9.0}, {"gems", 3.0}}));
}

TEST(JsonMerge, NullResetsNullableAndCreatesMissingPointee) {
    Sample s;
    // Both members start filled so that null has something to clear.
    s.pending = std::make_shared<Reward>();
    s.best = 4;
    ASSERT_TRUE(Merge(R"({"pending": null, "best": null})", s).Ok());
    EXPECT_EQ(s.pending, nullptr);
    EXPECT_FALSE(s.best.has_value());

    // With the pointee gone, the object form must create a Reward from its defaults and set Count
    // alone.
    ASSERT_TRUE(Merge(R"({"pending": {"Count": 3}})", s).Ok());
    ASSERT_NE(s.pending, nullptr);
    EXPECT_EQ(s.pending->Count, 3);
    EXPECT_EQ(s.pending->Multiplier, 1);
}

TEST(JsonMerge, WrongTypesNameTheMemberAndLeaveItAsItWas) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The messages spell out the path: a dot for a nested member, an index for a list item, a
    // quoted key for a map entry. 2147483648 is one above the largest int32, and 1e39 exceeds the
    // largest float, about 3.4e38.
    const Case cases[] = {
        {R"({"flag": 1})", R"(member "flag": expected bool, got integer)"},
        {R"({"level": "3"})", R"(member "level": expected integer, got string)"},
        {R"({"level": 2147483648})", R"(member "level": value is out of range for int32)"},
        {R"({"level": 2.5})", R"(member "level": expected an integer, got 2.5)"},
        {R"({"speed": 1e39})", R"(member "speed": value 1e39 is out of range for float)"},
        {R"({"name": null})", R"(member "name": expected string, got null)"},
        {R"({"reward": {"Count": true}})", R"(member "reward.Count": expected integer, got bool)"},
        {R"({"reward": []})", R"(member "reward": expected object, got array)"},
        {R"({"stages": {"$values": [1, "two", 3]}})", R"(member "stages[1]": expected integer, got string)"},
        {R"({"stages": {"$type": "x"}})", R"(member "stages": list object has no "$values")"},
        {R"({"wallet": {"coins": "lots"}})", R"(member "wallet["coins"]": expected number, got string)"},
        {R"({"by_level": {"seven": {}}})", R"(member "by_level["seven"]": key "seven" is not a int32)"},
    };
    for (const Case& c : cases) {
        Sample s;
        s.coins = 1.0;
        std::string text = c.json;
        // Inserting before the last character lands inside the closing brace: {"flag": 1} becomes
        // {"flag": 1, "coins": 2.0}.
        text.insert(text.size() - 1, R"(, "coins": 2.0)");  // a good member next to the bad one
        const auto result = Merge(text, s);
        // Wrong types are not wrong syntax, so the document still counts as parsed and the trouble
        // is listed by member.
        ASSERT_TRUE(result.parsed) << c.json;
        ASSERT_EQ(result.memberErrors.size(), 1u) << c.json << ": " << result.Describe();
        EXPECT_EQ(result.memberErrors[0], c.error);
        EXPECT_EQ(s.coins, 2.0) << c.json;
        const Sample defaults;
        EXPECT_EQ(s.flag, defaults.flag);
        EXPECT_EQ(s.level, defaults.level);
        EXPECT_EQ(s.speed, defaults.speed);
        EXPECT_EQ(s.name, defaults.name);
        EXPECT_EQ(s.reward.Count, defaults.reward.Count);
        EXPECT_EQ(s.wallet, defaults.wallet);
        // The key "seven" adds no entry; the default one under 7 remains by itself.
        EXPECT_EQ(s.byLevel.size(), 1u);
    }
    // A bad list item is left out; the good ones stay in order.
    Sample s;
    // A bare array is taken for a list just as the "$values" object is.
    Merge(R"({"stages": [1, "two", 3]})", s);
    EXPECT_EQ(s.stages, (std::vector<std::int32_t>{1, 3}));
}

TEST(JsonMerge, AcceptsIntegralNumbersAcrossKinds) {
    Sample s;
    // 5.0 has no fraction and so fits an integer member, and 7 fits a double. The last number is
    // the largest uint64, beyond the int64 limit of 9223372036854775807.
    const auto result = Merge(R"({"level": 5.0, "coins": 7, "big": 18446744073709551615})", s);
    ASSERT_EQ(result.memberErrors,
              std::vector<std::string>{R"(member "big": value is out of range for int64)"});
    EXPECT_EQ(s.level, 5);
    EXPECT_EQ(s.coins, 7.0);
    EXPECT_EQ(s.big, 9000000000);  // above int64: reported, kept
}

TEST(JsonMerge, MalformedDocumentsChangeNothing) {
    const std::string good = Serialize(Sample{});
    // "[1, 2]" and "42" are valid JSON, but a record is merged from an object, so they are refused
    // like the torn texts.
    const std::string cases[] = {
        "",
        "   ",
        "{",
        R"({"level": })",
        R"({"level": 1,})",
        "[1, 2]",
        "42",
        "nul",
        good.substr(0, good.size() / 2),
        std::string(100000, '['),
        "{\"a\": 1} trailing",
    };
    for (const std::string& text : cases) {
        Sample s;
        // Differs from the default 3, so a record reset to its defaults would be noticed as well
        // as an overwritten one.
        s.level = 77;
        const auto result = Merge(text, s);
        EXPECT_FALSE(result.parsed) << text.substr(0, 40);
        EXPECT_FALSE(result.parseError.empty());
        EXPECT_EQ(s.level, 77);
    }
    Sample s;
    // Unclosed brackets must end at the nesting limit with an ordinary error, however many follow.
    EXPECT_NE(Merge(std::string(1000, '['), s).parseError.find("nesting deeper than 256"), std::string::npos);
    EXPECT_NE(Merge("{\"level\": 1", s).parseError.find("line 1"), std::string::npos);
}

// Damaged save files, as a disk or an editor leaves them: the reader must never crash, and a document it
// rejects must not have changed the record halfway.
TEST(JsonMerge, MutatedDocumentsNeverCrashAndRejectedOnesChangeNothing) {
    const std::string good = Serialize(Sample{});
    // Mixes structural characters, digits and letters of the literals with a NUL, a control byte
    // and bytes that break UTF-8.
    static const char kNoise[] = "{}[]\",:0123456789.eE+-truefalsenull\\\0\x7F\xC3\xFF ";
    // The explicit length keeps the embedded NUL and what follows it; sizeof also counts the
    // terminator, hence the minus one.
    const std::string noise(kNoise, sizeof kNoise - 1);
    // Seeded, and used with a plain modulo rather than a library distribution, whose results may
    // differ between standard libraries.
    std::mt19937 random(99);
    int rejected = 0;
    for (int i = 0; i < 3000; ++i) {
        // Starts from the intact text each round so that damage does not pile up across rounds.
        std::string text = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        // A truncation can leave nothing, and the next random() % text.size() would then divide by
        // zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 4) {
                case 0:
                    text[at] = noise[random() % noise.size()];
                    break;
                case 1:
                    text.erase(at, 1 + random() % 8);
                    break;
                case 2:
                    text.insert(at, 1, noise[random() % noise.size()]);
                    break;
                default:
                    // Cuts the text off at this position, as an interrupted write would; position
                    // 0 empties it.
                    text.resize(at);
                    break;
            }
        }
        Sample s;
        // Level and wallet now differ from the good text, so a rejected document that had been
        // applied in part would show in the comparison.
        s.level = -1;
        s.wallet.clear();
        const std::string before = Serialize(s);
        const auto result = Merge(text, s);
        // Damage that still parses, such as a changed digit, may alter the record, so the
        // comparison is made for rejected texts.
        if (!result.parsed) {
            ++rejected;
            ASSERT_EQ(Serialize(s), before) << text;
        }
    }
    // Without a single rejection the comparison above would not have run, and the test would pass
    // having shown nothing.
    EXPECT_GT(rejected, 0);
}

TEST(JsonMerge, RoundTripsThroughItsOwnOutput) {
    Sample in;
    in.flag = false;
    in.level = -7;
    // Sends a control byte, characters that need escaping and non-ASCII letters through the writer
    // and back.
    in.name = "\x01 slash\\ quote\" tab\t ünï";
    in.mode = Mode::Random;
    in.pending = std::make_shared<Reward>(Reward{"k", 2, 3});
    // Zero rather than empty: the optional must come back holding 0, not null.
    in.best = 0;
    in.stages = {};
    in.wallet = {{"a", 0.1}, {"b", 1e300}};
    in.byLevel = {{-1, Reward{"x", 1, 1}}, {2, Reward{"y", 2, 2}}};
    const std::string text = Serialize(in);

    Sample out;
    // Maps merge by key and keep entries the text lacks. Left in place, the default "coins" and
    // "keys" and the entry under 7 would appear in the second text and make it differ.
    out.wallet.clear();
    out.byLevel.clear();
    ASSERT_TRUE(Merge(text, out).Ok());
    EXPECT_EQ(Serialize(out), text);
    EXPECT_EQ(out.name, in.name);
    EXPECT_EQ(out.pending->Multiplier, 3);
}

}  // namespace
