// The accurate engine's structure and address generation: window geometry,
// pitch, Z offset, inner counts per mode, pointer advance and updates,
// clipping, the A2 mask, source alignment, the never-ending cap and the
// memory rules at the end of main RAM.
#include "tests/support/blitter_fixture.h"

#include "blitter/blitter_addr.h"

using namespace blittest;

namespace {

// At 16 bits per pixel a phrase write puts 0x1111 at the lowest address. The pixel-mode checks
// below expect 0x4444, or 0x44 at 8 bits per pixel, because a pixel-mode pattern write takes the
// pattern's low-order end.
constexpr uint64_t kPat = 0x1111222233334444ull;

void SetA1Base(uint32_t base, uint32_t flags, uint32_t xy)
{
    Set(BLIT_A1_BASE, base);
    Set(BLIT_A1_FLAGS, flags);
    Set(BLIT_A1_PIXEL, xy);
}

void SetA2Base(uint32_t base, uint32_t flags, uint32_t xy)
{
    Set(BLIT_A2_BASE, base);
    Set(BLIT_A2_FLAGS, flags);
    Set(BLIT_A2_PIXEL, xy);
}

// A pattern fill of A1.
void Fill(uint32_t inner, uint32_t outer = 1, uint32_t extra = 0)
{
    Set(BLIT_B_COUNT, XY(inner, outer));
    SetHw64(BLIT_B_PATD, kPat);
    Launch(BLIT_PATDSEL | extra);
}

// Read back after a launch to see where the blit left each pointer.
uint32_t A1Pixel() { return Get(BLIT_A1_PIXEL); }
uint32_t A2Pixel() { return Get(BLIT_A2_PIXEL); }

// ---- Window geometry ------------------------------------------------------------

TEST_F(BlitterTest, WindowWidthPlacesRows)
{
    // Width is 2^e times (4 + m) / 4. For example, m = 3 and e = 8 gives 256 * 7 / 4 = 448, and m
    // = 2 and e = 1 gives 2 * 6 / 4 = 3.
    const struct
    {
        uint32_t m, e, width;
    } cases[] = {{0, 0, 1}, {1, 4, 20}, {3, 8, 448}, {0, 2, 4}, {1, 8, 320}, {2, 1, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "m=" << c.m << " e=" << c.e);
        memset(jaguarMainRAM + kA1, 0, 0x1000);
        // Size code 3 is 8 bits per pixel in pixel mode, so a pixel's byte offset is simply y *
        // width + x.
        uint32_t flags = Flags({.s = 3, .m = c.m, .e = c.e, .xmode = 1});
        EXPECT_EQ(BlitWidthPixels(flags), c.width);
        SetA1Base(kA1, flags, XY(3, 2));
        // A single pixel at (3, 2) must land at byte 2 * width + 3, with every other byte of the 4
        // KiB left at zero.
        Fill(1);
        // 8 bits per pixel: pixel (3, 2) is 2 rows and 3 bytes in.
        for (uint32_t i = 0; i < 0x1000; i++)
            ASSERT_EQ(jaguarMainRAM[kA1 + i], i == 2 * c.width + 3 ? 0x44 : 0) << i;
    }
}

TEST_F(BlitterTest, PitchSpacesThePhrasesOfARow)
{
    // Pitch codes 0, 1, 2 and 3 space the phrases 8, 16, 32 and 24 bytes apart. Code 3 is three
    // phrases, as BlitPitchPhrases(3) checks further down.
    const struct
    {
        uint32_t code, spacing;
    } cases[] = {{0, 8}, {1, 16}, {2, 32}, {3, 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        memset(jaguarMainRAM + kA1, 0, 0x100);
        // 8 pixels per row (two phrases), two rows.
        SetA1Base(kA1, Flags({.pitch = c.code, .s = 4, .m = 0, .e = 3}), XY(0, 0));
        // The step (-8, 1) brings x back to the row start and y down one after each line, but only
        // because UPDA1 applies it. The blit ends at (0, 2).
        Set(BLIT_A1_STEP, XY(-8, 1));
        Fill(8, 2, BLIT_UPDA1);
        for (uint32_t a = 0; a < 0x100; a += 8) {
            // Row 1 starts 8 pixels, that is two phrases, into the window, so the four written
            // phrases are simply phrase slots 0 to 3 at the pitch spacing.
            bool written = a == 0 || a == c.spacing || a == 2 * c.spacing || a == 3 * c.spacing;
            ASSERT_EQ(Ram64(kA1 + a), written ? kPat : 0) << a;
        }
        EXPECT_EQ(A1Pixel(), XY(0, 2));
    }
}

TEST_F(BlitterTest, ZOffsetPlacesTheZPhrase)
{
    // When the field gives 0 phrases (field 4), the Z lands on the data phrase itself. The check
    // then expects Z at p = 0, so the Z write comes after the data write.
    const struct
    {
        uint32_t field, phrases;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {6, 2}, {4, 0}};  // bit 8 of the field is ignored
    const uint64_t z = 0x0123456789ABCDEFull;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        memset(jaguarMainRAM + kA1, 0, 0x40);
        // Pitch code 2 spaces data phrases 32 bytes apart, which leaves room for a Z phrase one to
        // three phrases behind the data. Four 16-bit pixels are exactly one data phrase.
        SetA1Base(kA1, Flags({.pitch = 2, .s = 4, .zoff = c.field}), 0);
        SetHw64(BLIT_B_SRCZ1, z);
        Fill(4, 1, BLIT_DSTWRZ);
        for (uint32_t p = 0; p < 4; p++)
            EXPECT_EQ(Ram64(kA1 + 8 * p), p == c.phrases ? z : p == 0 ? kPat : 0) << p;
    }
}

TEST_F(BlitterTest, PixelModeZSitsAtThePixelsOffsetInTheZPhrase)
{
    // Pitch 2 phrases, Z offset 1: the Z of 16-bit pixel i of the phrase at a
    // lies at a + 8 + 2i.
    SetA1Base(kA1, Flags({.pitch = 1, .s = 4, .zoff = 1, .xmode = 1}), XY(2, 0));
    SetHw64(BLIT_B_SRCZ1, 0xBEEF);
    Fill(1, 1, BLIT_DSTWRZ);
    EXPECT_EQ(Ram16(kA1 + 4), 0x4444);
    EXPECT_EQ(Ram16(kA1 + 8 + 4), 0xBEEF);
    // Ram64 is big-endian, so bits 31 to 16 are bytes 4 and 5 of the Z phrase: pixel 2's Z. Every
    // other byte of that phrase must stay zero.
    EXPECT_EQ(Ram64(kA1 + 8) & ~0x00000000FFFF0000ull, 0u);
}

TEST_F(BlitterTest, AddressGeneratorFormulas)
{
    // With m = 1 and e = 8 the window is 320 wide. At 16 bits per pixel a pixel's address is base
    // + 2 * (y * 320 + x).
    const uint32_t f16 = Flags({.s = 4, .m = 1, .e = 8});  // 320 wide
    // BlitRowProduct is y times the window width.
    EXPECT_EQ(BlitRowProduct(1, f16), 320u);
    EXPECT_EQ(BlitRowProduct(4095, f16), 4095u * 320);
    // Only 12 bits of y are kept, so 4098 acts as 2: 2 * 320 = 640.
    EXPECT_EQ(BlitRowProduct(4096 + 2, f16), 640u) << "12 bits of y";
    // m = 3 and e = 15 give 32768 * 7 / 4 = 57344 pixels a row.
    EXPECT_EQ(BlitRowProduct(2, Flags({.m = 3, .e = 15})), 2u * 57344);
    // The second argument of BlitBitOffset is the row product. Here x 3 plus row 1's 320 is pixel
    // 323, at 2 bytes each.
    EXPECT_EQ(BlitAddress(0x1000, f16, BlitBitOffset(3, 320, 4), false), 0x1000u + 323 * 2);
    // Pitch 3 puts phrase 1 (pixels 4 to 7) at 24 bytes, and pixel 5 is one pixel, 2 bytes, into
    // it.
    EXPECT_EQ(BlitAddress(0x1000, Flags({.pitch = 3, .s = 4}), BlitBitOffset(5, 0, 4), false), 0x1000u + 24 + 2);
    // Pitch 1 gives 16 bytes per phrase. The Z flag adds the Z offset of one phrase (8 bytes),
    // then 2 bytes for pixel 5's place in its phrase.
    EXPECT_EQ(BlitAddress(0x1000, Flags({.pitch = 1, .s = 4, .zoff = 1}), BlitBitOffset(5, 0, 4), true),
              0x1000u + 16 + 8 + 2);
    // At 1 bit per pixel, pixel 13 lies in byte 1.
    EXPECT_EQ(BlitAddress(0x1000, Flags({.s = 0}), BlitBitOffset(13, 0, 0), false), 0x1001u);
    // 0xFFFFF8 plus 8 bytes wraps the 24-bit address to 0.
    EXPECT_EQ(BlitAddress(0xFFFFF8, f16, BlitBitOffset(4, 0, 4), false), 0u) << "24-bit wrap";
    EXPECT_EQ(BlitPitchPhrases(3), 3u);
    // Size code 7 is sized as code 5 (32 bits). This matches the 32-bit pointer steps expected in
    // PixelSizesSixAndSevenWriteNothing.
    EXPECT_EQ(BlitPixelSize(Flags({.s = 7})), 5u);
}

TEST_F(BlitterTest, YWrapsAtTwelveBitsAndXIsSixteen)
{
    // The window is 4 pixels wide at 8 bits per pixel, so row y starts at byte 4y.
    const uint32_t flags = Flags({.s = 3, .m = 0, .e = 2, .xmode = 1});  // 4 wide
    // Y 4097 keeps 12 bits and becomes 1, which puts the pixel at byte 4 + 1 = 5.
    SetA1Base(kA1, flags, XY(1, 4097));
    Fill(1);
    EXPECT_EQ(jaguarMainRAM[kA1 + 5], 0x44);
    // X keeps all 16 bits, so x 0xFFFF reaches byte 0xFFFF of row 0.
    SetA1Base(kA1, flags, XY(0xFFFF, 0));
    Fill(1);
    EXPECT_EQ(jaguarMainRAM[kA1 + 0xFFFF], 0x44);
    // A 24-bit address wraps to the start of the space.
    SetA1Base(0xFFFFF8, Flags({.s = 4, .xmode = 1}), XY(4, 0));
    Fill(1);
    EXPECT_EQ(Ram16(0), 0x4444);
}

// ---- Inner counts and the loops -------------------------------------------------

TEST_F(BlitterTest, PhraseLineFromAnUnalignedX)
{
    // Every word is preset to 0xAAAA, so the check shows which pixels the line left alone.
    for (uint32_t i = 0; i < 16; i += 2)
        SetRam16(kA1 + i, 0xAAAA);
    SetA1Base(kA1, Flags({.s = 4}), XY(1, 0));
    // Memo mode counts the write-hook calls. Each phrase write reports two long writes.
    blitMemoMode = 1;
    Fill(6);
    blitMemoMode = 0;
    EXPECT_EQ(blitMemoWriteHookCalls, 4u) << "two phrases";
    // Pixels 1 to 6 take lane x mod 4 of the pattern: pixel 4 gets 0x1111 because it starts the
    // second phrase. Pixels 0 and 7 keep 0xAAAA.
    const uint16_t want[8] = {0xAAAA, 0x2222, 0x3333, 0x4444, 0x1111, 0x2222, 0x3333, 0xAAAA};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(Ram16(kA1 + 2 * i), want[i]) << i;
    // In phrase mode x ends on the phrase boundary after the last phrase written, not at 1 + 6.
    EXPECT_EQ(A1Pixel(), XY(8, 0));
}

TEST_F(BlitterTest, PhraseLinesAtEightAndThirtyTwoBits)
{
    // 8 bpp from x = 5, 12 pixels: 3 in the first phrase, 8, then 1.
    SetA1Base(kA1, Flags({.s = 3}), XY(5, 0));
    Fill(12);
    for (uint32_t i = 0; i < 24; i++)
        EXPECT_EQ(jaguarMainRAM[kA1 + i], i >= 5 && i < 17 ? (uint8_t)(kPat >> (56 - 8 * (i & 7))) : 0) << i;
    EXPECT_EQ(A1Pixel(), XY(24, 0));
    // 32 bpp from x = 1, 2 pixels: 1 in the first phrase, then 1.
    memset(jaguarMainRAM + kA1, 0, 32);
    SetA1Base(kA1, Flags({.s = 5}), XY(1, 0));
    Fill(2);
    // Pixel 1 at 32 bits per pixel is the second half of phrase 0 and takes the pattern's low
    // long. Pixel 2 opens phrase 1 and takes the high long.
    EXPECT_EQ(Ram64(kA1), 0x0000000033334444ull);
    EXPECT_EQ(Ram64(kA1 + 8), 0x1111222200000000ull);
    EXPECT_EQ(Ram64(kA1 + 16), 0u);
}

TEST_F(BlitterTest, TwoLinesWithAnOuterStep)
{
    // Here a row is one phrase: 4 pixels at 16 bits. Step (-4, 1) returns to x 0 of the next row,
    // 8 bytes on.
    SetA1Base(kA1, Flags({.s = 4, .m = 0, .e = 2}), 0);  // 4 pixels = 8 bytes a row
    Set(BLIT_A1_STEP, XY(-4, 1));
    Fill(4, 2, BLIT_UPDA1);
    EXPECT_EQ(Ram64(kA1), kPat);
    EXPECT_EQ(Ram64(kA1 + 8), kPat);
    EXPECT_EQ(Ram64(kA1 + 16), 0u);
    EXPECT_EQ(A1Pixel(), XY(0, 2));
}

TEST_F(BlitterTest, PointerUpdateCycles)
{
    // Fields: fpixel and fstep are A1_FPIXEL and A1_FSTEP before the blit; the last three are
    // A1_PIXEL, A1_FPIXEL and A2_PIXEL after it.
    struct Case
    {
        const char *what;
        uint32_t cmd;
        uint32_t fpixel, fstep;
        uint32_t a1After, fpixelAfter, a2After;
    };
    // One 8-bit pixel from A1 (0, 0): the line leaves x at 1. A1_STEP (5, 2),
    // A2 at (10, 20) with A2_STEP (-3, 4).
    const Case cases[] = {
        {"UPDA1F carries out of x", BLIT_UPDA1F, XY(0x8000, 0), XY(0x8000, 0), XY(7, 2), 0, XY(10, 20)},
        {"UPDA1F carries out of y", BLIT_UPDA1F, XY(0, 0xC000), XY(0, 0x4000), XY(6, 3), 0, XY(10, 20)},
        {"UPDA1F without carries", BLIT_UPDA1F, XY(0x4000, 0x1000), XY(0x2000, 0x0100), XY(6, 2),
         XY(0x6000, 0x1100), XY(10, 20)},
        {"UPDA1 keeps the fraction", BLIT_UPDA1, XY(0x8000, 0), XY(0x8000, 0), XY(6, 2), XY(0x8000, 0), XY(10, 20)},
        {"UPDA2 alone", BLIT_UPDA2, XY(0x8000, 0), XY(0x8000, 0), XY(1, 0), XY(0x8000, 0), XY(7, 24)},
        {"none", 0, 0, 0, XY(1, 0), 0, XY(10, 20)},
    };
    for (const Case &c : cases) {
        SetA1Base(kA1, Flags({.s = 3, .xmode = 1}), 0);
        Set(BLIT_A1_STEP, XY(5, 2));
        Set(BLIT_A1_FPIXEL, c.fpixel);
        Set(BLIT_A1_FSTEP, c.fstep);
        SetA2Base(kA2, Flags({.s = 3, .xmode = 1}), XY(10, 20));
        Set(BLIT_A2_STEP, XY(-3, 4));
        // There is no SRCEN, so the line itself never moves A2. Only the end-of-line update can.
        Fill(1, 1, c.cmd);
        EXPECT_EQ(A1Pixel(), c.a1After) << c.what;
        EXPECT_EQ(Get(BLIT_A1_FPIXEL), c.fpixelAfter) << c.what;
        EXPECT_EQ(A2Pixel(), c.a2After) << c.what;
    }
}

TEST_F(BlitterTest, ZeroCounts)
{
    // Pixel mode: an inner count of 0 runs 65536 pixels.
    SetA1Base(kA1, Flags({.s = 3, .xmode = 1}), 0);
    // An inner count of 0 at 8 bits per pixel writes bytes 0 through 0xFFFF and stops short of
    // 0x10000.
    Fill(0, 1);
    EXPECT_EQ(jaguarMainRAM[kA1], 0x44);
    EXPECT_EQ(jaguarMainRAM[kA1 + 0xFFFF], 0x44);
    EXPECT_EQ(jaguarMainRAM[kA1 + 0x10000], 0);
    EXPECT_EQ(A1Pixel(), XY(0, 0)) << "x wrapped";

    // Phrase mode at 16 bpp: the line ends after its first phrase.
    memset(jaguarMainRAM + kA1, 0, 0x20000);
    SetA1Base(kA1, Flags({.s = 4}), XY(0, 0));
    // The same zero count in phrase mode writes just one phrase, leaving x at 4.
    Fill(0, 1);
    EXPECT_EQ(Ram64(kA1), kPat);
    EXPECT_EQ(Ram64(kA1 + 8), 0u);
    EXPECT_EQ(A1Pixel(), XY(4, 0));

    // An outer count of 0 runs 65536 lines.
    SetA1Base(kA1, Flags({.s = 3, .m = 0, .e = 0, .xmode = 1}), 0);  // 1 pixel a row
    Set(BLIT_A1_STEP, XY(-1, 1));
    blitMemoMode = 1;
    // Each one-pixel line reports one write, so 65536 calls means 65536 lines ran.
    Fill(1, 0, BLIT_UPDA1);
    blitMemoMode = 0;
    EXPECT_EQ(blitMemoWriteHookCalls, 65536u);
    // After 65536 steps of +1 from A1_STEP, y is back at 0.
    EXPECT_EQ(A1Pixel(), XY(0, 0)) << "y wrapped";
}

// A phrase-mode destination below 8 bits per pixel never runs its count out
// (except 1 pixel at an odd x): the line stops at the cap.
TEST_F(BlitterTest, NeverEndingBlitsStopAtTheCap)
{
    // phrases is the count of phrase writes, each reported as two long writes. end is A1_PIXEL
    // after the blit, and hung is what BlitterIsHung should report.
    struct Case
    {
        const char *what;
        uint32_t s, x, inner, yadd, outer;
        uint32_t phrases;
        uint32_t end;  // after the end-of-line updates (A1_STEP (0, 1))
        bool hung;
    };
    const Case cases[] = {
        {"4 bpp from x = 0", 2, 0, 8, 0, 3, 4096, XY(0, 1), true},
        {"4 bpp from x = 3", 2, 3, 8, 0, 3, 4097, XY(16, 1), true},
        {"2 bpp from x = 0", 1, 0, 2, 0, 3, 2048, XY(0, 1), true},
        {"1 bpp from x = 70", 0, 70, 2, 0, 3, 1025, XY(128, 1), true},
        {"4 bpp with y add", 2, 0, 8, 1, 3, 65536, XY(0, 1), true},
        {"4 bpp, 1 pixel at an odd x ends", 2, 3, 1, 0, 1, 1, XY(16, 1), false},
        // Its second line starts at an even x and could never end.
        {"4 bpp, 1 pixel at an odd x, 3 lines", 2, 3, 1, 0, 3, 1 + 4096, XY(16, 2), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The hung state is cleared before each case so that one case's result does not leak into
        // the next check.
        BlitterHungStateReset();
        memset(jaguarMainRAM + kA1, 0, 0x30000);
        SetA1Base(kA1, Flags({.s = c.s, .m = 0, .e = 4, .yadd = c.yadd}), XY(c.x, 0));
        Set(BLIT_A1_STEP, XY(0, 1));
        blitMemoMode = 1;
        blitMemoWriteHookCalls = 0;
        Fill(c.inner, c.outer, BLIT_UPDA1);
        blitMemoMode = 0;
        EXPECT_EQ(blitMemoWriteHookCalls, 2 * c.phrases);
        EXPECT_EQ(A1Pixel(), c.end);
        EXPECT_EQ(BlitterIsHung(), c.hung);
    }
    // Without y add the line covers the 32768 bytes of the 16-bit x range.
    BlitterHungStateReset();
    memset(jaguarMainRAM + kA1, 0, 0x10000);
    // No UPDA1 and no y add: one line from x 0 at 4 bits per pixel.
    SetA1Base(kA1, Flags({.s = 2}), 0);
    SetHw64(BLIT_B_PATD, ~0ull);
    Set(BLIT_B_COUNT, XY(8, 1));
    Launch(BLIT_PATDSEL);
    for (uint32_t i = 0; i < 0x8000; i++)
        ASSERT_EQ(jaguarMainRAM[kA1 + i], 0xFF) << i;
    // 65536 pixels at 4 bits is exactly 0x8000 bytes, and the next byte stays untouched.
    EXPECT_EQ(jaguarMainRAM[kA1 + 0x8000], 0);
}

TEST_F(BlitterTest, SourceExtraReadAddsOneReadPerLine)
{
    // Source pixel i holds 0x100 + i, so each written value names the source pixel it came from.
    for (uint32_t i = 0; i < 16; i++)
        SetRam16(kA2 + 2 * i, (uint16_t)(0x100 + i));
    SetA1Base(kA1, Flags({.s = 4, .xmode = 1}), 0);
    SetA2Base(kA2, Flags({.s = 4, .xmode = 1}), 0);
    Set(BLIT_B_COUNT, XY(3, 2));
    Launch(BLIT_SRCEN | BLIT_SRCENX | BLIT_LFU(12));
    // Each line's extra read is replaced by the line's first source read.
    const uint16_t want[6] = {0x101, 0x102, 0x103, 0x105, 0x106, 0x107};
    for (uint32_t i = 0; i < 6; i++)
        EXPECT_EQ(Ram16(kA1 + 2 * i), want[i]) << i;
    EXPECT_EQ(A2Pixel(), XY(8, 0));
    Set(BLIT_A1_PIXEL, 0);
    Set(BLIT_A2_PIXEL, 0);
    Launch(BLIT_SRCEN | BLIT_LFU(12));
    EXPECT_EQ(A2Pixel(), XY(6, 0));
    EXPECT_EQ(Ram16(kA1), 0x100);
    EXPECT_EQ(Ram16(kA1 + 6), 0x103);
}

// ---- Pointer advance ---------------------------------------------------------------

TEST_F(BlitterTest, XSignWalksLeftInPixelModeOnly)
{
    // Pixel mode with xsign: from x 5 the three pixels land at 5, 4 and 3, and x ends at 2.
    SetA1Base(kA1, Flags({.s = 3, .xmode = 1, .xsign = 1}), XY(5, 0));
    Fill(3);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(jaguarMainRAM[kA1 + i], i >= 3 && i <= 5 ? 0x44 : 0) << i;
    EXPECT_EQ(A1Pixel(), XY(2, 0));

    memset(jaguarMainRAM + kA1, 0, 32);
    // In phrase mode xsign is ignored. Eight pixels go forward through two phrases, and x ends at
    // 8.
    SetA1Base(kA1, Flags({.s = 4, .xsign = 1}), 0);
    Fill(8);
    EXPECT_EQ(Ram64(kA1), kPat);
    EXPECT_EQ(Ram64(kA1 + 8), kPat);
    EXPECT_EQ(A1Pixel(), XY(8, 0));
}

TEST_F(BlitterTest, YAddDrawsDiagonals)
{
    // The rows are 4 bytes wide at 8 bits per pixel. With y add, each pixel moves x by +1 and y by
    // -1 or +1 by ysign: from (0, 2), bytes 8, 5 and 2, ending at (3, -1).
    const struct
    {
        uint32_t ysign, start;
        uint32_t bytes[3];
        uint32_t end;
    } cases[] = {
        {1, XY(0, 2), {8, 5, 2}, XY(3, -1)},
        {0, XY(0, 0), {0, 5, 10}, XY(3, 3)},
    };
    for (const auto &c : cases) {
        memset(jaguarMainRAM + kA1, 0, 32);
        SetA1Base(kA1, Flags({.s = 3, .m = 0, .e = 2, .xmode = 1, .yadd = 1, .ysign = c.ysign}), c.start);
        Fill(3);
        uint32_t written = 0;
        for (uint32_t i = 0; i < 32; i++)
            written += jaguarMainRAM[kA1 + i] != 0;
        EXPECT_EQ(written, 3u);
        for (uint32_t b : c.bytes)
            EXPECT_EQ(jaguarMainRAM[kA1 + b], 0x44) << b;
        EXPECT_EQ(A1Pixel(), c.end);
    }
}

// A1_FLAGS bit 18 moves an A2 destination too; A2's own bit 20 is its sign.
TEST_F(BlitterTest, A1YAddServesTheA2Destination)
{
    const struct
    {
        uint32_t ysign, start;
        uint32_t offsets[3];
    } cases[] = {{0, XY(0, 0), {0, 10, 20}}, {1, XY(0, 2), {16, 10, 4}}};
    for (const auto &c : cases) {
        memset(jaguarMainRAM + kA2, 0, 32);
        SetA1Base(kA1, Flags({.s = 4, .xmode = 2, .yadd = 1}), 0);
        SetA2Base(kA2, Flags({.s = 4, .m = 0, .e = 2, .xmode = 1, .ysign = c.ysign}), c.start);
        Fill(3, 1, BLIT_DSTA2);
        for (uint32_t o : c.offsets)
            EXPECT_EQ(Ram16(kA2 + o), 0x4444) << o;
    }
    // Without it, A2_FLAGS bit 18 alone does nothing.
    memset(jaguarMainRAM + kA2, 0, 32);
    SetA1Base(kA1, Flags({.s = 4, .xmode = 2}), 0);
    SetA2Base(kA2, Flags({.s = 4, .m = 0, .e = 2, .xmode = 1, .yadd = 1}), 0);
    Fill(3, 1, BLIT_DSTA2);
    // Without A1's y add the three pixels run along row 0. They fill bytes 0 to 5, and pixel 3's
    // word stays zero.
    EXPECT_EQ(Ram64(kA2), 0x4444444444440000ull);
}

TEST_F(BlitterTest, A1IncrementModeSteppingTheSource)
{
    // 16-bit source rows 4 pixels wide: pixel (x, y) holds 0x100 + 4y + x.
    for (uint32_t i = 0; i < 16; i++)
        SetRam16(kA1 + 2 * i, (uint16_t)(0x100 + i));
    struct Case
    {
        const char *what;
        uint32_t start, inc, finc, extraFlags;
        uint16_t want[4];
        uint32_t a1After;
        uint32_t fAfter;
    };
    // These are A1_FLAGS bits 19 and 20. In the diagonal case they are set and still the walk goes
    // down-right.
    const uint32_t signs = 3u << 19;  // x and y sign: no effect in this mode
    const Case cases[] = {
        {"half steps read each pixel twice", 0, 0, XY(0x8000, 0), 0, {0x100, 0x100, 0x101, 0x101}, XY(2, 0), 0},
        {"the diagonal", 0, XY(1, 1), 0, signs, {0x100, 0x105, 0x10A, 0x10F}, XY(4, 4), 0},
        {"minus a half", XY(3, 0), XY(-1, 0), XY(0x8000, 0), 0, {0x103, 0x102, 0x102, 0x101}, XY(1, 0), 0},
        {"a quarter down", XY(1, 0), XY(0, 0), XY(0, 0x4000), 0, {0x101, 0x101, 0x101, 0x101}, XY(1, 1), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the four destination words are cleared; the source row at A1 stays as set above.
        memset(jaguarMainRAM + kA2, 0, 16);
        SetA1Base(kA1, Flags({.s = 4, .m = 0, .e = 2, .xmode = 3}) | c.extraFlags, c.start);
        Set(BLIT_A1_INC, c.inc);
        Set(BLIT_A1_FINC, c.finc);
        Set(BLIT_A1_FPIXEL, 0);
        SetA2Base(kA2, Flags({.s = 4, .xmode = 1}), 0);
        Set(BLIT_B_COUNT, XY(4, 1));
        Launch(BLIT_SRCEN | BLIT_DSTA2 | BLIT_LFU(12));
        for (uint32_t i = 0; i < 4; i++)
            EXPECT_EQ(Ram16(kA2 + 2 * i), c.want[i]) << i;
        EXPECT_EQ(A1Pixel(), c.a1After);
        // In every case the fraction ends at zero: four halves or four quarters carry out exactly.
        EXPECT_EQ(Get(BLIT_A1_FPIXEL), c.fAfter);
    }
}

TEST_F(BlitterTest, A2MaskFoldsTheDestination)
{
    for (uint32_t i = 0; i < 8; i++)
        SetRam16(kA1 + 2 * i, (uint16_t)(0x200 + i));
    SetA1Base(kA1, Flags({.s = 4, .xmode = 1}), 0);
    // A2_MASK is honoured only with the mask bit in A2_FLAGS.
    SetA2Base(kA2, Flags({.s = 4, .xmode = 1, .mask = 1}), 0);
    // X is masked with 3, so destination pixels 4 to 7 fold onto 0 to 3 and overwrite them with
    // sources 4 to 7. Y is masked with 0xFFFF and is kept whole.
    Set(BLIT_A2_MASK, XY(3, 0xFFFF));
    Set(BLIT_B_COUNT, XY(8, 1));
    Launch(BLIT_SRCEN | BLIT_DSTA2 | BLIT_LFU(12));
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(Ram16(kA2 + 2 * i), 0x204 + i) << i;
    EXPECT_EQ(Ram16(kA2 + 8), 0);
    // The mask applies to the address only. The A2_PIXEL register still counts to 8.
    EXPECT_EQ(A2Pixel(), XY(8, 0));
    // Without the enable bit the mask register is ignored.
    memset(jaguarMainRAM + kA2, 0, 32);
    SetA2Base(kA2, Flags({.s = 4, .xmode = 1}), 0);
    // A1 is rewound too, so the second blit reads the same eight sources. Pixel 7 now lands
    // unfolded at byte 14.
    Set(BLIT_A1_PIXEL, 0);
    Launch(BLIT_SRCEN | BLIT_DSTA2 | BLIT_LFU(12));
    EXPECT_EQ(Ram16(kA2 + 14), 0x207);
}

// ---- Clipping -------------------------------------------------------------------

TEST_F(BlitterTest, ClipToTheA1Window)
{
    struct Case
    {
        const char *what;
        uint32_t flags, start, inner, clip, extra;
        uint16_t want[12];  // 16-bit words from the start of A1 (32-bit pixels as two)
    };
    // A pixel is written when its x is between 0 and the clip width (inclusive of 0, exclusive of
    // the width) and its y is below the clip height. From x = -1, pixel -1 is dropped, pixels 0 to
    // 2 are written, and pixels from 3 on are dropped.
    const Case cases[] = {
        {"pixel mode from x = -1", Flags({.s = 4, .xmode = 1}), XY(-1, 0), 8, XY(3, 10), 0,
         {0x4444, 0x4444, 0x4444, 0, 0, 0, 0, 0}},
        {"phrase mode at 32 bpp", Flags({.s = 5}), 0, 8, XY(3, 10), 0,
         {0x1111, 0x2222, 0x3333, 0x4444, 0x1111, 0x2222, 0, 0, 0, 0, 0, 0}},
        {"below the clip height", Flags({.s = 4, .xmode = 1}), XY(0, 2), 4, XY(8, 2), 0, {}},
        {"BKGWREN writes outside anyway", Flags({.s = 4, .xmode = 1}), XY(1, 0), 4, XY(2, 10), BLIT_BKGWREN,
         {0, 0x4444, 0x4444, 0x4444, 0x4444}},
        {"BKGWREN at the edge phrase", Flags({.s = 4}), 0, 12, XY(5, 10), BLIT_BKGWREN,
         {0x1111, 0x2222, 0x3333, 0x4444, 0x1111, 0xD1D1, 0xD2D2, 0xD3D3, 0x1111, 0x2222, 0x3333, 0x4444}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        memset(jaguarMainRAM + kA1, 0, 64);
        SetA1Base(kA1, c.flags, c.start);
        Set(BLIT_A1_CLIP, c.clip);
        // Each B_DSTD lane is distinct, so the check shows which lane each pixel took.
        SetHw64(BLIT_B_DSTD, 0xD0D0D1D1D2D2D3D3ull);
        Fill(c.inner, 1, BLIT_CLIP_A1 | c.extra);
        for (uint32_t i = 0; i < 12; i++)
            EXPECT_EQ(Ram16(kA1 + 2 * i), c.want[i]) << i;
    }
}

TEST_F(BlitterTest, ClipTestsA1AsTheSource)
{
    for (uint32_t i = 0; i < 8; i++)
        SetRam16(kA1 + 2 * i, (uint16_t)(0x300 + i));
    SetA1Base(kA1, Flags({.s = 4, .xmode = 1}), 0);
    Set(BLIT_A1_CLIP, XY(3, 10));
    SetA2Base(kA2, Flags({.s = 4, .xmode = 1}), 0);
    Set(BLIT_B_COUNT, XY(8, 1));
    // The clip is tested on A1's pointer even though A1 is the source. Only pixels 0 to 2 reach
    // A2, and the rest stay zero.
    Launch(BLIT_SRCEN | BLIT_DSTA2 | BLIT_CLIP_A1 | BLIT_LFU(12));
    const uint16_t want[8] = {0x300, 0x301, 0x302, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(Ram16(kA2 + 2 * i), want[i]) << i;
}

// ---- Source alignment and the minimal data path -----------------------------------

TEST_F(BlitterTest, SourceAlignmentShift)
{
    for (uint32_t i = 0; i < 12; i++)
        SetRam16(kA2 + 2 * i, (uint16_t)(0xA00 + i));
    const struct
    {
        uint32_t extra;
        uint64_t want;
        uint32_t a2After;
    } cases[] = {
        {0, 0x0000000000000A00ull, XY(4, 0)},
        {BLIT_SRCENX, 0x0A010A020A030A04ull, XY(8, 0)},
    };
    for (const auto &c : cases) {
        SetA1Base(kA1, Flags({.s = 4}), 0);
        SetA2Base(kA2, Flags({.s = 4}), XY(1, 0));
        Set(BLIT_B_COUNT, XY(4, 1));
        Launch(BLIT_SRCEN | BLIT_LFU(12) | c.extra);
        EXPECT_EQ(Ram64(kA1), c.want);
        EXPECT_EQ(A2Pixel(), c.a2After);
    }
}

TEST_F(BlitterTest, WritesWithoutReads)
{
    struct Case
    {
        const char *what;
        uint32_t flags, cmd;
        uint64_t want;
    };
    const uint64_t before = 0x0123456789ABCDEFull;
    // Neither SRCEN nor DSTEN is set. S is then B_SRCD, and the "D" and "S^D" cases show D still
    // comes from the destination memory. PATDSEL wins over function 15.
    const Case cases[] = {
        {"function 0 writes zeros", Flags({.s = 4}), BLIT_LFU(0), 0},
        {"function 15 writes ones", Flags({.s = 4}), BLIT_LFU(15), ~0ull},
        {"\"S\" without SRCEN writes B_SRCD", Flags({.s = 4}), BLIT_LFU(12), 0x5555AAAA0000FFFFull},
        {"\"D\" rewrites memory unchanged", Flags({.s = 4}), BLIT_LFU(10), before},
        {"\"S^D\"", Flags({.s = 4}), BLIT_LFU(6), before ^ 0x5555AAAA0000FFFFull},
        {"pattern", Flags({.s = 4}), BLIT_PATDSEL | BLIT_LFU(15), kPat},
        {"pixel \"~S\"", Flags({.s = 4, .xmode = 1}), BLIT_LFU(3), 0x0000000000000000ull},
    };
    for (const Case &c : cases) {
        SetRam16(kA1, 0x0123);
        SetRam16(kA1 + 2, 0x4567);
        SetRam16(kA1 + 4, 0x89AB);
        SetRam16(kA1 + 6, 0xCDEF);
        SetA1Base(kA1, c.flags, 0);
        SetHw64(BLIT_B_SRCD, 0x5555AAAA0000FFFFull);
        SetHw64(BLIT_B_PATD, kPat);
        Set(BLIT_B_COUNT, XY(4, 1));
        Launch(c.cmd);
        EXPECT_EQ(Ram64(kA1), c.want) << c.what;
    }
}

TEST_F(BlitterTest, SubBytePixelsRewriteTheirByte)
{
    struct Case
    {
        uint32_t s, x;
        uint8_t before, pattern, after;
    };
    // Sub-byte pixel 0 is the most significant bit or bits of its byte. A 1-bit pixel 3 is bit 4
    // (0x10), and a 2-bit pixel 2 is bits 3 and 2 (0x0C). Only those bits of the byte change.
    const Case cases[] = {
        {0, 3, 0x00, 0xFF, 0x10},
        {0, 3, 0xFF, 0x00, 0xEF},
        {1, 2, 0x00, 0xFF, 0x0C},
        {2, 1, 0xA5, 0x3C, 0xAC},  // the pattern's low nibble lands in the low nibble
        {2, 0, 0xA5, 0x3C, 0x35},  // its high nibble in the high one
    };
    for (const Case &c : cases) {
        jaguarMainRAM[kA1] = c.before;
        SetA1Base(kA1, Flags({.s = c.s, .xmode = 1}), XY(c.x, 0));
        SetHw64(BLIT_B_PATD, c.pattern);
        Set(BLIT_B_COUNT, XY(1, 1));
        Launch(BLIT_PATDSEL);
        EXPECT_EQ(jaguarMainRAM[kA1], c.after) << "s=" << c.s << " x=" << c.x;
    }
}

// ---- Memory rules ----------------------------------------------------------------

TEST_F(BlitterTest, PhraseAtTheEndOfRamStaysInRam)
{
    // The bytes just past main RAM are preset to 0x5A, so writes past the top would show there.
    memset(jagMemSpace + JAG_RAM_SIZE, 0x5A, 8);  // the spare bytes after RAM
    SetA1Base(0x1FFFF8, Flags({.s = 4}), 0);
    Fill(4);
    EXPECT_EQ(Ram64(0x1FFFF8), kPat);
    // The phrase is the last one in RAM. Neither address 0 nor the spare bytes after RAM are
    // touched.
    EXPECT_EQ(Ram64(0), 0u);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(jagMemSpace[JAG_RAM_SIZE + i], 0x5A);
}

// Unaligned 8-byte source reads in pixel mode: bytes past the end of RAM
// wrap to its start; a second long that starts past it goes through the bus
// (which mirrors RAM there for the blitter).
TEST_F(BlitterTest, EightByteReadsAcrossTheEndOfRam)
{
    for (uint32_t i = 0; i < 8; i++) {
        jaguarMainRAM[i] = (uint8_t)(i + 1);
        jaguarMainRAM[0x1FFFF8 + i] = (uint8_t)(0xF8 + i);
    }
    const struct
    {
        uint32_t x;
        uint64_t want;
    } cases[] = {
        {0, 0xF8F9FAFBFCFDFEFFull},
        {1, 0xFAFBFCFDFEFF0102ull},
        {3, 0xFEFF010203040506ull},
    };
    for (const auto &c : cases) {
        SetA1Base(kA1, Flags({.s = 4}), 0);
        SetA2Base(0x1FFFF8, Flags({.s = 4, .xmode = 1}), XY(c.x, 0));
        Set(BLIT_B_COUNT, XY(4, 1));
        Launch(BLIT_SRCEN | BLIT_LFU(12));
        EXPECT_EQ(Ram64(kA1), c.want) << c.x;
    }
}

TEST_F(BlitterTest, AddressesAboveRamGoThroughTheBus)
{
    // Phrase and pixel writes into GPU RAM, read back over the bus.
    SetA1Base(0xF03000, Flags({.s = 4}), 0);
    // GPU RAM is outside main RAM, so these writes go over the bus and are read back the same way.
    Fill(4);
    EXPECT_EQ(JaguarReadLong(0xF03000, WHO_M68K), 0x11112222u);
    EXPECT_EQ(JaguarReadLong(0xF03004, WHO_M68K), 0x33334444u);
    SetA1Base(0xF03010, Flags({.s = 4, .xmode = 1}), XY(1, 0));
    Fill(1);
    EXPECT_EQ(JaguarReadWord(0xF03012, WHO_M68K), 0x4444);
    EXPECT_EQ(JaguarReadWord(0xF03010, WHO_M68K), 0);
    // A 4-bit pixel 1 is the low nibble of byte 0 and gets the pattern's low nibble, 4.
    SetA1Base(0xF03020, Flags({.s = 2, .xmode = 1}), XY(1, 0));
    Fill(1);
    EXPECT_EQ(JaguarReadByte(0xF03020, WHO_M68K), 0x04);

    // A source in the cartridge window.
    for (uint32_t i = 0; i < 8; i++)
        jaguarMainROM[i] = (uint8_t)(0xC0 + i);
    SetA1Base(kA1, Flags({.s = 4}), 0);
    // 0x800000 reads from jaguarMainROM, so the phrase copies its first 8 bytes.
    SetA2Base(0x800000, Flags({.s = 4}), 0);
    Set(BLIT_B_COUNT, XY(4, 1));
    Launch(BLIT_SRCEN | BLIT_LFU(12));
    EXPECT_EQ(Ram64(kA1), 0xC0C1C2C3C4C5C6C7ull);
    // The ROM bytes are cleared again so the values do not reach later tests.
    memset(jaguarMainROM, 0, 8);
}

TEST_F(BlitterTest, MainRamAccessesReportToTheMemo)
{
    SetA1Base(kA1, Flags({.s = 4}), 0);
    blitMemoMode = 1;
    Fill(4);
    // One phrase write reports as two 4-byte writes, the high long first. The last call is
    // therefore at +4 and holds 0x33334444.
    EXPECT_EQ(blitMemoWriteHookCalls, 2u);
    EXPECT_EQ(blitMemoLastWrite.address, kA1 + 4);
    EXPECT_EQ(blitMemoLastWrite.size, 4u);
    EXPECT_EQ(blitMemoLastWrite.value, 0x33334444u);

    SetA1Base(kA1, Flags({.s = 4, .xmode = 1}), XY(3, 0));
    Fill(1);
    // A pixel-mode write of 16-bit pixel 3 reports as a single 2-byte write at +6.
    EXPECT_EQ(blitMemoLastWrite.address, kA1 + 6);
    EXPECT_EQ(blitMemoLastWrite.size, 2u);
    EXPECT_EQ(blitMemoLastWrite.value, 0x4444u);
    blitMemoMode = 0;

    // Reads: the source phrase, then the destination phrase before its write.
    SetA1Base(kA1, Flags({.s = 4}), 0);
    SetA2Base(kA2, Flags({.s = 4}), 0);
    Set(BLIT_B_COUNT, XY(4, 1));
    blitMemoRecording = 1;
    blitMemoNoteReadCalls = 0;
    Launch(BLIT_SRCEN | BLIT_LFU(12));
    blitMemoRecording = 0;
    // Reads report once per phrase. The two calls are the source phrase and then the destination
    // phrase at kA1, which comes last.
    EXPECT_EQ(blitMemoNoteReadCalls, 2u);
    EXPECT_EQ(blitMemoLastRead.address, kA1);
}

}  // namespace
