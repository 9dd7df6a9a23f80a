// True-colour and internal-resolution shadow planes: stores, tag matching,
// epoch freshness, line-plane fetches and allocation failures.
#include "chips/shadowfb.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "chips/tom_colour.h"
#include "tests/support/content_helpers.h"

namespace {

using content_test::Logged;

static void *FailAlloc(size_t) { return nullptr; }

struct ShadowFBTest : ::testing::Test
{
    content_test::LogCapture log;

    void SetUp() override
    {
        TOMFillLookupTables();
        ShadowFBShutdown();
        ShadowHiresShutdown();
    }
    void TearDown() override
    {
        shadowFBAlloc = malloc;
        shadowHiresAlloc = malloc;
        shadowHiresByteCap = 0x4000000;
        ShadowFBShutdown();
        ShadowHiresShutdown();
    }
    static void On()
    {
        ShadowFBSetEnabled(1);
        ShadowFBSetPrecision(1);
    }
    // What the CRY renderer would show at line position x for pixel word p.
    static bool LineShowsStored(uint32_t x, uint16_t p)
    {
        return shadowFBActive && (shadowLineTag[x] & 0x1FFFF) == (p | 0x10000u);
    }
};

// A full fraction lifts the colour a step above what the word can hold.
const uint16_t kCry = 0x7780;
const uint16_t kFrac = 0xFFFF;

struct LineCase
{
    const char *name;
    uint32_t storeAt, fetchAt;
    uint16_t ramWord;  // the RAM word when the OP fetches it
    bool stored;
};

TEST_F(ShadowFBTest, LineFetchUsesTheStoredColourOnlyWhileTheWordMatches)
{
    const LineCase cases[] = {
        {"same word", 0x1000, 0x1000, kCry, true},
        {"rewritten with another value", 0x1000, 0x1000, kCry ^ 1, false},
        {"rewritten with the same value", 0x1000, 0x1000, kCry, true},
        {"cartridge space is not stored", 0x800000, 0x800000, kCry, false},
        {"$200000 folds onto entry 0", 0x200000, 0x000000, kCry, true},
        {"other word", 0x1000, 0x1002, kCry, false},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        ShadowFBShutdown();
        On();
        ShadowFBStoreCry(c.storeAt, kCry, kFrac);
        ShadowFBLineFromRAM(5, c.fetchAt, c.ramWord);
        EXPECT_EQ(LineShowsStored(5, c.ramWord), true);  // the tag always names the fetched word
        const uint32_t want = c.stored ? ShadowFBCryRGB(kCry, kFrac) : CRY16ToRGB32[c.ramWord] & 0xFFFFFF;
        EXPECT_EQ(shadowLineRGB[5], want);
        uint32_t rgb = 0xDEAD;
        EXPECT_EQ(ShadowFBLookup(c.fetchAt, c.ramWord, &rgb), c.stored ? 1 : 0);
        EXPECT_EQ(rgb, c.stored ? ShadowFBCryRGB(kCry, kFrac) : 0xDEADu);
    }
    EXPECT_NE(ShadowFBCryRGB(kCry, kFrac), CRY16ToRGB32[kCry] & 0xFFFFFF);
}

TEST_F(ShadowFBTest, LinePositionBeyondTheBufferIsIgnored)
{
    On();
    shadowLineTag[719] = 0;
    ShadowFBLineFromRAM(720, 0, 0x1234);
    ShadowFBLineFromRAM(719, 0, 0x1234);
    EXPECT_EQ(shadowLineTag[719], 0x11234u);
}

TEST_F(ShadowFBTest, EnablingTwiceKeepsTheTags)
{
    On();
    ShadowFBStoreCry(0x40, kCry, kFrac);
    ShadowFBSetEnabled(1);
    uint32_t rgb;
    EXPECT_EQ(ShadowFBLookup(0x40, kCry, &rgb), 1);
    ShadowFBInvalidate();
    EXPECT_EQ(ShadowFBLookup(0x40, kCry, &rgb), 0);
}

TEST_F(ShadowFBTest, PrecisionFollowsTheOrderOfCalls)
{
    ShadowFBSetPrecision(1);
    EXPECT_EQ(shadowFBPrecision, 0);  // inactive: only the wish is kept
    ShadowFBSetEnabled(1);
    EXPECT_EQ(shadowFBPrecision, 1);
    ShadowFBSetEnabled(0);
    ShadowFBSetEnabled(1);
    EXPECT_EQ(shadowFBPrecision, 0);  // disabling dropped the wish
    ShadowFBSetPrecision(1);
    EXPECT_EQ(shadowFBPrecision, 1);
    ShadowFBSetPrecision(0);
    EXPECT_EQ(shadowFBPrecision, 0);
}

TEST_F(ShadowFBTest, GouraudStoreOverPackColourClearsThePackBit)
{
    On();
    uint32_t rgb = 0;
    ShadowFBStoreRGB(0x100, kCry, 0xFF123456);
    EXPECT_EQ(shadowFBReplActive, 1);
    EXPECT_EQ(ShadowFBLookupRepl(0x100, kCry, &rgb), 1);
    EXPECT_EQ(rgb, 0x123456u);
    ShadowFBLineFromRAM(3, 0x100, kCry);
    EXPECT_EQ(shadowLineTag[3], kCry | 0x30000u);
    ShadowFBStoreCry(0x100, kCry, kFrac);
    EXPECT_EQ(ShadowFBLookupRepl(0x100, kCry, &rgb), 0);
    EXPECT_EQ(rgb, ShadowFBCryRGB(kCry, kFrac));  // matched, but not a pack colour
    ShadowFBLineFromRAM(3, 0x100, kCry);
    EXPECT_EQ(shadowLineTag[3], kCry | 0x10000u);
}

TEST_F(ShadowFBTest, FullFractionAtFullIntensityStaysBelowTheTableEntry)
{
    int entry = -1;
    for (int i = 0; i < 256 && entry < 0; i++)
        if (redcv[i] == 255)
            entry = i;
    ASSERT_GE(entry, 0);
    const uint16_t cry = (uint16_t)(entry << 8 | 0xFF);
    EXPECT_EQ(ShadowFBCryRGB(cry, 0xFFFF) >> 16, 254u);  // 255 * $FFFFFF >> 24
}

TEST_F(ShadowFBTest, AllocationFailureRunsStock)
{
    shadowFBAlloc = FailAlloc;
    On();
    EXPECT_EQ(shadowFBActive, 0);
    EXPECT_EQ(shadowFBPrecision, 0);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN, "[SHADOWFB] allocation failed (8MB); true-color disabled, running stock\n"));
    ShadowFBStoreCry(0x10, kCry, kFrac);  // must not touch a missing plane
    ShadowFBLineFromRAM(0, 0x10, kCry);
    EXPECT_EQ(shadowLineRGB[0], CRY16ToRGB32[kCry] & 0xFFFFFF);
    shadowFBAlloc = malloc;
    On();  // a later request tries again
    EXPECT_EQ(shadowFBActive, 1);
}

