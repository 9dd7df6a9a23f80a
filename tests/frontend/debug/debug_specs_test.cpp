// The texts of --break and --watch: processor prefixes, locations kept as
// typed, lengths and access kinds in either order, and the exact reasons a
// text is refused.
#include "debug/debug_specs.h"

#include <gtest/gtest.h>

namespace {

// Each successful text must set both fields and leave the error string alone, and a target of -1
// means no processor prefix was given.
TEST(DebugSpecs, BreakArguments)
{
    // Targets 0, 1 and 2 are the 68k, GPU and DSP as these cases spell them. Prefixes match
    // without regard to case, and the 68k has three spellings. The location after the first ':' is
    // kept byte for byte, '$' and spaces included.
    const struct {
        const char *text;
        int32_t target;
        const char *location;
    } cases[] = {
        {"GPU:F03010", 1, "F03010"},
        {"68k:802000", 0, "802000"},
        {"m68k:802000", 0, "802000"},
        {"68000:802000", 0, "802000"},
        {"M68K:main", 0, "main"},
        {"dsp:F1B000", 2, "F1B000"},
        {"Dsp:$F1B000", 2, "$F1B000"},
        {"0x802000", -1, "0x802000"},
        {"main_loop+1A", -1, "main_loop+1A"},
        {"gpu:a:b", 1, "a:b"},      // only the first ':' ends the prefix
        {"68k: main ", 0, " main "}, // neither trimmed nor split
    };
    for (const auto &c : cases) {
        // The fields start at values no case expects, so a field the parser failed to write would
        // show up as 7 or "earlier".
        cx::BreakSpec spec;
        spec.target = 7;
        spec.location = "earlier";
        std::string error = "untouched";
        EXPECT_TRUE(cx::parseBreakSpec(c.text, spec, error)) << c.text << ": " << error;
        EXPECT_EQ(spec.target, c.target) << c.text;
        EXPECT_EQ(spec.location, c.location) << c.text;
        EXPECT_EQ(error, "untouched") << c.text;
    }
}

// A refused text yields the exact message and leaves the location empty, even though it held
// "earlier" beforehand.
TEST(DebugSpecs, BreakArgumentsRefused)
{
    // The prefix is judged before the location. So ':' names an empty processor rather than a
    // missing address, while 'dsp:' passes the prefix check and then fails on its empty location.
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"Foo:bar", "'Foo' is not a processor (68k, gpu or dsp)"},
        {":", "'' is not a processor (68k, gpu or dsp)"},
        {":802000", "'' is not a processor (68k, gpu or dsp)"},
        {" gpu:802000", "' gpu' is not a processor (68k, gpu or dsp)"},
        {"cpu:dsp:1", "'cpu' is not a processor (68k, gpu or dsp)"},
        {"dsp:", "no address or symbol"},
        {"", "no address or symbol"},
    };
    for (const auto &c : cases) {
        cx::BreakSpec spec;
        spec.location = "earlier";
        std::string error = "earlier";
        EXPECT_FALSE(cx::parseBreakSpec(c.text, spec, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(spec.location.empty()) << c.text;
    }
}

// In these cases access 1 is w, 2 is r and 3 is rw. An omitted length or access comes out as 1 and
// 1, and the two fields may come in either order.
TEST(DebugSpecs, WatchArguments)
{
    const struct {
        const char *text;
        const char *location;
        uint32_t length, access;
    } cases[] = {
        {"main_loop", "main_loop", 1, 1},
        {"buf:16:rw", "buf", 16, 3},
        {"buf:R:16", "buf", 16, 2},
        {"buf:wr", "buf", 1, 3},
        {"buf:W", "buf", 1, 1},
        {"buf:r", "buf", 1, 2},
        {"buf:007", "buf", 7, 1},
        {"buf:16777216", "buf", 16777216, 1}, // the whole bus
        {"$FFFFF0:16:r", "$FFFFF0", 16, 2},
        {"buf+4:2:Rw", "buf+4", 2, 3},
        {" buf :1", " buf ", 1, 1},
    };
    for (const auto &c : cases) {
        // Presetting to 99 makes the expected 1s come from the parser's defaults rather than from
        // leftover values.
        cx::WatchSpec spec;
        spec.location = "earlier";
        spec.length = 99;
        spec.access = 99;
        std::string error = "untouched";
        EXPECT_TRUE(cx::parseWatchSpec(c.text, spec, error)) << c.text << ": " << error;
        EXPECT_EQ(spec.location, c.location) << c.text;
        EXPECT_EQ(spec.length, c.length) << c.text;
        EXPECT_EQ(spec.access, c.access) << c.text;
        EXPECT_EQ(error, "untouched") << c.text;
    }
}

// Lengths are plain decimal from 1 to 16777216. Signs, spaces, hex, suffixes and values too large
// for 64 bits are each refused, with the field quoted as typed.
TEST(DebugSpecs, WatchArgumentsRefused)
{
    const std::string tooMany = "too many ':' fields (ADDRESS[:LENGTH][:r|w|rw])";
    const auto notALength = [](const std::string &field) {
        return "'" + field + "' is neither a length in bytes nor r, w or rw";
    };
    // The order of checks shows here. An empty address wins over extra fields, and more than two
    // fields after the address win over whatever they hold. A second length is reported as not a
    // length, while a second access kind gets its own message.
    const struct {
        const char *text;
        std::string error;
    } cases[] = {
        {"buf:0", notALength("0")},
        {"buf:4:8", notALength("8")}, // one length only
        {"buf:r:w", "the access kind is given twice"},
        {"buf:RW:r", "the access kind is given twice"},
        {"buf:1:r:x", tooMany},
        {"buf:::", tooMany},
        {":4", "no address or symbol"},
        {"", "no address or symbol"},
        {":1:r:x", "no address or symbol"}, // the address is looked at first
        {"buf:", notALength("")},
        {"buf:16777217", notALength("16777217")},
        {"buf:18446744073709551617", notALength("18446744073709551617")},
        {"buf:-1", notALength("-1")},
        {"buf:+4", notALength("+4")},
        {"buf: 4", notALength(" 4")},
        {"buf:4k", notALength("4k")},
        {"buf:0x10", notALength("0x10")},
        {"buf:rx", notALength("rx")},
        {"buf:RWX:4", notALength("RWX")}, // the field as typed
    };
    for (const auto &c : cases) {
        cx::WatchSpec spec;
        std::string error = "earlier";
        EXPECT_FALSE(cx::parseWatchSpec(c.text, spec, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
