// The JSON value: parse errors with their byte offsets, the accepted forms,
// strings and escapes, the writer's numbers and quoting, and the value's
// lookups and mutators.
#include "host/neuro_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using cx::neuro::Json;
using cx::neuro::jsonQuote;

namespace {

// Wraps inner in depth opening and closing brackets, so nested(2, "1") is "[[1]]". The tables use
// it to probe the nesting limit: 33 levels around a number are refused at byte 33, where the
// number starts, while 33 empty levels and 32 levels around a number are accepted.
std::string nested(int depth, const std::string &inner)
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// A value that is neither null nor what any table input parses to, so a
// failed parse that wrote into the output would show.
Json sentinel()
{
    Json j = Json::object();
    j.set("keep", Json::string("me"));
    return j;
}

struct ErrorCase {
    std::string input;
    std::string error;
};

TEST(NeuroJson, BadInputFailsWithTheReasonAndByteOffsetAndLeavesTheOutputAlone)
{
    const std::vector<ErrorCase> cases = {
        {"", "unexpected end at byte 0"},
        {"   ", "unexpected end at byte 3"},
        {"{} x", "trailing characters at byte 3"},
        {"7 8", "trailing characters at byte 2"},
        {"[1,]", "unexpected character at byte 3"},
        {"[1 2]", "expected , or ] at byte 4"},
        {"{\"a\":1,}", "expected a key at byte 7"},
        {"{\"a\":1,", "expected a key at byte 7"},
        {"{1:2}", "expected a key at byte 1"},
        {"tru", "bad literal at byte 0"},
        {"nul", "bad literal at byte 0"},
        {"[fals]", "bad literal at byte 1"},
        {"-", "bad number at byte 1"},
        {"1e", "bad number at byte 2"},
        {"[1.2.3]", "bad number at byte 6"},
        {"--1", "bad number at byte 3"},
        {"x", "unexpected character at byte 0"},
        {"]", "unexpected character at byte 0"},
        {nested(33, "1"), "nested too deeply at byte 33"},
        {"[1", "unterminated array at byte 2"},
        {"[1,", "unexpected end at byte 3"},
        {"{\"a\"", "expected : at byte 4"},
        {"{\"a\" 1}", "expected : at byte 6"},
        {"{\"a\":1", "unterminated object at byte 6"},
        {"{\"a\":1 \"b\":2}", "expected , or } at byte 8"},
        {"{\"a\":", "unexpected end at byte 5"},
        {"\"abc", "unterminated string at byte 4"},
        {"\"abc\\", "unterminated string at byte 5"},
        {"\"a\tb\"", "control character in string at byte 3"},
        {std::string("\"a\0b\"", 5), "control character in string at byte 3"},
        {"\"\\x\"", "bad escape at byte 3"},
        {"\"\\u12\"", "short \\u escape at byte 3"},
        {"\"\\u12", "short \\u escape at byte 3"},
        {"\"\\u12g4\"", "bad \\u escape at byte 6"},
        {"\"\\ud83d\\u12\"", "short \\u escape at byte 9"},
        {"\"\\ud83d\\uzzzz\"", "bad \\u escape at byte 10"},
    };
    // SCOPED_TRACE tags each failure with the input that caused it, since the loop runs every case
    // under one test name.
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.input);
        Json out = sentinel();
        std::string error;
        EXPECT_FALSE(Json::parse(c.input, out, error));
        EXPECT_EQ(error, c.error);
        // Comparing against a fresh sentinel's dump catches both an overwrite and a partial fill
        // of out by the failed parse.
        EXPECT_EQ(out.dump(), sentinel().dump());
    }
}

struct ValueCase {
    std::string input;
    std::string dumped;
};

TEST(NeuroJson, AcceptedTextsParseToTheirValueAndWriteBackCompact)
{
    // Parsing is more lenient than strict JSON here: a leading plus, leading zeros, a bare leading
    // or trailing point, and an overflowing exponent are all taken. 1e999 becomes infinity, which
    // writes as null. Object keys come out in byte order, so "B" (0x42) sorts before "a" (0x61)
    // and "a" before "ab". A repeated key keeps its last value.
    const std::vector<ValueCase> cases = {
        {"null", "null"},
        {" true ", "true"},
        {"false", "false"},
        {" 7 ", "7"},
        {"+5", "5"},
        {"007", "7"},
        {".5", "0.5"},
        {"5.", "5"},
        {"-0", "-0"},
        {"1e999", "null"},
        {"-1E2", "-100"},
        {"\"a/b\"", "\"a/b\""},
        {"\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"/\\u0008\\u000c\\n\\r\\t\\\"\\\\\""},
        {"[ ]", "[]"},
        {"{ }", "{}"},
        {"[1, \"x\" ,[null],{}]", "[1,\"x\",[null],{}]"},
        {"{\"b\":1,\"a\":{\"c\":[true]}}", "{\"a\":{\"c\":[true]},\"b\":1}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"{\"ab\":1,\"a\":2,\"B\":3}", "{\"B\":3,\"a\":2,\"ab\":1}"},
        {"\r\n\t[1]\r\n\t", "[1]"},
        {nested(33, ""), nested(33, "")},
        {nested(32, "1"), nested(32, "1")},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.input);
        Json out;
        // Pre-filling error shows that a successful parse leaves the error string untouched rather
        // than clearing it.
        std::string error = "untouched";
        ASSERT_TRUE(Json::parse(c.input, out, error));
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(out.dump(), c.dumped);
        // What the writer produced reads back as the same value.
        Json again;
        // Re-parsing the compact output checks that every written form, escapes and exponents
        // included, is itself accepted and stable.
        ASSERT_TRUE(Json::parse(out.dump(), again, error));
        EXPECT_EQ(again.dump(), c.dumped);
    }
}