// ---- internal resolution ----

struct ShadowHiresTest : ShadowFBTest
{
    void SetUp() override
    {
        ShadowFBTest::SetUp();
        ShadowHiresSetN(2);
        ASSERT_EQ(shadowHiresActive, 1);
    }
    static uint32_t Sub(uint32_t row, uint32_t x, uint32_t j) { return shadowHiresLineSub[row * 1440 + x * 2 + j]; }
    static uint32_t Repl(uint32_t row, uint32_t x, uint32_t j) { return shadowHiresLineRepl[row * 1440 + x * 2 + j]; }
    // 1 when the fetch found sub-samples or art; checks box replication otherwise.
    static int Fetch(uint32_t x, uint32_t address, uint16_t word)
    {
        const int got = ShadowHiresLineFromRAM(x, address, word);
        EXPECT_EQ(shadowHiresLineTag[x], word | 0x10000u);
        if (!got) {
            for (uint32_t r = 0; r < 2; r++)
                for (uint32_t j = 0; j < 2; j++)
                    EXPECT_EQ(Sub(r, x, j), word);
        }
        return got;
    }
};

const uint32_t kBlock[4] = {0x11110001, 0x22220002, 0x33330003, 0x44440004};

TEST_F(ShadowHiresTest, AnyFactorAboveOneIsTwo)
{
    ShadowHiresSetN(3);
    EXPECT_EQ(shadowHiresN, 2);
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[SHADOWFB] internal resolution 2x active (Stage 1: box replication)\n"));
    ShadowHiresSetN(1);
    EXPECT_EQ(shadowHiresN, 1);
    EXPECT_EQ(shadowHiresActive, 0);
    EXPECT_EQ(ShadowHiresLineFromRAM(0, 0, 0), 0);
}

