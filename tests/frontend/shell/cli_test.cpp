// The command-line parser on its own: what each option stores, which values
// are refused with which message, launcher arguments, and the help and
// version answers.
#include "shell/cli.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct Parsed {
    cx::CliOutcome outcome;
    cx::CliArgs args;
};

// Parse puts the program name "corvane" first, then the given words, and runs the parser on the
// result. For example, Parse({"--frames", "7"}) passes argc 3 and argv {"corvane", "--frames",
// "7", nullptr}, so argc counts the name but not the trailing null.
Parsed Parse(const Strings &words)
{
    Strings all = {"corvane"};
    all.insert(all.end(), words.begin(), words.end());
    // The pointers point into the strings owned by all. They stay valid because all is not changed
    // after this point: growing it could move short strings and leave the pointers dangling.
    std::vector<const char *> argv;
    for (const std::string &w : all)
        argv.push_back(w.c_str());
    // The trailing null keeps argv[argc] null, as a real main receives it. argc is taken from all,
    // so the null is not counted.
    argv.push_back(nullptr);
    Parsed p;
    // p.args starts default-constructed, so any field the parser does not touch keeps its CliArgs
    // default, and the tests can compare against those defaults.
    p.outcome = cx::parseCommandLine((int)all.size(), argv.data(), p.args);
    return p;
}

// Every option that takes a value.
const char *const kValueOptions[] = {
    "--shader", "--theme", "--boot-bios", "--cart-bios", "--cd-bios", "--expect-bios", "--ra-mock", "--ra-poke",
    "--ra-expect-unlock", "--ra-expect-no-unlock", "--ra-expect-request", "--ra-expect-hash", "--ra-step",
    "--ra-expect-notice", "--ra-login-at", "--ra-expect-reset", "--expect-controls-overlay", "--tv-test-script",
    "--neuro", "--netplay", "--netplay-addr", "--netplay-device", "--netplay-port", "--netplay-expect-link",
    "--netplay-expect-discovery", "--frames", "--expect-hash", "--perf-frames", "--emu-thread", "--late-latch",
    "--pacing", "--pace-steer", "--emu-wake", "--emu-priority", "--latch-wake", "--perf-shader-out", "--screenshot",
    "--screenshot-frame", "--screenshot-emu-frames", "--break", "--watch", "--symbols", "--show-window",
    "--ui-scale", "--pixel-density", "--font", "--font-then", "--disc-swap", "--disc-insert", "--expect-discs",
    "--dump-frame", "--data-dir", "--cheats-dir", "--cheat-set", "--cheat-on", "--cheat-once", "--cheat",
    "--expect-ram", "--option"};

// Every option without a value.
const char *const kFlagOptions[] = {
    "--help", "--version", "--headless", "--fullscreen", "--tv", "--no-content", "--verbose", "--dump-native-menu",
    "--ra-hardcore", "--ra-expect-load-error", "--ra-expect-hardcore", "--ra-expect-softcore",
    "--ra-expect-blocked", "--print-controls", "--perf-gpu", "--perf-pause", "--perf-halt", "--perf-input",
    "--perf-no-reuse", "--break-at-boot", "--reload-on-change", "--low-dpi", "--state-roundtrip", "--allow-blank",
    "--cheats-community-install", "--screenshot-on-unlock"};

// With only the program name, parsing must not finish: code 0, nothing on out or err, and every
// field at its default, such as 300 frames, a screenshot at frame 120 and a uiScale of 0.
TEST(CliParse, NoArgumentsLeavesTheDefaults)
{
    const Parsed p = Parse({});
    EXPECT_FALSE(p.outcome.done);
    EXPECT_EQ(p.outcome.code, 0);
    EXPECT_EQ(p.outcome.out, "");
    EXPECT_EQ(p.outcome.err, "");
    const cx::CliArgs &a = p.args;
    EXPECT_TRUE(a.content.empty());
    EXPECT_EQ(a.frames, 300u);
    EXPECT_EQ(a.screenshotFrame, 120u);
    EXPECT_EQ(a.screenshotEmuFrames, 0u);
    EXPECT_FALSE(a.screenshotOnUnlock);
    EXPECT_EQ(a.uiScale, 0.0f);
    // The two-way choices are int fields that use -1 for "not given", which leaves 0 and 1 free
    // for the off and on values.
    for (int32_t tri : {a.expectControlsOverlay, a.emuThread, a.lateLatch, a.paceSteer, a.pacing, a.emuWake,
                        a.emuPriority, a.latchWake, a.raExpectReset})
        EXPECT_EQ(tri, -1);
    EXPECT_EQ(a.netplayPort, 0);
    EXPECT_EQ(a.perfShaderOut.width, 0u);
    EXPECT_EQ(a.perfShaderOut.height, 0u);
    EXPECT_FALSE(a.noContent);
    EXPECT_FALSE(a.headless);
}