TEST(NeuroJson, ParsedValuesFillTheFieldsOfTheirKindOnly)
{
    Json out;
    std::string error;
    ASSERT_TRUE(Json::parse("{\"n\":2.5,\"s\":\"hi\",\"b\":true,\"a\":[1,2],\"z\":null}", out, error));
    EXPECT_EQ(out.type, Json::kObjectType);
    // Only the member list of the matching kind is filled. An object has members and no items, and
    // each scalar leaves the other kinds' fields at their defaults (0, empty, false).
    EXPECT_EQ(out.members.size(), 5u);
    EXPECT_TRUE(out.items.empty());
    EXPECT_EQ(out["n"].type, Json::kNumberType);
    EXPECT_EQ(out["n"].numberValue, 2.5);
    EXPECT_TRUE(out["n"].stringValue.empty());
    EXPECT_EQ(out["s"].type, Json::kStringType);
    EXPECT_EQ(out["s"].stringValue, "hi");
    EXPECT_EQ(out["s"].numberValue, 0);
    EXPECT_EQ(out["b"].type, Json::kBoolType);
    EXPECT_TRUE(out["b"].boolValue);
    ASSERT_EQ(out["a"].items.size(), 2u);
    EXPECT_EQ(out["a"].items[1].numberValue, 2);
    EXPECT_TRUE(out["a"].members.empty());
    EXPECT_EQ(out["z"].type, Json::kNullType);
    EXPECT_FALSE(out["z"].boolValue);
}

TEST(NeuroJson, UnicodeEscapesBecomeUtf8AndUnpairedSurrogatesReplacementCharacters)
{
    // A high surrogate followed by a low one combines into one four-byte UTF-8 sequence. A lone
    // high or low surrogate becomes U+FFFD, and whatever follows it (a plain byte, a non-surrogate
    // escape, another high surrogate, a \n) is decoded on its own. Raw bytes that are not escapes,
    // even invalid UTF-8, pass through unchanged.
    const std::vector<ValueCase> cases = {
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
        {"\"\\ud83d\"", "\xEF\xBF\xBD"},
        {"\"\\ude00\"", "\xEF\xBF\xBD"},
        {"\"\\ud83dx\"", "\xEF\xBF\xBDx"},
        {"\"\\ud83d\\u0041\"", "\xEF\xBF\xBD" "A"},
        {"\"\\ud83d\\ud83d\\ude00\"", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"\"\\ud83d\\n\"", "\xEF\xBF\xBD\n"},
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u20AC\"", "\xE2\x82\xAC"},
        {"\"\\u0000\"", std::string(1, '\0')},
        {"\"\xC3\xA9\x7F\xFF\"", "\xC3\xA9\x7F\xFF"},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.input);
        Json out;
        std::string error;
        ASSERT_TRUE(Json::parse(c.input, out, error)) << error;
        EXPECT_EQ(out.type, Json::kStringType);
        EXPECT_EQ(out.stringValue, c.dumped);
    }
}

TEST(NeuroJson, NumbersAreWrittenWholeOrWithSeventeenDigits)
{
    // Whole values write without a point: 1e15 prints all its digits, while 1e17 and 1e20 take
    // exponent form. Other values use 17 significant digits, so 0.1 becomes 0.10000000000000001.
    // NaN and both infinities write as null.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1, "1"},
        {42, "42"},
        {-0.0, "-0"},
        {0.1, "0.10000000000000001"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {999999999999999, "999999999999999"},
        {1e15, "1000000000000000"},
        {1e17, "1e+17"},
        {1e20, "1e+20"},
        {1e-7, "9.9999999999999995e-08"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Json::number(c.value).dump(), c.text);
        // Non-finite values are skipped here because they write as null and cannot read back as
        // numbers.
        if (std::isfinite(c.value)) {
            Json back;
            std::string error;
            ASSERT_TRUE(Json::parse(c.text, back, error));
            EXPECT_EQ(back.numberValue, c.value);
            // The equality check alone cannot tell -0 from 0, so the sign bit is compared
            // separately.
            EXPECT_EQ(std::signbit(back.numberValue), std::signbit(c.value));
        }
    }
}

