// Both blitter engines feed the shadow planes while they write Gouraud
// pixels: true colour keeps the intensity fraction, internal resolution
// keeps sub-samples for exactly the pixels written.
#include "tests/support/blitter_fixture.h"
#include "chips/shadowfb.h"
#include "chips/tom_colour.h"

using namespace blittest;

namespace {

constexpr uint32_t kShadowDst = 0x10000;

struct ShadowBlit : BlitterTest
{
    void SetUp() override
    {
        BlitterTest::SetUp();
        TOMFillLookupTables();
    }
    void TearDown() override
    {
        ShadowFBShutdown();
        ShadowHiresShutdown();
        BlitterTest::TearDown();
    }
    // Four 16-bit pixels of colour $88 with intensity $80 and the fractions
    // below, written by a Gouraud fill in phrase or pixel mode.
    static void GouraudFill(uint8_t fast, uint32_t xmode)
    {
        cxs.fastBlitter = fast;
        SetHw64(BLIT_B_PATD, 0x8880888088808880ull);
        for (uint32_t k = 0; k < 4; k++)
            BlitterWriteLong(kBlit + BLIT_B_I3 + 4 * (3 - k), 0x800000u | kFrac[k], WHO_M68K);  // B_Ik
        Set(BLIT_A1_BASE, kShadowDst);
        Set(BLIT_A1_FLAGS, Flags({.s = 4, .e = 6, .xmode = xmode}));
        Set(BLIT_A1_PIXEL, XY(0, 0));
        Set(BLIT_B_COUNT, XY(4, 1));
        Launch(BLIT_GOURD | BLIT_PATDSEL);
    }
    static constexpr uint16_t kFrac[4] = {0x0000, 0x4000, 0xC000, 0xFFFF};
    // Phrase mode puts B_Ik at x mod 4 = k; pixel mode (lane -1) walks the
    // lanes by its own rule, so any of the four fractions is accepted there.
    static bool FromALane(uint32_t rgb, uint16_t word, int lane)
    {
        for (int k = 0; k < 4; k++)
            if ((lane < 0 || lane == k) && rgb == ShadowFBCryRGB(word, kFrac[k]))
                return true;
        return false;
    }
    static bool SubFromALane(uint32_t sub, uint16_t word, int lane)
    {
        for (int k = 0; k < 4; k++)
            if ((lane < 0 || lane == k) && sub == (word | (uint32_t)kFrac[k] << 16))
                return true;
        return false;
    }
};

struct EngineCase
{
    const char *what;
    uint8_t fast;
    uint32_t xmode;
};
const EngineCase kEngines[] = {
    {"accurate, phrase mode", 0, 0},
    {"accurate, pixel mode", 0, 1},
    {"fast, phrase mode", 1, 0},
    {"fast, pixel mode", 1, 1},
};

TEST_F(ShadowBlit, TrueColourKeepsTheFractionTheWordCannotHold)
{
    for (const EngineCase &c : kEngines) {
        SCOPED_TRACE(c.what);
        ShadowFBShutdown();
        ShadowFBSetEnabled(1);
        ShadowFBSetPrecision(1);
        memset(jaguarMainRAM + kShadowDst, 0, 16);
        GouraudFill(c.fast, c.xmode);
        int beyond = 0;
        for (uint32_t x = 0; x < 4; x++) {
            const uint16_t word = Ram16(kShadowDst + 2 * x);
            ASSERT_EQ(word, 0x8880) << x;
            uint32_t rgb = 0;
            ASSERT_EQ(ShadowFBLookup(kShadowDst + 2 * x, word, &rgb), 1) << x;
            EXPECT_TRUE(FromALane(rgb, word, c.xmode ? -1 : (int)x)) << x;
            beyond += rgb != (CRY16ToRGB32[word] & 0xFFFFFF);
        }
        EXPECT_GT(beyond, 0) << "no colour beyond 16-bit CRY";
        uint32_t rgb;
        EXPECT_EQ(ShadowFBLookup(kShadowDst + 8, Ram16(kShadowDst + 8), &rgb), 0) << "a pixel the blit did not write";
    }
}

TEST_F(ShadowBlit, NoGouraudStoresWithoutPrecision)
{
    ShadowFBSetEnabled(1);
    GouraudFill(0, 0);
    uint32_t rgb;
    EXPECT_EQ(ShadowFBLookup(kShadowDst, Ram16(kShadowDst), &rgb), 0);
}

TEST_F(ShadowBlit, InternalResolutionHasSubSamplesOnlyWhereTheBlitWrote)
{
    for (const EngineCase &c : kEngines) {
        SCOPED_TRACE(c.what);
        ShadowHiresSetN(2);
        memset(jaguarMainRAM + kShadowDst, 0, 16);
        GouraudFill(c.fast, c.xmode);
        for (uint32_t x = 0; x < 6; x++) {
            const uint16_t word = Ram16(kShadowDst + 2 * x);
            EXPECT_EQ(ShadowHiresLineFromRAM(x, kShadowDst + 2 * x, word), x < 4 ? 1 : 0) << x;
            if (x < 4) {  // flat Gouraud pixels: all four sub-samples carry the word and its fraction
                EXPECT_TRUE(SubFromALane(shadowHiresLineSub[720 * 2 + 2 * x + 1], word, c.xmode ? -1 : (int)x)) << x;
            }
        }
    }
}

}  // namespace
