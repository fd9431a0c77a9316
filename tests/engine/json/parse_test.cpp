/*
 * Pins down how JSON text becomes values in two forms, the tree from Parse and the flat Document
 * from ParseDocument. The tests feed in literal text, check that the result holds a value, then
 * compare kinds, converted numbers, unescaped strings and member order. Rejected text must carry
 * its position in the error, and both entry points are expected to word the same mistake alike.
 */
#include <engine/json/document.h>
#include <engine/json/value.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using engine::json::Kind;
using engine::json::Parse;

struct Accepted {
    const char* name;
    std::string text;
    Kind kind;
};

TEST(JsonParse, AcceptsEveryKindWithTheNumberKindTheTextHad) {
    // The kind follows spelling and range, not the value: "1E+2" is a Float although 100 is whole,
    // "-0" stays signed, and 18446744073709551616, one past the largest uint64, falls back to
    // Float.
    const Accepted cases[] = {
        {"Null", "null", Kind::Null},
        {"True", " true ", Kind::Bool},
        {"NonNegativeIntegerIsUnsigned", "42", Kind::UInt},
        {"NegativeIntegerIsSigned", "-42", Kind::Int},
        {"MinusZeroIsAnInteger", "-0", Kind::Int},
        {"AboveUnsignedIsANumber", "18446744073709551616", Kind::Float},
        {"BelowSignedIsANumber", "-9223372036854775809", Kind::Float},
        {"Fraction", "0.5", Kind::Float},
        {"Exponent", "1E+2", Kind::Float},
        {"TinyReadsAsZero", "1e-400", Kind::Float},
        {"String", "\"a\"", Kind::String},
        {"EmptyArray", "[ ]", Kind::Array},
        {"EmptyObject", "{\r\n\t}", Kind::Object},
        {"ByteOrderMark", "\xEF\xBB\xBF{}", Kind::Object},
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(c.text);
        ASSERT_TRUE(parsed) << c.name << ": " << parsed.error;
        EXPECT_EQ(parsed.value.GetKind(), c.kind) << c.name;
    }
    // The outermost integers still read exactly; one step further out, both became Float in the
    // table above.
    EXPECT_EQ(Parse("18446744073709551615").value.GetUInt(), 18446744073709551615u);
    EXPECT_EQ(Parse("-9223372036854775808").value.GetInt(), INT64_MIN);
    // Underflow is accepted and rounds to zero, whereas an overflow such as 1e400 is among the
    // rejected texts below.
    EXPECT_EQ(Parse("1e-400").value.GetDouble(), 0.0);
    const auto f = Parse("7.599999904632568").value;
    EXPECT_EQ(f.GetText(), "7.599999904632568");  // a float member reads the decimal, not the double
    EXPECT_EQ(f.GetDouble(), 7.599999904632568);
}

TEST(JsonParse, StringsUnescapeAndKeepValidUtf8) {
    // The raw string hands the escapes to the parser untouched. The third item is a surrogate pair
    // that must join into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in
    // UTF-8.
    const auto s = Parse(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20AC", "\ud83d\ude00", "\u0000", "é€😀"])");
    ASSERT_TRUE(s) << s.error;
    const auto& items = s.value.Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].GetText(), "a\"\\/\b\f\n\r\t");
    EXPECT_EQ(items[1].GetText(), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(items[2].GetText(), "\xF0\x9F\x98\x80");
    // Built from a count because a plain "\0" literal would end at its first byte and compare as
    // an empty string.
    EXPECT_EQ(items[3].GetText(), std::string(1, '\0'));
    EXPECT_EQ(items[4].GetText(), "é€😀");
}

TEST(JsonParse, ObjectsKeepOrderAndDuplicatesAndTheLastOneWins) {
    const auto o = Parse(R"({"b": 1, "a": {"x": [1, [2, {}]]}, "b": 2})");
    ASSERT_TRUE(o) << o.error;
    const auto& members = o.value.Members();
    // Both "b" members stay in the list; it is Find that settles on the last one.
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].key, "b");
    EXPECT_EQ(members[1].key, "a");
    EXPECT_EQ(o.value.Find("b")->GetUInt(), 2u);
    const auto& x = o.value.Find("a")->Find("x")->Items();
    ASSERT_EQ(x.size(), 2u);
    EXPECT_EQ(x[1].Items()[1].GetKind(), Kind::Object);
}

