// The one line splitter every text file reader walks: a line runs up to a
// line feed, a final line feed starts no empty line, and a carriage return
// stays for the reader to drop.
#include "host/text_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> out;
    for (const std::string_view line : cx::text::lines(text))
        out.emplace_back(line);
    return out;
}

} // namespace

TEST(TextLines, SplitsAtEachLineFeed)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char *name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"an empty text", "", {}},
        {"one line without a feed", "a=1", {"a=1"}},
        {"one line with a feed", "a=1\n", {"a=1"}},
        {"two lines, the last without a feed", "a\nb", {"a", "b"}},
        {"an empty line between", "a\n\nb\n", {"a", "", "b"}},
        {"a lone feed", "\n", {""}},
        {"two feeds", "\n\n", {"", ""}},
        {"an empty line at the end before the final feed", "a\n\n", {"a", ""}},
        {"carriage returns stay", "a\r\nb\r\n", {"a\r", "b\r"}},
        {"a NUL is part of its line", std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.text), c.lines);
    }
}

TEST(TextLines, LinesAreViewsIntoTheText)
{
    const std::string text = "first\nsecond";
    std::vector<const char *> starts;
    for (const std::string_view line : cx::text::lines(text))
        starts.push_back(line.data());
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], text.data());
    EXPECT_EQ(starts[1], text.data() + 6);
}
