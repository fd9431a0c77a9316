/*
 * Checks the ordered Dictionary first, then the SerializableDictionary built on the same
 * behaviour. The serializable form has two routes out: OnBeforeSerialize copies entries into
 * parallel key and value arrays, which OnAfterDeserialize turns back into entries, while the JSON
 * serializer writes the entries directly as members of one object. Insertion order matters
 * throughout, so most checks compare ordered lists of pairs rather than single lookups.
 */
#include "records.h"

#include <fw/data/dictionary.h>
#include <fw/data/serializable_dictionary.h>

#include <engine/json/serializer.h>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using fw::data::Dictionary;
using fw::data::SerializableDictionary;
using fw::data::SerializableDictionaryStorage;

// Flattens a map into a vector in iteration order, so one equality check covers keys, values and
// order together.
template <class Map>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> Entries(const Map& map) {
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> out;
    for (const auto& [key, value] : map) {
        out.emplace_back(key, value);
    }
    return out;
}

using StringInt = std::vector<std::pair<std::string, int>>;

TEST(Dictionary, EnumeratesInInsertionOrderThroughReplaceRemoveAndReAdd) {
    // The order starts as c, a, b. Replacing a moves nothing, removing c leaves a, b, and the two
    // later inserts append c and d. The value of d is 5 because the default it starts from is 0.
    Dictionary<std::string, int> d{{"c", 1}, {"a", 2}, {"b", 3}};
    d.Set("a", 20);  // keeps its place
    d.Remove("c");
    d.Set("c", 4);  // back at the end
    d["d"] += 5;    // inserts a default first
    EXPECT_EQ(Entries(d), (StringInt{{"a", 20}, {"b", 3}, {"c", 4}, {"d", 5}}));
    EXPECT_EQ(d.Keys(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(d.Values(), (std::vector<int>{20, 3, 4, 5}));
    // Matches the whole pair, so the right key with another value does not count.
    EXPECT_TRUE(d.Contains({"b", 3}));
    EXPECT_FALSE(d.Contains({"b", 4}));
    EXPECT_FALSE(d.Remove("zz"));
}

TEST(Dictionary, MissesAndDuplicatesAreErrorsNamingTheKey) {
    Dictionary<int, std::string> d;
    d.Add(7, "x");
    // The messages are part of what is tested, so the exceptions are caught by hand. FAIL returns
    // from the test if no exception was thrown.
    try {
        d.Add(7, "y");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "an entry with the key \"7\" already exists");
    }
    try {
        d.At(8);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "the key \"8\" is not in the dictionary");
    }
    // A preset value shows that a failed lookup leaves the output argument alone.
    std::string out = "unchanged";
    EXPECT_FALSE(d.TryGetValue(8, out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(d.TryGetValue(7, out));
    EXPECT_EQ(out, "x");
    EXPECT_EQ(d.Find(8), nullptr);
}

TEST(Dictionary, CopiesAreIndependentAndCopyToChecksRoom) {
    // Held on the heap so that reset really destroys the source. A copy that kept pointers or
    // iterators into the source's entries would then be using freed memory.
    auto original =
        std::make_unique<Dictionary<std::string, int>>(Dictionary<std::string, int>{{"a", 1}, {"b", 2}});
    Dictionary<std::string, int> copy = *original;
    Dictionary<std::string, int> assigned;
    assigned = copy;
    original.reset();  // the copies must not point into the original's entries
    copy.Set("a", 10);
    EXPECT_EQ(assigned.At("a"), 1);
    EXPECT_EQ(copy.At("a"), 10);
    // The lookup and the removal below show that the moved-to dictionary can still find its
    // entries by key, not just list them.
    Dictionary<std::string, int> moved = std::move(copy);
    EXPECT_EQ(moved.At("b"), 2);
    moved.Remove("b");
    EXPECT_EQ(Entries(moved), (StringInt{{"a", 10}}));

    std::array<std::pair<std::string, int>, 3> array{};
    // Two entries written from index 1 fill slots 1 and 2 exactly. Starting at 2 leaves one slot
    // for two entries, and 4 lies beyond the end of the array, so both of those throw.
    assigned.CopyTo(array, 1);
    EXPECT_EQ(array[1], (std::pair<std::string, int>{"a", 1}));
    EXPECT_EQ(array[2], (std::pair<std::string, int>{"b", 2}));
    EXPECT_THROW(assigned.CopyTo(array, 2), std::out_of_range);
    EXPECT_THROW(assigned.CopyTo(array, 4), std::out_of_range);
}

TEST(SerializableDictionary, MirrorsIntoArraysAndRebuildsDroppingThem) {
    SerializableDictionary<std::string, int> d{{"a", 1}, {"b", 2}};
    d.OnBeforeSerialize();
    // An assertion rather than an expectation, because the next lines dereference both optionals.
    ASSERT_TRUE(d.SerializedKeys() && d.SerializedValues());
    EXPECT_EQ(*d.SerializedKeys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*d.SerializedValues(), (std::vector<int>{1, 2}));

    d.Clear();  // what a fresh holder looks like before the engine fills the arrays back in
    d.OnAfterDeserialize();
    EXPECT_EQ(Entries(d), (StringInt{{"a", 1}, {"b", 2}}));
    EXPECT_FALSE(d.SerializedKeys().has_value());
    EXPECT_FALSE(d.SerializedValues().has_value());
}

TEST(SerializableDictionary, RebuildRules) {
    SerializableDictionary<std::string, int> d{{"keep", 9}};

    d.SerializedKeys() = std::vector<std::string>{"x", "y", "z"};
    d.SerializedValues() = std::vector<int>{1, 2};
    d.OnAfterDeserialize();  // lengths differ: nothing changes, the arrays stay
    EXPECT_EQ(Entries(d), (StringInt{{"keep", 9}}));
    EXPECT_EQ(d.SerializedKeys()->size(), 3u);

    // The three keys from the previous step are still present, so this leaves keys without any
    // values.
    d.SerializedValues().reset();
    d.OnAfterDeserialize();  // an array is missing: nothing changes
    EXPECT_EQ(Entries(d), (StringInt{{"keep", 9}}));

    d.SerializedKeys() = std::vector<std::string>{"x", "y", "x"};
    d.SerializedValues() = std::vector<int>{1, 2, 3};
    d.OnAfterDeserialize();  // cleared first; a repeated key keeps its last value
    // The repeated x takes the value 3 but stays in first place, just as Set replaces a value
    // without moving its entry.
    EXPECT_EQ(Entries(d), (StringInt{{"x", 3}, {"y", 2}}));
}

TEST(SerializableDictionary, StorageFormWrapsEachValue) {
    using Lists = std::vector<int>;
    // Each list sits in the data member of a wrapper, so the value array holds ListStorage objects
    // rather than bare lists.
    struct ListStorage : SerializableDictionaryStorage<Lists> {};
    SerializableDictionary<int, Lists, ListStorage> d{{1, {1, 2}}, {2, {}}};
    d.OnBeforeSerialize();
    ASSERT_EQ(d.SerializedValues()->size(), 2u);
    EXPECT_EQ((*d.SerializedValues())[0].data, (Lists{1, 2}));
    (*d.SerializedValues())[1].data = {7};
    // Key 2 was mirrored with an empty list. The edit above touches only the array, so finding {7}
    // afterwards proves that the rebuild unwraps the stored value.
    d.OnAfterDeserialize();
    EXPECT_EQ(d.At(2), Lists{7});
    // Unwraps one element of a given value array by index; a default wrapper yields an empty list.
    EXPECT_EQ(d.GetValue({ListStorage{}}, 0), Lists{});
}

TEST(SerializableDictionary, CopyFromReplacesEverything) {
    // The key old must disappear and b must take its new value, which tells a replacement from a
    // merge.
    SerializableDictionary<std::string, int> d{{"old", 1}, {"b", 0}};
    d.CopyFrom(Dictionary<std::string, int>{{"b", 2}, {"c", 3}});
    EXPECT_EQ(Entries(d), (StringInt{{"b", 2}, {"c", 3}}));
    const fw::data::SerializableDictionaryRoot& untyped = d;
    EXPECT_EQ(untyped.Count(), 2u);
    EXPECT_FALSE(untyped.IsReadOnly());
}

// Covers both kinds of key and value: text to text, and integers to nested records. The JSON names
// differ from the member names, so the output must come from Fields.
struct Tables {
    static constexpr std::string_view kTypeName = "Test.Tables";
    fw::data::SerializableDictionary<std::string, std::string> equipped;
    fw::data::SerializableDictionary<std::int32_t, fw_data_test::LevelRewardData> byId;
    template <class V>
    void Fields(V& v) {
        v("EquippedItemIds", equipped);
        v("ById", byId);
    }
};

TEST(SerializableDictionary, IsAJsonObjectOfItsEntriesAndMergesByKey) {
    Tables t;
    t.equipped.Set("current_item", "drill_2");
    t.equipped.Set("skin", "red");
    // JSON member names are strings, so the integer key is written as "-3" and must be parsed back
    // to -3 by the merge.
    t.byId.Set(-3, {"coins", 5, 1});
    const std::string text = engine::json::Serialize(t);
    EXPECT_EQ(text, R"({
  "$type": "Test.Tables, DrillRun",
  "EquippedItemIds": {
    "$type": "Framework.Data.SerializableDictionary<string,string>, DrillRun",
    "current_item": "drill_2",
    "skin": "red"
  },
  "ById": {
    "$type": "Framework.Data.SerializableDictionary<int32,Core.LevelSystem.Saves.LevelRewardData>, DrillRun",
    "-3": {
      "$type": "Core.LevelSystem.Saves.LevelRewardData, DrillRun",
      "ItemId": "coins",
      "Count": 5,
      "Multiplier": 1
    }
  }
})");

    Tables back;
    // The text has no default_only, so that entry survives. The existing skin changes from blue to
    // red in place, and current_item is appended, which gives an order different from the text's.
    back.equipped.Set("default_only", "x");
    back.equipped.Set("skin", "blue");
    ASSERT_TRUE(engine::json::Merge(text, back).Ok());
    EXPECT_EQ(Entries(back.equipped),
              (std::vector<std::pair<std::string, std::string>>{
                  {"default_only", "x"}, {"skin", "red"}, {"current_item", "drill_2"}}));
    EXPECT_EQ(back.byId.At(-3).Count, 5);
    // Type names are built from their arguments: int becomes int32 and a vector becomes
    // Engine.Json.List. A custom storage type adds a third argument, which the two-argument names
    // above do not have.
    EXPECT_EQ((SerializableDictionary<int, std::vector<int>,
                                      SerializableDictionaryStorage<std::vector<int>>>::JsonTypeName()),
              "Framework.Data.SerializableDictionary<int32,Engine.Json.List<int32>,"
              "Framework.Data.SerializableDictionaryStorage<Engine.Json.List<int32>>>");
}

}  // namespace