// Checks both tables against the parser and the help text. A value option given last must be
// reported as needing an argument, not as unknown. This proves the parser knows the name before it
// looks for a value.
TEST(CliParse, EveryOptionNameIsKnownAndInTheHelp)
{
    const std::string help = cx::helpText("corvane");
    for (const char *name : kValueOptions) {
        const Parsed p = Parse({name});
        // The message quotes the option exactly as typed, followed by a newline, for every value
        // option.
        EXPECT_EQ(p.outcome.err, std::string(name) + " needs an argument\n") << name;
        // help.find is a substring search, so this only shows that the name appears somewhere in
        // the help text.
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    for (const char *name : kFlagOptions) {
        // A flag followed by --fullscreen must not end with code 2 and must leave fullscreen set.
        // This proves the flag took no value and that parsing went on past it, even for --help and
        // --version.
        const Parsed p = Parse({name, "--fullscreen"});
        EXPECT_NE(p.outcome.code, 2) << name;
        EXPECT_TRUE(p.args.fullscreen) << name;
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    // The 59 value options plus the 26 flags make 85, so adding a name to one table without
    // updating this total fails the test.
    EXPECT_EQ(std::size(kValueOptions) + std::size(kFlagOptions), 85u);
}

// A value option with nothing after it ends parsing with code 2, even when an accepted flag comes
// first, and nothing is written to out.
TEST(CliParse, MissingValueEndsWithTwoAndTheOptionAsTyped)
{
    for (const char *name : kValueOptions) {
        const Parsed p = Parse({"--fullscreen", name});
        EXPECT_TRUE(p.outcome.done) << name;
        EXPECT_EQ(p.outcome.code, 2) << name;
        EXPECT_EQ(p.outcome.out, "") << name;
    }
    // Help is not printed when a later option lacks its value.
    const Parsed p = Parse({"--help", "--frames"});
    // Parsing goes on past --help and reaches the missing value, and the error wins: out stays
    // empty. So help is only printed once the whole line has parsed.
    EXPECT_EQ(p.outcome.code, 2);
    EXPECT_EQ(p.outcome.err, "--frames needs an argument\n");
    EXPECT_EQ(p.outcome.out, "");
}

TEST(CliParse, ValueIsTheNextArgumentWhateverItLooksLike)
{
    // Each value here starts with a dash, and one is itself an option name. Each is stored as the
    // value of the option before it and is never read as an option.
    const Parsed p = Parse({"--data-dir", "-weird", "--cart-bios", "--help", "--watch", "-", "--symbols", "-psn_1"});
    EXPECT_FALSE(p.outcome.done);
    EXPECT_EQ(p.args.dataDir, "-weird");
    // Because "--help" is consumed as the cartBios value, help stays false and parsing does not
    // finish.
    EXPECT_EQ(p.args.cartBios, "--help");
    EXPECT_FALSE(p.args.help);
    // A lone "-" after a value option is that option's value, not a content file.
    EXPECT_EQ(p.args.watch, "-");
    EXPECT_TRUE(p.args.content.empty());
    // A launcher argument is only skipped where an option name would stand.
    EXPECT_EQ(p.args.symbols, "-psn_1");
}

// Option names must match whole and with the same case. Only "-h" and "--help" set help. Prefixes,
// suffixes, "=value" forms, case changes, triple dashes and a bare "--" are all refused.
TEST(CliParse, NamesMatchExactly)
{
    struct Case {
        const char *arg;
        bool known;
    };
    const Case cases[] = {
        {"-h", true},          {"--help", true},       {"--Help", false},     {"--help=1", false},
        {"-help", false},      {"--fullscreenx", false}, {"--full", false},   {"-x", false},
        {"--", false},         {"---help", false},     {"-hh", false},
    };
    for (const Case &c : cases) {
        // Each case parses a single argument, so the refusal cannot come from anything else on the
        // line.
        const Parsed p = Parse({c.arg});
        if (c.known) {
            EXPECT_TRUE(p.args.help) << c.arg;
            EXPECT_EQ(p.outcome.code, 0) << c.arg;
        } else {
            EXPECT_EQ(p.outcome.code, 2) << c.arg;
            // The unknown argument is quoted exactly as typed, followed by a hint to try --help.
            EXPECT_EQ(p.outcome.err, std::string("unknown option ") + c.arg + " (try --help)\n") << c.arg;
            // content stays empty, which shows a refused name is not taken as a file name instead.
            EXPECT_TRUE(p.args.content.empty()) << c.arg;
        }
    }
}

TEST(CliParse, ContentAndOptionsStayApart)
{
    // An argument that does not start with a dash, or is exactly "-", is content. That holds even
    // when it has spaces in it or "--" in its middle.
    const Parsed p = Parse({"game.j64", "--fullscreen", "-", "disc one.cue", "game--help.j64", "x-y.chd"});
    EXPECT_FALSE(p.outcome.done);
    EXPECT_TRUE(p.args.fullscreen);
    // Content keeps command-line order, and the flag between the files does not split the list.
    EXPECT_EQ(p.args.content, (Strings{"game.j64", "-", "disc one.cue", "game--help.j64", "x-y.chd"}));
}

TEST(CliParse, NothingAfterABadArgumentIsParsed)
{
    // The first bad argument stops parsing. The value stored before it stays (frames 7), but the
    // second --frames, --help and the content file after it are never applied.
    const Parsed unknown = Parse({"--frames", "7", "--bogus", "--frames", "9", "--help", "later.j64"});
    EXPECT_EQ(unknown.outcome.code, 2);
    EXPECT_EQ(unknown.args.frames, 7u);
    // help stays false and out stays empty, so the unknown option is reported without any help
    // text.
    EXPECT_FALSE(unknown.args.help);
    EXPECT_TRUE(unknown.args.content.empty());
    EXPECT_EQ(unknown.outcome.out, "");

    // A refused value stops parsing the same way an unknown option does, so --version and
    // --fullscreen after it have no effect.
    const Parsed refused = Parse({"--theme", "Dark", "--version", "--fullscreen"});
    EXPECT_EQ(refused.outcome.code, 2);
    EXPECT_FALSE(refused.args.version);
    EXPECT_FALSE(refused.args.fullscreen);
    // theme stays empty, so a refused value is never stored before the error is reported.
    EXPECT_EQ(refused.args.theme, "");
}

TEST(CliParse, LauncherArgumentsAreSkippedAnywhere)
{
    struct Case {
        Strings words;
        Strings content;
        bool fullscreen;
    };
    // A -psn_ argument is dropped on its own. A -Apple… or -NS… argument also drops the argument
    // after it, whatever that argument is: "-AppleLocale --fullscreen" leaves fullscreen false. As
    // the last argument, such a word is dropped alone without error.
    const Case cases[] = {
        {{"-psn_0_123", "a.j64"}, {"a.j64"}, false},
        {{"a.j64", "-psn_0_123", "--fullscreen"}, {"a.j64"}, true},
        {{"-AppleLanguages", "(en)", "a.j64"}, {"a.j64"}, false},
        {{"-NSDocumentRevisionsDebugMode", "YES", "--fullscreen"}, {}, true},
        {{"-ApplePersistenceIgnoreState", "NO"}, {}, false},
        {{"-AppleLocale", "--fullscreen"}, {}, false},  // the value belongs to the launcher
        {{"a.j64", "-NSShowAllViews"}, {"a.j64"}, false},  // last: one argument
    };
    for (const Case &c : cases) {
        const Parsed p = Parse(c.words);
        // The first word labels each failure, which is enough to tell these cases apart.
        EXPECT_FALSE(p.outcome.done) << c.words[0];
        EXPECT_EQ(p.outcome.err, "") << c.words[0];
        EXPECT_EQ(p.args.content, c.content) << c.words[0];
        EXPECT_EQ(p.args.fullscreen, c.fullscreen) << c.words[0];
    }
}

// A nullptr refusal means the value is accepted: parsing does not finish and err stays empty.
// Otherwise parsing must end with code 2 and err equal to the refusal, with %s replaced by the
// value. For example, "--theme Dark" expects "--theme wants system, dark, light or custom:NAME,
// got 'Dark'\n".
TEST(CliParse, TestedValuesAreAcceptedOrRefusedWithTheirMessage)
{
    struct Case {
        const char *option;
        const char *value;
        const char *refusal;  // nullptr: accepted
    };
    const char *theme = "--theme wants system, dark, light or custom:NAME, got '%s'\n";
    const char *bios = "--expect-bios wants cart|cd:builtin|system|file, got '%s'\n";
    const char *ram = "--expect-ram wants ADDR=VV (hex, one byte), got '%s'\n";
    // Choices are case-sensitive ("Dark", "CD" and "ON" are refused). "custom:" with an empty name
    // is accepted, but a bare "custom" is not. --expect-bios needs exactly two parts separated by
    // one colon. The frame options need digits before the colon but allow an empty rest.
    // --expect-ram wants hex on both sides, with an optional 0x, a byte no larger than ff, and no
    // spaces, sign or empty side.
    const Case cases[] = {
        {"--theme", "system", nullptr},
        {"--theme", "dark", nullptr},
        {"--theme", "light", nullptr},
        {"--theme", "custom:", nullptr},
        {"--theme", "custom:Night Blue", nullptr},
        {"--theme", "Dark", theme},
        {"--theme", "", theme},
        {"--theme", "custom", theme},
        {"--boot-bios", "cart", nullptr},
        {"--boot-bios", "cd", nullptr},
        {"--boot-bios", "CD", "--boot-bios wants cart or cd, got '%s'\n"},
        {"--boot-bios", "", "--boot-bios wants cart or cd, got '%s'\n"},
        {"--expect-bios", "cd:builtin", nullptr},
        {"--expect-bios", "cart:system", nullptr},
        {"--expect-bios", "cart:file", nullptr},
        {"--expect-bios", "cd", bios},
        {"--expect-bios", "disk:file", bios},
        {"--expect-bios", "cd:rom", bios},
        {"--expect-bios", "cd:builtin:x", bios},
        {"--ra-poke", "5:", nullptr},
        {"--ra-poke", "5:0x10:ff", nullptr},
        {"--ra-poke", ":x", "--ra-poke wants FRAME:CODE, got '%s'\n"},
        {"--ra-poke", "5", "--ra-poke wants FRAME:CODE, got '%s'\n"},
        {"--ra-step", "5:", nullptr},
        {"--ra-step", ":x", "--ra-step wants FRAME:ACTION, got '%s'\n"},
        {"--ra-step", "5", "--ra-step wants FRAME:ACTION, got '%s'\n"},
        {"--expect-controls-overlay", "shown", nullptr},
        {"--expect-controls-overlay", "hidden", nullptr},
        {"--expect-controls-overlay", "on", "--expect-controls-overlay wants shown or hidden, got '%s'\n"},
        {"--emu-thread", "on", nullptr},
        {"--emu-thread", "ON", "--emu-thread wants on or off, got '%s'\n"},
        {"--late-latch", "yes", "--late-latch wants on or off, got '%s'\n"},
        {"--pacing", "display", nullptr},
        {"--pacing", "vsync", "--pacing wants jaguar or display, got '%s'\n"},
        {"--pace-steer", "1", "--pace-steer wants on or off, got '%s'\n"},
        {"--emu-wake", "busy", "--emu-wake wants precise or plain, got '%s'\n"},
        {"--emu-priority", "high", "--emu-priority wants realtime or normal, got '%s'\n"},
        {"--latch-wake", "", "--latch-wake wants timer or plain, got '%s'\n"},
        {"--perf-shader-out", "640x480", nullptr},
        {"--perf-shader-out", "0x10", "--perf-shader-out wants WxH\n"},
        {"--perf-shader-out", "10x0", "--perf-shader-out wants WxH\n"},
        {"--perf-shader-out", "10", "--perf-shader-out wants WxH\n"},
        {"--expect-ram", "0x10=ff", nullptr},
        {"--expect-ram", "1F000=0", nullptr},
        {"--expect-ram", "10=0xFF", nullptr},
        {"--expect-ram", "0x10=100", ram},
        {"--expect-ram", "10=", ram},
        {"--expect-ram", "=10", ram},
        {"--expect-ram", "10", ram},
        {"--expect-ram", "10=1g", ram},
        {"--expect-ram", "0x=1", ram},
        {"--expect-ram", "-1=1", ram},
        {"--expect-ram", " 10=1", ram},
        {"--expect-ram", "100000000=1", ram},  // wider than an address
        {"--option", "a=b=c", nullptr},
        {"--option", "a=", nullptr},
        {"--option", "a", "--option wants KEY=VALUE, got '%s'\n"},
    };
    for (const Case &c : cases) {
        const Parsed p = Parse({c.option, c.value});
        // The label names the option and the quoted value, so a failing case can be found among
        // the many in the table.
        const std::string label = std::string(c.option) + " '" + c.value + "'";
        if (!c.refusal) {
            EXPECT_FALSE(p.outcome.done) << label;
            EXPECT_EQ(p.outcome.err, "") << label;
            continue;
        }
        std::string expected = c.refusal;
        // Only the first %s is replaced, and each refusal in the table has at most one. Messages
        // without one, like the WxH message, are compared exactly as written.
        const size_t at = expected.find("%s");
        if (at != std::string::npos)
            expected.replace(at, 2, c.value);
        // A refusal must set done as well as code 2, so the caller stops instead of starting with
        // partly filled arguments.
        EXPECT_TRUE(p.outcome.done) << label;
        EXPECT_EQ(p.outcome.code, 2) << label;
        EXPECT_EQ(p.outcome.err, expected) << label;
    }
}

TEST(CliParse, TestedValuesAreStored)
{
    // Each accepted value here is checked again for the form it is stored in, not just for being
    // accepted.
    const Parsed p = Parse({"--expect-bios", "cd:builtin", "--ra-poke", "5:", "--ra-poke", "7:0x10:ff", "--ra-step",
                            "12:hardcore:on", "--expect-ram", "0x10=ff", "--expect-ram", "1f000=0x05", "--option",
                            "a=b=c", "--option", "corvane_bios=off", "--perf-shader-out", "640x480", "--theme",
                            "custom:"});
    // ASSERT stops the test if parsing finished and prints err. The field checks below would mean
    // nothing after a refusal.
    ASSERT_FALSE(p.outcome.done) << p.outcome.err;
    const cx::CliArgs &a = p.args;
    EXPECT_EQ(a.expectBios, Strings{"cd:builtin"});
    using Framed = std::vector<std::pair<uint32_t, std::string>>;
    // --ra-poke splits at the first colon into a frame number and the rest as text. So "5:" gives
    // {5, ""} and "7:0x10:ff" gives {7, "0x10:ff"}, keeping the later colons.
    EXPECT_EQ(a.raPokes, (Framed{{5, ""}, {7, "0x10:ff"}}));
    EXPECT_EQ(a.raSteps, (Framed{{12, "hardcore:on"}}));
    // Both sides of --expect-ram are read as hex, with or without 0x: "0x10=ff" gives {0x10, 0xff}
    // and "1f000=0x05" gives {0x1f000, 5}.
    EXPECT_EQ(a.expectRam, (std::vector<std::pair<uint32_t, uint8_t>>{{0x10, 0xff}, {0x1f000, 0x05}}));
    // --option splits at the first '=' only, so "a=b=c" gives the key "a" and the value "b=c".
    // Overrides are kept in the order given.
    EXPECT_EQ(a.optionOverrides,
              (std::vector<std::pair<std::string, std::string>>{{"a", "b=c"}, {"corvane_bios", "off"}}));
    EXPECT_EQ(a.perfShaderOut.width, 640u);
    EXPECT_EQ(a.perfShaderOut.height, 480u);
    EXPECT_EQ(a.theme, "custom:");
}

// Each two-way choice stores 1 or 0 in its int field: on, shown, display, precise, realtime and
// timer give 1, and their other words give 0. The member pointer lets a single loop check every
// option against its own field.
TEST(CliParse, ChoicesMapToTheirNumbers)
{
    struct Case {
        const char *option;
        const char *value;
        int32_t cx::CliArgs::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {"--expect-controls-overlay", "shown", &cx::CliArgs::expectControlsOverlay, 1},
        {"--expect-controls-overlay", "hidden", &cx::CliArgs::expectControlsOverlay, 0},
        {"--emu-thread", "on", &cx::CliArgs::emuThread, 1},
        {"--emu-thread", "off", &cx::CliArgs::emuThread, 0},
        {"--late-latch", "on", &cx::CliArgs::lateLatch, 1},
        {"--late-latch", "off", &cx::CliArgs::lateLatch, 0},
        {"--pace-steer", "on", &cx::CliArgs::paceSteer, 1},
        {"--pace-steer", "off", &cx::CliArgs::paceSteer, 0},
        {"--pacing", "jaguar", &cx::CliArgs::pacing, 0},
        {"--pacing", "display", &cx::CliArgs::pacing, 1},
        {"--emu-wake", "precise", &cx::CliArgs::emuWake, 1},
        {"--emu-wake", "plain", &cx::CliArgs::emuWake, 0},
        {"--emu-priority", "realtime", &cx::CliArgs::emuPriority, 1},
        {"--emu-priority", "normal", &cx::CliArgs::emuPriority, 0},
        {"--latch-wake", "timer", &cx::CliArgs::latchWake, 1},
        {"--latch-wake", "plain", &cx::CliArgs::latchWake, 0},
    };
    for (const Case &c : cases) {
        const Parsed p = Parse({c.option, c.value});
        EXPECT_FALSE(p.outcome.done) << c.option << " " << c.value;
        // p.args.*c.field reads the member that the case points to from this parse's arguments.
        EXPECT_EQ(p.args.*c.field, c.expected) << c.option << " " << c.value;
    }
}

TEST(CliParse, NumbersAreStored)
{
    // All of these values sit inside their allowed ranges. 0 is allowed for frames, 4294967295 is
    // the top of the unsigned 32-bit range, and ".5" has no leading digit.
    const Parsed p = Parse({"--frames", "0", "--screenshot-frame", "12", "--pixel-density", "2",
                            "--netplay-port", "65535", "--ra-expect-reset", "3", "--ui-scale", "1.5",
                            "--netplay-expect-link", "2.25", "--netplay-expect-discovery", ".5",
                            "--ra-expect-unlock", "101", "--ra-expect-unlock", "7", "--ra-expect-no-unlock", "9",
                            "--ra-login-at", "600", "--perf-frames", "4294967295", "--expect-discs", "3",
                            "--screenshot-emu-frames", "0240"});
    ASSERT_FALSE(p.outcome.done) << p.outcome.err;
    const cx::CliArgs &a = p.args;
    EXPECT_EQ(a.frames, 0u);
    EXPECT_EQ(a.screenshotFrame, 12u);
    EXPECT_EQ(a.pixelDensity, 2u);
    EXPECT_EQ(a.netplayPort, 65535);
    EXPECT_EQ(a.raExpectReset, 3);
    EXPECT_FLOAT_EQ(a.uiScale, 1.5f);
    EXPECT_DOUBLE_EQ(a.netplayExpectLink, 2.25);
    EXPECT_DOUBLE_EQ(a.netplayExpectDiscovery, 0.5);
    // Repeated --ra-expect-unlock values are appended in the order given, not sorted.
    EXPECT_EQ(a.raExpectUnlock, (std::vector<uint32_t>{101, 7}));
    EXPECT_EQ(a.raExpectNoUnlock, (std::vector<uint32_t>{9}));
    EXPECT_EQ(a.raLoginAt, 600u);
    EXPECT_EQ(a.perfFrames, 4294967295u);
    EXPECT_EQ(a.expectDiscs, 3u);
    // "0240" is stored as 240, so a leading zero is read as decimal, not octal.
    EXPECT_EQ(a.screenshotEmuFrames, 240u);
}

// "-1" once read as 4294967295 frames: a run that never ended.
TEST(CliParse, EveryNumericOptionRefusesSignsGarbageEmptyAndOutOfRange)
{
    struct Range {
        const char *option;
        const char *refusal; // {o} stands for the option, {v} for the value
        std::vector<const char *> bad;
    };
    // Values refused by every option that reads an unsigned 32-bit count. "4294967296" is one past
    // the largest accepted value. The 23-digit number is too large even for a 64-bit read, so it
    // must be refused rather than wrapped.
    const std::vector<const char *> whole = {"-1", "+1", "", " 1", "1 ", "12x", "abc", "0x10", "1.5", "4294967296",
                                             "99999999999999999999999"};
    const char *u32 = "{o} needs a whole number from 0 to 4294967295, got '{v}'\n";
    const char *decimal = "{o} needs a number of 0 or more, got '{v}'\n";
    // The decimal options refuse signs, spaces, exponent forms (even a finite "1e3"), inf, nan, a
    // second dot and a lone ".".
    const std::vector<const char *> decimals = {"-1", "+1", "", " 1", "1x", "x", "1e3", "inf", "nan", "1.2.3", ".",
                                                "1e999"};
    std::vector<Range> ranges;
    for (const char *name : {"--frames", "--perf-frames", "--screenshot-frame", "--screenshot-emu-frames",
                             "--pixel-density", "--expect-discs", "--ra-login-at", "--ra-expect-unlock",
                             "--ra-expect-no-unlock"})
        ranges.push_back({name, u32, whole});
    // --ra-expect-reset accepts up to 2147483647, the largest signed 32-bit value, so 2147483648
    // is refused, as is a leading plus.
    ranges.push_back({"--ra-expect-reset", "{o} needs a whole number from 0 to 2147483647, got '{v}'\n",
                      {"-1", "+3", "", "3x", "2147483648"}});
    // The port must be 1 to 65535, so 0 is refused here even though 0 is the field's default.
    // "4294967297" is 2^32 + 1, which would become 1 if cut to 32 bits, so this checks that the
    // range is tested on the full value.
    ranges.push_back({"--netplay-port", "{o} needs a whole number from 1 to 65535, got '{v}'\n",
                      {"0", "-5", "+80", "", "65536", "80x", "4294967297"}});
    for (const char *name : {"--ui-scale", "--netplay-expect-link", "--netplay-expect-discovery"})
        ranges.push_back({name, decimal, decimals});
    // The WxH form refuses a sign or missing number on either side, a trailing separator, and a
    // width of 2^32, which would wrap to 0 in 32 bits.
    ranges.push_back({"--perf-shader-out", "{o} wants WxH\n",
                      {"-640x480", "640x-480", "640x480x", "x480", "640x", "+1x1", "4294967296x1"}});
    // For --ra-poke and --ra-step, only the frame before the colon is checked, with the same
    // whole-number rules as the counts.
    ranges.push_back({"--ra-poke", "{o} wants FRAME:CODE, got '{v}'\n", {"-1:x", "+1:x", "1x:x", ":x"}});
    ranges.push_back({"--ra-step", "{o} wants FRAME:ACTION, got '{v}'\n", {"-1:x", "4294967296:x"}});

    for (const Range &r : ranges) {
        for (const char *value : r.bad) {
            // --headless follows each bad value so the test can see whether parsing went on past
            // the refusal.
            const Parsed p = Parse({r.option, value, "--headless"});
            std::string expected = r.refusal;
            // Replaces the first {o} and then the first {v}. Each message has at most one of each,
            // and a missing mark is skipped.
            for (const auto &[mark, fill] : {std::pair<std::string, std::string>{"{o}", r.option}, {"{v}", value}}) {
                const size_t at = expected.find(mark);
                if (at != std::string::npos)
                    expected.replace(at, mark.size(), fill);
            }
            const std::string label = std::string(r.option) + " '" + value + "'";
            EXPECT_TRUE(p.outcome.done) << label;
            EXPECT_EQ(p.outcome.code, 2) << label;
            EXPECT_EQ(p.outcome.err, expected) << label;
            // headless must stay false, showing that the argument after the refused value was
            // never reached.
            EXPECT_FALSE(p.args.headless) << label << ": nothing after a refusal is parsed";
        }
    }
}

TEST(CliParse, TextsKeepTheLastValueAndListsAppendInOrder)
{
    // The two kinds are interleaved on purpose: single text options keep the last value (dataDir
    // ends as "two"), while list options append every occurrence in command-line order.
    const Parsed p = Parse({"--data-dir", "one", "--break", "main", "--cheat", "00007D3D:05", "--data-dir", "two",
                            "--break", "gpu:0xF03000", "--cheat-on", "Infinite lives", "--cheat-once", "1:2",
                            "--ra-expect-request", "login2", "--ra-expect-notice", "Unlocked", "--cheat",
                            "00001000:01", "--expect-bios", "cart:file", "--expect-bios", "cd:system"});
    ASSERT_FALSE(p.outcome.done) << p.outcome.err;
    const cx::CliArgs &a = p.args;
    EXPECT_EQ(a.dataDir, "two");
    EXPECT_EQ(a.breakpoints, (Strings{"main", "gpu:0xF03000"}));
    EXPECT_EQ(a.cheats, (Strings{"00007D3D:05", "00001000:01"}));
    EXPECT_EQ(a.cheatOn, Strings{"Infinite lives"});
    EXPECT_EQ(a.cheatOnce, Strings{"1:2"});
    EXPECT_EQ(a.raExpectRequest, Strings{"login2"});
    EXPECT_EQ(a.raExpectNotice, Strings{"Unlocked"});
    // --expect-bios is a list, so each accepted value is kept, unlike --theme or --data-dir.
    EXPECT_EQ(a.expectBios, (Strings{"cart:file", "cd:system"}));
}

TEST(CliParse, TextOptionsLandInTheirFields)
{
    struct Case {
        const char *option;
        std::string cx::CliArgs::*field;
    };
    const Case cases[] = {
        {"--shader", &cx::CliArgs::shader},           {"--cart-bios", &cx::CliArgs::cartBios},
        {"--cd-bios", &cx::CliArgs::cdBios},          {"--screenshot", &cx::CliArgs::screenshot},
        {"--watch", &cx::CliArgs::watch},             {"--symbols", &cx::CliArgs::symbols},
        {"--show-window", &cx::CliArgs::showWindow},  {"--font", &cx::CliArgs::font},
        {"--font-then", &cx::CliArgs::fontThen},      {"--neuro", &cx::CliArgs::neuro},
        {"--disc-swap", &cx::CliArgs::discSwap},      {"--disc-insert", &cx::CliArgs::discInsert},
        {"--expect-hash", &cx::CliArgs::expectHash},  {"--dump-frame", &cx::CliArgs::dumpFrame},
        {"--cheats-dir", &cx::CliArgs::cheatsDir},    {"--cheat-set", &cx::CliArgs::cheatSet},
        {"--tv-test-script", &cx::CliArgs::tvTestScript}, {"--ra-mock", &cx::CliArgs::raMock},
        {"--ra-expect-hash", &cx::CliArgs::raExpectHash}, {"--netplay", &cx::CliArgs::netplay},
        {"--netplay-addr", &cx::CliArgs::netplayAddr}, {"--netplay-device", &cx::CliArgs::netplayDevice},
        {"--data-dir", &cx::CliArgs::dataDir},
    };
    for (const Case &c : cases) {
        // Each text option is given twice, with values that contain a space. The field must hold
        // the whole second value, showing that a later occurrence replaces the earlier one.
        const Parsed p = Parse({c.option, "first value", c.option, "second value"});
        EXPECT_FALSE(p.outcome.done) << c.option;
        EXPECT_EQ(p.args.*c.field, "second value") << c.option;
    }
}

TEST(CliParse, FlagsLandInTheirFields)
{
    struct Case {
        const char *option;
        bool cx::CliArgs::*field;
    };
    const Case cases[] = {
        {"--headless", &cx::CliArgs::headless},
        {"--fullscreen", &cx::CliArgs::fullscreen},
        {"--tv", &cx::CliArgs::tv},
        {"--verbose", &cx::CliArgs::verbose},
        {"--dump-native-menu", &cx::CliArgs::dumpNativeMenu},
        {"--ra-hardcore", &cx::CliArgs::raHardcore},
        {"--ra-expect-load-error", &cx::CliArgs::raExpectLoadError},
        {"--ra-expect-hardcore", &cx::CliArgs::raExpectHardcore},
        {"--ra-expect-softcore", &cx::CliArgs::raExpectSoftcore},
        {"--ra-expect-blocked", &cx::CliArgs::raExpectBlocked},
        {"--print-controls", &cx::CliArgs::printControls},
        {"--perf-gpu", &cx::CliArgs::perfGpu},
        {"--perf-pause", &cx::CliArgs::perfPause},
        {"--perf-halt", &cx::CliArgs::perfHalt},
        {"--perf-input", &cx::CliArgs::perfInput},
        {"--perf-no-reuse", &cx::CliArgs::perfNoReuse},
        {"--break-at-boot", &cx::CliArgs::breakAtBoot},
        {"--reload-on-change", &cx::CliArgs::reloadOnChange},
        {"--low-dpi", &cx::CliArgs::lowDpi},
        {"--state-roundtrip", &cx::CliArgs::stateRoundtrip},
        {"--allow-blank", &cx::CliArgs::allowBlank},
        {"--cheats-community-install", &cx::CliArgs::cheatsCommunityInstall},
        {"--no-content", &cx::CliArgs::noContent},
    };
    for (const Case &c : cases) {
        // Each flag is given alone, so the field being set can only come from that flag, and
        // parsing must not finish.
        const Parsed p = Parse({c.option});
        EXPECT_FALSE(p.outcome.done) << c.option;
        EXPECT_TRUE(p.args.*c.field) << c.option;
    }
}

// --boot-bios sets noContent as well as bootBios. --no-content alone leaves bootBios empty.
TEST(CliParse, BootBiosAlsoAsksForNoContent)
{
    const Parsed cart = Parse({"--boot-bios", "cart"});
    EXPECT_TRUE(cart.args.noContent);
    EXPECT_EQ(cart.args.bootBios, "cart");
    const Parsed plain = Parse({"--no-content"});
    EXPECT_TRUE(plain.args.noContent);
    EXPECT_EQ(plain.args.bootBios, "");  // the CD BIOS
    const Parsed refused = Parse({"--boot-bios", "disk"});
    // A refused --boot-bios value leaves noContent false, so noContent is only set once the value
    // is accepted.
    EXPECT_FALSE(refused.args.noContent);
}

TEST(CliParse, HelpWinsOverVersionAndReturnsZero)
{
    // --help wins wherever it stands, before or after --version and with other flags or content
    // after it. The outcome is always done, code 0, and the help for "corvane" on out.
    for (const Strings &words : {Strings{"--help"}, Strings{"-h"}, Strings{"--version", "--help"},
                                 Strings{"--help", "--version", "--dump-native-menu", "game.j64"}}) {
        const Parsed p = Parse(words);
        EXPECT_TRUE(p.outcome.done);
        EXPECT_EQ(p.outcome.code, 0);
        EXPECT_EQ(p.outcome.err, "");
        EXPECT_EQ(p.outcome.out, cx::helpText("corvane"));
    }
    // Without --help, --version finishes with code 0. Out is "Corvane ", then CORVANE_VERSION,
    // then a newline, which must equal versionText().
    const Parsed version = Parse({"--version", "--dump-native-menu"});
    EXPECT_TRUE(version.outcome.done);
    EXPECT_EQ(version.outcome.code, 0);
    // CORVANE_VERSION is added to a std::string, so it must expand to a string value.
    EXPECT_EQ(version.outcome.out, std::string("Corvane ") + CORVANE_VERSION + "\n");
    EXPECT_EQ(cx::versionText(), version.outcome.out);

    // --dump-native-menu only sets its flag and leaves done false, so the caller, not the parser,
    // produces that output.
    const Parsed dump = Parse({"--dump-native-menu"});
    EXPECT_FALSE(dump.outcome.done);  // the entry asks the platform
    EXPECT_TRUE(dump.args.dumpNativeMenu);

    // A bad argument after --help turns the run into code 2 with nothing on out, because help is
    // only produced once parsing succeeds.
    const Parsed bad = Parse({"--help", "--bogus"});
    EXPECT_EQ(bad.outcome.code, 2);
    EXPECT_EQ(bad.outcome.out, "");
}

TEST(CliHelp, FillsTheVersionAndTheProgramPath)
{
    // The help text has exactly 89 lines. Its first lines, its usage line and its last line are
    // fixed text.
    const Strings lines = testtext::SplitLines(cx::helpText("/opt/c%sx/corvane"));
    ASSERT_EQ(lines.size(), 89u);
    // CORVANE_VERSION is joined to the literals next to it at compile time, so here it must be a
    // string literal macro.
    EXPECT_EQ(lines[0], "Corvane " CORVANE_VERSION " -- Atari Jaguar emulator");
    EXPECT_EQ(lines[1], "");
    // A "%" in the path is printed as it is.
    EXPECT_EQ(lines[2], "usage: /opt/c%sx/corvane [options] [game.j64 | disc.cue | disc.chd ...]");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "  --fullscreen          start in fullscreen");
    EXPECT_EQ(lines.back(), "Drop a ROM or disc image on the window, or use File > Open.");
    for (size_t i = 0; i < lines.size(); i++) {
        if (i != 2) {
            EXPECT_EQ(lines[i].find('%'), std::string::npos) << lines[i];
        }
    }
}

TEST(CliHelp, TheToolWindowsLineNamesEveryToolId)
{
    // The line's names between "--show-window " and "]".
    const std::string help = cx::helpText("corvane");
    // The search anchors on "[--show-window memory|", so a plain "--show-window" entry elsewhere
    // in the help is not picked up.
    const std::string start = "[--show-window memory|";
    const size_t at = help.find(start);
    ASSERT_NE(at, std::string::npos) << help;
    // Skips the 15 characters of "[--show-window ", so the first name read is "memory".
    const size_t from = at + std::string("[--show-window ").size();
    // The list ends at the first ']' after the names. end - from is its length.
    const size_t end = help.find(']', from);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> names;
    std::stringstream list(help.substr(from, end - from));
    // getline with '|' as the delimiter yields each name. The last name ends at the end of the
    // substring, so there is no empty trailing entry.
    for (std::string name; std::getline(list, name, '|');)
        names.push_back(name);
    // The tools in menu order, each other name after its tool's, then the
    // name of them all.
    const std::vector<std::string> expected = {"memory",  "bitmap",  "clut",    "palette",  "scanner", "cpu",
                                               "symbols", "objects", "blitter", "textures", "scope",   "tools"};
    EXPECT_EQ(names, expected);
}

// Finds the --neuro and --tv-test-script lines by their exact start, padding included, and checks
// their wording. Both flags must end true, so the test fails if either line is missing or its
// start changes.
TEST(CliHelp, ImplementerLinesAreWorded)
{
    const Strings lines = testtext::SplitLines(cx::helpText("corvane"));
    bool neuro = false, script = false;
    for (const std::string &line : lines) {
        // rfind(prefix, 0) == 0 is a starts-with test: rfind only tries a match at position 0.
        if (line.rfind("  --neuro URL           ", 0) == 0) {
            neuro = true;
            EXPECT_NE(line.find("ws://HOST:PORT"), std::string::npos);
            EXPECT_NE(line.find("docs/"), std::string::npos);
        }
        const std::string tv = "  --tv-test-script FILE replay FILE's key / pad / focus events against the TV menu (";
        if (line.rfind(tv, 0) == 0) {
            script = true;
            // The line must run at least three characters past the prefix, so at least one
            // character of text stands between "(" and the closing ").".
            EXPECT_GT(line.size(), tv.size() + 2);
            EXPECT_EQ(line.substr(line.size() - 2), ").");
        }
    }
    EXPECT_TRUE(neuro);
    EXPECT_TRUE(script);
}

}  // namespace

