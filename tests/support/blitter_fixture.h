// Shared set-up for blitter tests: a reset register file, zeroed main RAM
// and GPU local RAM, default settings, and helpers that set registers
// without launching. GPU local RAM is cleared here because any earlier
// power-on in the process (JaguarInit) leaves it holding noise.
#pragma once

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "common/byteorder.h"
#include "machine/crash_detect.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <gtest/gtest.h>

#include <string.h>

namespace blittest {

constexpr uint32_t kBlit = 0xF02200;
// Where the tests put their destination (A1) and source (A2) pictures.
constexpr uint32_t kA1 = 0x10000;
constexpr uint32_t kA2 = 0x40000;

// Pointer flags, field by field.
struct PF
{
    uint32_t pitch = 0;  // code: 0 1 phrase, 1 2, 2 4, 3 3
    uint32_t s = 4;      // 2^s bits per pixel
    uint32_t zoff = 0;
    uint32_t m = 0, e = 0;  // width ((4 + m) << e) >> 2
    uint32_t xmode = 0;     // 0 phrase, 1 pixel, 2 +0, 3 +inc
    uint32_t yadd = 0, xsign = 0, ysign = 0, mask = 0;
};
constexpr uint32_t Flags(PF f)
{
    return f.pitch | f.s << 3 | f.zoff << 6 | f.m << 9 | f.e << 11 | f.mask << 15 | f.xmode << 16 | f.yadd << 18 |
           f.xsign << 19 | f.ysign << 20;
}

constexpr uint32_t XY(int x, int y) { return (uint32_t)(uint16_t)y << 16 | (uint16_t)x; }

// Register set without a bus access (no busy charge, no launch).
inline void Set(uint32_t offset, uint32_t v) { SetBE32(blitter_ram + offset, v); }
inline uint32_t Get(uint32_t offset) { return GetBE32(blitter_ram + offset); }
// A 64-bit data register as the program writes it (high long first).
inline void Set64(uint32_t offset, uint64_t v)
{
    BlitterWriteLong(kBlit + offset, (uint32_t)(v >> 32), WHO_DEBUGGER);
    BlitterWriteLong(kBlit + offset + 4, (uint32_t)v, WHO_DEBUGGER);
}
// A 64-bit data register set to the value the accurate engine's data path
// holds (lane 0 in bits 48-63, the pixel-mode pixel in the low bits): the
// program writes the low long at the register's address.
inline void SetHw64(uint32_t offset, uint64_t v)
{
    BlitterWriteLong(kBlit + offset, (uint32_t)v, WHO_DEBUGGER);
    BlitterWriteLong(kBlit + offset + 4, (uint32_t)(v >> 32), WHO_DEBUGGER);
}
// Launch through a 68000 long write of B_CMD.
inline void Launch(uint32_t cmd) { BlitterWriteLong(kBlit + BLIT_B_CMD, cmd, WHO_M68K); }

inline uint16_t Ram16(uint32_t a) { return GetBE16(jaguarMainRAM + a); }
inline uint32_t Ram32(uint32_t a) { return GetBE32(jaguarMainRAM + a); }
inline uint64_t Ram64(uint32_t a) { return (uint64_t)Ram32(a) << 32 | Ram32(a + 4); }
inline void SetRam16(uint32_t a, uint16_t v) { SetBE16(jaguarMainRAM + a, v); }

class BlitterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cxs = CoreSettings{};
        cxs.ntsc = 1;
        memset(jaguarMainRAM, 0, JAG_RAM_SIZE);
        memset(gpu_ram_8, 0, GPU_RAM_SIZE);
        memset(blitter_ram, 0, sizeof blitter_ram);
        BlitterReset();
        BlitterTimingSetBusy(0);
        BlitterDbgLogReset();
        bus_arbiter_init();
        gpu_bus_stall = 0;
        blitMemoMode = blitMemoRecording = 0;
        blitMemoWriteHookCalls = blitMemoNoteReadCalls = 0;
        crashDetectNoteBlitCalls = 0;
    }

    void TearDown() override
    {
        blitMemoMode = blitMemoRecording = 0;
        BlitterDbgLogReset();
    }
};

}  // namespace blittest
