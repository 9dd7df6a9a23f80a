// The blitter's register file and launch path: storage rules, the status
// word, what launches, the hung latch, the busy estimate and its charges,
// the launch log and the nested-launch refusal.
#include "tests/support/blitter_fixture.h"

#include "machine/log.h"

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

using namespace blittest;

namespace {

// A one-pixel 8-bit pattern blit at A1 = $1000: cheap and harmless.
void SetTinyBlit()
{
    Set(BLIT_A1_BASE, 0x1000);
    Set(BLIT_A1_FLAGS, Flags({.s = 3, .xmode = 1}));
    Set(BLIT_B_COUNT, XY(1, 1));
}
// PATDSEL alone writes pattern data with no source or destination reads, so the launch only stores
// one byte.
constexpr uint32_t kTinyCmd = BLIT_PATDSEL;

TEST_F(BlitterTest, DataRegistersReadBackWithTheirLongsExchanged)
{
    // A long write lands in the other long of its pair, while a read returns the long stored at
    // the offset read. Writing $F02240 therefore leaves $40 at zero and puts the value at $44.
    BlitterWriteLong(0xF02240, 0x12345678, WHO_M68K);
    EXPECT_EQ(BlitterReadLong(0xF02240, WHO_M68K), 0u);
    EXPECT_EQ(BlitterReadLong(0xF02244, WHO_M68K), 0x12345678u);
    // Every data register and both halves.
    for (uint32_t reg = 0x40; reg < 0x70; reg += 8) {
        BlitterWriteLong(kBlit + reg, 0xA0B0C0D0 + reg, WHO_M68K);
        BlitterWriteLong(kBlit + reg + 4, 0x01020304 + reg, WHO_M68K);
        // Writing A at reg and B at reg + 4 stores B at reg and A at reg + 4, so a read at reg
        // returns B, the value written to reg + 4.
        EXPECT_EQ(Get(reg + 4), 0xA0B0C0D0 + reg) << std::hex << reg;
        EXPECT_EQ(Get(reg), 0x01020304 + reg) << std::hex << reg;
        EXPECT_EQ(BlitterReadLong(kBlit + reg, WHO_M68K), 0x01020304 + reg);
    }
}

// Each intensity and Z register feeds one stored lane of the data registers
// (stored lane k of a register at r being offsets r+2k and r+2k+1), which a
// program reaches by writing the other long of the register. The written
// offsets themselves never change, and nothing else does.
TEST_F(BlitterTest, IntensityAndZRegistersScatterIntoTheDataRegisters)
{
    struct Case
    {
        uint32_t reg;
        uint32_t value;
        std::vector<std::pair<uint32_t, uint8_t>> stored;  // stored offset, byte
    };
    // For example, B_I3 = $00ABCDEF drops its top byte, puts $AB at $6F and puts $CDEF at $46 and
    // $47.
    const Case cases[] = {
        {0x7C, 0x00ABCDEF, {{0x6F, 0xAB}, {0x46, 0xCD}, {0x47, 0xEF}}},  // B_I3
        {0x80, 0x11223344, {{0x6D, 0x22}, {0x44, 0x33}, {0x45, 0x44}}},  // B_I2
        {0x84, 0x55667788, {{0x6B, 0x66}, {0x42, 0x77}, {0x43, 0x88}}},  // B_I1
        {0x88, 0x99AABBCC, {{0x69, 0xAA}, {0x40, 0xBB}, {0x41, 0xCC}}},  // B_I0
        {0x8C, 0x12345678, {{0x5E, 0x12}, {0x5F, 0x34}, {0x66, 0x56}, {0x67, 0x78}}},  // B_Z3
        {0x90, 0x9ABCDEF0, {{0x5C, 0x9A}, {0x5D, 0xBC}, {0x64, 0xDE}, {0x65, 0xF0}}},  // B_Z2
        {0x94, 0x0F1E2D3C, {{0x5A, 0x0F}, {0x5B, 0x1E}, {0x62, 0x2D}, {0x63, 0x3C}}},  // B_Z1
        {0x98, 0x4B5A6978, {{0x58, 0x4B}, {0x59, 0x5A}, {0x60, 0x69}, {0x61, 0x78}}},  // B_Z0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        for (uint32_t i = 0; i < 256; i++)
            blitter_ram[i] = (uint8_t)(0x80 ^ i);  // recognisable old bytes everywhere
        uint8_t before[256];
        // The snapshot is patched with only the expected bytes, so the memcmp fails if any other
        // byte changed, the register's own offset included.
        memcpy(before, blitter_ram, sizeof before);
        BlitterWriteLong(kBlit + c.reg, c.value, WHO_M68K);
        for (auto [offset, byte] : c.stored) {
            EXPECT_EQ(blitter_ram[offset], byte) << std::hex << offset;
            EXPECT_EQ(BlitterReadByte(kBlit + offset, WHO_M68K), byte) << std::hex << offset;
            before[offset] = byte;
        }
        EXPECT_EQ(memcmp(before, blitter_ram, sizeof before), 0);
        // The same bytes written straight to the data registers.
        memcpy(before, blitter_ram, sizeof before);
        for (uint32_t i = 0; i < 256; i++)
            blitter_ram[i] = (uint8_t)(0x80 ^ i);
        for (auto [offset, byte] : c.stored)
            BlitterWriteByte(kBlit + (offset ^ 4), byte, WHO_M68K);
        EXPECT_EQ(memcmp(before, blitter_ram, sizeof before), 0);
        // The bytes at the register's own offset are untouched, so a long read there returns the
        // stored bytes rather than the value written.
        EXPECT_EQ(BlitterReadLong(kBlit + c.reg, WHO_M68K), GetBE32(before + c.reg));
    }
}

TEST_F(BlitterTest, PixelPointersAreReadAtTheFlagsOffsetsToo)
{
    Set(BLIT_A1_FLAGS, 0x11111111);
    Set(BLIT_A1_PIXEL, XY(0x1234, 0x5678));
    Set(BLIT_A2_MASK, 0x22222222);
    Set(BLIT_A2_PIXEL, XY(0x0ABC, 0x0DEF));
    // A read at a flags offset returns the pixel pointer, and the word at +2 is its low half,
    // 0x1234 here.
    EXPECT_EQ(BlitterReadLong(kBlit + BLIT_A1_FLAGS, WHO_M68K), XY(0x1234, 0x5678));
    EXPECT_EQ(BlitterReadLong(kBlit + BLIT_A2_MASK, WHO_M68K), XY(0x0ABC, 0x0DEF));
    EXPECT_EQ(BlitterReadWord(kBlit + BLIT_A1_FLAGS + 2, WHO_M68K), 0x1234);
    // The stored flags are still there for the engines.
    EXPECT_EQ(Get(BLIT_A1_FLAGS), 0x11111111u);
}

TEST_F(BlitterTest, CommandReadsGiveTheIdleStatus)
{
    // B_CMD is filled with ones, but reads still give the idle status: high word $0000 and low
    // word $0805, not the stored command.
    Set(BLIT_B_CMD, 0xFFFFFFFF);
    EXPECT_EQ(BlitterReadWord(0xF0223A, WHO_M68K), 0x0805);
    EXPECT_EQ(BlitterReadWord(0xF02238, WHO_M68K), 0x0000);
    EXPECT_EQ(BlitterReadByte(0xF0223B, WHO_M68K), 0x05);
}

TEST_F(BlitterTest, WhatLaunches)
{
    SetTinyBlit();
    struct Case
    {
        const char *what;
        void (*write)();
        uint32_t launches;
    };
    // In these cases only a word at $F0223A, or a long covering it ($F02238 or $F0223A), launches.
    // Byte writes and the long at $F02236, which covers only $38 and $39 of B_CMD, do not.
    const Case cases[] = {
        {"word to $F02238", [] { BlitterWriteWord(0xF02238, 0x0001, WHO_M68K); }, 0},
        {"word to $F0223A", [] { BlitterWriteWord(0xF0223A, 0x0000, WHO_M68K); }, 1},
        {"byte to $F0223B", [] { BlitterWriteByte(0xF0223B, 0x00, WHO_M68K); }, 0},
        {"byte to $F0223A", [] { BlitterWriteByte(0xF0223A, 0x00, WHO_M68K); }, 0},
        {"long to $F02238", [] { BlitterWriteLong(0xF02238, kTinyCmd, WHO_M68K); }, 1},
        {"long to $F02236", [] { BlitterWriteLong(0xF02236, 0x00000001, WHO_M68K); }, 0},
        {"long to $F0223A", [] { BlitterWriteLong(0xF0223A, 0x00000001, WHO_M68K); }, 1},
        {"word on the 68000 bus", [] { m68k_write_memory_16(0xF0223A, 0); }, 1},
        {"long on the 68000 bus", [] { m68k_write_memory_32(0xF02238, kTinyCmd); }, 1},
        {"GPU long through TOM", [] { JaguarWriteLong(0xF02238, kTinyCmd, WHO_GPU); }, 1},
    };
    for (const Case &c : cases) {
        // The watchdog's note counter is cleared per case and counts launches.
        crashDetectNoteBlitCalls = 0;
        c.write();
        EXPECT_EQ(crashDetectNoteBlitCalls, c.launches) << c.what;
    }
    // The bytes are stored either way.
    BlitterWriteWord(0xF02238, 0xABCD, WHO_M68K);
    BlitterWriteByte(0xF0223B, 0x42, WHO_M68K);
    // Byte $3A is masked out because it still holds what earlier cases wrote to it.
    EXPECT_EQ(Get(BLIT_B_CMD) & 0xFFFF00FF, 0xABCD0042u);
}

TEST_F(BlitterTest, TomHandsItsBlitterWindowToTheBlitter)
{
    JaguarWriteLong(0xF02244, 0xCAFEF00D, WHO_M68K);
    // TOM's long write at $44 goes through the blitter's exchange and is stored at $40.
    EXPECT_EQ(Get(0x40), 0xCAFEF00Du);
    EXPECT_EQ(m68k_read_memory_32(0xF02240), 0xCAFEF00Du);
    EXPECT_EQ(m68k_read_memory_16(0xF0223A), 0x0805u);
    m68k_write_memory_8(0xF0229B, 0x5A);
    // Per the B_Z0 case, offset $9B is the fourth byte of that register and so is stored at $61.
    EXPECT_EQ(blitter_ram[0x9B], 0);  // B_Z0's low byte is scattered
    EXPECT_EQ(blitter_ram[0x61], 0x5A);  // B_SRCZ2's stored lane 0
    m68k_write_memory_8(0xF0229F, 0xA5);  // after the Z registers: plain storage
    EXPECT_EQ(blitter_ram[0x9F], 0xA5);
    // Past the window TOM keeps the bytes itself.
    m68k_write_memory_16(0xF022A0, 0x1234);
    EXPECT_EQ(blitter_ram[0xA0], 0);
    EXPECT_EQ(GetBE16(tomRam8 + 0x22A0), 0x1234);
}

TEST_F(BlitterTest, LaunchReportsToTheWatchdogWithTheDestinationPointer)
{
    // The watchdog record holds the count, the command, A1's base, and the destination's flags and
    // x.
    Set(BLIT_A1_BASE, 0x00012345);
    Set(BLIT_A1_FLAGS, Flags({.s = 3, .xmode = 1}));
    Set(BLIT_A1_PIXEL, XY(7, 1));
    Set(BLIT_A2_BASE, 0x4000);
    Set(BLIT_A2_FLAGS, Flags({.s = 4, .xmode = 1}));
    Set(BLIT_A2_PIXEL, XY(9, 2));
    Set(BLIT_B_COUNT, XY(2, 1));
    Launch(BLIT_PATDSEL);
    EXPECT_EQ(crashDetectNoteBlitCalls, 1u);
    EXPECT_EQ(crashDetectLastBlit.b_count, XY(2, 1));
    EXPECT_EQ(crashDetectLastBlit.b_cmd, (uint32_t)BLIT_PATDSEL);
    EXPECT_EQ(crashDetectLastBlit.a1_base, 0x00012345u);
    EXPECT_EQ(crashDetectLastBlit.dst_flags, Flags({.s = 3, .xmode = 1}));
    EXPECT_EQ(crashDetectLastBlit.dst_x, 7u);
    // With DSTA2 the destination is A2, as the blit left it.
    Launch(BLIT_PATDSEL | BLIT_DSTA2);
    EXPECT_EQ(crashDetectLastBlit.dst_flags, Flags({.s = 4, .xmode = 1}));
    EXPECT_EQ(crashDetectLastBlit.dst_x, 9u);
}

// ---- Never-ending commands and the hung latch --------------------------------

TEST_F(BlitterTest, NeverEndingCommandsLatchTheHungStatus)
{
    struct Case
    {
        uint32_t s, xmode, inner, x;
        bool hung;
        uint32_t status;
    };
    // When hung, the status high word shows the inner count, one less at odd x, and the low word
    // is $1200. In these cases only phrase mode below 8 bpp with a nonzero inner count hangs,
    // except inner count 1 at odd x.
    const Case cases[] = {
        {2, 0, 5, 0, true, 0x00051200},  // 4 bpp phrase mode, even x
        {2, 0, 5, 3, true, 0x00041200},  // odd x: the count shown is one less
        {2, 0, 1, 3, false, 0x00000805},  // inner count 1 at odd x finishes
        {2, 0, 1, 2, true, 0x00011200},
        {0, 0, 2, 1, true, 0x00011200},  // 1 bpp
        {1, 0, 3, 0, true, 0x00031200},  // 2 bpp
        {2, 0, 0, 0, false, 0x00000805},  // inner count 0
        {3, 0, 5, 0, false, 0x00000805},  // 8 bpp finishes
        {2, 1, 5, 0, false, 0x00000805},  // pixel mode finishes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "s=" << c.s << " xmode=" << c.xmode << " inner=" << c.inner << " x=" << c.x);
        // Launches are ignored while the latch is set, so each case clears it first.
        BlitterHungStateReset();
        Set(BLIT_A1_BASE, 0x10000);
        Set(BLIT_A1_FLAGS, Flags({.s = c.s, .xmode = c.xmode}));
        Set(BLIT_A1_PIXEL, XY(c.x, 0));
        Set(BLIT_B_COUNT, XY(c.inner, 1));
        // The stand-alone predicate must agree with what the launch then does.
        EXPECT_EQ(BlitterNeverEnds(XY(c.inner, 1), Flags({.s = c.s, .xmode = c.xmode}), c.x), c.hung ? 1 : 0);
        Launch(BLIT_PATDSEL);
        EXPECT_EQ(BlitterIsHung(), c.hung ? 1 : 0);
        EXPECT_EQ(BlitterReadLong(0xF02238, WHO_M68K), c.status);
    }
}

TEST_F(BlitterTest, LaunchesWhileHungAreIgnored)
{
    Set(BLIT_A1_BASE, 0x10000);
    Set(BLIT_A1_FLAGS, Flags({.s = 2, .xmode = 0}));
    Set(BLIT_B_COUNT, XY(4, 1));
    // 4 bpp phrase mode with an inner count of 4 at x = 0 hangs, which sets the latch for the rest
    // of the test.
    Launch(BLIT_PATDSEL);
    ASSERT_TRUE(BlitterIsHung());
    SetTinyBlit();
    // Pattern $77 at $1000 would show that the refused launch had run.
    SetHw64(BLIT_B_PATD, 0x77);
    crashDetectNoteBlitCalls = 0;
    Launch(kTinyCmd);
    EXPECT_EQ(crashDetectNoteBlitCalls, 0u);
    EXPECT_EQ(jaguarMainRAM[0x1000], 0);
    // BlitterReset clears the latch and the registers, so the tiny blit has to be set again before
    // the launch that must work.
    BlitterReset();
    EXPECT_FALSE(BlitterIsHung());
    EXPECT_EQ(Get(BLIT_A1_BASE), 0u) << "reset clears the registers";
    SetTinyBlit();
    SetHw64(BLIT_B_PATD, 0x77);
    Launch(kTinyCmd);
    EXPECT_EQ(jaguarMainRAM[0x1000], 0x77);
}

TEST_F(BlitterTest, ApproximateNeverEndsVerdict)
{
    const struct
    {
        uint32_t cmd;
        int approx;
    } cases[] = {
        {0, 0},
        {BLIT_GOURD, 1},
        {BLIT_ADDDSEL, 1},
        {1u << 19, 1},  // a ZMODE bit
        {BLIT_BCOMPEN, 1},
        {BLIT_DCOMPEN, 1},
        {BLIT_SRCSHADE, 1},
        {BLIT_DSTWRZ, 0},
        {BLIT_GOURZ, 0},
        {BLIT_DSTWRZ | BLIT_GOURZ, 1},
        {BLIT_DSTEN | BLIT_LFU(3), 0},   // ~S: no D
        {BLIT_DSTEN | BLIT_LFU(10), 1},  // D
        {BLIT_DSTEN | BLIT_LFU(12), 0},  // S
        {BLIT_SRCEN | BLIT_LFU(12), 1},
        {BLIT_SRCENX | BLIT_LFU(6), 1},
        {BLIT_SRCEN | BLIT_LFU(5), 0},  // ~D: no S
        {BLIT_SRCEN | BLIT_LFU(15), 0},
        {BLIT_LFU(12), 0},  // S without a source read
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlitterNeverEndsApprox(c.cmd), c.approx) << std::hex << c.cmd;
}

TEST_F(BlitterTest, HungBlockRoundTripsAndRejectsAWrongTag)
{
    blitterHung = 1;
    blitterHungICount = 0x1234;
    uint8_t block[7];
    EXPECT_EQ(BlitterHungStateSize(), 7u);
    EXPECT_EQ(BlitterHungStateSave(block), 7u);
    // Layout: the tag 'BLH1', the latch byte, then the count low byte first, so $1234 is stored as
    // $34, $12.
    const uint8_t expected[7] = {'B', 'L', 'H', '1', 1, 0x34, 0x12};
    EXPECT_EQ(memcmp(block, expected, 7), 0);

    BlitterHungStateReset();
    EXPECT_EQ(BlitterHungStateLoad(block), 7u);
    EXPECT_TRUE(BlitterIsHung());
    EXPECT_EQ(blitterHungICount, 0x1234);

    uint8_t clear[7] = {'B', 'L', 'H', '1', 0, 0x34, 0x12};
    EXPECT_EQ(BlitterHungStateLoad(clear), 7u);
    EXPECT_FALSE(BlitterIsHung());
    EXPECT_EQ(blitterHungICount, 0);  // forced to 0 with the latch clear

    blitterHung = 1;
    blitterHungICount = 9;
    // A wrong tag consumes only its four bytes and leaves the latch and count clear, even though
    // they were set before.
    uint8_t wrong[7] = {'B', 'L', 'H', '2', 1, 9, 0};
    EXPECT_EQ(BlitterHungStateLoad(wrong), 4u);
    EXPECT_FALSE(BlitterIsHung());
    EXPECT_EQ(blitterHungICount, 0);
}

// ---- Busy estimate and charges ---------------------------------------------

TEST_F(BlitterTest, BusyEstimates)
{
    struct Case
    {
        const char *what;
        uint32_t a1flags, cmd, count, clocks;
    };
    const uint32_t pixel16 = Flags({.s = 4, .xmode = 1});
    // The expected clocks follow from the cases. A pixel-mode unit with any read or Z cycle costs
    // 5 clocks per cycle, the write included, so SRCEN over 100 pixels is 100 * 5 * 2 = 1000. With
    // only the write, a unit costs 2. Phrase units are bits / 64 rounded up, and the cap is 885560
    // (300 * 300 * 5 * 6 = 2700000 exceeds it).
    const Case cases[] = {
        {"SRCEN, pixel mode, 10 x 10", pixel16, BLIT_SRCEN, XY(10, 10), 1000},
        {"no reads, phrase 16 bpp, 16 x 1", Flags({.s = 4}), 0, XY(16, 1), 8},
        {"three cycles, 3 x 2", pixel16, BLIT_SRCEN | BLIT_DSTEN | BLIT_DSTWRZ, XY(3, 2), 6 * 5 * 4},
        {"SRCENX does not count", pixel16, BLIT_SRCENX, XY(3, 2), 6 * 2},
        {"all five cycles", pixel16, BLIT_SRCEN | BLIT_SRCENZ | BLIT_DSTEN | BLIT_DSTENZ | BLIT_DSTWRZ, XY(2, 1),
         2 * 5 * 6},
        {"phrase 32 bpp rounds up", Flags({.s = 5}), 0, XY(3, 1), 2 * 2},    // (96 + 63) / 64 = 2
        {"size code 6 counts as 32 bits", Flags({.s = 6}), 0, XY(8, 1), 4 * 2},  // (256 + 63) / 64 = 4
        {"a zero outer count gives 0", pixel16, BLIT_SRCEN, XY(10, 0), 0},
        {"capped", pixel16, BLIT_SRCEN | BLIT_SRCENZ | BLIT_DSTEN | BLIT_DSTENZ | BLIT_DSTWRZ, XY(300, 300), 885560},
    };
    cxs.blitterBusTiming = 1;
    for (const Case &c : cases) {
        // Each case starts from no estimate, so the value checked comes only from this launch.
        BlitterTimingSetBusy(0);
        Set(BLIT_A1_BASE, 0x10000);
        Set(BLIT_A1_FLAGS, c.a1flags);
        Set(BLIT_A1_PIXEL, 0);
        Set(BLIT_A2_BASE, 0x100000);
        Set(BLIT_A2_FLAGS, pixel16);
        Set(BLIT_A2_PIXEL, 0);
        Set(BLIT_B_COUNT, c.count);
        Launch(c.cmd);
        EXPECT_EQ(BlitterTimingGetBusy(), c.clocks) << c.what;
    }
    // With bus timing off, a launch leaves no estimate.
    cxs.blitterBusTiming = 0;
    Set(BLIT_B_COUNT, XY(10, 10));
    Launch(BLIT_SRCEN);
    EXPECT_EQ(BlitterTimingGetBusy(), 0u) << "timing off";
}

TEST_F(BlitterTest, ChargesByRequester)
{
    cxs.blitterBusTiming = 1;
    struct Case
    {
        const char *what;
        uint8_t gpuCharge;
        uint32_t who;
        uint32_t busyAfter, gpuStall, m68kStall;
    };
    // A register access with 1000 clocks pending moves them into the 68000's owed stall for the
    // 68000, the debugger and the blitter. The DSP clears them, "m68k" timing leaves them for a
    // GPU access, and "enabled" timing charges them to the GPU stall.
    const Case cases[] = {
        {"68000", 0, WHO_M68K, 0, 0, 1000},
        {"debugger counts as the 68000", 0, WHO_DEBUGGER, 0, 0, 1000},
        {"blitter counts as the 68000", 0, WHO_BLITTER, 0, 0, 1000},
        {"DSP clears without a charge", 0, WHO_DSP, 0, 0, 0},
        {"GPU with \"m68k\" timing", 0, WHO_GPU, 1000, 0, 0},
        {"GPU with \"enabled\" timing", 1, WHO_GPU, 0, 1000, 0},
    };
    for (const Case &c : cases) {
        cxs.blitterTimingFull = c.gpuCharge;
        busArbiter.stallOwed = 0;
        gpu_bus_stall = 0;
        BlitterTimingSetBusy(1000);
        EXPECT_EQ(BlitterReadLong(kBlit + BLIT_A1_BASE, c.who), 0u);  // four byte steps, one charge
        EXPECT_EQ(BlitterTimingGetBusy(), c.busyAfter) << c.what;
        EXPECT_EQ(gpu_bus_stall, c.gpuStall) << c.what;
        EXPECT_EQ(busArbiter.stallOwed, c.m68kStall) << c.what;
    }
    // Timing off: nothing is charged and the estimate stays.
    cxs.blitterBusTiming = 0;
    busArbiter.stallOwed = 0;
    BlitterTimingSetBusy(1000);
    BlitterWriteByte(kBlit, 0, WHO_M68K);
    EXPECT_EQ(BlitterTimingGetBusy(), 1000u);
    EXPECT_EQ(busArbiter.stallOwed, 0u);
}

TEST_F(BlitterTest, GpuLaunchWithM68kTimingKeepsTheEstimate)
{
    cxs.blitterBusTiming = 1;
    cxs.blitterTimingFull = 0;
    Set(BLIT_A1_BASE, 0x10000);
    Set(BLIT_A1_FLAGS, Flags({.s = 4, .xmode = 1}));
    Set(BLIT_A2_BASE, 0x20000);
    Set(BLIT_A2_FLAGS, Flags({.s = 4, .xmode = 1}));
    Set(BLIT_B_COUNT, XY(10, 10));
    // This 100-pixel SRCEN launch leaves 1000 clocks, the first case of BusyEstimates.
    Launch(BLIT_SRCEN);
    ASSERT_EQ(BlitterTimingGetBusy(), 1000u);
    Set(BLIT_B_COUNT, XY(1, 1));
    BlitterWriteLong(kBlit + BLIT_B_CMD, 0, WHO_GPU);
    EXPECT_EQ(BlitterTimingGetBusy(), 1000u);
    EXPECT_EQ(gpu_bus_stall, 0u);
    // The next 68000 status read charges the 1000 clocks left by the GPU into the 68000's owed
    // stall and clears the estimate.
    EXPECT_EQ(BlitterReadWord(0xF0223A, WHO_M68K), 0x0805);
    EXPECT_EQ(busArbiter.stallOwed, 1000u);
    EXPECT_EQ(BlitterTimingGetBusy(), 0u);

    // With "enabled" a GPU launch sets its own estimate.
    cxs.blitterTimingFull = 1;
    BlitterWriteLong(kBlit + BLIT_B_CMD, 0, WHO_GPU);
    // The 1 x 1 write-only pixel blit with command 0 costs 2 clocks.
    EXPECT_EQ(BlitterTimingGetBusy(), 2u);
}

TEST_F(BlitterTest, PendingStallOfThe68000IsCapped)
{
    cxs.blitterBusTiming = 1;
    // Every charge leaves the owed stall at 442780, half of the 885560 estimate cap, whether it
    // started at 442000 or at 0.
    busArbiter.stallOwed = 442000;
    for (int i = 0; i < 5; i++) {
        BlitterTimingSetBusy(885560);
        BlitterReadByte(kBlit, WHO_M68K);
        EXPECT_EQ(busArbiter.stallOwed, 442780u);
    }
    busArbiter.stallOwed = 0;
    BlitterTimingSetBusy(885560);
    BlitterReadByte(kBlit, WHO_M68K);
    EXPECT_EQ(busArbiter.stallOwed, 442780u);
}

TEST_F(BlitterTest, TimingTickCountsDownToZero)
{
    BlitterTimingSetBusy(1000);
    // 1000 - 845 leaves 155, and the next 851 floors the estimate at 0 instead of wrapping.
    BlitterTimingTick(845);
    EXPECT_EQ(BlitterTimingGetBusy(), 155u);
    BlitterTimingTick(851);
    EXPECT_EQ(BlitterTimingGetBusy(), 0u);
}

// ---- Launch log ----------------------------------------------------------------

TEST_F(BlitterTest, LaunchLogKeepsTheLast256Launches)
{
    uint32_t frame = 77;
    // The frame counter is read through this pointer at each launch, so entries record 77.
    BlitterDbgLogEnable(1, &frame);
    SetTinyBlit();
    Set(BLIT_A1_STEP, 0x00010002);
    Set(BLIT_A2_BASE, 0x20000);
    Set(BLIT_A2_FLAGS, 0x1234);
    Set(BLIT_A2_STEP, 0x00030004);
    for (uint32_t i = 0; i < 300; i++) {
        Set(BLIT_A1_PIXEL, XY(i, 0));
        Set(BLIT_A2_PIXEL, XY(0, i));
        // Bit 24 of the command follows bit 0 of i, so each entry's command shows which launch it
        // came from.
        Launch(kTinyCmd | (i << 24 & 0x01000000));
    }
    ASSERT_EQ(BlitterDbgLogHead(), 300u);
    cx_debug_blit r;
    // With 300 launches and 256 slots, sequence 43 has been overwritten and 44 is the oldest kept.
    EXPECT_EQ(BlitterDbgLogGet(300 - 257, &r), 0);
    ASSERT_EQ(BlitterDbgLogGet(300 - 256, &r), 1);
    const uint32_t n = 300 - 256;
    // Fields in order: sequence, frame, command, A1 base, flags, pixel and step, A2 base, flags,
    // pixel and step, count, and the engine, which is 1 for the accurate engine.
    const cx_debug_blit want = {n,
                                77,
                                kTinyCmd | (n << 24 & 0x01000000),
                                0x1000,
                                Flags({.s = 3, .xmode = 1}),
                                XY(n, 0),
                                0x00010002,
                                0x20000,
                                0x1234,
                                XY(0, n),
                                0x00030004,
                                XY(1, 1),
                                1};
    EXPECT_EQ(memcmp(&r, &want, sizeof r), 0);
    ASSERT_EQ(BlitterDbgLogGet(299, &r), 1);
    EXPECT_EQ(r.seq, 299u);
    // Lookup fails for a sequence not yet logged, for $FFFFFFFF and for a null output pointer.
    EXPECT_EQ(BlitterDbgLogGet(300, &r), 0);
    EXPECT_EQ(BlitterDbgLogGet(0xFFFFFFFF, &r), 0);
    EXPECT_EQ(BlitterDbgLogGet(299, nullptr), 0);

    // The engine column follows the option; no frame counter gives 0.
    cxs.fastBlitter = 1;
    // Logging is already on, so this keeps the head and the new entry gets sequence 300.
    BlitterDbgLogEnable(1, nullptr);
    Launch(kTinyCmd);
    ASSERT_EQ(BlitterDbgLogGet(300, &r), 1);
    EXPECT_EQ(r.engine, 0u);
    EXPECT_EQ(r.frame, 0u);
}

TEST_F(BlitterTest, LaunchLogSwitching)
{
    cx_debug_blit r;
    SetTinyBlit();
    Launch(kTinyCmd);
    // Logging starts off, so a launch records nothing.
    EXPECT_EQ(BlitterDbgLogHead(), 0u) << "off by default";
    EXPECT_EQ(BlitterDbgLogGet(0, &r), 0);

    BlitterDbgLogEnable(1, nullptr);
    Launch(kTinyCmd);
    Launch(kTinyCmd);
    // Turning logging off stops recording, so the third launch is not logged, but it keeps what
    // the ring holds.
    BlitterDbgLogEnable(0, nullptr);
    Launch(kTinyCmd);
    EXPECT_EQ(BlitterDbgLogHead(), 2u) << "off keeps the ring and head";
    EXPECT_EQ(BlitterDbgLogGet(1, &r), 1);
    BlitterDbgLogEnable(1, nullptr);
    EXPECT_EQ(BlitterDbgLogHead(), 0u) << "turning it on again restarts the count";
    BlitterDbgLogEnable(1, nullptr);
    Launch(kTinyCmd);
    EXPECT_EQ(BlitterDbgLogHead(), 1u) << "enabling while on keeps the head";
    BlitterDbgLogReset();
    EXPECT_EQ(BlitterDbgLogHead(), 0u);
    EXPECT_EQ(BlitterDbgLogGet(0, &r), 0);
}

TEST_F(BlitterTest, FailedLogAllocationLeavesLoggingOff)
{
    // With an allocator hook that fails, enabling logging leaves it off. The real allocator is
    // restored at once so later enables can allocate.
    blitDbgRingAlloc = [](size_t, size_t) -> void * { return nullptr; };
    BlitterDbgLogEnable(1, nullptr);
    blitDbgRingAlloc = calloc;
    SetTinyBlit();
    Launch(kTinyCmd);
    cx_debug_blit r;
    EXPECT_EQ(BlitterDbgLogHead(), 0u);
    EXPECT_EQ(BlitterDbgLogGet(0, &r), 0);
    EXPECT_EQ(jaguarMainRAM[0x1000], 0) << "the blit itself still ran (pattern 0)";
}

// ---- Nested launch -----------------------------------------------------------

std::vector<std::string> gLogLines;
// The captured lines and levels are kept in the order the log callback received them.
std::vector<int> gLogLevels;

// Each message is formatted into a 512-byte buffer, so longer messages are cut short.
void CaptureLog(enum retro_log_level level, const char *fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    gLogLines.push_back(line);
    gLogLevels.push_back(level);
}

TEST_F(BlitterTest, NestedLaunchIsRefusedAndLoggedOnce)
{
    gLogLines.clear();
    gLogLevels.clear();
    retro_log_printf_t saved = cx_log_cb;
    cx_log_cb = CaptureLog;
    // The warning is given once per flag, so the flag is cleared here to make sure this test sees
    // it.
    blitterNestedWarned = 0;

    // A 16-bit pixel blit whose second pixel is B_CMD's low word.
    Set(BLIT_A1_BASE, 0xF02238);
    Set(BLIT_A1_FLAGS, Flags({.s = 4, .xmode = 1}));
    Set(BLIT_A1_PIXEL, XY(1, 0));
    Set(BLIT_B_COUNT, XY(1, 1));
    SetHw64(BLIT_B_PATD, 0x1234);
    crashDetectNoteBlitCalls = 0;
    Launch(BLIT_PATDSEL);
    EXPECT_EQ(GetBE16(blitter_ram + 0x3A), 0x1234) << "the written bytes stay";
    Launch(BLIT_PATDSEL);  // again: refused again, not logged again
    cx_log_cb = saved;

    // Both outer launches count, and neither nested write launched.
    EXPECT_EQ(crashDetectNoteBlitCalls, 2u) << "only the outer launches ran";
    ASSERT_EQ(gLogLines.size(), 1u);
    EXPECT_EQ(gLogLines[0],
              "[blitter] B_CMD written while a blit is running (destination overlaps $F022xx) -- refusing the nested "
              "blit\n");
    EXPECT_EQ(gLogLevels[0], RETRO_LOG_WARN);
    EXPECT_FALSE(BlitterIsHung());
}

TEST_F(BlitterTest, FastEngineFlagStillBlits)
{
    // With the fast engine selected, the same tiny blit must still write its pattern byte.
    cxs.fastBlitter = 1;
    SetTinyBlit();
    Set64(BLIT_B_PATD, 0x0000005A0000005Aull);  // the fast engine's pixel-mode pattern is the first long's
    Launch(kTinyCmd);
    EXPECT_EQ(jaguarMainRAM[0x1000], 0x5A);
}

}  // namespace

