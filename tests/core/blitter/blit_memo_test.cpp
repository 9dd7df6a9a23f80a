// Blit memoisation: recording, dirty checks, hits and their deferred replay,
// unusable records, flushes, verify mode and the CD refusal.
#include "tests/support/blitter_fixture.h"
#include "tests/support/content_helpers.h"
#include "chips/shadowfb.h"
#include "chips/tom_colour.h"
#include "machine/crc32.h"

#include <vector>

using namespace blittest;
using content_test::Logged;

namespace {

constexpr uint32_t kSrc = 0x40000;
constexpr uint32_t kDst = 0x10000;
constexpr uint32_t kLen = 8;  // 16-bit pixels per line

// Every test starts and ends with an empty memo and CD content off; SetUp then switches the memo
// to mode 1 and fills the source line, so each counter a test checks comes only from its own
// launches.
struct BlitMemo : BlitterTest
{
    // Captures log output for the fixture's lifetime; Logged and CapturedLog read from it.
    content_test::LogCapture log;

    void SetUp() override
    {
        BlitterTest::SetUp();
        // The memo is shut down before cdContent is cleared and mode 1 is set, because SetMode
        // refuses to switch on while cdContent is set (see CdContentStaysOff).
        BlitMemoShutdown();
        bootConfig.cdContent = 0;
        BlitMemoSetMode(1);
        // Each source word is nonzero and differs from its neighbours (word 7 is 0x1107), so
        // DstHoldsCopy and DstZero can never both pass.
        for (uint32_t i = 0; i < kLen; i++)
            SetRam16(kSrc + 2 * i, (uint16_t)(0x1100 + i));
    }
    void TearDown() override
    {
        // Clearing cdContent here stops CdContentStaysOff from leaking into later tests.
        BlitMemoShutdown();
        bootConfig.cdContent = 0;
        BlitterTest::TearDown();
    }
    // A copy from kSrc (or `src`) to kDst, every register set so that each
    // launch starts from the same state.
    static void Copy(uint32_t src = kSrc, uint32_t count = kLen, uint32_t xmode = 0)
    {
        Set(BLIT_A1_BASE, kDst);
        Set(BLIT_A1_FLAGS, Flags({.s = 4, .m = 0, .e = 10, .xmode = xmode}));
        Set(BLIT_A1_PIXEL, XY(0, 0));
        Set(BLIT_A2_BASE, src);
        Set(BLIT_A2_FLAGS, Flags({.s = 4, .m = 0, .e = 10, .xmode = xmode}));
        Set(BLIT_A2_PIXEL, XY(0, 0));
        Set(BLIT_B_COUNT, XY((int)count, 1));
        // The same source-enable and LFU 0xC command the synthetic program labels a copy; the
        // destination line is 2 * 8 = 16 bytes.
        Launch(BLIT_SRCEN | BLIT_LFU(0xC));
    }
    // Compares against the live source, so after a processor write to kSrc it expects the new
    // value, not the one first recorded.
    static bool DstHoldsCopy(uint32_t count = kLen)
    {
        for (uint32_t i = 0; i < count; i++)
            if (Ram16(kDst + 2 * i) != Ram16(kSrc + 2 * i))
                return false;
        return true;
    }
    // Only the first and last words are checked, which is enough because every zeroing in these
    // tests clears all 16 bytes at once.
    static bool DstZero() { return Ram16(kDst) == 0 && Ram16(kDst + 2 * (kLen - 1)) == 0; }
    // Records the copy and lets a frame pass so that the next launch can hit.
    static void Recorded()
    {
        Copy();
        // Without this frame boundary the record is unstamped, and the next launch counts as dirty
        // instead of a hit.
        BlitMemoFrame();
        memset(jaguarMainRAM + kDst, 0, 2 * kLen);  // unseen by the memo
    }
};

TEST_F(BlitMemo, RecordedThenDirtyInTheSameFrameThenHit)
{
    Copy();
    EXPECT_EQ(blitMemoMisses, 1u);
    EXPECT_TRUE(DstHoldsCopy());
    Copy();
    EXPECT_EQ(blitMemoDirty, 1u) << "not stamped before the frame ends";
    BlitMemoFrame();
    // Zeroing without the memo's knowledge means a hit's output can only reappear through the
    // replay.
    memset(jaguarMainRAM + kDst, 0, 2 * kLen);
    Copy();
    EXPECT_EQ(blitMemoHits, 1u);
    EXPECT_TRUE(DstZero()) << "a hit's writes wait in the skip run";
    BlitMemoFrame();
    EXPECT_TRUE(DstHoldsCopy()) << "the frame step replays them";
}

TEST_F(BlitMemo, AProcessorWriteIntoAReadPageMakesItDirty)
{
    Recorded();
    // One byte written by the 68K inside the source line (kSrc + 3 is in word 1) is enough to make
    // the record dirty.
    JaguarWriteByte(kSrc + 3, 0x77, WHO_M68K);
    Copy();
    EXPECT_EQ(blitMemoHits, 0u);
    EXPECT_EQ(blitMemoDirty, 1u);
    EXPECT_TRUE(DstHoldsCopy()) << "ran again with the new source";
}

TEST_F(BlitMemo, UnusableRecordsAreExecutedThrough)
{
    struct Case
    {
        const char *what;
        uint32_t src, count, xmode;
    };
    // Each case is recorded, then launched twice more; both later launches run through instead of
    // hitting, which gives ExecThrough 2.
    const Case cases[] = {
        {"boot ROM source", 0xE00000, kLen, 0},
        {"register source", 0xF03000, kLen, 0},
        {"257 RAM writes", kSrc, 257, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BlitMemoShutdown();
        BlitMemoSetMode(1);
        Copy(c.src, c.count, c.xmode);
        BlitMemoFrame();
        Copy(c.src, c.count, c.xmode);
        BlitMemoFrame();
        Copy(c.src, c.count, c.xmode);
        EXPECT_EQ(blitMemoHits, 0u);
        EXPECT_EQ(blitMemoExecThrough, 2u);
    }
    // 256 writes still replay.
    BlitMemoShutdown();
    BlitMemoSetMode(1);
    // Same source and xmode as the 257-write case with one pixel fewer, so only the write count
    // separates a replayable record from an unusable one.
    Copy(kSrc, 256, 1);
    BlitMemoFrame();
    Copy(kSrc, 256, 1);
    EXPECT_EQ(blitMemoHits, 1u);
}

TEST_F(BlitMemo, AFullSkipRunIsReplayedBeforeTheNextHitIsQueued)
{
    Recorded();
    // 4096 hits fill the skip run without replaying it, so the destination is still zero.
    for (int i = 0; i < 4096; i++)
        Copy();
    EXPECT_EQ(blitMemoHits, 4096u);
    EXPECT_TRUE(DstZero());
    // The 4097th hit finds the run full: the queued writes are replayed before it is queued, so
    // the destination now holds the copy.
    Copy();
    EXPECT_EQ(blitMemoHits, 4097u);
    EXPECT_TRUE(DstHoldsCopy());
}

TEST_F(BlitMemo, ProcessorAccessToAPageAQueuedSkipWritesReplaysFirst)
{
    Recorded();
    Copy();
    ASSERT_EQ(blitMemoHits, 1u);
    // A GPU read of a page the queued skip writes forces the replay before the read returns.
    EXPECT_EQ(JaguarReadWord(kDst + 2, WHO_GPU), Ram16(kSrc + 2)) << "a read sees the skipped blit's result";
    Recorded();
    Copy();
    // This write goes to a page with a pending skip, so the skip is replayed before the write
    // lands; word 0 keeps 0xBEEF while word 1 holds the copy.
    JaguarWriteWord(kDst, 0xBEEF, WHO_M68K);
    BlitMemoFrame();
    EXPECT_EQ(Ram16(kDst), 0xBEEF) << "the later processor write wins";
    EXPECT_EQ(Ram16(kDst + 2), Ram16(kSrc + 2));
}

TEST_F(BlitMemo, FlushesReplayExceptWhenRamIsReplaced)
{
    struct Case
    {
        const char *what;
        void (*flush)();
        bool replayed, forgotten;
    };
    // replayed: the destination holds the copy right after the call. forgotten: the record is
    // gone, so the next launch runs normally (hits stay 1) instead of hitting again (hits 2).
    const Case cases[] = {
        {"flush", [] { BlitMemoFlush(); }, true, true},
        {"state load or reset", [] { BlitMemoDiscard(); }, false, true},
        {"mode off", [] { BlitMemoSetMode(0); }, true, true},
        {"same mode", [] { BlitMemoSetMode(1); }, false, false},
        {"engine change", [] { BlitMemoNotifyEngine(1); }, true, true},
        {"same engine", [] { BlitMemoNotifyEngine(0); }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BlitMemoShutdown();
        BlitMemoSetMode(1);
        // Setting engine 0 first means "same engine" is a real no-op and "engine change" to 1 is a
        // real change.
        BlitMemoNotifyEngine(0);
        Recorded();
        Copy();
        ASSERT_EQ(blitMemoHits, 1u);
        c.flush();
        EXPECT_EQ(DstHoldsCopy(), c.replayed);
        BlitMemoFrame();
        // When the call neither replayed nor forgot, the queued writes are still pending and this
        // frame step lands them.
        if (!c.replayed && !c.forgotten) {
            EXPECT_TRUE(DstHoldsCopy());
        }
        // Switches the memo back on after the mode-off case.
        BlitMemoSetMode(1);
        // Zeroing again separates a deferred hit (still zero) from a normal run (copy present).
        memset(jaguarMainRAM + kDst, 0, 2 * kLen);
        Copy();
        EXPECT_EQ(blitMemoHits, c.forgotten ? 1u : 2u);
        EXPECT_TRUE(c.forgotten ? DstHoldsCopy() : DstZero());
    }
}

TEST_F(BlitMemo, VerifyNeverHitsAndReportsADivergenceOnce)
{
    BlitMemoSetMode(2);
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[BLITMEMO] mode=verify\n"));
    // A cartridge ROM source, filled below with its 16 bytes.
    constexpr uint32_t kCart = 0x800000;
    for (uint32_t i = 0; i < 2 * kLen; i++)
        jaguarMainROM[i] = (uint8_t)i;
    Copy(kCart);
    BlitMemoFrame();
    Copy(kCart);
    // The second launch would have hit; in verify mode it runs and is checked instead.
    EXPECT_EQ(blitMemoVerifyRuns, 1u);
    EXPECT_EQ(blitMemoVerifyFails, 0u);
    jaguarMainROM[2] ^= 0xFF;  // cartridge reads are not tracked: the record is now unsound
    // Two frames give two failing verifies, yet the divergence is reported in only one log line.
    for (int frame = 0; frame < 2; frame++) {
        BlitMemoFrame();
        Copy(kCart);
    }
    EXPECT_EQ(blitMemoHits, 0u);
    EXPECT_EQ(blitMemoVerifyFails, 2u);
    int reports = 0;
    for (const auto &l : content_test::CapturedLog())
        reports += l.text.find("VERIFY divergence") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN,
                       "[BLITMEMO] VERIFY divergence: a skip would have been unsound (cmd=01800001); this title must "
                       "not be tagged\n"));
    // Restores the flipped byte so later tests see the ROM as it was.
    jaguarMainROM[2] ^= 0xFF;
}

TEST_F(BlitMemo, CdContentStaysOff)
{
    BlitMemoShutdown();
    content_test::CapturedLog().clear();
    bootConfig.cdContent = 1;
    BlitMemoSetMode(1);
    // The repeated call adds no second log line, so exactly one line is captured.
    BlitMemoSetMode(1);
    EXPECT_EQ(blitMemoMode, 0);
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[BLITMEMO] CD content: memoization unavailable, staying off\n"));
    EXPECT_EQ(content_test::CapturedLog().size(), 1u);
}

// A synthetic frame program: blits that read each other's results, a
// processor that reads a skipped blit's output and writes into blit sources
// now and then. With the memo on, RAM at every frame boundary must equal the
// run without it.
static void Blit(uint32_t dst, uint32_t src, uint32_t count, uint32_t cmd)
{
    Set(BLIT_A1_BASE, dst);
    Set(BLIT_A1_FLAGS, Flags({.s = 4, .e = 10}));
    Set(BLIT_A1_PIXEL, XY(0, 0));
    Set(BLIT_A2_BASE, src);
    Set(BLIT_A2_FLAGS, Flags({.s = 4, .e = 10}));
    Set(BLIT_A2_PIXEL, XY(0, 0));
    Set(BLIT_B_COUNT, XY((int)count, 1));
    Launch(cmd);
}

static std::vector<uint32_t> RunSynthetic(int memo)
{
    // Both runs start from identical RAM, so equal per-frame CRCs mean equal memory.
    memset(jaguarMainRAM, 0, JAG_RAM_SIZE);
    for (uint32_t i = 0; i < 64; i++)
        SetRam16(0x20000 + 2 * i, (uint16_t)(i * 0x0101));
    BlitMemoShutdown();
    BlitMemoSetMode(memo);
    std::vector<uint32_t> crcs;
    for (uint32_t frame = 0; frame < 40; frame++) {
        if (memo)
            BlitMemoFrame();
        Blit(0x30000, 0x20000, 64, BLIT_SRCEN | BLIT_LFU(0xC));  // copy
        Blit(0x31000, 0x30000, 32, BLIT_SRCEN | BLIT_LFU(0xC));  // reads the copy
        Set64(BLIT_B_PATD, 0x1234567812345678ull);
        Blit(0x32000, 0, 16, BLIT_PATDSEL);  // fill
        // The processor reads what a (possibly skipped) blit wrote and stores it.
        const uint16_t seen = JaguarReadWord(0x31000 + 2 * (frame % 32), WHO_M68K);
        JaguarWriteWord(0x40000 + 2 * frame, seen, WHO_M68K);
        // Frames 3, 10, 17, 24, 31 and 38 change a byte at 0x20003..0x20026, all inside the
        // 128-byte source of the first copy.
        if (frame % 7 == 3)
            JaguarWriteByte(0x20000 + frame, (uint8_t)frame, WHO_M68K);  // a source changes
        // Frames 5, 16, 27 and 38 overwrite 0x30010, which is both output of the first copy and
        // input of the second.
        if (frame % 11 == 5)
            JaguarWriteWord(0x30010, 0xAAAA, WHO_M68K);  // a blit's output is overwritten
        BlitMemoReplaySkipRun();  // the frame boundary as the program would see it
        crcs.push_back(crc32_calcCheckSum(jaguarMainRAM, JAG_RAM_SIZE));
    }
    return crcs;
}

TEST_F(BlitMemo, SyntheticProgramComputesTheSameWithTheMemo)
{
    const std::vector<uint32_t> off = RunSynthetic(0);
    const std::vector<uint32_t> on = RunSynthetic(1);
    // Three blits over 40 frames; the off run cannot add to this count, because RunSynthetic shuts
    // the memo down before each run.
    EXPECT_GT(blitMemoHits, 40u) << "too few skips to compare anything";
    ASSERT_EQ(on.size(), off.size());
    for (size_t f = 0; f < on.size(); f++)
        EXPECT_EQ(on[f], off[f]) << "frame " << f;
}

// A Gouraud fill of four pixels with distinct fractions, all registers set.
static void GouraudFill()
{
    Set64(BLIT_B_PATD, 0x8880888088808880ull);
    for (uint32_t k = 0; k < 4; k++)
        BlitterWriteLong(kBlit + BLIT_B_I3 + 4 * (3 - k), 0x800000u | 0x4000u * k, WHO_M68K);
    Set(BLIT_A1_BASE, kDst);
    Set(BLIT_A1_FLAGS, Flags({.s = 4, .e = 10}));
    Set(BLIT_A1_PIXEL, XY(0, 0));
    Set(BLIT_B_COUNT, XY(4, 1));
    Launch(BLIT_GOURD | BLIT_PATDSEL);
}

TEST_F(BlitMemo, SkippedBlitsReplayTheirShadowStoresAndKeepSubSamplesFresh)
{
    TOMFillLookupTables();
    ShadowFBSetEnabled(1);
    ShadowFBSetPrecision(1);
    ShadowHiresSetN(2);
    GouraudFill();
    BlitMemoFrame();
    ShadowFBInvalidate();  // unseen by the memo: only a replay can bring the colours back
    uint32_t rgb;
    // With the shadow invalidated, pixel 1 has no colour until a skipped blit's stores are
    // replayed.
    ASSERT_EQ(ShadowFBLookup(kDst + 2, 0x8880, &rgb), 0);
    // The frame at 380 stamped the record, so each of the 20 fills is a hit that the following
    // frame step replays.
    for (int frame = 0; frame < 20; frame++) {
        ShadowHiresFrameTick();
        GouraudFill();
        BlitMemoFrame();
    }
    EXPECT_EQ(blitMemoHits, 20u);
    EXPECT_EQ(ShadowFBLookup(kDst + 2, 0x8880, &rgb), 1);
    EXPECT_EQ(rgb, ShadowFBCryRGB(0x8880, 0x4000));
    // Pixel 3 lies at kDst + 6.
    EXPECT_EQ(ShadowHiresLineFromRAM(0, kDst + 6, 0x8880), 1) << "kept fresh by the skipped blits";
    ShadowFBShutdown();
    ShadowHiresShutdown();
}

TEST_F(BlitMemo, AllocationFailureSwitchesTheMemoOff)
{
    BlitMemoShutdown();
    BlitMemoSetMode(1);
    blitMemoAlloc = [](size_t) -> void * { return nullptr; };
    Copy();
    // The allocator is restored before the checks, so a failed expectation cannot leave later
    // tests allocating through the null stub.
    blitMemoAlloc = malloc;
    EXPECT_EQ(blitMemoMode, 0);
    EXPECT_TRUE(DstHoldsCopy()) << "the blit ran normally";
    bool warned = false;
    for (const auto &l : content_test::CapturedLog())
        warned |= l.level == RETRO_LOG_WARN && l.text.rfind("[BLITMEMO] pool allocation failed (", 0) == 0;
    EXPECT_TRUE(warned);
}

}  // namespace
