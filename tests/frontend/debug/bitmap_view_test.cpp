// The bitmap viewer's model over the fake debugger table: row bytes, the
// bitmap object's phrase words, renders (sizes, clamping, pixel layouts per
// depth, colour modes, unreadable bytes, refusals), the width guess, the
// object renderer's own refusals, PNG export, and the model's job rules
// (stale replies, collapsed requests, live refresh, unusable session).
#include "debug/bitmap_view.h"
#include "debug/debug_session.h"
#include "debug/op_render.h"
#include "host/png_read.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the scripted bus answers at $F00028 (-1: unreadable): MEMCON1, as
// the console's own bus does, never VMODE; and a range of the fake memory
// that cannot be read.
int g_bvBusAtVmode = -1;
// Reads overlapping [g_bvFailFrom, g_bvFailTo) fail; with both bounds equal, as SetUp leaves them,
// no read fails.
uint32_t g_bvFailFrom = 0, g_bvFailTo = 0;

// A two-byte read of $F00028 returns g_bvBusAtVmode, high byte first, or fails while it is -1.
// Other reads come from the fake memory. Such a read fails whole if it runs past the memory or
// touches any byte of the failing range.
int BvPeek(uint32_t address, uint8_t *out, uint32_t count)
{
    if (address == 0xF00028 && count == 2) {
        if (g_bvBusAtVmode < 0)
            return -1;
        out[0] = (uint8_t)(g_bvBusAtVmode >> 8);
        out[1] = (uint8_t)g_bvBusAtVmode;
        return 2;
    }
    std::vector<uint8_t> &memory = fakedebug::state().memory;
    // The sum is widened to 64 bits so address + count cannot wrap round.
    if ((uint64_t)address + count > memory.size())
        return -1;
    if (address < g_bvFailTo && address + count > g_bvFailFrom)
        return -1;
    std::copy(memory.begin() + address, memory.begin() + address + count, out);
    return (int)count;
}

class BitmapViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        // Each test starts with this peek, an unreadable $F00028 and no failing range.
        fakedebug::state().table.peek = BvPeek;
        g_bvBusAtVmode = -1;
        g_bvFailFrom = g_bvFailTo = 0;
    }
    void TearDown() override { fakedebug::reset(); }

    const cx_debug_iface *Table() { return &fakedebug::state().table; }
    std::vector<uint8_t> &Memory() { return fakedebug::state().memory; }
    // A palette at 0x100000 whose entry i is the word i * 0x101.
    cx::BitmapSettings WithPalette()
    {
        // Both bytes of entry i are i, so entry 1 is 0x0101. The palette fills 512 bytes from
        // 0x100000.
        for (int i = 0; i < 256; ++i) {
            Memory()[0x100000 + i * 2] = (uint8_t)i;
            Memory()[0x100000 + i * 2 + 1] = (uint8_t)i;
        }
        cx::BitmapSettings s;
        s.clut = 0x100000;
        return s;
    }
};

TEST(BitmapRowBytes, PacksRowsToTheByteAndRefusesBadSizes)
{
    // Depth d is 1 << d bits a pixel, except depth 5, which takes 32. So 3 one-bit pixels need 1
    // byte, 9 need 2, 3 four-bit pixels are 12 bits rounded up to 2 bytes, and 160 sixteen-bit
    // pixels are 320 bytes.
    EXPECT_EQ(cx::bitmapRowBytes(320, 3), 320u);
    EXPECT_EQ(cx::bitmapRowBytes(3, 0), 1u);
    EXPECT_EQ(cx::bitmapRowBytes(9, 0), 2u);
    EXPECT_EQ(cx::bitmapRowBytes(3, 2), 2u);
    EXPECT_EQ(cx::bitmapRowBytes(160, 4), 320u);
    EXPECT_EQ(cx::bitmapRowBytes(2, 5), 8u) << "24-bit pixels take four bytes";
    // Width 0, a width above 4096 and depth 6 all give 0 instead of a size.
    EXPECT_EQ(cx::bitmapRowBytes(0, 3), 0u);
    EXPECT_EQ(cx::bitmapRowBytes(4097, 3), 0u);
    EXPECT_EQ(cx::bitmapRowBytes(4096, 6), 0u);
}

