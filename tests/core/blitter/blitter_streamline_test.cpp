// The accurate engine's streamlined fill, copy and pixel-line paths against
// its general sequencer: random fills and copies (sizes, depths 8/16/32,
// pixel and phrase mode, either pointer as the destination, steps, pitches)
// and random pixel-mode Gouraud, pattern, logic-function and adder lines must
// leave RAM and the pointers identical. The generator is seeded, so a failure
// replays. And the set-up the engine keeps from one launch to the next
// follows every register it was made from.
#include "tests/support/blitter_fixture.h"

#include <random>
#include <vector>

using namespace blittest;

namespace {

constexpr uint32_t kLow = 0x10000, kHigh = 0x70000;

struct Outcome
{
    std::vector<uint8_t> ram = std::vector<uint8_t>(kHigh - kLow);
    uint32_t a1, a1f, a2;
};

void RunOnce(int streamlined, uint32_t cmd, Outcome &out)
{
    blitterStreamlined = streamlined;
    Launch(cmd);
    blitterStreamlined = 1;
    memcpy(out.ram.data(), jaguarMainRAM + kLow, out.ram.size());
    out.a1 = Get(BLIT_A1_PIXEL);
    out.a1f = Get(BLIT_A1_FPIXEL);
    out.a2 = Get(BLIT_A2_PIXEL);
}

TEST_F(BlitterTest, StreamlinedPathsMatchTheGeneralSequencer)
{
    std::mt19937 rng(20240611);
    auto pick = [&rng](uint32_t n) { return (uint32_t)(rng() % n); };
    auto maybe = [&pick](uint32_t n, uint32_t flag) { return pick(n) == 0 ? flag : 0u; };  // 1 in n
    std::vector<uint8_t> ram(kHigh - kLow);
    for (auto &b : ram)
        b = (uint8_t)rng();
    uint8_t regs[BLITTER_RAM_SIZE];
    Outcome fast, general;

    for (int iter = 0; iter < 400; iter++) {
        SCOPED_TRACE(testing::Message() << "iteration " << iter);
        memcpy(jaguarMainRAM + kLow, ram.data(), ram.size());

        // Pointers: A1 at 0x10000, A2 at 0x40000, each with its own depth,
        // mode, window width (up to 56 pixels) and pitch. Starts and steps
        // keep every pixel in its 192 KiB: a pointer walking left (x sign)
        // starts far enough right and steps back right; one walking up a
        // line per pixel (y add, y sign) starts far enough down.
        uint32_t inner = 1 + pick(90), outer = 1 + pick(6);
        bool yadd = pick(8) == 0;
        if (yadd)
            inner = 1 + pick(16);
        for (uint32_t base : {BLIT_A1_BASE, BLIT_A2_BASE}) {
            bool a1 = base == BLIT_A1_BASE;
            PF f{.pitch = pick(4), .s = 3 + pick(3), .m = pick(4), .e = 4 + pick(2), .xmode = pick(2)};
            f.xsign = pick(4) == 0;
            if (a1)
                f.yadd = yadd;
            else
                f.mask = pick(8) == 0;
            f.ysign = pick(2);  // followed only with y add
            uint32_t x = f.xsign ? inner + pick(40) : pick(40);
            uint32_t y = f.ysign ? 100 + pick(4) : pick(4);
            Set(base, a1 ? 0x10000 : 0x40000);
            Set(base + 4, Flags(f));
            Set(a1 ? BLIT_A1_PIXEL : BLIT_A2_PIXEL, XY(x, y));
            int stepX = f.xsign ? (int)(inner + pick(5)) : -(int)inner + (int)pick(5);
            Set(a1 ? BLIT_A1_STEP : BLIT_A2_STEP, XY(stepX, 1));
        }
        Set(BLIT_A1_FPIXEL, (uint32_t)rng());
        Set(BLIT_A1_FSTEP, (uint32_t)rng() & 0x0000FFFF);  // fraction in x only: y steps by 1
        Set(BLIT_A2_MASK, XY(0x1F, 0x7));
        Set(BLIT_B_COUNT, XY(inner, outer));
        SetHw64(BLIT_B_PATD, ((uint64_t)rng() << 32) | rng());
        SetHw64(BLIT_B_SRCD, ((uint64_t)rng() << 32) | rng());

        static const uint32_t kDFree[] = {0, 3, 12, 15};  // functions of S alone
        uint32_t cmd = maybe(2, BLIT_DSTA2) | maybe(2, BLIT_UPDA1) | maybe(4, BLIT_UPDA1F) | maybe(2, BLIT_UPDA2);
        cmd |= maybe(4, BLIT_BKGWREN);  // nothing is inhibited: no effect
        if (pick(2)) {  // fill
            cmd |= pick(2) ? BLIT_PATDSEL | BLIT_LFU(pick(16)) : BLIT_LFU(kDFree[pick(4)]);
        } else {  // copy
            cmd |= BLIT_SRCEN | maybe(2, BLIT_SRCENX);
            cmd |= pick(4) == 0 ? (uint32_t)BLIT_PATDSEL : BLIT_LFU(kDFree[pick(4)]);
        }
        SCOPED_TRACE(testing::Message() << std::hex << "cmd " << cmd << " A1_FLAGS " << Get(BLIT_A1_FLAGS)
                                        << " A2_FLAGS " << Get(BLIT_A2_FLAGS) << " count " << Get(BLIT_B_COUNT));

        memcpy(regs, blitter_ram, sizeof regs);
        RunOnce(1, cmd, fast);
        memcpy(jaguarMainRAM + kLow, ram.data(), ram.size());
        memcpy(blitter_ram, regs, sizeof regs);
        RunOnce(0, cmd, general);

        ASSERT_EQ(fast.a1, general.a1);
        ASSERT_EQ(fast.a1f, general.a1f);
        ASSERT_EQ(fast.a2, general.a2);
        if (fast.ram != general.ram) {
            size_t i = 0;
            while (fast.ram[i] == general.ram[i])
                i++;
            FAIL() << std::hex << "RAM differs first at " << kLow + i;
        }
        ASSERT_NE(fast.ram, ram) << "the blit wrote something";
    }
}

// Both runs of one blit from the same RAM and registers; false when the
// results differ (the failure says where).
void ExpectSameOutcome(uint32_t cmd, const std::vector<uint8_t> &ram)
{
    uint8_t regs[BLITTER_RAM_SIZE];
    memcpy(regs, blitter_ram, sizeof regs);
    Outcome fast, general;
    memcpy(jaguarMainRAM + kLow, ram.data(), ram.size());
    RunOnce(1, cmd, fast);
    memcpy(jaguarMainRAM + kLow, ram.data(), ram.size());
    memcpy(blitter_ram, regs, sizeof regs);
    RunOnce(0, cmd, general);
    EXPECT_EQ(fast.a1, general.a1);
    EXPECT_EQ(fast.a1f, general.a1f);
    EXPECT_EQ(fast.a2, general.a2);
    if (fast.ram != general.ram) {
        size_t i = 0;
        while (fast.ram[i] == general.ram[i])
            i++;
        ADD_FAILURE() << std::hex << "RAM differs first at " << kLow + i;
    }
    EXPECT_NE(fast.ram, ram) << "the blit wrote something";
}

TEST_F(BlitterTest, PixelLinesMatchTheGeneralSequencer)
{
    std::mt19937 rng(20261214);
    auto pick = [&rng](uint32_t n) { return (uint32_t)(rng() % n); };
    auto maybe = [&pick](uint32_t n, uint32_t flag) { return pick(n) == 0 ? flag : 0u; };  // 1 in n
    std::vector<uint8_t> ram(kHigh - kLow);
    for (auto &b : ram)
        b = (uint8_t)rng();

    for (int iter = 0; iter < 200; iter++) {
        SCOPED_TRACE(testing::Message() << "iteration " << iter);
        // The destination in pixel mode at 8, 16 or 32 bits per pixel, walking
        // either way; the other pointer is not read.
        const bool dsta2 = pick(2);
        uint32_t inner = 1 + pick(90), outer = 1 + pick(6);
        PF f{.pitch = pick(4), .s = 3 + pick(3), .m = pick(4), .e = 4 + pick(2), .xmode = 1};
        f.xsign = pick(4) == 0;
        uint32_t x = f.xsign ? inner + pick(40) : pick(40);
        const uint32_t base = dsta2 ? (uint32_t)BLIT_A2_BASE : (uint32_t)BLIT_A1_BASE;
        Set(BLIT_A1_BASE, 0x10000);
        Set(BLIT_A2_BASE, 0x40000);
        Set(BLIT_A1_FLAGS, Flags({.s = 4, .e = 5, .xmode = 1}));
        Set(BLIT_A2_FLAGS, Flags({.s = 4, .e = 5, .xmode = 1}));
        Set(base + 4, Flags(f));
        Set(dsta2 ? BLIT_A2_PIXEL : BLIT_A1_PIXEL, XY(x, pick(4)));
        Set(dsta2 ? BLIT_A1_PIXEL : BLIT_A2_PIXEL, XY(0, 0));
        int stepX = f.xsign ? (int)(inner + pick(5)) : -(int)inner + (int)pick(5);
        Set(dsta2 ? BLIT_A2_STEP : BLIT_A1_STEP, XY(stepX, 1));
        Set(BLIT_B_COUNT, XY(inner, outer));
        Set(BLIT_B_IINC, (uint32_t)rng());
        Set(BLIT_B_ZINC, (uint32_t)rng());
        SetHw64(BLIT_B_PATD, ((uint64_t)rng() << 32) | rng());
        SetHw64(BLIT_B_SRCD, ((uint64_t)rng() << 32) | rng());
        SetHw64(BLIT_B_DSTD, ((uint64_t)rng() << 32) | rng());
        SetHw64(BLIT_B_SRCZ1, ((uint64_t)rng() << 32) | rng());
        SetHw64(BLIT_B_SRCZ2, ((uint64_t)rng() << 32) | rng());

        uint32_t cmd = (dsta2 ? (uint32_t)BLIT_DSTA2 : 0u) | maybe(2, dsta2 ? (uint32_t)BLIT_UPDA2 : (uint32_t)BLIT_UPDA1);
        cmd |= maybe(2, BLIT_GOURD) | maybe(4, BLIT_GOURZ) | maybe(3, BLIT_TOPBEN);
        switch (pick(3)) {
        case 0: cmd |= BLIT_PATDSEL; break;
        case 1: cmd |= BLIT_ADDDSEL; break;  // the adder unless GOURD takes it
        default: cmd |= BLIT_LFU(pick(16)); break;
        }
        SCOPED_TRACE(testing::Message() << std::hex << "cmd " << cmd << " flags " << Flags(f) << " count "
                                        << Get(BLIT_B_COUNT));
        ExpectSameOutcome(cmd, ram);
        if (HasFailure())
            return;
    }
}

// Each register the kept set-up is made from, changed between two launches
// to a value that changes what the second one writes, with a command that
// uses it.
struct KeptCase
{
    const char *what;
    uint32_t offset;
    uint32_t value;
    uint32_t cmd;
};

TEST_F(BlitterTest, KeptSetUpFollowsEveryRegisterItReads)
{
    // A pixel-mode copy from A2 into A1 with the logic function S, and a
    // Gouraud fill of A1 writing computed Z beside its pixels.
    const uint32_t copy = BLIT_SRCEN | BLIT_UPDA1 | BLIT_UPDA2 | BLIT_LFU(12);
    const uint32_t fill = BLIT_PATDSEL | BLIT_GOURD | BLIT_GOURZ | BLIT_DSTWRZ;
    const KeptCase cases[] = {
        {"A1_BASE", BLIT_A1_BASE, 0x12000, copy},
        {"A1_FLAGS (depth)", BLIT_A1_FLAGS, Flags({.s = 3, .e = 5, .xmode = 1}), copy},
        {"A1_FLAGS (increments)", BLIT_A1_FLAGS, Flags({.s = 4, .e = 5, .xmode = 3}), copy},
        {"A1_CLIP", BLIT_A1_CLIP, XY(5, 8), copy | BLIT_CLIP_A1},
        {"A1_STEP", BLIT_A1_STEP, XY(-5, 2), copy},
        {"A1_FSTEP", BLIT_A1_FSTEP, 0x8000C000, copy | BLIT_UPDA1F},
        {"A2_BASE", BLIT_A2_BASE, 0x44000, copy},
        {"A2_FLAGS", BLIT_A2_FLAGS, Flags({.s = 4, .e = 4, .xmode = 1}), copy},
        {"A2_MASK", BLIT_A2_MASK, XY(1, 1), copy},
        {"A2_STEP", BLIT_A2_STEP, XY(-3, 1), copy},
        {"B_CMD", BLIT_B_CMD, 0, copy},  // launched with the function D instead
        {"B_IINC", BLIT_B_IINC, 0x00031234, fill},
        {"B_ZINC", BLIT_B_ZINC, 0x00051234, fill},
    };
    std::vector<uint8_t> ram(kHigh - kLow);
    std::mt19937 rng(7);
    for (auto &b : ram)
        b = (uint8_t)rng();
    auto setUp = [] {
        memset(blitter_ram, 0, sizeof blitter_ram);
        Set(BLIT_A1_BASE, 0x10000);
        Set(BLIT_A1_FLAGS, Flags({.s = 4, .zoff = 1, .e = 5, .xmode = 1}));  // Z one phrase on
        Set(BLIT_A1_PIXEL, XY(4, 2));
        Set(BLIT_A1_CLIP, XY(20, 20));
        Set(BLIT_A1_STEP, XY(-6, 1));
        Set(BLIT_A1_FSTEP, 0x00004000);
        Set(BLIT_A1_INC, XY(1, 0));
        Set(BLIT_A1_FINC, 0x00002000);
        Set(BLIT_A2_BASE, 0x40000);
        Set(BLIT_A2_FLAGS, Flags({.s = 4, .e = 5, .xmode = 1, .mask = 1}));
        Set(BLIT_A2_MASK, XY(15, 15));
        Set(BLIT_A2_PIXEL, XY(1, 1));
        Set(BLIT_A2_STEP, XY(-6, 1));
        Set(BLIT_B_COUNT, XY(6, 3));
        Set(BLIT_B_IINC, 0x00010800);
        Set(BLIT_B_ZINC, 0x00020400);
        SetHw64(BLIT_B_PATD, 0x1111222233334444ull);
        SetHw64(BLIT_B_SRCZ1, 0x0102030405060708ull);
    };
    // RAM after a launch of `cmd`, the register at `c` changed first or not,
    // the set-up kept from a launch of c.cmd before it or made anew.
    auto run = [&](const KeptCase &c, bool change, bool keep) {
        if (keep) {
            memcpy(jaguarMainRAM + kLow, ram.data(), ram.size());
            setUp();
            Launch(c.cmd);
        } else {
            BlitterResetDecodeState();
        }
        memcpy(jaguarMainRAM + kLow, ram.data(), ram.size());
        setUp();
        uint32_t cmd = c.cmd;
        if (change && c.offset == BLIT_B_CMD)
            cmd = (cmd & ~BLIT_LFU(15)) | BLIT_LFU(10);
        else if (change)
            Set(c.offset, c.value);
        Launch(cmd);
        return std::vector<uint8_t>(jaguarMainRAM + kLow, jaguarMainRAM + kHigh);
    };
    for (const KeptCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> kept = run(c, true, true), fresh = run(c, true, false);
        EXPECT_TRUE(kept == fresh);
        EXPECT_FALSE(fresh == run(c, false, false)) << "the change makes a difference";
    }
}

}  // namespace