TEST_F(ShadowHiresTest, SubSamplesLandRowMajorOnTheLine)
{
    ShadowHiresStoreCryBlock(0x2002, 0x0004, kBlock);
    ASSERT_EQ(Fetch(7, 0x2002, 0x0004), 1);
    EXPECT_EQ(Sub(0, 7, 0), kBlock[0]);
    EXPECT_EQ(Sub(0, 7, 1), kBlock[1]);
    EXPECT_EQ(Sub(1, 7, 0), kBlock[2]);
    EXPECT_EQ(Sub(1, 7, 1), kBlock[3]);
    ShadowHiresStoreCry(0x2004, 0x00F0, 0xABCD);
    ASSERT_EQ(Fetch(8, 0x2004, 0x00F0), 1);
    EXPECT_EQ(Sub(1, 8, 1), 0xABCD00F0u);
    EXPECT_EQ(shadowHiresResolveHits, 2u);
}

TEST_F(ShadowHiresTest, FreshForSixteenFramesUnlessRestamped)
{
    ShadowHiresStoreCryBlock(0x0000, 0x0004, kBlock);
    ShadowHiresStoreCryBlock(0x1000, 0x0004, kBlock);  // RAM page 1, restamped each frame
    for (int frame = 0; frame < 20; frame++) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Fetch(0, 0x0000, 0x0004), frame < 16 ? 1 : 0);
        EXPECT_EQ(Fetch(1, 0x1000, 0x0004), 1);
        ShadowHiresFrameTick();
        ShadowHiresRestampRamPage(1);
    }
    EXPECT_EQ(shadowHiresResolveMissEpoch, 4u);
}

TEST_F(ShadowHiresTest, RewrittenWordMissesAtOnce)
{
    ShadowHiresStoreCryBlock(0x0010, 0x0004, kBlock);
    EXPECT_EQ(Fetch(0, 0x0010, 0x0005), 0);
    EXPECT_EQ(shadowHiresResolveMissValue, 1u);
    EXPECT_EQ(Fetch(0, 0x800010, 0x0004), 0);
    EXPECT_EQ(Fetch(0, 0x4000, 0x0004), 0);
    EXPECT_EQ(shadowHiresResolveMissNoPage, 2u);
}

TEST_F(ShadowHiresTest, EpochWrapClearsEveryTag)
{
    ShadowHiresSetEpoch(255);
    ShadowHiresStoreCryBlock(0x0000, 0x0004, kBlock);
    ShadowHiresStoreCryBlock(0x100000, 0x0004, kBlock);
    ShadowHiresFrameTick();
    EXPECT_EQ(ShadowHiresGetEpoch(), 0u);
    EXPECT_EQ(Fetch(0, 0x0000, 0x0004), 0);
    EXPECT_EQ(Fetch(0, 0x100000, 0x0004), 0);
    EXPECT_EQ(shadowHiresResolveMissValue, 2u);
}

TEST_F(ShadowHiresTest, InvalidateAfterStateLoadKeepsTheRestoredEpoch)
{
    ShadowHiresStoreCryBlock(0x0000, 0x0004, kBlock);
    ShadowHiresSetEpoch(0x1234);
    EXPECT_EQ(ShadowHiresGetEpoch(), 0x34u);
    ShadowHiresInvalidate();
    EXPECT_EQ(ShadowHiresGetEpoch(), 0x34u);
    EXPECT_EQ(shadowHiresLineTag[0], 0u);
    EXPECT_EQ(Fetch(0, 0x0000, 0x0004), 0);
}