TEST(BitmapObject, PhraseWordsFollowTheConsoleLayout)
{
    cx::BitmapSettings s;
    s.start = 0x1000;
    s.width = 320;
    s.depth = 3;
    s.height = 200;
    const cx::OpObject o = cx::bitmapObject(s);
    // 320 bytes a row is 40 phrases of 8 bytes, for both DWIDTH and IWIDTH, and at 8 bpp a phrase
    // holds 8 pixels.
    EXPECT_EQ(o.dwidth, 40u);
    EXPECT_EQ(o.iwidth, 40u);
    EXPECT_EQ(o.height, 200u);
    EXPECT_EQ(o.pixelsPerPhrase, 8u);
    EXPECT_EQ(o.data, 0x1000u);
    EXPECT_TRUE(o.hasSecond);
    // 200 << 14 = 0x320000; 0x200 << 43 = 0x0010000000000000.
    EXPECT_EQ(o.phrase[0], 0x0010000000320000ull);
    // 3 << 12 | 1 << 15 | 40 << 18 | 40 << 28 = 0x3000 + 0x8000 + 0xA00000 + 0x280000000.
    EXPECT_EQ(o.phrase[1], 0x280A0B000ull);
    // The third phrase stays zero.
    EXPECT_EQ(o.phrase[2], 0u);

    s.start = 0x1004; // DATA stays exact, the phrase word drops the low bits
    // With height 0 the rows come from the range: 2240 + 5 bytes hold 7 whole 320-byte rows.
    // 0x1004 >> 3 is still 0x200 in the phrase.
    s.height = 0;
    s.end = 0x1004 + 320 * 7 + 5;
    const cx::OpObject rows = cx::bitmapObject(s);
    EXPECT_EQ(rows.data, 0x1004u);
    EXPECT_EQ(rows.height, 7u);
    EXPECT_EQ(rows.phrase[0], (uint64_t)7 << 14 | (uint64_t)0x200 << 43);
    // Depth 5 fits two 32-bit pixels into a 64-bit phrase.
    s.depth = 5;
    s.width = 2;
    EXPECT_EQ(cx::bitmapObject(s).pixelsPerPhrase, 2u);
    // An end past the 24-bit bus leaves no rows.
    s.end = 0x2000000;
    EXPECT_EQ(cx::bitmapObject(s).height, 0u) << "a range past the bus has no rows";
}

TEST_F(BitmapViewTest, AWholeRangeIsClampedTo1024Rows)
{
    cx::BitmapSettings s = WithPalette();
    s.height = 0;
    cx::OpImage image;
    std::string error;
    // The defaults read from 0 to 0x200000 at 320 bytes a row, which is 2097152 / 320 = 6553 whole
    // rows, clamped to 1024.
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 1024);
    EXPECT_TRUE(image.clamped);
    EXPECT_EQ(image.sourceHeight, 6553u);
    EXPECT_EQ(image.note, "Preview clamped to 320x1024 of 320x6553.");
    EXPECT_EQ(image.rgba.size(), 320u * 1024 * 4);
    // raw keeps one value per pixel and rgba four bytes per pixel.
    EXPECT_EQ(image.raw.size(), 320u * 1024);
}

TEST_F(BitmapViewTest, AShortRangeEndsBeforeTheRequestedHeight)
{
    cx::BitmapSettings s = WithPalette();
    // 50 * 320 + 100 bytes hold 50 whole rows, fewer than the requested height, so the image is
    // marked clamped.
    s.end = 50 * 320 + 100;
    cx::OpImage image;
    std::string error;
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    EXPECT_EQ(image.height, 50);
    EXPECT_TRUE(image.clamped);
    EXPECT_EQ(image.note, " Range ends before requested height.");
}