TEST(JsonParse, RejectsWhatStrictJsonDoesNotAllowAndSaysWhere) {
    // The byte cases near the end are invalid UTF-8: C0 AF is an overlong form, ED A0 80 encodes a
    // surrogate, F4 90 80 80 lies above U+10FFFF, E2 82 is cut short and 80 is a continuation byte
    // without a lead.
    const char* cases[] = {
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "1e400",
        "-1e400",
        "tru",
        "nulll",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "[1 2]",
        "'a'",
        "\"a",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"\\ud83d\\u0041\"",
        "\"\t\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"",
        "\"\x80\"",
        "[] []",
        "// c\n{}",
        "[NaN]",
    };
    for (const char* text : cases) {
        const auto parsed = Parse(text);
        EXPECT_FALSE(parsed) << text;
        // Holds for the two-line "// c\n{}" as well, because the comment is refused before its
        // line ends.
        EXPECT_NE(parsed.error.find("at line 1, column"), std::string::npos) << text << ": " << parsed.error;
    }
    // Lines and columns count from 1: two spaces, three characters for the quoted key, a colon and
    // a space put the x in column 8.
    EXPECT_NE(Parse("{\n  \"a\": 1,\n  \"b\": x\n}").error.find("line 3, column 8"), std::string::npos)
        << Parse("{\n  \"a\": 1,\n  \"b\": x\n}").error;
    // The limit is inclusive: 256 levels pass and 257 fail.
    EXPECT_TRUE(Parse(std::string(256, '[') + std::string(256, ']')));
    EXPECT_NE(Parse(std::string(257, '[') + std::string(257, ']')).error.find("nesting deeper than 256"),
              std::string::npos);
}

}  // namespace

// The flat form the save merge reads: siblings found past nested containers, the last duplicate found,
// and unescaped strings still readable after the document moved (they live in its own buffer).
TEST(JsonDocument, WalksNestedContainersAndKeepsUnescapedStringsAcrossAMove) {
    // The first "a" holds nested containers, so reaching the members after it means getting past a
    // whole subtree.
    const std::string text =
        R"({"a": [1, {"x": [[]], "y": "q\"\u00e9"}, -2.50], "b\n": true, "a": {"k": null}})";
    engine::json::DocumentResult parsed = engine::json::ParseDocument(text);
    ASSERT_TRUE(parsed) << parsed.error;
    // Moved before the first read, so the checks below all run on the new owner.
    const engine::json::Document doc = std::move(parsed.document);
    const auto root = doc.Root();
    ASSERT_EQ(root.Members().size(), 3u);
    // Joining the keys checks order, duplicates and the unescaped newline in one comparison.
    std::string keys;
    for (const auto& member : root.Members()) {
        keys += std::string(member.key) + "|";
    }
    EXPECT_EQ(keys, "a|b\n|a|");
    const auto last = root.Find("a");
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->IsObject()) << "the later duplicate wins";
    EXPECT_TRUE(last->Find("k")->IsNull());
    EXPECT_FALSE(last->Find("missing"));
    EXPECT_TRUE(root.Find("b\n")->GetBool());

    // Find would give the later duplicate, so the first "a" is reached by iteration.
    const auto first = root.Members().begin();
    const auto items = (*first).value.Items();
    ASSERT_EQ(items.size(), 3u);
    std::vector<engine::json::Document::Ref> list;
    for (const auto item : items) {
        list.push_back(item);
    }
    EXPECT_EQ(list[0].GetUInt(), 1u);
    EXPECT_EQ(list[1].Find("y")->GetText(), "q\"\xC3\xA9");
    EXPECT_EQ(list[1].Find("x")->Items().size(), 1u);
    EXPECT_EQ(list[2].GetDouble(), -2.5);
    // The text keeps the trailing zero of the source, which the double cannot show.
    EXPECT_EQ(list[2].GetText(), "-2.50");
    EXPECT_EQ(engine::json::ParseDocument("[1,]").error, Parse("[1,]").error);
}
