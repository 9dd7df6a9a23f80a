// The accurate engine's streamlined fill and copy paths against its general
// sequencer: random fills and copies (sizes, depths 8/16/32, pixel and phrase
// mode, either pointer as the destination, steps, pitches) must leave RAM and
// the pointers identical. The generator is seeded, so a failure replays.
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

}  // namespace
