// The blit memo on a blit-heavy synthetic frame (64 copies of 16x16
// 16-bit pixels per frame), memo off and on, and the shadow planes: a
// 320x240 Gouraud fill feeding the true-colour and 2x planes, then the line
// fetches of a 2x frame.
#include "bench/bench.h"

#include "blitter/blitter.h"
#include "chips/shadowfb.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Writes a register straight into blitter_ram as a big-endian long, bypassing BlitterWriteLong;
// the blit is started separately by writing the command long at 0xF02238 through BlitterWriteLong.
void SetReg(uint32_t offset, uint32_t v) { SetBE32(blitter_ram + offset, v); }

constexpr uint32_t kFlags320 = 4u << 3 | 1u << 9 | 8u << 11;  // 16 bpp, 320 wide, phrase mode

// Each sprite writes to its own 0x1000-byte destination page but reads one of four 0x800-byte
// source blocks chosen by i % 4, so sources repeat across sprites. For example, i = 5 reads from
// 0x40800 and writes to 0x105000.
void Sprite(int i)
{
    SetReg(BLIT_A1_BASE, 0x100000 + (uint32_t)i * 0x1000);  // a page of its own
    SetReg(BLIT_A1_FLAGS, 4u << 3 | 4u << 11);
    SetReg(BLIT_A1_PIXEL, 0);
    // Puts 1 in the upper half and 0xFFF0 (-16) in the lower half, the same pairing the 320-wide
    // fill uses with -320 after its 320-pixel rows.
    SetReg(BLIT_A1_STEP, 0x00010000u | (uint16_t)-16);
    SetReg(BLIT_A2_BASE, 0x40000 + (uint32_t)(i % 4) * 0x800);
    SetReg(BLIT_A2_FLAGS, 4u << 3 | 4u << 11);  // 16 wide
    SetReg(BLIT_A2_PIXEL, 0);
    SetReg(BLIT_A2_STEP, 0x00010000u | (uint16_t)-16);
    SetReg(BLIT_B_COUNT, 16u << 16 | 16);
    BlitterWriteLong(0xF02238, BLIT_SRCEN | BLIT_UPDA1 | BLIT_UPDA2 | BLIT_LFU(12), WHO_M68K);
}

// Shuts the memo down first, so each run starts with no memo state left from the previous one.
// BlitMemoReplaySkipRun is called inside the timed span, so its cost is part of the per-frame
// figure (seconds × 1000 / 200).
double MsPerFrame(int memo)
{
    const int kFrames = 200;
    BlitMemoShutdown();
    BlitMemoSetMode(memo);
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; f++) {
        if (memo)
            BlitMemoFrame();
        for (int i = 0; i < 64; i++)
            Sprite(i);
    }
    BlitMemoReplaySkipRun();
    return benchSeconds(start) * 1000 / kFrames;
}

void BlitMemoFrames()
{
    cxs = CoreSettings{};
    BlitterReset();
    // Fills exactly the four source blocks: 4 × 0x800 = 0x2000 bytes from 0x40000.
    for (uint32_t i = 0; i < 0x2000; i += 4)
        SetBE32(jaguarMainRAM + 0x40000 + i, i * 2654435761u);
    const double off = MsPerFrame(0);
    // Samples one long 64 bytes into the last sprite's page after the memo-off run; it is compared
    // below with the same long after the memo-on run.
    const uint32_t sumOff = GetBE32(jaguarMainRAM + 0x100000 + 63 * 0x1000 + 64);
    const double on = MsPerFrame(1);
    // The hit, miss and dirty counters are read after the memo-on run, so they describe that run.
    printf("  64 16x16 sprite blits per frame: memo off %.3f ms, on %.3f ms per frame (hits %u, misses %u, dirty %u)\n", off,
           on, blitMemoHits, blitMemoMisses, blitMemoDirty);
    printf("  same picture: %s\n", sumOff == GetBE32(jaguarMainRAM + 0x100000 + 63 * 0x1000 + 64) ? "yes" : "NO");
    BlitMemoShutdown();
}

// Runs two passes: the first with the shadow planes off, the second after enabling the true-colour
// plane and the 2x plane. The planes stay on until the shutdowns after the loop.
void ShadowPlanes2x()
{
    cxs = CoreSettings{};
    BlitterReset();
    for (int planes = 0; planes < 2; planes++) {
        if (planes) {
            ShadowFBSetEnabled(1);
            ShadowFBSetPrecision(1);
            ShadowHiresSetN(2);
        }
        // The pattern and intensity-increment registers are set once per pass, outside the timed
        // loop.
        BlitterWriteLong(0xF02268, 0x88008801, WHO_M68K);
        BlitterWriteLong(0xF0226C, 0x88028803, WHO_M68K);
        BlitterWriteLong(0xF02270, 0x00008000, WHO_M68K);
        const int kBlits = 100;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlits; i++) {
            // A1 is reloaded, with its pixel register at 0, before every fill, so each of the 100
            // blits starts from the top-left.
            SetReg(BLIT_A1_BASE, 0x140000);
            SetReg(BLIT_A1_FLAGS, kFlags320);
            SetReg(BLIT_A1_PIXEL, 0);
            SetReg(BLIT_A1_STEP, 0x00010000u | (uint16_t)-320);
            SetReg(BLIT_B_COUNT, 240u << 16 | 320);
            BlitterWriteLong(0xF02238, BLIT_PATDSEL | BLIT_UPDA1 | BLIT_GOURD, WHO_M68K);
        }
        const double blit = benchSeconds(start) * 1000 / kBlits;
        start = std::chrono::steady_clock::now();
        int found = 0;
        for (int f = 0; f < kBlits; f++)
            for (uint32_t y = 0; y < 240; y++)
                for (uint32_t x = 0; x < 320; x++) {
                    // Gives the byte address of pixel (x, y) in the 16-bit picture: (0, 1) is
                    // 0x140000 + 640 = 0x140280.
                    const uint32_t a = 0x140000 + (y * 320 + x) * 2;
                    ShadowFBLineFromRAM(x, a, GetBE16(jaguarMainRAM + a));
                    // Sums the hires fetch results over all frames; the printf divides by kBlits
                    // to give a per-frame count.
                    found += ShadowHiresLineFromRAM(x, a, GetBE16(jaguarMainRAM + a));
                }
        const double lines = benchSeconds(start) * 1000 / kBlits;
        printf("  320x240 Gouraud fill, planes %s: %.3f ms per blit; line fetches %.3f ms per frame (%d with "
               "sub-samples)\n",
               planes ? "on (true colour, 2x)" : "off", blit, lines, found / kBlits);
    }
    // Both planes are shut down so that later benchmarks do not run with them enabled.
    ShadowFBShutdown();
    ShadowHiresShutdown();
}

}  // namespace

CORVANE_BENCH(BlitMemoFrames);
CORVANE_BENCH(ShadowPlanes2x);
