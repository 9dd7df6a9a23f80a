// Bounded copy and append.
#include "common/compat_strl.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

struct CopyCase
{
    const char *src;
    size_t size;
    const char *stored;
};

TEST(CompatStrl, Copy)
{
    const CopyCase cases[] = {
        {"hello", 4, "hel"}, {"hello", 5, "hell"}, {"hello", 6, "hello"},
        {"hello", 16, "hello"}, {"hello", 1, ""}, {"", 4, ""},
    };
    for (const CopyCase &c : cases)
    {
        char buf[16];
        // Filling the buffer with 'X' lets the check below see whether any byte at or past size
        // was touched.
        memset(buf, 'X', sizeof buf);
        // The return is always the full source length, whatever the size, so a result of size or
        // more signals truncation: "hello" in 4 bytes stores "hel" and returns 5.
        EXPECT_EQ(strlcpy_retro__(buf, c.src, c.size), strlen(c.src));
        EXPECT_STREQ(buf, c.stored) << c.src << " in " << c.size;
        if (c.size < sizeof buf)
        {
            EXPECT_EQ(buf[c.size], 'X'); // nothing written past size
        }
    }
    char untouched[4] = "abc";
    // With size 0 nothing is written, not even a terminator, yet the source length 5 is still
    // returned.
    EXPECT_EQ(strlcpy_retro__(untouched, "hello", 0), 5u);
    EXPECT_STREQ(untouched, "abc");
}

struct CatCase
{
    const char *dest;
    const char *src;
    size_t size;
    const char *stored;
    size_t result;
};

TEST(CompatStrl, Append)
{
    const CatCase cases[] = {
        {"ab", "cde", 16, "abcde", 5}, {"ab", "cde", 4, "abc", 5}, {"ab", "cde", 3, "ab", 5},
        {"ab", "cde", 2, "ab", 5},     {"", "xyz", 3, "xy", 3},    {"ab", "", 8, "ab", 2},
    };
    for (const CatCase &c : cases)
    {
        char buf[16];
        memset(buf, 'X', sizeof buf);
        strcpy(buf, c.dest);
        // The expected result is the existing dest length plus the source length: "ab" + "cde"
        // gives 5 even at size 2, where the buffer is left as "ab".
        EXPECT_EQ(strlcat_retro__(buf, c.src, c.size), c.result);
        EXPECT_STREQ(buf, c.stored) << c.dest << "+" << c.src << " in " << c.size;
    }
}

} // namespace