TEST(NeuroJson, QuoteEscapesQuotesBackslashesAndControlBytesOnly)
{
    const std::vector<ValueCase> cases = {
        {"", "\"\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t", "\"\\n\\r\\t\""},
        {"\x01\x08\x0c\x1b\x1f", "\"\\u0001\\u0008\\u000c\\u001b\\u001f\""},
        {std::string(1, '\0'), "\"\\u0000\""},
        {"a/b", "\"a/b\""},
        {"\x7F\xC3\xA9\xFF", "\"\x7F\xC3\xA9\xFF\""},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.dumped);
        EXPECT_EQ(jsonQuote(c.input), c.dumped);
        // The literal reads back as the same bytes.
        Json back;
        std::string error;
        ASSERT_TRUE(Json::parse(c.dumped, back, error)) << error;
        EXPECT_EQ(back.stringValue, c.input);
    }
}

TEST(NeuroJson, BuiltValuesWriteInKeyOrderWithoutWhitespace)
{
    Json root = Json::object();
    Json list = Json::array();
    // push and set return the value itself, so calls chain. A default-constructed Json is null.
    list.push(Json::number(1)).push(Json::string("two")).push(Json()).push(Json::boolean(false));
    root.set("b", Json::boolean(true)).set("a", std::move(list)).set("", Json::object());
    // The empty key sorts first because it is a prefix of every other key.
    EXPECT_EQ(root.dump(), "{\"\":{},\"a\":[1,\"two\",null,false],\"b\":true}");
    // Replacing a member keeps its place in key order.
    root.set("a", Json::number(3));
    EXPECT_EQ(root.dump(), "{\"\":{},\"a\":3,\"b\":true}");
}

TEST(NeuroJson, LookupNeverInsertsAndWrongKindsAreLeftAlone)
{
    Json obj = Json::object();
    obj.set("x", Json::number(1));
    EXPECT_EQ(obj["x"].numberValue, 1);
    EXPECT_EQ(obj["missing"].type, Json::kNullType);
    EXPECT_EQ(obj.members.size(), 1u);

    // Every miss is the same shared null.
    const Json *null = &obj["missing"];
    // On any value that is not an object, a lookup yields the same shared null that a missing key
    // gives. set on such a value does nothing, so it stays as it was.
    for (const Json &v : {Json::array(), Json::string("x"), Json(), Json::number(1), Json::boolean(true)}) {
        EXPECT_EQ(&v["x"], null);
        Json changed = v;
        changed.set("k", Json::number(2));
        EXPECT_TRUE(changed.members.empty());
        EXPECT_EQ(changed.dump(), v.dump());
    }
    // push on a value that is not an array is likewise ignored, leaving its items empty and its
    // dump unchanged.
    for (const Json &v : {Json::object(), Json::string("x"), Json(), Json::number(1)}) {
        Json changed = v;
        changed.push(Json::number(2));
        EXPECT_TRUE(changed.items.empty());
        EXPECT_EQ(changed.dump(), v.dump());
    }
}

TEST(NeuroJson, CopiesAreDeepAndMovesLeaveTheSourceNull)
{
    Json a = Json::object();
    a.set("list", Json::array().push(Json::number(1)));
    // The copy takes the nested list by value, so adding a member to it leaves a unchanged.
    Json copy = a;
    copy.set("extra", Json::boolean(true));
    EXPECT_EQ(a.dump(), "{\"list\":[1]}");
    EXPECT_EQ(copy.dump(), "{\"extra\":true,\"list\":[1]}");

    Json moved = std::move(copy);
    EXPECT_EQ(moved.dump(), "{\"extra\":true,\"list\":[1]}");
    // After a move the source is reset to null with empty members, for construction and assignment
    // alike.
    EXPECT_EQ(copy.type, Json::kNullType);  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(copy.members.empty());

    Json n = Json::number(5);
    Json target;
    target = std::move(n);
    EXPECT_EQ(target.numberValue, 5);
    EXPECT_EQ(n.type, Json::kNullType);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(n.numberValue, 0);
}

TEST(NeuroJson, ParseNeverReadsPastTheInput)
{
    // Cut points inside every token of a document: each prefix must fail
    // (or succeed) within its own bytes, never run on into what follows.
    const std::string doc = "{\"k\":[true,false,null,-1.5e3,\"\\ud83d\\ude00\\n\"]}";
    // The document opens with '{', so no proper prefix is a complete value and each must fail with
    // a non-empty error. Cut points fall inside literals, the number, the escapes and the
    // surrogate pair.
    for (size_t n = 0; n < doc.size(); n++) {
        const std::string prefix = doc.substr(0, n);
        Json out;
        std::string error;
        EXPECT_FALSE(Json::parse(prefix, out, error)) << prefix;
        EXPECT_FALSE(error.empty());
    }
    Json out;
    std::string error;
    EXPECT_TRUE(Json::parse(doc, out, error)) << error;
}

}  // namespace