// startupContent turns dropped or listed files into one content file, at most one patch and a list
// of ignored files. The first game or patch decides the pairing: a cartridge, .j64 or .jag, takes
// the first .ips file, in any letter case and in either order. A disc takes no patch, and a patch
// opened first takes no disc. Every other file is ignored in the order given.
TEST(CliStartupContent, OneGameOrAPatchWithItsCartridgeOpensAndEveryOtherFileIsNamed)
{
    using Files = std::vector<std::string>;
    const struct {
        Files files;
        std::string content;
        std::string patch;
        Files ignored;
    } cases[] = {
        {{}, "", "", {}},
        {{"game.j64"}, "game.j64", "", {}},
        {{"patch.ips"}, "", "patch.ips", {}},
        // A game and its patch in either order open the patch window on it.
        {{"game.j64", "patch.ips"}, "game.j64", "patch.ips", {}},
        {{"patch.IPS", "game.j64"}, "game.j64", "patch.IPS", {}},
        {{"game.j64", "other.rom"}, "game.j64", "", {"other.rom"}},
        {{"game.j64", "a.ips", "b.ips"}, "game.j64", "a.ips", {"b.ips"}},
        {{"a.ips", "b.ips", "game.jag"}, "game.jag", "a.ips", {"b.ips"}},
        // A disc takes no patch, and a patch takes no disc.
        {{"disc.cue", "patch.ips"}, "disc.cue", "", {"patch.ips"}},
        {{"patch.ips", "disc.cue"}, "", "patch.ips", {"disc.cue"}},
        {{"game.j64", "patch.ips", "more.j64"}, "game.j64", "patch.ips", {"more.j64"}},
    };
    for (const auto &c : cases) {
        // Each case is planned from its file list alone. The printed list labels any failure.
        const cx::StartupContent plan = cx::startupContent(c.files);
        const std::string trace = ::testing::PrintToString(c.files);
        EXPECT_EQ(plan.content, c.content) << trace;
        EXPECT_EQ(plan.patch, c.patch) << trace;
        EXPECT_EQ(plan.ignored, c.ignored) << trace;
    }
    // The ignored-file message names the file and tells the user a patch can be dropped on the
    // window or opened through File > Open.
    EXPECT_EQ(cx::ignoredContentText("patch.ips"),
              "ignored: patch.ips (one game at a time; drop a patch on the window or use File > Open)");
}