// The GPU's longs reach the blitter without the machine's decoder: the
// register file, the launch, the busy charge and TOM's last requester end as
// through the decoder, for every long of the window and across the
// window's end.
TEST_F(BlitterTest, GpuLongsTakeTheDirectPathWithTheDecodersResult)
{
    struct Run
    {
        std::vector<uint8_t> regs, ram;
        uint32_t busy, stall, requester, launches, hung;
    };
    cxs.blitterBusTiming = 1;
    cxs.blitterTimingFull = 1;
    // Each run clears RAM, the registers, the hung latch, the estimate, the GPU stall, the launch
    // count and TOM's last requester, so the two runs start alike.
    auto run = [&](bool gpu) {
        memset(jaguarMainRAM, 0, 0x2000);
        memset(blitter_ram, 0, sizeof blitter_ram);
        BlitterReset();
        BlitterHungStateReset();
        BlitterTimingSetBusy(0);
        gpu_bus_stall = 0;
        crashDetectNoteBlitCalls = 0;
        tomLastRequester = 0;
        SetTinyBlit();
        auto write = [&](uint32_t a, uint32_t v) {
            if (gpu)
                GPUWriteLong(a, v, WHO_GPU);
            else
                JaguarWriteLong(a, v, WHO_GPU);
        };
        auto read = [&](uint32_t a) { return gpu ? GPUReadLong(a, WHO_GPU) : JaguarReadLong(a, WHO_GPU); };
        uint32_t sum = 0;
        // The skipped offsets include B_CMD at $38, so this loop never launches, and they leave
        // the settings SetTinyBlit made.
        for (uint32_t o = 0; o <= 0x9C; o += 4)
            if (o != 0x38 && o != 0x3C && o != 0x00 && o != 0x04 && o != 0x0C && o != 0x10)
                write(kBlit + o, 0x01020304u * (o + 1));
        write(kBlit + BLIT_B_CMD, kTinyCmd);  // launches, leaves a busy estimate
        // This read comes after a launch that left an estimate, and with "enabled" timing it
        // charges that estimate to the GPU stall, which the later check requires to be above zero.
        sum += read(kBlit + BLIT_B_CMD);      // charges it
        write(kBlit + BLIT_B_CMD, kTinyCmd);
        for (uint32_t o = 0; o <= 0x9C; o += 4)
            sum += read(kBlit + o);
        // $9E and $9F are the last bytes in the blitter's window, and $A0 and $A1 belong to TOM,
        // so the long is split across both.
        write(kBlit + 0x9E, 0xAABBCCDD);  // half in the window, half in TOM
        sum += read(kBlit + 0x9E);
        Run r;
        r.regs.assign(blitter_ram, blitter_ram + sizeof blitter_ram);
        r.ram.assign(jaguarMainRAM, jaguarMainRAM + 0x2000);
        r.busy = BlitterTimingGetBusy();
        r.stall = gpu_bus_stall;
        r.requester = tomLastRequester;
        r.launches = crashDetectNoteBlitCalls;
        // Despite its name, the hung field carries the sum of every read, which compares what both
        // paths returned.
        r.hung = sum;
        return r;
    };
    const Run viaDecoder = run(false), direct = run(true);
    EXPECT_EQ(direct.regs, viaDecoder.regs);
    EXPECT_EQ(direct.ram, viaDecoder.ram);
    EXPECT_EQ(direct.busy, viaDecoder.busy);
    EXPECT_EQ(direct.stall, viaDecoder.stall);
    EXPECT_GT(direct.stall, 0u);
    EXPECT_EQ(direct.requester, viaDecoder.requester);
    EXPECT_EQ(direct.launches, 2u);
    EXPECT_EQ(viaDecoder.launches, 2u);
    EXPECT_EQ(direct.hung, viaDecoder.hung);
}
