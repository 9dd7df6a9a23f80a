// Texts others chose on their way into the log: control characters, C1
// controls in UTF-8 and bytes of no character come out as \xNN; every
// other character stays as it was.
#include "host/text_util.h"

#include <gtest/gtest.h>

#include <string>

// Each case is checked twice: once against its expected form, and once by feeding that form back
// in. Every escape is written with printable ASCII only, as a backslash, an x and two uppercase
// hex digits.
TEST(LogText, ControlCharactersAndStrayBytesAreShownEscaped)
{
    // text is the input and logged the expected output; name only labels the case through
    // SCOPED_TRACE.
    const struct {
        const char *name;
        std::string text, logged;
    } cases[] = {
        {"plain text", "press_buttons a", "press_buttons a"},
        {"an empty text", "", ""},
        {"a terminal title sequence", "\x1b]0;X\x07", "\\x1B]0;X\\x07"},
        {"line breaks and tabs", "a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        {"a C1 control in UTF-8 (CSI)", "\xC2\x9B" "31m", "\\xC2\\x9B31m"},
        {"the first and last C1 controls", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},
        {"characters next to the C1 range stay", "\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
        {"three- and four-byte characters stay", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a stray continuation byte (a C1 control in Latin-1)", "a\x9B" "b", "a\\x9Bb"},
        {"a cut character at the end", "ok\xE2\x82", "ok\\xE2\\x82"},
        {"an overlong form", "\xC0\x9B", "\\xC0\\x9B"},
        {"an overlong three-byte form", "\xE0\x80\x9B", "\\xE0\\x80\\x9B"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a lead byte before an ESC", "\xC3\x1b[0m", "\\xC3\\x1B[0m"},
        {"a backslash stays", "a\\x41", "a\\x41"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cx::text::forLog(c.text), c.logged);
        EXPECT_EQ(cx::text::forLog(c.logged), c.logged) << "an escaped text has nothing left to escape";
    }
}

// A text cut to a byte budget never ends inside a character.
TEST(LogText, ACutEndsBetweenCharacters)
{
    // max is the byte budget and cut the expected length in bytes. For example, with "a" followed
    // by a four-byte character and a budget of 4, only "a" is kept, because that character would
    // end at byte 5.
    const struct {
        const char *name;
        std::string text;
        size_t max, cut;
    } cases[] = {
        {"shorter than the budget", "abc", 8, 3},
        {"exactly the budget", "abcd", 4, 4},
        {"ASCII cut at the budget", "abcdef", 4, 4},
        {"budget 0", "abc", 0, 0},
        {"the budget falls on a lead byte", "ab\xC3\xA9", 2, 2},
        {"inside a two-byte character", "ab\xC3\xA9z", 3, 2},
        {"after a two-byte character", "ab\xC3\xA9z", 4, 4},
        {"inside a four-byte character", "a\xF0\x9F\x98\x80z", 4, 1},
        {"a text of continuation bytes", "\x80\x80\x80\x80", 2, 0},
    };
    // utf8Cut returns a byte count, not a new string. When the budget falls inside a character,
    // the count drops back to that character's lead byte. A text made only of continuation bytes
    // gives 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cx::text::utf8Cut(c.text, c.max), c.cut);
    }
}

TEST(LogText, PrintedTextIsWholeAtAnyLength)
{
    EXPECT_EQ(cx::text::printed("%s %u, %08x", "inner", 7u, 0xBEEFu), "inner 7, 0000beef");
    // An empty argument must come out as an empty string.
    EXPECT_EQ(cx::text::printed("%s", ""), "");
    // Past the first buffer (512 bytes) the text is printed again whole.
    for (size_t length : {511u, 512u, 513u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        // The angle brackets at both ends show that no part of the text is lost when it is printed
        // a second time.
        EXPECT_EQ(cx::text::printed("<%s>", name.c_str()), "<" + name + ">");
    }
}
