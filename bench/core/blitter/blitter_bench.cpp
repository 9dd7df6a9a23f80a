// The blitter engines on full-screen blits: 320x240 16-bit copies and fills
// (on the accurate engine's streamlined paths and, for comparison, on its
// general sequencer), a Gouraud-shaded fill and a copy with the data
// comparator, launched through B_CMD as a program would; milliseconds per
// blit for the accurate and the fast engine side by side.
#include "bench/bench.h"

#include "blitter/blitter.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

constexpr uint32_t kSrc = 0x100000, kDst = 0x140000;

void SetReg(uint32_t offset, uint32_t v) { SetBE32(blitter_ram + offset, v); }

// A 320x240 blit at 16 bits per pixel; xmode 0 phrase, 1 pixel.
void SetUp320x240(uint32_t xmode)
{
    const uint32_t flags = 4u << 3 | 1u << 9 | 8u << 11 | xmode << 16;  // 16 bpp, 320 wide
    const uint32_t step = 0x00010000u | (uint16_t)-320;
    SetReg(BLIT_A1_BASE, kDst);
    SetReg(BLIT_A1_FLAGS, flags);
    SetReg(BLIT_A1_PIXEL, 0);
    SetReg(BLIT_A1_STEP, step);
    SetReg(BLIT_A2_BASE, kSrc);
    SetReg(BLIT_A2_FLAGS, flags);
    SetReg(BLIT_A2_PIXEL, 0);
    SetReg(BLIT_A2_STEP, step);
    SetReg(BLIT_B_COUNT, 240u << 16 | 320);
}

double MsPerBlit(uint32_t xmode, uint32_t cmd, uint32_t *checksum)
{
    const int kBlits = 300;
    SetUp320x240(xmode);
    BlitterWriteLong(0xF02238, cmd, WHO_M68K);  // warm-up
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlits; i++) {
        SetReg(BLIT_A1_PIXEL, 0);
        SetReg(BLIT_A2_PIXEL, 0);
        BlitterWriteLong(0xF02238, cmd, WHO_M68K);
    }
    *checksum = GetBE32(jaguarMainRAM + kDst + 320 * 240);
    return benchSeconds(start) * 1000 / kBlits;
}

// The accurate figure, then the fast engine's on the same blit unless the
// line is about the accurate engine's own paths.
void Run(const char *what, uint32_t xmode, uint32_t cmd, bool fastToo = true)
{
    uint32_t sum;
    cxs.fastBlitter = 0;
    const double accurate = MsPerBlit(xmode, cmd, &sum);
    if (!fastToo) {
        printf("  %-36s accurate %.3f ms per blit (checksum %08x)\n", what, accurate, sum);
        return;
    }
    uint32_t fastSum;
    cxs.fastBlitter = 1;
    const double fast = MsPerBlit(xmode, cmd, &fastSum);
    cxs.fastBlitter = 0;
    printf("  %-36s accurate %.3f ms, fast %.3f ms per blit (checksums %08x %08x)\n", what, accurate, fast, sum,
           fastSum);
}

void BlitterEngines()
{
    cxs = CoreSettings{};
    BlitterReset();
    for (uint32_t i = 0; i < 320 * 240 * 2; i += 4)
        SetBE32(jaguarMainRAM + kSrc + i, i * 2654435761u);
    const uint32_t copy = BLIT_SRCEN | BLIT_UPDA1 | BLIT_UPDA2 | BLIT_LFU(12);
    const uint32_t fill = BLIT_PATDSEL | BLIT_UPDA1;
    BlitterWriteLong(0xF02268, 0x12345678, WHO_M68K);
    BlitterWriteLong(0xF0226C, 0x9ABCDEF0, WHO_M68K);
    Run("320x240 16-bit copy, phrase mode", 0, copy);
    Run("320x240 16-bit fill, phrase mode", 0, fill);
    Run("320x240 16-bit copy, pixel mode", 1, copy);
    Run("320x240 16-bit fill, pixel mode", 1, fill);
    blitterStreamlined = 0;
    Run("same copy, general sequencer", 0, copy, false);
    Run("same fill, general sequencer", 0, fill, false);
    blitterStreamlined = 1;

    // Gouraud: intensities 0 to 3 in the lanes, one step per phrase.
    BlitterWriteLong(0xF02268, 0x88008801, WHO_M68K);
    BlitterWriteLong(0xF0226C, 0x88028803, WHO_M68K);
    BlitterWriteLong(0xF02240, 0, WHO_M68K);
    BlitterWriteLong(0xF02244, 0, WHO_M68K);
    BlitterWriteLong(0xF02270, 0x00008000, WHO_M68K);  // B_IINC: half a step
    Run("320x240 16-bit Gouraud fill, phrase", 0, fill | BLIT_GOURD);
    // Transparent copy: source pixels equal to the pattern (or zero) are skipped.
    BlitterWriteLong(0xF02268, 0x5A5A5A5A, WHO_M68K);
    BlitterWriteLong(0xF0226C, 0x5A5A5A5A, WHO_M68K);
    Run("320x240 16-bit copy with DCOMPEN", 0, copy | BLIT_DCOMPEN);
}

}  // namespace

CORVANE_BENCH(BlitterEngines);
