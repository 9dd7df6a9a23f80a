// UTF-8 / UTF-16 conversions, the local-code-page copies and the UTF-8 open.
#include "common/encoding_utf.h"
#include "common/fopen_utf8.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Copies a NUL-terminated UTF-16 string into a vector for comparison, stopping at the first zero
// unit; a null pointer gives an empty vector.
std::vector<uint16_t> Units(const uint16_t *s)
{
    std::vector<uint16_t> v;
    while (s && *s)
        v.push_back(*s++);
    return v;
}

struct Case
{
    const char *utf8;
    std::vector<uint16_t> utf16;
};

TEST(EncodingUtf, Utf8ToUtf16)
{
    // Malformed input becomes U+FFFD, one per rejected byte rather than one per sequence: the
    // encoded surrogate ED A0 80 yields three replacements, and the truncated E2 82 yields two.
    const Case cases[] = {
        {"A", {0x41}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}}, // beyond the BMP: a surrogate pair
        {"\xFF" "a", {0xFFFD, 'a'}},            // a byte that starts nothing
        {"\xC0\x80", {0xFFFD, 0xFFFD}},         // overlong NUL
        {"\xE2\x82", {0xFFFD, 0xFFFD}},         // cut short
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // an encoded surrogate
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.utf8);
        uint16_t *w = utf8_to_utf16_string_alloc(c.utf8);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Units(w), c.utf16);
        free(w);
    }
    // Empty input gives null, not an allocated empty string, just like a null pointer.
    EXPECT_EQ(utf8_to_utf16_string_alloc(""), nullptr);
    EXPECT_EQ(utf8_to_utf16_string_alloc(nullptr), nullptr);
}

TEST(EncodingUtf, Utf16ToUtf8)
{
    // Valid texts come back as they went in.
    const char *round[] = {"A", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80 x"};
    for (const char *s : round)
    {
        uint16_t *w = utf8_to_utf16_string_alloc(s);
        ASSERT_NE(w, nullptr);
        char *back = utf16_to_utf8_string_alloc(w);
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back, s);
        free(back);
        free(w);
    }
    // 0xD83D is followed by 'b', not a low surrogate, so it is unpaired and comes out as the three
    // bytes EF BF BD between 'a' and 'b'.
    const uint16_t lone[] = {'a', 0xD83D, 'b', 0};
    char *r = utf16_to_utf8_string_alloc(lone);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, "a\xEF\xBF\xBD" "b");
    free(r);
    const uint16_t empty[] = {0};
    EXPECT_EQ(utf16_to_utf8_string_alloc(empty), nullptr);
    EXPECT_EQ(utf16_to_utf8_string_alloc(nullptr), nullptr);
}

TEST(EncodingUtf, CountedConversionStopsAtBadSurrogates)
{
    struct ConvCase
    {
        std::vector<uint16_t> in;
        bool ok;
        size_t bytes;
    };
    // bytes is the UTF-8 length produced; on failure it covers only the units before the bad one.
    // For example, 'a' then a lone low surrogate gives 1, and 0xE9 plus the euro sign give 2 + 3 =
    // 5.
    const ConvCase cases[] = {
        {{'h', 'i'}, true, 2},
        {{0xE9, 0x20AC}, true, 5},
        {{0xD83D, 0xDE00}, true, 4},
        {{'a', 0xDE00, 'b'}, false, 1},   // lone low surrogate
        {{0xDE00, 0xD83D}, false, 0},     // reversed pair
        {{'a', 0xD83D}, false, 1},        // high surrogate at the end
        {{}, true, 0},
    };
    for (const ConvCase &c : cases)
    {
        size_t counted = 0;
        // A null output pointer asks only for the count; the real conversion below must report the
        // same count and result.
        EXPECT_EQ(utf16_conv_utf8(nullptr, &counted, c.in.data(), c.in.size()), c.ok);
        EXPECT_EQ(counted, c.bytes);
        uint8_t out[16];
        size_t n = sizeof out;
        EXPECT_EQ(utf16_conv_utf8(out, &n, c.in.data(), c.in.size()), c.ok);
        EXPECT_EQ(n, c.bytes);
    }
    // Too small an output stops too.
    const uint16_t euro[] = {0x20AC};
    uint8_t out[2];
    size_t n = sizeof out;
    // The euro sign needs three bytes, one more than the two offered.
    EXPECT_FALSE(utf16_conv_utf8(out, &n, euro, 1));
}

TEST(EncodingUtf, Utf16ToBoundedString)
{
    const uint16_t text[] = {'a', 0xE9, 'b', 0};
    char buf[8];
    EXPECT_TRUE(utf16_to_char_string(text, buf, sizeof buf));
    EXPECT_STREQ(buf, "a\xC3\xA9" "b");
    char small[3];
    // 'a' takes 1 byte, 0xE9 takes 2, and the terminator takes 1, which is 4 in all, more than 3.
    EXPECT_FALSE(utf16_to_char_string(text, small, sizeof small));
    EXPECT_EQ(strlen(small), 1u); // never a split character
    // A null source fails but still leaves the output an empty string.
    EXPECT_FALSE(utf16_to_char_string(nullptr, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
}

TEST(EncodingUtf, LocalCodePageIsUtf8)
{
    const char *text = "Jaguar \xC3\xA9t\xC3\xA9";
    char *a = utf8_to_local_string_alloc(text);
    char *b = local_to_utf8_string_alloc(text);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a, text);
    EXPECT_STREQ(b, text);
    // The result has the same text but is a separate allocation, which the caller frees.
    EXPECT_NE(a, text);
    free(a);
    free(b);
    EXPECT_EQ(utf8_to_local_string_alloc(""), nullptr);
    EXPECT_EQ(local_to_utf8_string_alloc(nullptr), nullptr);
}

using FopenUtf8Test = TempDirTest;

TEST_F(FopenUtf8Test, OpensUtf8Names)
{
    std::string p = Path("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.bin");
    // The name holds two- and three-byte UTF-8 characters; the file written through it is read
    // back by the fixture's own routine.
    FILE *f = fopen_utf8(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("ok", f);
    fclose(f);
    EXPECT_EQ(ReadFile(p), "ok");
    // An empty or null path, an empty mode and a missing file opened for reading all give null.
    EXPECT_EQ(fopen_utf8("", "rb"), nullptr);
    EXPECT_EQ(fopen_utf8(nullptr, "rb"), nullptr);
    EXPECT_EQ(fopen_utf8(p.c_str(), ""), nullptr);
    EXPECT_EQ(fopen_utf8(Path("missing").c_str(), "rb"), nullptr);
}

} // namespace
