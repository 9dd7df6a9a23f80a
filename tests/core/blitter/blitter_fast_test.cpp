// The fast blitter engine: counts, copies, sub-byte pixels, pattern pixels
// in phrase mode, Gouraud lanes, the bit comparator, Z, the adder, clipping,
// bad input, and its agreement with the accurate engine on plain copies and
// fills.
#include "tests/support/blitter_fixture.h"

#include "blitter/blitter_decode.h"

#include <random>
#include <vector>

using namespace blittest;

namespace {


// Tests for the fast blitter engine. Each test seeds main RAM, programs the blitter registers
// through Set, Set64, SetA1 and SetA2, launches one command, and checks the RAM it drew and the
// pointers written back. The FastBlitter fixture turns on cxs.fastBlitter after the base SetUp, so
// Launch in those tests runs the fast engine. Fl builds A1/A2 flags for a 64-pixel-wide window
// from a pixel size, an X mode and a Z offset. The last test uses the plain fixture and runs both
// engines directly on the same register and RAM snapshots, then requires identical results.
void SetA1(uint32_t flags, uint32_t xy, uint32_t base = kA1)
{
    Set(BLIT_A1_BASE, base);
    Set(BLIT_A1_FLAGS, flags);
    Set(BLIT_A1_PIXEL, xy);
}

void SetA2(uint32_t flags, uint32_t xy, uint32_t base = kA2)
{
    Set(BLIT_A2_BASE, base);
    Set(BLIT_A2_FLAGS, flags);
    Set(BLIT_A2_PIXEL, xy);
}

// 64 pixels wide: (4 << 6) >> 2.
constexpr PF W64 = {.e = 6};
// s is log2 of the bits per pixel (the tests use 4 for 16-bit words and 2 for nibbles). The tests
// use xmode 0 for phrase mode, 1 for pixel mode, 2 for a pointer that does not move and 3 for
// increment mode; zoff 1 puts Z one phrase past the pixels.
constexpr uint32_t Fl(uint32_t s, uint32_t xmode, uint32_t zoff = 0)
{
    PF f = W64;
    f.s = s;
    f.xmode = xmode;
    f.zoff = zoff;
    return Flags(f);
}

class FastBlitter : public BlitterTest
{
protected:
    void SetUp() override
    {
        BlitterTest::SetUp();
        // Every test in this fixture then runs on the fast engine; the agreement test at the end
        // calls each engine itself instead.
        cxs.fastBlitter = 1;
    }
};

TEST_F(FastBlitter, NoPixelsMovesTheDestinationOnlyByAlignmentAndStep)
{
    memset(jaguarMainRAM + kA1, 0xAA, 64);
    SetA1(Fl(4, 0), XY(1, 0));
    Set(BLIT_A1_STEP, XY(0, 1));
    // The high half counts lines and the low half counts pixels, so this is one line of zero
    // pixels.
    Set(BLIT_B_COUNT, 0x00010000);
    Set64(BLIT_B_PATD, 0x1111111111111111ull);
    Launch(BLIT_PATDSEL | BLIT_UPDA1);
    for (uint32_t i = 0; i < 64; i++)
        ASSERT_EQ(jaguarMainRAM[kA1 + i], 0xAA) << i;
    EXPECT_EQ(Get(BLIT_A1_PIXEL), XY(4, 1)) << "x rounded up to the phrase, then one line down";
}

TEST_F(FastBlitter, PixelModeCopyOfFourWords)
{
    for (uint32_t i = 0; i < 5; i++)
        SetRam16(kA2 + 2 * i, (uint16_t)(0x1001 * (i + 1)));
    SetA1(Fl(4, 1), XY(0, 0));
    SetA2(Fl(4, 1), XY(0, 0));
    // Four pixels on one line; the fifth source word seeded above shows the copy stops at the
    // count.
    Set(BLIT_B_COUNT, 0x00010004);
    Launch(BLIT_SRCEN | BLIT_LFU(12));
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(Ram16(kA1 + 2 * i), 0x1001 * (i + 1)) << i;
    EXPECT_EQ(Ram16(kA1 + 8), 0) << "a fifth word is not copied";
    EXPECT_EQ(Get(BLIT_A1_PIXEL), XY(4, 0));
    EXPECT_EQ(Get(BLIT_A2_PIXEL), XY(4, 0));
}

TEST_F(FastBlitter, FourBitPixelAtAnOddXIsTheLowNibble)
{
    jaguarMainRAM[kA1] = 0x37;
    SetA1(Fl(2, 1), XY(1, 0));
    SetA2(Fl(2, 1), XY(0, 0));  // the source pointer governs B_SRCD
    Set(BLIT_B_COUNT, XY(1, 1));
    Set64(BLIT_B_SRCD, 0x0000000500000000ull);  // S = 5 in pixel mode
    Launch(BLIT_LFU(3));                         // ~S
    EXPECT_EQ(jaguarMainRAM[kA1], 0x3A) << "~5 = $A in the low nibble, the high nibble kept";
}

TEST_F(FastBlitter, PhraseModePatternPixelsFollowX)
{
    // Pattern pixel k is bits 16k up of the value written.
    SetA1(Fl(4, 0), XY(1, 0));
    Set(BLIT_B_COUNT, XY(5, 1));
    Set64(BLIT_B_PATD, 0x4444333322221111ull);
    Launch(BLIT_PATDSEL);
    // Pixel x takes pattern pixel x mod 4, so x=4 reads bits 0-15 ($1111) and x=5 reads $2222; x=0
    // and x=6 lie outside the five pixels starting at x=1.
    const uint16_t want[7] = {0, 0x2222, 0x3333, 0x4444, 0x1111, 0x2222, 0};
    for (uint32_t x = 0; x < 7; x++)
        EXPECT_EQ(Ram16(kA1 + 2 * x), want[x]) << "x=" << x;
}

TEST_F(FastBlitter, FourBitPhrasePatternRepeatsEverySixteenPixels)
{
    Set64(BLIT_B_PATD, 0x0123456789ABCDEFull);  // bits 20-23: $A
    // 21 = 5 + 16, so with 16 nibbles per phrase both positions read the same pattern pixel, 5.
    for (uint32_t x : {5u, 21u}) {
        SCOPED_TRACE(x);
        memset(jaguarMainRAM + kA1, 0, 16);
        SetA1(Fl(2, 0), XY((int)x, 0));
        Set(BLIT_B_COUNT, XY(1, 1));
        Launch(BLIT_PATDSEL);
        // x=5 lands in byte 2 and x=21 in byte 10; all other bytes must stay 0.
        const uint32_t byte = x / 2;  // odd x: the low nibble
        for (uint32_t i = 0; i < 16; i++)
            EXPECT_EQ(jaguarMainRAM[kA1 + i], i == byte ? 0x0A : 0) << i;
    }
}

// B_Ik feeds the pixels at x mod 4 = k; the lanes step together after each
// group of four and at every line end.
TEST_F(FastBlitter, GouraudLanesFollowXAndStepPerGroupAndLine)
{
    Set64(BLIT_B_PATD, 0x8800880088008800ull);  // colour $88 in every lane
    for (uint32_t k = 0; k < 4; k++)
        BlitterWriteLong(kBlit + BLIT_B_I3 + 4 * (3 - k), (0x10u * (k + 1)) << 16, WHO_M68K);  // B_Ik
    // One whole step per increment, added to every lane at once.
    Set(BLIT_B_IINC, 0x00010000);
    SetA1(Fl(4, 0), XY(0, 0));
    // Phrase mode rounds the six pixels up to x=8, so stepping by -8 returns to x=0 on the next
    // line.
    Set(BLIT_A1_STEP, XY(-8, 1));
    Set(BLIT_B_COUNT, XY(6, 2));
    Launch(BLIT_GOURD | BLIT_UPDA1);
    for (uint32_t y = 0; y < 2; y++) {
        for (uint32_t x = 0; x < 6; x++) {
            // Line 0: +0 then +1 after the group; the line end adds one more.
            const uint32_t steps = 2 * y + (x >= 4);
            // For example, x=5, y=1: lane 1 starts at $20 and has taken 2 + 1 = 3 steps, giving
            // $8823; the rows are 128 bytes apart (64 pixels of 2 bytes).
            EXPECT_EQ(Ram16(kA1 + 128 * y + 2 * x), 0x8800 | (0x10 * ((x & 3) + 1) + steps)) << x << "," << y;
        }
    }
    // Lane 3 starts at $10 and takes four steps (group and line end on each of two lines), giving
    // $14 in the integer half.
    EXPECT_EQ(blitDec.gd_i[3], 0x140000u) << "lane 3 (B_I0) stepped four times";
}

// Both engines put B_Ik at x mod 4 = k.
TEST_F(FastBlitter, IntensityRegistersFeedTheSameLanesInBothEngines)
{
    Set64(BLIT_B_PATD, 0x7700770077007700ull);
    for (uint32_t k = 0; k < 4; k++)
        BlitterWriteLong(kBlit + BLIT_B_I3 + 4 * (3 - k), (0x21u * (k + 1)) << 16, WHO_M68K);
    // The registers are set once; each pass re-zeroes the destination and relaunches, and four
    // pixels make one group, so each lane is written once.
    for (uint8_t fast : {0, 1}) {
        SCOPED_TRACE(fast ? "fast" : "accurate");
        cxs.fastBlitter = fast;
        memset(jaguarMainRAM + kA1, 0, 8);
        SetA1(Fl(4, 0), XY(0, 0));
        Set(BLIT_B_COUNT, XY(4, 1));
        Launch(BLIT_GOURD | BLIT_PATDSEL);
        for (uint32_t x = 0; x < 4; x++)
            EXPECT_EQ(Ram16(kA1 + 2 * x), 0x7700 | 0x21 * (x + 1)) << x;
    }
}

TEST_F(FastBlitter, BitComparatorSpreadsEachSourceByteOverEightPixels)
{
    jaguarMainRAM[kA2] = 0xB2;
    jaguarMainRAM[kA2 + 1] = 0x0F;
    // Seventeen words: the last one lies past the 16-pixel run and must not change.
    for (uint32_t i = 0; i < 17; i++)
        SetRam16(kA1 + 2 * i, 0x5555);
    SetA1(Fl(4, 1), XY(0, 0));
    SetA2(Fl(3, 1), XY(0, 0));
    Set(BLIT_B_COUNT, XY(16, 1));
    Set64(BLIT_B_PATD, 0x0000ABCD00000000ull);
    Launch(BLIT_SRCEN | BLIT_BCOMPEN | BLIT_PATDSEL);
    // For example, pixel 0 takes bit 15, which is set ($B = 1011), so it gets $ABCD; pixel 1 takes
    // bit 14, which is clear, so it keeps $5555.
    const uint16_t bits = 0xB20F;  // pixel i takes bit 15 - i
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(Ram16(kA1 + 2 * i), (bits >> (15 - i)) & 1 ? 0xABCD : 0x5555) << i;
    EXPECT_EQ(Ram16(kA1 + 32), 0x5555);
    EXPECT_EQ(Get(BLIT_A2_PIXEL), XY(2, 0)) << "the source moved once per eight pixels";
    EXPECT_EQ(Get(BLIT_A1_PIXEL), XY(16, 0));
}

TEST_F(FastBlitter, ZModeEqualSkipsOrWritesTheDestination)
{
    for (bool bkg : {false, true}) {
        SCOPED_TRACE(bkg ? "BKGWREN" : "plain");
        const uint16_t dstZ[4] = {5, 7, 7, 9};  // the computed Z runs 5, 6, 7, 8
        for (uint32_t x = 0; x < 4; x++) {
            SetRam16(kA1 + 2 * x, 0x5555);
            // Zoff 1 places each pixel's Z four words (one phrase) after the pixel itself.
            SetRam16(kA1 + 2 * (x + 4), dstZ[x]);  // Z one phrase on
        }
        SetA1(Fl(4, 1, 1), XY(0, 0));
        Set(BLIT_B_COUNT, XY(4, 1));
        Set64(BLIT_B_PATD, 0x0000ABCD00000000ull);
        Set64(BLIT_B_DSTD, 0x0000123400000000ull);
        BlitterWriteLong(kBlit + BLIT_B_Z3, 0x00050000, WHO_M68K);
        Set(BLIT_B_ZINC, 0x00010000);
        Launch(BLIT_PATDSEL | BLIT_GOURZ | BLIT_DSTENZ | (2u << 18) | (bkg ? (uint32_t)BLIT_BKGWREN : 0u));
        const uint16_t skipped = bkg ? 0x1234 : 0x5555;
        // Trace: computed Z 5 meets stored 5 and is inhibited, 6 vs 7 is written, 7 vs 7 is
        // inhibited, 8 vs 9 is written. With BKGWREN the inhibited pixels take B_DSTD instead of
        // keeping the old value.
        const uint16_t want[4] = {skipped, 0xABCD, skipped, 0xABCD};
        for (uint32_t x = 0; x < 4; x++)
            EXPECT_EQ(Ram16(kA1 + 2 * x), want[x]) << x;
    }
}

TEST_F(FastBlitter, AdderIsSignedIntoA1AndLimitedIntoA2)
{
    struct Case
    {
        bool dsta2;
        uint16_t want;
    } cases[] = {{false, 0x0010}, {true, 0x00FF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dsta2 ? "A2" : "A1");
        SetA1(Fl(4, 1), XY(0, 0));
        SetA2(Fl(4, 1), XY(0, 0));
        Set(BLIT_B_COUNT, XY(1, 1));
        Set64(BLIT_B_SRCD, 0x000000F000000000ull);
        Set64(BLIT_B_DSTD, 0x0000002000000000ull);
        Launch(BLIT_ADDDSEL | (c.dsta2 ? (uint32_t)BLIT_DSTA2 : 0u));
        EXPECT_EQ(Ram16(c.dsta2 ? kA2 : kA1), c.want);
    }
}

TEST_F(FastBlitter, ClipStopsAtTheWidthOrRewritesTheDestination)
{
    for (bool bkg : {false, true}) {
        SCOPED_TRACE(bkg ? "BKGWREN" : "plain");
        // Seeds x=8 to 11, the four pixels the blit covers.
        for (uint32_t x = 8; x < 12; x++)
            SetRam16(kA1 + 2 * x, 0x5555);
        SetA1(Fl(4, 1), XY(8, 0));
        Set(BLIT_A1_CLIP, XY(10, 100));
        Set(BLIT_B_COUNT, XY(4, 1));
        Set64(BLIT_B_PATD, 0x0000ABCD00000000ull);
        Set64(BLIT_B_DSTD, 0x0000123400000000ull);
        Launch(BLIT_PATDSEL | BLIT_CLIP_A1 | (bkg ? (uint32_t)BLIT_BKGWREN : 0u));
        const uint16_t outside = bkg ? 0x1234 : 0x5555;
        // The clip width is 10, so x=8 and x=9 are drawn; x=10 and x=11 are either left alone or,
        // with BKGWREN, rewritten from B_DSTD.
        const uint16_t want[4] = {0xABCD, 0xABCD, outside, outside};
        for (uint32_t i = 0; i < 4; i++)
            EXPECT_EQ(Ram16(kA1 + 2 * (8 + i)), want[i]) << 8 + i;
    }
}

// ---- Bad input ----------------------------------------------------------------

TEST_F(FastBlitter, CountsOfZeroDrawNothingButWriteThePointersBack)
{
    memset(jaguarMainRAM + kA1, 0xAA, 256);
    const struct
    {
        uint32_t count, a1;
    } cases[] = {{0, XY(3, 4)}, {XY(0, 2), XY(3, 6)}, {XY(5, 0), XY(3, 4)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        SetA1(Fl(4, 1), XY(3, 4));
        Set(BLIT_A1_FPIXEL, 0x12345678);
        Set(BLIT_A1_STEP, XY(0, 1));
        Set(BLIT_B_COUNT, c.count);
        Set64(BLIT_B_PATD, 0x1111111111111111ull);
        Launch(BLIT_PATDSEL | BLIT_UPDA1);
        EXPECT_EQ(Get(BLIT_A1_PIXEL), c.a1);
        EXPECT_EQ(Get(BLIT_A1_FPIXEL), 0x12345678u);
        for (uint32_t i = 0; i < 256; i++)
            ASSERT_EQ(jaguarMainRAM[kA1 + i], 0xAA) << i;
    }
    // Checked after the last case, which has zero lines.
    EXPECT_EQ(blitDec.outer_loop, 0xFFFFFFFFu);
}

TEST_F(FastBlitter, UnusablePixelSizesNeverDivideOrOverShift)
{
    // Pixel size 7 as a phrase-mode source: one pixel per phrase at the line end.
    for (uint32_t i = 0; i < 8; i++)
        SetRam16(kA1 + 2 * i, 0x5555);
    SetA1(Fl(4, 0), XY(0, 0));
    // Pixel size 7 is 128 bits, so 64 >> 7 would give no pixels per phrase. The test requires the
    // engine neither to divide by that nor to shift by such widths.
    SetA2(Fl(7, 0), XY(3, 0));
    Set(BLIT_B_COUNT, XY(4, 1));
    Launch(BLIT_SRCEN | BLIT_LFU(12));
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(Ram16(kA1 + 2 * i), 0) << "such source pixels read as 0";
    // Four source pixels from x=3 leave A2 at x=7.
    EXPECT_EQ(Get(BLIT_A2_PIXEL), XY(7, 0));

    // 64- and 128-bit source pixels for the bit comparator: their bits read as 0.
    for (uint32_t s : {6u, 7u}) {
        SCOPED_TRACE(s);
        memset(jaguarMainRAM + kA2, 0xFF, 64);
        SetRam16(kA1, 0x5555);
        SetA1(Fl(4, 1), XY(0, 0));
        SetA2(Fl(s, 1), XY(0, 0));
        Set(BLIT_B_COUNT, XY(8, 1));
        Set64(BLIT_B_PATD, 0x0000ABCD00000000ull);
        Launch(BLIT_SRCEN | BLIT_BCOMPEN | BLIT_PATDSEL);
        EXPECT_EQ(Ram16(kA1), 0x5555) << "every pixel inhibited";
    }
}

TEST_F(FastBlitter, A2IncrementModeKeepsTheLastStep)
{
    SetA1(Fl(4, 1), XY(0, 0));
    SetA2(Fl(4, 1), XY(0, 0));
    Set(BLIT_B_COUNT, XY(3, 1));
    Launch(BLIT_SRCEN | BLIT_LFU(12));
    EXPECT_EQ(Get(BLIT_A2_PIXEL), XY(3, 0));
    // Increment mode (xmode 3) reuses the step left by the first launch (+1 per pixel), so three
    // pixels from x=10 end at 13.
    SetA2(Fl(4, 3), XY(10, 0));
    Launch(BLIT_SRCEN | BLIT_LFU(12));
    EXPECT_EQ(Get(BLIT_A2_PIXEL), XY(13, 0)) << "the previous launch's +1 per pixel";
}

// ---- Agreement with the accurate engine -----------------------------------------

// Plain copies and pattern fills at 8, 16 and 32 bits per pixel in pixel and
// phrase mode. Built so that the engines' known differences cannot show:
// counts above 0, phrase-mode lines starting on a phrase, separate source
// and destination, patterns whose pixels are all alike (the engines number
// a data register's pixels from opposite ends) and, for fills, a source
// pointer that does not move (the fast engine steps it even unread).
TEST_F(BlitterTest, FastAndAccurateEnginesAgreeOnCopiesAndFills)
{
    // A fixed seed makes a failing case repeat with the same number.
    std::mt19937 rng(20240521);
    auto pick = [&](uint32_t n) { return (uint32_t)(rng() % n); };
    std::vector<uint8_t> start(JAG_RAM_SIZE), fastRam(JAG_RAM_SIZE);
    // 512 KiB of random bytes covers both pointer bases used below, 0x100000 and 0x140000.
    for (uint32_t i = 0; i < 0x80000; i++)
        jaguarMainRAM[0x100000 + i] = (uint8_t)rng();
    memcpy(start.data(), jaguarMainRAM, JAG_RAM_SIZE);

    for (int n = 0; n < 300; n++) {
        // s of 3, 4 or 5 gives 8, 16 or 32 bits per pixel; ppp is pixels per phrase, for example 4
        // for s=4.
        const uint32_t s = 3 + pick(3), ppp = 64u >> s;
        const bool phrase = pick(2), fill = pick(2), dsta2 = pick(2);
        const uint32_t inner = 1 + pick(40), outer = 1 + pick(5);
        PF f = {.s = s, .m = pick(2), .e = 6 + pick(2), .xmode = phrase ? 0u : 1u};
        const uint32_t flags = Flags(f);
        // In phrase mode the start is a multiple of ppp, so every line begins on a phrase.
        const int x0 = phrase ? (int)(ppp * pick(3)) : (int)pick(16);
        // Phrase mode rounds each line up to whole phrases (inner 5 with ppp 4 gives 8), so
        // stepping by -lineX brings x back to x0 on the next line.
        const int lineX = phrase ? (int)((inner + ppp - 1) / ppp * ppp) : (int)inner;
        // The random pixel is masked to the pixel width, for example $FF for s=3; s=5 is handled
        // separately because 1u << 32 would overflow.
        uint32_t pixel = (uint32_t)rng() & (s == 5 ? 0xFFFFFFFFu : (1u << (1u << s)) - 1);
        uint64_t pattern = 0;
        // The pixel is repeated across all 64 bits, so both ways of numbering the pattern's pixels
        // read the same value.
        for (uint32_t k = 0; k < 64; k += 1u << s)
            pattern |= (uint64_t)pixel << k;
        SCOPED_TRACE(testing::Message() << "case " << n << " s=" << s << " phrase=" << phrase << " fill=" << fill
                                        << " dsta2=" << dsta2 << " " << inner << "x" << outer << " x0=" << x0);

        uint8_t regs[BLITTER_RAM_SIZE];
        // Cleared on every case so that no register carries over from the previous one.
        memset(blitter_ram, 0, sizeof blitter_ram);
        Set(BLIT_A1_BASE, dsta2 ? 0x100000 : 0x140000);
        Set(BLIT_A2_BASE, dsta2 ? 0x140000 : 0x100000);
        f.xmode = 2;
        const uint32_t still = Flags(f);
        // In a fill, the unread source pointer gets the non-moving X mode: A1 when the destination
        // is A2, and A2 otherwise.
        Set(BLIT_A1_FLAGS, fill && dsta2 ? still : flags);
        Set(BLIT_A2_FLAGS, fill && !dsta2 ? still : flags);
        Set(BLIT_A1_PIXEL, XY(x0, (int)pick(8)));
        Set(BLIT_A2_PIXEL, XY(x0, (int)pick(8)));
        Set(BLIT_A1_STEP, XY(-lineX, 1));
        Set(BLIT_A2_STEP, XY(-lineX, 1));
        Set(BLIT_B_COUNT, XY((int)inner, (int)outer));
        Set64(BLIT_B_PATD, pattern);
        const uint32_t cmd = (fill ? BLIT_PATDSEL : BLIT_SRCEN | BLIT_LFU(12)) | BLIT_UPDA1 | BLIT_UPDA2 |
                             (dsta2 ? (uint32_t)BLIT_DSTA2 : 0u);
        Set(BLIT_B_CMD, cmd);
        // This snapshot lets the accurate engine start from exactly the registers the fast engine
        // saw.
        memcpy(regs, blitter_ram, sizeof regs);

        memcpy(jaguarMainRAM, start.data(), JAG_RAM_SIZE);
        // The fast engine runs first; its RAM and pointers are saved before RAM and registers are
        // restored for the accurate engine.
        blitter_blit(cmd);
        memcpy(fastRam.data(), jaguarMainRAM, JAG_RAM_SIZE);
        const uint32_t fastA1 = Get(BLIT_A1_PIXEL), fastA1F = Get(BLIT_A1_FPIXEL), fastA2 = Get(BLIT_A2_PIXEL);

        memcpy(jaguarMainRAM, start.data(), JAG_RAM_SIZE);
        memcpy(blitter_ram, regs, sizeof regs);
        BlitterMidsummer2();
        // ASSERT stops at the first mismatching case, and SCOPED_TRACE reports its parameters.
        ASSERT_EQ(memcmp(fastRam.data(), jaguarMainRAM, JAG_RAM_SIZE), 0);
        ASSERT_EQ(fastA1, Get(BLIT_A1_PIXEL));
        ASSERT_EQ(fastA1F, Get(BLIT_A1_FPIXEL));
        ASSERT_EQ(fastA2, Get(BLIT_A2_PIXEL));
    }
}

}  // namespace
