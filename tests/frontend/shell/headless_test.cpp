// The headless runner's pieces that do not touch the core: the frame hash,
// the blank rule, the per-load save folders, the BIOS expectations, the hash
// comparison and the texts of the result and leak lines.
#include "shell/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The pixel buffer may be shorter or longer than width x height, so the tests can check how much
// of it the hash and the blank check read.
cx::Frame MakeFrame(uint32_t width, uint32_t height, std::vector<uint32_t> pixels)
{
    cx::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = std::move(pixels);
    return frame;
}

// 0x811c9dc5 is the FNV-1a 32-bit offset basis, the hash of no bytes, so a frame with zero width
// or zero height hashes nothing even when it holds pixels.
TEST(Headless, FrameHashIsFnv1aOverThePixelBytesInMemoryOrder)
{
    struct Case {
        cx::Frame frame;
        uint32_t hash;
    };
    // The bytes of 0x64636261 in memory are "abcd": FNV-1a("abcd") is
    // 0xce3479bd; of "a" alone 0xe40c292c.
    const Case cases[] = {
        {MakeFrame(0, 0, {}), 0x811c9dc5u},
        {MakeFrame(0, 4, {1, 2, 3, 4}), 0x811c9dc5u},
        {MakeFrame(4, 0, {1, 2, 3, 4}), 0x811c9dc5u},
        {MakeFrame(1, 1, {0x64636261u}), 0xce3479bdu},
        // Only width x height pixels count, not what lies beyond.
        {MakeFrame(1, 1, {0x64636261u, 0xffffffffu}), 0xce3479bdu},
        // A buffer shorter than the size claims hashes what it holds.
        {MakeFrame(2, 1, {0x64636261u}), 0xce3479bdu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::App::frameHash(c.frame), c.hash) << c.frame.width << "x" << c.frame.height;

    // Byte order matters: the same pixel with its bytes the other way round.
    EXPECT_NE(cx::App::frameHash(MakeFrame(1, 1, {0x61626364u})), 0xce3479bdu);
}

// Blank means every pixel has the same low 24 bits: 0x00123456, 0xff123456 and 0x7f123456 count as
// one colour, and an empty frame or a single pixel is blank.
TEST(Headless, BlankMeansOneColourIgnoringTheTopByte)
{
    struct Case {
        std::vector<uint32_t> pixels;
        bool blank;
    };
    const Case cases[] = {
        {{}, true},
        {{0x00123456u}, true},
        {{0x00123456u, 0x00123456u, 0x00123456u}, true},
        {{0x00123456u, 0xff123456u, 0x7f123456u}, true},
        {{0x00123456u, 0x00123457u}, false},
        {{0x00000000u, 0x00000000u, 0x01000000u, 0x00010000u}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::frameBlank(MakeFrame((uint32_t)c.pixels.size(), 1, c.pixels)), c.blank) << c.pixels.size();
}

TEST(Headless, SaveFolderPerLoadAndInstance)
{
    // With 1 as the second argument the folder is saves<n>; with any other value that value goes
    // into the name, as 16 and 3 give saves-i16-3.
    EXPECT_EQ(cx::headlessSavesDir("/d/", 1, 0), "/d/saves0/");
    EXPECT_EQ(cx::headlessSavesDir("/d/", 1, 12), "/d/saves12/");
    EXPECT_EQ(cx::headlessSavesDir("/d/", 2, 0), "/d/saves-i2-0/");
    EXPECT_EQ(cx::headlessSavesDir("/d/", 16, 3), "/d/saves-i16-3/");
}

TEST(Headless, BiosExpectationsAndSourceWords)
{
    struct Case {
        std::string entry;
        int32_t role;
        std::string source;
    };
    // The text before the first colon picks the role ("cart" or "cartridge" for CartBoot, "cd" for
    // CdBios) and the rest, colons included, is the source; without a colon the whole entry is the
    // source.
    const Case cases[] = {
        {"cart:builtin", cx::bios::CartBoot, "builtin"},
        {"cd:system", cx::bios::CdBios, "system"},
        {"cd:file", cx::bios::CdBios, "file"},
        {"cartridge:file", cx::bios::CartBoot, "file"},
        {"cart", cx::bios::CartBoot, "cart"},
        {"cart:a:b", cx::bios::CartBoot, "a:b"},
    };
    for (const Case &c : cases) {
        const cx::BiosExpectation e = cx::parseBiosExpectation(c.entry);
        EXPECT_EQ(e.role, c.role) << c.entry;
        EXPECT_EQ(e.source, c.source) << c.entry;
    }

    // A default report gives "nothing", and a source counts only once used is set; then 0, 1 and 2
    // give builtin, system and file, and any other value, such as 7, also gives file.
    cx::CoreHost::BiosReport report;
    EXPECT_STREQ(cx::biosSourceWord(report), "nothing");
    report.source = 1;
    EXPECT_STREQ(cx::biosSourceWord(report), "nothing") << "a source without use";
    report.used = true;
    const std::pair<int32_t, const char *> words[] = {{0, "builtin"}, {1, "system"}, {2, "file"}, {7, "file"}};
    for (const auto &[source, word] : words) {
        report.source = source;
        EXPECT_STREQ(cx::biosSourceWord(report), word) << source;
    }
}

TEST(Headless, ExpectedHashIsAWholeLowerCaseText)
{
    struct Case {
        std::string expected;
        bool match;
        std::string lowered;
    };
    // Only the hash's eight digits, compared without case, match: a 0x prefix, a dropped leading
    // zero, a trailing space or an empty text fail, and lowered holds the lower-cased expectation
    // either way.
    const Case cases[] = {
        {"0a1b2c3d", true, "0a1b2c3d"},
        {"0A1B2C3D", true, "0a1b2c3d"},
        {"0x0a1b2c3d", false, "0x0a1b2c3d"},
        {"0X0A1B2C3D", false, "0x0a1b2c3d"},
        {"a1b2c3d", false, "a1b2c3d"},
        {"0a1b2c3d ", false, "0a1b2c3d "},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        std::string lowered;
        EXPECT_EQ(cx::expectedHashMatches(0x0a1b2c3du, c.expected, lowered), c.match) << c.expected;
        EXPECT_EQ(lowered, c.lowered) << c.expected;
    }
    // Hash texts are always eight lower-case hex digits, zero-padded.
    EXPECT_EQ(cx::hashText(0x5u), "00000005");
}

TEST(Headless, ResultAndTimingLines)
{
    cx::App::HeadlessResult r;
    r.label = "games/x y.j64";
    r.hash = 0xbeefu;
    r.width = 352;
    r.height = 241;
    r.audioFrames = 480000;
    r.optionsVisible = 36;
    r.optionsTotal = 118;
    // The label comes last and as given, spaces included, after the padded hash, the size, the
    // audio frames and visible/total options.
    EXPECT_EQ(cx::hashLine(r), "HASH 0000beef 352x241 audio_frames=480000 options=36/118 games/x y.j64");

    // Rates are frames over seconds, 600 / 2.0 = 300.0 and 600 / 0.5 = 1200.0; zero seconds prints
    // 0.0 fps.
    EXPECT_EQ(cx::timingLine(600, 2.0, 0.5, "a.j64"),
              "TIMING 600 frames: loop 2.000 s (300.0 fps), retro_run 0.500 s (1200.0 fps), cpu n/a a.j64");
    EXPECT_EQ(cx::timingLine(0, 0.0, 0.0, "a.j64"),
              "TIMING 0 frames: loop 0.000 s (0.0 fps), retro_run 0.000 s (0.0 fps), cpu n/a a.j64");
}

TEST(Headless, LeakLinesCompareLoadsOfTheSameLabel)
{
    auto result = [](const std::string &label, uint32_t hash, uint32_t visible, uint32_t total) {
        cx::App::HeadlessResult r;
        r.label = label;
        r.hash = hash;
        r.optionsVisible = visible;
        r.optionsTotal = total;
        return r;
    };
    EXPECT_TRUE(cx::reloadLeakLines({}).empty());
    // Repeat loads of one label that agree in hash and options give no line.
    EXPECT_TRUE(cx::reloadLeakLines({result("a", 1, 3, 4), result("b", 2, 5, 6), result("a", 1, 3, 4)}).empty());
    // Different files may differ in everything.
    EXPECT_TRUE(cx::reloadLeakLines({result("a", 1, 3, 4), result("b", 2, 5, 6)}).empty());

    // Loads 1 and 3 of "a" differ, as do 1 and 4, while 3 and 4 agree: two option lines and two
    // hash lines, and each pair's two lines read alike because the text names no load index.
    const std::vector<std::string> lines =
        cx::reloadLeakLines({result("a", 1, 3, 4), result("b", 9, 9, 9), result("a", 2, 3, 5), result("a", 2, 3, 5)});
    // Every option difference first, then every hash difference; each
    // pair once, the earlier load first.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "headless: FAIL a shows 3/4 options, then 3/5 after another game was loaded in between -- "
                        "option visibility leaked across a reload");
    EXPECT_EQ(lines[1], lines[0]);
    EXPECT_EQ(lines[2], "headless: FAIL a hashed 00000001 then 00000002 after another game was loaded in between -- "
                        "core state leaked across a reload");
    EXPECT_EQ(lines[3], lines[2]);
}

}  // namespace