TEST_F(BitmapViewTest, PixelsFollowEachDepthsLayout)
{
    // Depth 0, width 3: one byte per row, pixels from its top three bits.
    cx::BitmapSettings s = WithPalette();
    s.start = 0x2000;
    s.end = 0x2002;
    s.width = 3;
    s.depth = 0;
    s.height = 0;
    s.mode = cx::kOpColorRgb16;
    Memory()[0x2000] = 0xA0; // 101 00000
    Memory()[0x2001] = 0x60; // 011 00000
    cx::OpImage image;
    std::string error;
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    // Row 0 takes bits 1, 0, 1 from 0xA0 and row 1 takes 0, 1, 1 from 0x60; the other five bits of
    // each byte are ignored.
    EXPECT_EQ(image.raw, (std::vector<uint32_t>{1, 0, 1, 0, 1, 1}));
    // Palette word 0x0101 in RGB16: red 0x00, green 0x04, blue 0x20.
    EXPECT_EQ(image.rgba[0], 0x00);
    EXPECT_EQ(image.rgba[1], 0x04);
    EXPECT_EQ(image.rgba[2], 0x20);
    EXPECT_EQ(image.rgba[3], 255);
    EXPECT_EQ(image.colorMode, (uint32_t)cx::kOpColorRgb16);

    // Depth 5, width 2: eight bytes per row; red b1, green b0, blue b3.
    s.depth = 5;
    s.width = 2;
    s.end = 0x2008;
    const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    std::copy(bytes, bytes + 8, Memory().begin() + 0x2000);
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    // Byte 0x33 plays no part, and raw packs red, green and blue as 0x221144.
    EXPECT_EQ(image.rgba[0], 0x22);
    EXPECT_EQ(image.rgba[1], 0x11);
    EXPECT_EQ(image.rgba[2], 0x44);
    EXPECT_EQ(image.raw[0], 0x221144u);
    // The second pixel, from 0x55 to 0x88, gives red 0x66, green 0x55 and blue 0x88.
    EXPECT_EQ(image.raw[1], 0x665588u);

    // Depth 4 in CRY: each big-endian word through cry_to_rgb (low 24 bits).
    s.depth = 4;
    s.width = 2;
    s.end = 0x2004;
    s.mode = cx::kOpColorCry;
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    // raw is the big-endian word 0x1122. The expected colour is what the fake table's conversion
    // answers: the word times three, keeping the low 24 bits.
    EXPECT_EQ(image.raw[0], 0x1122u);
    const uint32_t rgb = (0x1122u * 3u) & 0xFFFFFF;
    EXPECT_EQ(image.rgba[0], (uint8_t)(rgb >> 16));
    EXPECT_EQ(image.rgba[1], (uint8_t)(rgb >> 8));
    EXPECT_EQ(image.rgba[2], (uint8_t)rgb);

    // Mixed: bit 0 set reads RGB16, clear CRY.
    s.mode = cx::kOpColorMixed;
    // Word 0xF801 has bit 0 set, so it is read as RGB16 and gives red 0xF8, green 0x04 and blue 0.
    Memory()[0x2000] = 0xF8;
    Memory()[0x2001] = 0x01;
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    EXPECT_EQ(image.rgba[0], 0xF8);
    EXPECT_EQ(image.rgba[1], 0x04);
    EXPECT_EQ(image.rgba[2], 0x00);
}

// The stored VMODE decides, through the table's video mode; the bus at
// $F00028 answers MEMCON1 ($35CC reads as MODE 2, RGB16; $1861 as CRY),
// which must not count. A table too old to carry the slot reads as CRY.
TEST_F(BitmapViewTest, AutomaticColourComesFromTheStoredVmode)
{
    struct Case {
        int vmode;
        int busAtVmode;
        uint32_t size;
        uint32_t mode;
    };
    // A table whose size stops at video_mode's offset has no room for that slot.
    const uint32_t full = sizeof(cx_debug_iface), older = offsetof(cx_debug_iface, video_mode);
    // In every row the bus value implies a different mode from the stored VMODE, so reading the
    // bus would fail the test. A VMODE of -4 and the shortened table both end in CRY.
    const Case cases[] = {
        {0x0004, 0x1861, full, cx::kOpColorRgb16}, {0x0006, 0x1861, full, cx::kOpColorRgb16},
        {0x0106, 0x1861, full, cx::kOpColorRgb16}, {0x0100, 0x1861, full, cx::kOpColorMixed},
        {0x0000, 0x35CC, full, cx::kOpColorCry},   {0x0002, 0x35CC, full, cx::kOpColorCry},
        {0x0102, 0x35CC, full, cx::kOpColorCry},   {0x06C1, 0x35CC, full, cx::kOpColorCry},
        {-4, 0x35CC, full, cx::kOpColorCry},       {0x06C7, 0x35CC, older, cx::kOpColorCry},
    };
    cx::BitmapSettings s = WithPalette();
    s.depth = 4;
    s.end = 0x10000;
    for (const Case &c : cases) {
        fakedebug::state().videoMode = c.vmode;
        // The table's size field decides whether video_mode can be consulted at all.
        fakedebug::state().table.size = c.size;
        g_bvBusAtVmode = c.busAtVmode;
        cx::OpImage image;
        std::string error;
        ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
        EXPECT_EQ(image.colorMode, c.mode) << "VMODE " << c.vmode << ", table of " << c.size << " bytes";
    }
}