TEST_F(ShadowHiresTest, PackArtOverAStaleWordShowsTheFlatColourWhereTransparent)
{
    const uint16_t cry = 0x7780;
    ShadowHiresStoreCryBlock(0x0000, cry, kBlock);
    for (int i = 0; i < 16; i++)
        ShadowHiresFrameTick();  // stale now
    const uint32_t art[4] = {0x80FF0000, 0, 0x8000FF00, 0};
    ShadowHiresStoreReplBlock(0x0000, cry, art);
    EXPECT_EQ(shadowHiresReplActive, 1);
    for (int i = 0; i < 16; i++)
        ShadowHiresFrameTick();  // art itself ignores the epoch
    ASSERT_EQ(Fetch(4, 0x0000, cry), 1);
    EXPECT_EQ(Repl(0, 4, 0), art[0]);
    EXPECT_EQ(Repl(1, 4, 0), art[2]);
    EXPECT_EQ(Repl(0, 4, 1), 0u);
    EXPECT_EQ(Sub(0, 4, 1), cry);  // transparent: the RAM word, fraction 0
    EXPECT_EQ(Sub(1, 4, 1), cry);
}

TEST_F(ShadowHiresTest, PackArtOnAFreshPageNeverShowsUninitialisedSamples)
{
    const uint32_t art[4] = {0x80FF0000, 0, 0, 0};
    ShadowHiresStoreReplBlock(0x6000, 0x1234, art);
    ASSERT_EQ(Fetch(0, 0x6000, 0x1234), 1);  // fresh now: the sub-samples are used
    for (uint32_t j = 0; j < 4; j++)
        EXPECT_EQ(Sub(j / 2, 0, j % 2), 0x1234u);
}

TEST_F(ShadowHiresTest, ScaledSamplesFillBothRows)
{
    const uint32_t samples[2] = {0x00010001, 0x00020002};
    ShadowHiresLineFromScaledSamples(9, samples, 0x55);
    ShadowHiresLineFromScaledSamples(720, samples, 0x55);
    EXPECT_EQ(Sub(0, 9, 0), samples[0]);
    EXPECT_EQ(Sub(1, 9, 1), samples[1]);
    EXPECT_EQ(shadowHiresLineTag[9], 0x10055u);
}

TEST_F(ShadowHiresTest, PageCapWarnsOnceAndLaterPagesReplicate)
{
    shadowHiresByteCap = 2 * 80 * 1024;
    ShadowHiresStoreCryBlock(0x0000, 1, kBlock);
    ShadowHiresStoreCryBlock(0x2000, 1, kBlock);
    ShadowHiresStoreCryBlock(0x4000, 1, kBlock);
    ShadowHiresStoreCryBlock(0x6000, 1, kBlock);
    int warnings = 0;
    for (const auto &l : content_test::CapturedLog())
        warnings += l.text.find("hi-res page cap reached") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN,
                       "[SHADOWFB] hi-res page cap reached (163840 bytes); further pages degrade to nearest-neighbour\n"));
    EXPECT_EQ(Fetch(0, 0x2000, 1), 1);
    EXPECT_EQ(Fetch(0, 0x4000, 1), 0);
    EXPECT_EQ(Fetch(0, 0x6000, 1), 0);
}

TEST_F(ShadowHiresTest, AllocationFailuresDegrade)
{
    shadowHiresAlloc = FailAlloc;
    ShadowHiresStoreCryBlock(0x0000, 1, kBlock);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN,
                       "[SHADOWFB] hi-res page allocation failed (81920 bytes); degrading to nearest-neighbour\n"));
    shadowHiresAlloc = malloc;
    ShadowHiresStoreCryBlock(0x0000, 1, kBlock);  // stopped until the next shutdown
    EXPECT_EQ(Fetch(0, 0x0000, 1), 0);
    EXPECT_EQ(shadowHiresActive, 1);

    ShadowHiresShutdown();
    shadowHiresAlloc = FailAlloc;
    ShadowHiresSetN(2);
    EXPECT_EQ(shadowHiresActive, 0);
    EXPECT_EQ(shadowHiresN, 1);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN, "[SHADOWFB] hi-res line buffer allocation failed; running at 1x\n"));
}

}  // namespace
