// The engine comparison harness: statistics, skipping, the histogram's
// bound, the accurate outcome it leaves, its log lines and bounds, and a
// failed allocation.
#include "tests/support/blitter_fixture.h"

#include "blitter/blitter_decode.h"
#include "tests/support/content_helpers.h"

#include <string>
#include <vector>

using namespace blittest;
using content_test::CapturedLog;
using content_test::LogCapture;
using content_test::LogLine;

namespace {

constexpr uint32_t kPhrase16 = 4u << 3 | 6u << 11;  // 16 bpp, phrase mode, 64 wide ($3020)

class BlitCompare : public BlitterTest
{
protected:
    void SetUp() override
    {
        BlitterTest::SetUp();
        BlitterCompareSetFrame(0);
        BlitterCompareSetFrameWindow(0, 0xFFFFFFFF);
        BlitterCompareSetCmdMask(0, 0);
        BlitterCompareSetVerbose(0);
        BlitterCompareEnable(1);
    }
    void TearDown() override
    {
        BlitterCompareEnable(0);
        BlitterCompareSetVerbose(0);
        blitCmpAlloc = malloc;
        BlitterTest::TearDown();
    }

    struct Stats
    {
        uint32_t total, differing, skipped;
    };
    static Stats GetStats()
    {
        Stats s;
        BlitterCompareGetStats(&s.total, &s.differing, &s.skipped);
        return s;
    }
};

// A fill the engines disagree on: the fast engine takes pattern pixel k from
// bits 16k up of the value as written, the accurate one lane k from the top
// of the value it holds (1111 2222 3333 4444 here). It also moves the unread
// 1-bit phrase-mode source (A2) in the fast engine only.
void SetDifferingFill(uint32_t base = kA1)
{
    Set(BLIT_A1_BASE, base);
    Set(BLIT_A1_FLAGS, kPhrase16);
    Set(BLIT_A1_PIXEL, 0);
    Set(BLIT_B_COUNT, XY(4, 1));
    SetHw64(BLIT_B_PATD, 0x1111222233334444ull);
}

// "~D" on one word with a destination read: a second run would undo it. The
// unread source stays put (x add +0), so the engines agree on everything.
void SetInvertWord()
{
    SetRam16(kA1, 0x1234);
    Set(BLIT_A1_BASE, kA1);
    Set(BLIT_A1_FLAGS, 4u << 3 | 1u << 16);
    Set(BLIT_A1_PIXEL, 0);
    Set(BLIT_A2_FLAGS, 2u << 16);
    Set(BLIT_B_COUNT, XY(1, 1));
}
constexpr uint32_t kInvert = BLIT_DSTEN | BLIT_LFU(5);

// One "~D" launch that the harness skips: it still runs, once.
void ExpectInvertSkipped()
{
    SetInvertWord();
    Launch(kInvert);
    EXPECT_EQ(Ram16(kA1), 0xEDCB);
    uint32_t total = 0, differing = 0, skipped = 0;
    BlitterCompareGetStats(&total, &differing, &skipped);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(skipped, 1u);
    EXPECT_EQ(differing, 0u);
}

TEST_F(BlitCompare, AgreeingEnginesOnlyCountLaunches)
{
    LogCapture log;
    for (int i = 0; i < 3; i++) {
        SetInvertWord();
        Launch(kInvert);
        EXPECT_EQ(Ram16(kA1), 0xEDCB) << "run exactly once";
    }
    const Stats s = GetStats();
    EXPECT_EQ(s.total, 3u);
    EXPECT_EQ(s.differing, 0u);
    EXPECT_EQ(s.skipped, 0u);
    EXPECT_TRUE(CapturedLog().empty());
}

TEST_F(BlitCompare, LaunchesOutsideTheWindowOrFilterRunTheChosenEngineOnce)
{
    struct Case
    {
        const char *what;
        uint32_t frame, maskCmd;  // maskCmd: filter on a bit the command lacks
    } cases[] = {{"before the window", 2, 0}, {"after the window", 11, 0}, {"filtered out", 5, BLIT_SRCEN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BlitterCompareEnable(1);
        BlitterCompareSetFrameWindow(5, 10);
        BlitterCompareSetFrame(c.frame);
        BlitterCompareSetCmdMask(c.maskCmd, c.maskCmd);
        ExpectInvertSkipped();
    }
    // The option picks the engine of a skipped launch.
    for (uint8_t fast : {0, 1}) {
        cxs.fastBlitter = fast;
        memset(jaguarMainRAM + kA1, 0, 8);
        SetDifferingFill();
        Launch(BLIT_PATDSEL);
        EXPECT_EQ(Ram16(kA1), fast ? 0x2222 : 0x1111) << (int)fast;
    }
}

TEST_F(BlitCompare, HistogramKeepsSixteenCommands)
{
    LogCapture log;
    // Bits that change neither engine's outcome here: 7, 10 (UPDA2 with no
    // A2 step), 15, 29, 31.
    const uint32_t spare[5] = {1u << 7, BLIT_UPDA2, BLIT_TOPNEN, BLIT_BUSHI, 1u << 31};
    for (uint32_t n = 0; n < 17; n++) {
        uint32_t cmd = BLIT_PATDSEL;
        for (uint32_t b = 0; b < 5; b++)
            if (n & (1u << b))
                cmd |= spare[b];
        SetDifferingFill();
        Launch(cmd);
    }
    SetDifferingFill();
    Launch(BLIT_PATDSEL);  // a repeat of the first
    const Stats s = GetStats();
    EXPECT_EQ(s.total, 18u);
    EXPECT_EQ(s.differing, 18u);
    CapturedLog().clear();
    BlitterCompareDumpCmdStats();
    ASSERT_EQ(CapturedLog().size(), 17u);
    EXPECT_EQ(CapturedLog()[0].text, "[BLIT CMP] Command distribution of differing blits (16 unique patterns):\n");
    EXPECT_EQ(CapturedLog()[0].level, RETRO_LOG_INFO);
    EXPECT_EQ(CapturedLog()[1].text, "  cmd=00010000 count=2 PATDSEL\n");
    EXPECT_EQ(CapturedLog()[16].text, "  cmd=20018480 count=1 PATDSEL\n") << "entry 15: bits 7, 10, 15 and 29";
}

// The harness leaves what an accurate-only launch from the same start leaves,
// whatever the fast pass did.
TEST_F(BlitCompare, OutcomeEqualsAnAccurateOnlyRun)
{
    LogCapture log;
    std::vector<uint8_t> startRam(jaguarMainRAM, jaguarMainRAM + JAG_RAM_SIZE);
    SetDifferingFill();
    Set(BLIT_B_CMD, BLIT_PATDSEL);
    blitDec.a2_xadd = 0x7777;  // a decoded value only the fast engine rewrites
    uint8_t startState[BLITTER_STATE_SIZE];
    BlitterStateSave(startState);

    struct Outcome
    {
        std::vector<uint8_t> ram;
        uint8_t state[BLITTER_STATE_SIZE];
        uint32_t memoWrites;
    };
    auto run = [&](bool harness) {
        memcpy(jaguarMainRAM, startRam.data(), JAG_RAM_SIZE);
        BlitterStateLoad(startState);
        BlitterCompareEnable(harness);
        blitMemoMode = 1;
        blitMemoWriteHookCalls = 0;
        Launch(BLIT_PATDSEL);
        Outcome o;
        o.ram.assign(jaguarMainRAM, jaguarMainRAM + JAG_RAM_SIZE);
        BlitterStateSave(o.state);
        o.memoWrites = blitMemoWriteHookCalls;
        return o;
    };
    const Outcome compared = run(true);
    EXPECT_EQ(GetStats().differing, 1u);
    const Outcome alone = run(false);
    EXPECT_TRUE(compared.ram == alone.ram);
    EXPECT_EQ(memcmp(compared.state, alone.state, BLITTER_STATE_SIZE), 0);
    EXPECT_EQ(compared.memoWrites, alone.memoWrites) << "the fast pass reports nothing to the memo";
    EXPECT_GT(alone.memoWrites, 0u);
}

// A fast pass that would write outside main RAM cannot be rewound.
TEST_F(BlitCompare, BlitsWritingOutsideMainRamAreSkipped)
{
    constexpr uint32_t kGpuRam = 0xF03000;
    SetDifferingFill(kGpuRam);
    Launch(BLIT_PATDSEL);
    const Stats s = GetStats();
    EXPECT_EQ(s.total, 1u);
    EXPECT_EQ(s.skipped, 1u);
    EXPECT_EQ(JaguarReadWord(kGpuRam, WHO_DEBUGGER), 0x1111) << "the accurate engine ran";
    EXPECT_EQ(JaguarReadWord(kGpuRam + 6, WHO_DEBUGGER), 0x4444);
}

TEST_F(BlitCompare, LogLinesForOneDifference)
{
    LogCapture log;
    BlitterCompareSetVerbose(1);
    BlitterCompareSetFrame(7);
    SetDifferingFill();
    Launch(BLIT_PATDSEL);
    const std::vector<std::string> want = {
        "[BLIT CMP] REG DIFF A1pix fast=00000004 acc=00000004 A2pix fast=00000040 acc=00000000\n",
        "[BLIT CMP] #1 DIFF cmd=00010000 dst=A1 base=010000 pix=4x1 sz=16bpp PATDSEL PHRASE diff=8 bytes "
        "[010000-010007]\n",
        "  @010000 fast=2222 acc=1111\n",
        "  @010002 fast=1111 acc=2222\n",
        "  @010004 fast=4444 acc=3333\n",
        "  @010006 fast=3333 acc=4444\n",
        "[BLIT CMP V] cmd=00010000 dst=A1 base=010000 frame=7\n",
        "[BLIT CMP V]   PRE  A1 BASE=00010000 FLAGS=00003020 PIXEL=00000000 STEP=00000000 FSTEP=00000000\n",
        "[BLIT CMP V]   PRE  A1 CLIP=00000000 FPIXEL=00000000 INC=00000000 FINC=00000000 xaddctl=0\n",
        "[BLIT CMP V]   PRE  A2 BASE=00000000 FLAGS=00000000 PIXEL=00000000 STEP=00000000\n",
        "[BLIT CMP V]   PRE  CNT=0001_0004 PATD=1111222233334444 SRCD=0000000000000000 DSTD=0000000000000000\n",
        "[BLIT CMP V]   PRE  DSTZ=0000000000000000 SRCZ1=0000000000000000 SRCZ2=0000000000000000\n",
        "[BLIT CMP V]   PRE  IINC=00000000 ZINC=00000000\n",
        "[BLIT CMP V]   FAST POST A1pix=00000004 A1fp=00000000 A2pix=00000040 PATD=1111222233334444\n",
        "[BLIT CMP V]   ACC  POST A1pix=00000004 A1fp=00000000 A2pix=00000000 PATD=1111222233334444\n",
        "[BLIT CMP V]   SRC @000000 (A2 base): 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n",
        "[BLIT CMP V]   DST @010000 fast: 22 22 11 11 44 44 33 33 \n",
        "[BLIT CMP V]   DST @010000 acc:  11 11 22 22 33 33 44 44 \n",
        "[BLIT CMP V]   PX (  0,  0) fast=2222 acc=1111\n",
        "[BLIT CMP V]   PX (  1,  0) fast=1111 acc=2222\n",
        "[BLIT CMP V]   PX (  2,  0) fast=4444 acc=3333\n",
        "[BLIT CMP V]   PX (  3,  0) fast=3333 acc=4444\n",
    };
    ASSERT_EQ(CapturedLog().size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(CapturedLog()[i].text, want[i]) << i;
        EXPECT_EQ(CapturedLog()[i].level, RETRO_LOG_WARN) << i;
    }

    // A Gouraud launch logs its input first; here the engines agree.
    CapturedLog().clear();
    Set(BLIT_A1_PIXEL, XY(1, 0));
    Set(BLIT_B_COUNT, XY(3, 1));
    Set(BLIT_B_IINC, 0x00010000);
    Launch(BLIT_GOURD | BLIT_PATDSEL);
    ASSERT_EQ(CapturedLog().size(), 2u);
    EXPECT_EQ(CapturedLog()[0].text, "[BLIT CMP] INPUT cmd=00011000 A1pix=00000001(pixAddr=2) cnt=0001_0003 "
                                     "PATD=1111_2222_3333_4444 IINC=00010000\n");
    EXPECT_EQ(CapturedLog()[1].text.rfind("[BLIT CMP] REG DIFF", 0), 0u) << "only the unread source moved apart";
    EXPECT_EQ(GetStats().differing, 1u);
}

TEST_F(BlitCompare, LoggingIsBounded)
{
    LogCapture log;
    for (int i = 0; i < 60; i++) {
        SetDifferingFill();
        Launch(BLIT_PATDSEL);
    }
    size_t diffLines = 0, wordLines = 0, regLines = 0;
    for (const LogLine &l : CapturedLog()) {
        diffLines += l.text.rfind("[BLIT CMP] #", 0) == 0;
        wordLines += l.text.rfind("  @", 0) == 0;
        regLines += l.text.rfind("[BLIT CMP] REG DIFF", 0) == 0;
    }
    EXPECT_EQ(diffLines, 50u);
    EXPECT_EQ(wordLines, 40u) << "four words for each of the first ten";
    EXPECT_EQ(regLines, 10u);
    EXPECT_EQ(GetStats().differing, 60u);
}

TEST_F(BlitCompare, FailedAllocationSkipsEveryLaunch)
{
    BlitterCompareEnable(0);
    blitCmpAlloc = [](size_t) -> void * { return nullptr; };
    BlitterCompareEnable(1);
    ExpectInvertSkipped();
}

}  // namespace