TEST_F(BitmapViewTest, UnreadableBytesCountAsZero)
{
    cx::BitmapSettings s = WithPalette();
    s.start = 0x3000;
    s.end = 0x3000 + 4 * 16;
    s.width = 16;
    s.height = 0;
    // Rows are 16 bytes from 0x3000, so the failing bytes 0x3014 to 0x3017 are columns 4 to 7 of
    // row 1.
    g_bvFailFrom = 0x3010 + 4;
    g_bvFailTo = 0x3010 + 8;
    cx::OpImage image;
    std::string error;
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    EXPECT_TRUE(image.unreadable);
    EXPECT_EQ(image.note, "Some data could not be read.");
    for (int x = 0; x < 16; ++x) {
        // Only those four bytes read as zero; the rest of row 1 and all of row 0 hold the memory's
        // values.
        const uint32_t expected = x >= 4 && x < 8 ? 0 : Memory()[0x3010 + x];
        EXPECT_EQ(image.raw[16 + x], expected) << x;
        EXPECT_EQ(image.raw[x], Memory()[0x3000 + x]) << "row 0 read whole";
    }

    // A palette that cannot be read is all zeros.
    g_bvFailFrom = g_bvFailTo = 0;
    // The CLUT's 512 bytes lie beyond the fake memory, so every palette entry reads as zero and
    // the same note appears.
    s.clut = 0xF00400; // outside the fake bus
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    EXPECT_EQ(image.note, "Some data could not be read.");
    EXPECT_EQ(image.palette, std::vector<uint16_t>(256, 0));
}

TEST_F(BitmapViewTest, BadSettingsAreRefused)
{
    struct Case {
        const char *what;
        std::function<void(cx::BitmapSettings &)> edit;
        const char *error;
    };
    const std::string invalid = "Invalid bitmap width, depth, address range or CLUT address";
    const std::string noRows = "The range has no complete rows at this width";
    // 0xFFFE00 + 512 ends exactly at 0x1000000, so 0xFFFE01 is the first CLUT whose palette
    // crosses the bus. 319 bytes is one short of a 320-byte row.
    const Case cases[] = {
        {"width 0", [](cx::BitmapSettings &s) { s.width = 0; }, invalid.c_str()},
        {"width 4097", [](cx::BitmapSettings &s) { s.width = 4097; }, invalid.c_str()},
        {"depth 6", [](cx::BitmapSettings &s) { s.depth = 6; }, invalid.c_str()},
        {"start = end", [](cx::BitmapSettings &s) { s.end = s.start; }, invalid.c_str()},
        {"end past the bus", [](cx::BitmapSettings &s) { s.end = 0x1000001; }, invalid.c_str()},
        {"CLUT past FFFE00 at depth 3", [](cx::BitmapSettings &s) { s.clut = 0xFFFE01; }, invalid.c_str()},
        {"shorter than a row", [](cx::BitmapSettings &s) { s.end = s.start + 319; }, noRows.c_str()},
    };
    for (const Case &c : cases) {
        cx::BitmapSettings s = WithPalette();
        c.edit(s);
        cx::OpImage image;
        // A nonzero width set beforehand shows that a refusal resets the image instead of leaving
        // old contents.
        image.width = 7;
        std::string error;
        EXPECT_FALSE(cx::bitmapRender(Table(), s, image, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
        EXPECT_TRUE(image.rgba.empty()) << c.what;
    }
    // Depth 4 reads no palette, so a CLUT that would cross the bus is accepted. A null table is
    // refused with its own message.
    cx::BitmapSettings s = WithPalette();
    s.depth = 4;
    s.clut = 0xFFFF00;
    cx::OpImage image;
    std::string error;
    EXPECT_TRUE(cx::bitmapRender(Table(), s, image, error)) << "depth 4 ignores the CLUT: " << error;
    EXPECT_FALSE(cx::bitmapRender(nullptr, s, image, error));
    EXPECT_EQ(error, "no core interface");
}

TEST_F(BitmapViewTest, OpRenderRefusesWhatItCannotDraw)
{
    cx::BitmapSettings s = WithPalette();
    // Each case starts from the object built for the default settings and breaks one field.
    const cx::OpObject good = cx::bitmapObject(s);
    cx::OpRenderOptions options;
    struct Case {
        const char *error;
        std::function<void(cx::OpObject &)> edit;
    };
    const Case cases[] = {
        {"not a bitmap object", [](cx::OpObject &o) { o.type = 3; }},
        {"the object's second phrase was not captured", [](cx::OpObject &o) { o.hasSecond = false; }},
        {"invalid DEPTH", [](cx::OpObject &o) { o.depth = 6; }},
        {"HEIGHT is 0: nothing to draw", [](cx::OpObject &o) { o.height = 0; }},
        {"zero-width image", [](cx::OpObject &o) { o.visibleWidth = 0; }},
    };
    for (const Case &c : cases) {
        cx::OpObject o = good;
        c.edit(o);
        cx::OpImage image;
        std::string error;
        EXPECT_FALSE(cx::opRender(Table(), o, options, image, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
    // Without an override rows follow DWIDTH phrases; the pixel limit cuts rows.
    cx::OpObject o = good;
    options.clut = 0x100000;
    // 80 phrases is 640 bytes, so each drawn row skips a 320-byte row, and row 1 starts at byte
    // 640, which raw[320] checks. maxPixels of 3200 cuts the 200 rows to 10.
    o.dwidth = 80; // every other 320-byte row
    options.maxPixels = 320 * 10;
    cx::OpImage image;
    std::string error;
    ASSERT_TRUE(cx::opRender(Table(), o, options, image, error)) << error;
    EXPECT_EQ(image.height, 10);
    EXPECT_EQ(image.note, "Preview clamped to 320x10 of 320x200.");
    EXPECT_EQ(image.raw[320], Memory()[640]);
}

TEST_F(BitmapViewTest, GuessNeedsVariedData)
{
    // 255 bytes is one short of the 256 the guess needs.
    cx::BitmapGuess g = cx::bitmapGuess(Table(), 0, 255, 3);
    EXPECT_EQ(g.note, "Too little data to guess (need 256 bytes)");
    EXPECT_TRUE(g.candidates.empty());

    // A repeating FF, 00, 00 pattern is reported as uniform, with no candidates and hint 0.
    for (uint32_t i = 0; i < 4096; ++i)
        Memory()[0x10000 + i] = (i % 3) ? 0x00 : 0xFF;
    g = cx::bitmapGuess(Table(), 0x10000, 4096, 3);
    EXPECT_EQ(g.note, "Uniform data: no reliable width or depth hint");
    EXPECT_TRUE(g.candidates.empty());
    EXPECT_EQ(g.hint, 0);

    // A sample the table cannot read fully gets its own note; a null table or depth 6 get no note
    // at all.
    g = cx::bitmapGuess(Table(), 0x1FFF00, 0x1000, 3);
    EXPECT_EQ(g.note, "Sample could not be read");
    g = cx::bitmapGuess(nullptr, 0, 0x1000, 3);
    EXPECT_EQ(g.note, "");
    g = cx::bitmapGuess(Table(), 0, 0x1000, 6);
    EXPECT_EQ(g.note, "");
}

// Rows of 200 bytes, each the same scattered column pattern.
void BvFillPicture(std::vector<uint8_t> &memory, uint32_t at, uint32_t length, uint32_t stride)
{
    // Each byte depends only on i % stride, so every row of stride bytes repeats the same pattern.
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t x = i % stride;
        memory[at + i] = (uint8_t)((x * 2654435761u) >> 24);
    }
}

TEST_F(BitmapViewTest, GuessFindsTheStrideOfAPicture)
{
    BvFillPicture(Memory(), 0x20000, 0x10000, 200);
    cx::BitmapGuess g = cx::bitmapGuess(Table(), 0x20000, 0x10000, 3);
    // At depth 3 one byte is one pixel, so the 200-byte stride is 200 pixels wide. No more than
    // five candidates come back.
    ASSERT_FALSE(g.candidates.empty());
    EXPECT_EQ(g.candidates[0].rowBytes, 200u);
    EXPECT_EQ(g.candidates[0].width, 200u);
    EXPECT_LE(g.candidates.size(), 5u);
    EXPECT_EQ(g.note, "Heuristic from up to 64 KiB; widths use the selected depth");

    // At depth 4 only even strides hold whole pixels. Widths are half the stride, and scores never
    // rise down the list.
    g = cx::bitmapGuess(Table(), 0x20000, 0x10000, 4);
    ASSERT_EQ(g.candidates.size(), 5u);
    EXPECT_EQ(g.candidates[0].rowBytes, 200u);
    for (size_t i = 0; i < g.candidates.size(); ++i) {
        EXPECT_EQ(g.candidates[i].rowBytes % 2, 0u);
        EXPECT_EQ(g.candidates[i].width, g.candidates[i].rowBytes / 2);
        if (i > 0) {
            EXPECT_GE(g.candidates[i - 1].score, g.candidates[i].score);
        }
    }
}

// The guess's scores as the sampled formula gives them, with the sample
// positions divided out one by one.
std::vector<cx::BitmapCandidate> BvReferenceGuess(const std::vector<uint8_t> &memory, uint32_t at, uint32_t n,
                                                  uint32_t bits)
{
    std::vector<cx::BitmapCandidate> all;
    // A stride g is at most a quarter of the sample, at most 4096 pixels' worth of bytes, and at
    // most 4096. For example, n = 1000 at 8 bits gives 250, and n = 0x10000 gives 4096.
    const uint32_t limit = std::min({n / 4, bits * 4096 / 8, 4096u});
    for (uint32_t g = 1; g <= limit; ++g) {
        // Only strides holding whole pixels count, so at 32 bits g must be a multiple of 4 and at
        // 16 bits a multiple of 2.
        if ((8 * g) % bits != 0)
            continue;
        // span counts the byte pairs g apart. Up to 2048 of them are sampled, spread evenly by j =
        // i * span / m, so for n = 1000 and g = 8 all 992 pairs are taken.
        const uint64_t span = n - g;
        const uint64_t m = std::min<uint64_t>(span, 2048);
        uint64_t total = 0;
        for (uint64_t i = 0; i < m; ++i) {
            const uint64_t j = i * span / m;
            total += (uint32_t)std::abs((int)memory[at + j] - (int)memory[at + j + g]);
        }
        // The score is 1 minus the mean absolute difference over 255, so identical rows score 1. A
        // multiple of the 8-byte phrase gains 0.002, and each stride byte costs 0.000001, which
        // favours the shorter of two otherwise equal strides.
        double score = 1.0 - (double)total / ((double)m * 255.0);
        if (g % 8 == 0)
            score += 0.002;
        score -= g * 0.000001;
        // Width is the stride in bits over bits per pixel; for example, 320 bytes at 16 bits is
        // 160.
        all.push_back({8 * g / bits, g, score});
    }
    std::sort(all.begin(), all.end(),
              [](const cx::BitmapCandidate &a, const cx::BitmapCandidate &b) { return a.score > b.score; });
    // Keeps the best five, as the guess does.
    all.resize(std::min<size_t>(all.size(), 5));
    return all;
}

TEST_F(BitmapViewTest, GuessScoresFollowTheSampledFormulaExactly)
{
    // A fixed seed keeps the data, and so the scores, the same on every run. Rows repeat every 321
    // bytes, with 0 to 15 added as noise.
    std::mt19937 rng(1551);
    for (uint32_t i = 0; i < 0x10000; ++i)
        Memory()[0x60000 + i] = (uint8_t)((i % 321) * 7 + rng() % 16);
    // 64 KiB (2048 samples spread over each span), an odd size whose spans
    // are not multiples of 2048, and a small one where every byte is a sample.
    for (uint32_t n : {0x10000u, 3001u, 1000u})
        for (uint32_t depth : {3u, 4u, 5u}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", depth " + std::to_string(depth));
            const std::vector<cx::BitmapCandidate> expected =
                BvReferenceGuess(Memory(), 0x60000, n, depth == 5 ? 32 : cx::opBitsPerPixel(depth));
            const cx::BitmapGuess g = cx::bitmapGuess(Table(), 0x60000, n, depth);
            ASSERT_EQ(g.candidates.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(g.candidates[i].rowBytes, expected[i].rowBytes);
                EXPECT_EQ(g.candidates[i].width, expected[i].width);
                // Scores are compared exactly, so the guess must sum and divide in the same order
                // as the reference.
                EXPECT_EQ(g.candidates[i].score, expected[i].score);
            }
        }
}

TEST_F(BitmapViewTest, TheHintComparesEvenAndOddBytes)
{
    // Pairs of equal bytes: the same distribution at both offsets.
    for (uint32_t i = 0; i < 4096; ++i)
        Memory()[0x30000 + i] = (uint8_t)((i / 2) * 13);
    EXPECT_EQ(cx::bitmapGuess(Table(), 0x30000, 4096, 3).hint, 1);
    // The fake's own fill: odd values at even offsets, even values at odd ones.
    EXPECT_EQ(cx::bitmapGuess(Table(), 0x40000, 4096, 3).hint, 2);
    // Three pairs in four equal, the fourth split: s = 0.25.
    for (uint32_t i = 0; i < 4096; i += 2) {
        // v equals i, so pair k is (2k, 2k), except when k % 4 == 3, where the odd byte is 2k + 1.
        uint8_t v = (uint8_t)(i / 2 * 2);
        Memory()[0x50000 + i] = v;
        Memory()[0x50000 + i + 1] = (i / 2) % 4 < 3 ? v : (uint8_t)(v + 1);
    }
    // That split lies between the two clear cases and gives hint 0.
    EXPECT_EQ(cx::bitmapGuess(Table(), 0x50000, 4096, 3).hint, 0);
}

TEST_F(BitmapViewTest, ExportWritesThePictureOrSaysWhy)
{
    cx::BitmapSettings s = WithPalette();
    s.width = 64;
    s.height = 16;
    s.mode = cx::kOpColorRgb16;
    cx::OpImage image;
    std::string error;
    ASSERT_TRUE(cx::bitmapRender(Table(), s, image, error)) << error;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bv_export_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "pic.png").string();
    // The file is decoded back and must match the image's size and RGBA bytes exactly.
    ASSERT_TRUE(cx::opSavePng(image, path, error)) << error;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(cx::readPngRgba(path, rgba, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(rgba, image.rgba);

    // An empty image is refused with its own message.
    EXPECT_FALSE(cx::opSavePng(cx::OpImage(), path, error));
    EXPECT_EQ(error, "nothing to save");
    // A path into a folder that does not exist fails with "cannot write" and the path.
    const std::string bad = (dir / "missing" / "pic.png").string();
    EXPECT_FALSE(cx::opSavePng(image, bad, error));
    EXPECT_EQ(error, "cannot write " + bad);
    std::filesystem::remove_all(dir);
}

// The model with every posted job held until the test runs it.
class BitmapModelTest : public BitmapViewTest
{
protected:
    void SetUp() override
    {
        BitmapViewTest::SetUp();
        // Jobs are queued instead of run, so each test decides when a render or guess finishes and
        // what the model sees in between.
        session.postCoreHook = [this](std::function<void()> job) { posted.push_back(std::move(job)); };
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        // A readable palette in the fake memory and a 64 KiB range keep renders and guesses small.
        model.clut = 0x100000;
        model.end = 0x10000;
    }
    // Runs the jobs posted so far, in order; their count.
    size_t RunPosted()
    {
        // Swapping first means jobs posted while these run wait for the next call.
        std::vector<std::function<void()>> jobs;
        jobs.swap(posted);
        for (auto &job : jobs)
            job();
        return jobs.size();
    }

    cx::DebugSession session;
    cx::BitmapViewModel model;
    std::vector<std::function<void()>> posted;
};

TEST_F(BitmapModelTest, RendersAreAdoptedAndStaleOnesDropped)
{
    // A fresh model posts a render on its first update. The next update adopts the reply and
    // raises imageVersion by one.
    model.update(session);
    ASSERT_EQ(posted.size(), 1u) << "a render is wanted from the start";
    ASSERT_EQ(RunPosted(), 1u);
    const uint64_t version = model.imageVersion;
    model.update(session);
    EXPECT_TRUE(model.ok);
    EXPECT_EQ(model.image.width, 320);
    EXPECT_EQ(model.imageVersion, version + 1);
    EXPECT_TRUE(posted.empty());

    // A settings change while a render runs: its reply is stale.
    model.width = 100;
    model.changed();
    model.update(session);
    ASSERT_EQ(posted.size(), 1u);
    model.width = 200;
    model.changed();
    model.width = 160;
    model.changed();
    model.update(session);
    EXPECT_EQ(posted.size(), 1u) << "one render in flight";
    EXPECT_FALSE(model.ok);
    // The width-100 reply no longer matches the settings, so it is dropped and one render for 160
    // is posted; 200 is never rendered.
    RunPosted();
    model.update(session);
    EXPECT_FALSE(model.ok) << "the reply for width 100 is dropped";
    ASSERT_EQ(posted.size(), 1u) << "exactly one more render";
    RunPosted();
    model.update(session);
    EXPECT_TRUE(model.ok);
    EXPECT_EQ(model.image.width, 160);
    EXPECT_TRUE(posted.empty());
    // Once the latest settings are rendered, further updates post nothing.
    model.update(session);
    EXPECT_TRUE(posted.empty());

    // A reply from another view epoch is dropped as well.
    model.changed();
    model.update(session);
    ASSERT_EQ(posted.size(), 1u);
    RunPosted();
    // Raising the view epoch after the render ran makes its reply stale, so it is dropped and a
    // new render posted.
    session.views.bumpEpoch();
    model.update(session);
    EXPECT_FALSE(model.ok);
    EXPECT_EQ(posted.size(), 1u) << "a fresh render for the new epoch";
}

TEST_F(BitmapModelTest, ANewViewSerialRefreshesWithoutEmptyingThePicture)
{
    model.update(session);
    RunPosted();
    model.update(session);
    ASSERT_TRUE(model.ok);
    const uint64_t version = model.imageVersion;
    Memory()[0] = 0x42;
    // A new view serial asks for a fresh render but keeps the old picture and its version until
    // the reply is adopted.
    session.viewSerial.fetch_add(1);
    model.update(session);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(model.ok) << "the old picture stays";
    EXPECT_EQ(model.imageVersion, version);
    RunPosted();
    model.update(session);
    EXPECT_EQ(model.imageVersion, version + 1);
    // The new render sees the byte written before the serial changed.
    EXPECT_EQ(model.image.raw[0], 0x42u);
}

// Live refreshes alternate between two pictures' memory instead of taking
// fresh pages for every render; clearing the model lets the spare go.
TEST_F(BitmapModelTest, LiveRefreshesReuseTheReplacedPicturesMemory)
{
    const uint8_t *first = nullptr, *second = nullptr;
    // Each refresh changes byte 0 and the view serial, so a new render is posted and adopted.
    for (int refresh = 0; refresh < 4; ++refresh) {
        Memory()[0] = (uint8_t)(0x40 + refresh);
        session.viewSerial.fetch_add(1);
        model.update(session);
        ASSERT_EQ(RunPosted(), 1u);
        model.update(session);
        ASSERT_TRUE(model.ok);
        EXPECT_EQ(model.image.raw[0], 0x40u + refresh) << "the new picture, not the recycled one's bytes";
        // From refresh 2 on, each picture reuses the buffer of the picture two refreshes back, and
        // raw[0] shows the recycled bytes were overwritten.
        const uint8_t *pixels = model.image.rgba.data();
        if (refresh == 0)
            first = pixels;
        else if (refresh == 1)
            second = pixels;
        else
            EXPECT_EQ(pixels, refresh % 2 ? second : first) << "refresh " << refresh;
    }
    EXPECT_NE(first, second);
    // The spare holds the replaced picture between refreshes, and clear gives its memory back.
    EXPECT_FALSE(model.spare.rgba.empty());
    model.clear();
    EXPECT_EQ(model.spare.rgba.capacity(), 0u);
    EXPECT_TRUE(model.image.rgba.empty());
}

TEST_F(BitmapModelTest, GuessesAreAdoptedOnceAndDroppedWhenStale)
{
    model.update(session);
    RunPosted();
    BvFillPicture(Memory(), 0, 0x10000, 200);
    // A second press while the first guess is queued posts nothing.
    model.guess(session);
    model.guess(session);
    ASSERT_EQ(posted.size(), 1u) << "a second press is not queued";
    RunPosted();
    model.update(session);
    ASSERT_FALSE(model.candidates.empty());
    EXPECT_EQ(model.candidates[0].width, 200u);
    EXPECT_EQ(model.note, "Heuristic from up to 64 KiB; widths use the selected depth");

    // A settings change drops the current candidates at once. The reply of the guess already
    // queued is then dropped as stale, leaving no note either.
    model.guess(session);
    model.depth = 4;
    model.changed();
    EXPECT_TRUE(model.candidates.empty());
    RunPosted();
    model.update(session);
    EXPECT_TRUE(model.candidates.empty()) << "stale";
    EXPECT_TRUE(model.note.empty());
}

TEST_F(BitmapModelTest, AnUnusableSessionClearsTheModelEveryUpdate)
{
    model.update(session);
    RunPosted();
    model.update(session);
    ASSERT_TRUE(model.ok);
    struct Case {
        const char *what;
        std::function<void(cx::DebugSession &)> make;
    };
    const Case cases[] = {
        {"no game", [](cx::DebugSession &s) { s.setContentLoaded(false); }},
        {"hardcore", [](cx::DebugSession &s) { s.setHardcore(true); }},
        {"no table", [](cx::DebugSession &s) { s.setIface(nullptr); }},
    };
    for (const Case &c : cases) {
        // Each case starts from a usable session with an adopted picture, then makes it unusable
        // one way.
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        session.setHardcore(false);
        model.update(session);
        RunPosted();
        model.update(session);
        ASSERT_TRUE(model.ok) << c.what;
        c.make(session);
        // The session may post jobs of its own on the change, so they are counted apart from the
        // model's.
        const size_t sessionJobs = posted.size(); // the session's own, if any
        const uint64_t generation = model.generation;
        // The first update clears the picture and raises generation. A guess and update afterwards
        // clear again and post nothing.
        model.update(session);
        EXPECT_FALSE(model.ok) << c.what;
        EXPECT_EQ(model.image.width, 0) << c.what;
        EXPECT_GT(model.generation, generation) << c.what;
        model.guess(session);
        model.update(session);
        EXPECT_GT(model.generation, generation + 1) << c.what << ": cleared again";
        EXPECT_EQ(posted.size(), sessionJobs) << c.what << ": the model posts nothing";
        // Drains the session's own jobs before the next case.
        RunPosted();
    }
}

}  // namespace
