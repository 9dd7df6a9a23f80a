// Power-on, reset and tear-down of the console, and the xorshift generator
// that fills memory at power-on.
#include "machine/jaguar.h"

#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "common/byteorder.h"
#include "common/no_coverage.h"
#include "machine/event.h"
#include "content/file.h"
#include "cartridges/jaggd.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <string.h>

uint32_t jaguar_prng_state = 12345;

static inline uint32_t Xorshift(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

uint32_t JaguarRand(void)
{
    jaguar_prng_state = Xorshift(jaguar_prng_state);
    return jaguar_prng_state;
}

void JaguarSeedPRNG(uint32_t seed) { jaguar_prng_state = seed ? seed : 1; }

// Main RAM powers up holding noise: a xorshift run, one long after another.
// Returns the last long.
CX_NO_COVERAGE static uint32_t FillPowerOnNoise(void)
{
    uint32_t x = 0xC6E5747A;
    SetBE32(jaguarMainRAM, x);
    for (uint32_t i = 1; i < JAG_RAM_SIZE / 4; i++) {
        x = Xorshift(x);
        SetBE32(jaguarMainRAM + i * 4, x);
    }
    return x;
}

void JaguarInit(void)
{
    jaguar_prng_state = FillPowerOnNoise();

    lowerField = 0;
    SetBE32(jaguarMainRAM + 0x804, 0xFFFFFFFF);

    m68k_pulse_reset();
    GPUInit();
    DSPInit();
    TOMInit();
    JERRYInit();
    CDROMInit();
    JGDUnload();
}

void JaguarDone(void)
{
    CDROMDone();
    DSPDone();
    TOMDone();
    JERRYDone();
    JGDDone();
    m68k_done();
    memset(jaguarMainROM, 0, JAG_CART_WINDOW_SIZE);
}

// Clears main RAM above its first 8 bytes, sparing an executable loaded into
// [start, end).
static void ClearMainRAM(uint32_t start, uint32_t end)
{
    uint32_t lo = start > 8 ? start : 8;
    uint32_t hi = end < JAG_RAM_SIZE ? end : JAG_RAM_SIZE;
    if (start < end && lo < hi) {
        if (start > 8)
            memset(jaguarMainRAM + 8, 0, start - 8);
        memset(jaguarMainRAM + hi, 0, JAG_RAM_SIZE - hi);
    } else {
        memset(jaguarMainRAM + 8, 0, JAG_RAM_SIZE - 8);
    }
}

static void SetVectors(uint32_t first, uint32_t last, uint32_t handler)
{
    for (uint32_t v = first; v <= last; v++)
        SetBE32(jaguarMainRAM + v * 4, handler);
}

// What the boot ROM leaves behind when a cartridge starts without it.
static void SetUpWithoutBootROM(void)
{
    static const uint8_t kHandlers[6] = {0x50, 0x8F, 0x4E, 0x73, 0x4E, 0x73};
    memcpy(jaguarMainRAM + 0x400, kHandlers, sizeof kHandlers);  // ADDQ.L #8,A7; RTE / RTE
    SetVectors(2, 3, 0x00000400);
    SetVectors(4, 255, 0x00000404);
    if (GetBE32(jaguarMainRAM + 0x804) == 0)
        SetBE32(jaguarMainRAM + 0x804, 1);

    // MEMCON1 as the boot ROM programs it from the cartridge's width bits,
    // stored without TOM's write side effects.
    SetBE16(tomRam8 + 0x00, 0x1861 | (jaguarMainROM[0x400] & 0x1E));

    JERRYWriteWord(0xF10014, 4, WHO_M68K);
    JERRYWriteWord(0xF10012, cxs.ntsc ? 181 : 226, WHO_M68K);
    GPUWriteLong(0xF0210C, 0x00070007, WHO_M68K);
    JERRYWriteWord(0xF1A10C, 7, WHO_M68K);
    JERRYWriteWord(0xF1A10E, 7, WHO_M68K);

    static const uint8_t kAt1000[8] = {0, 0, 0, 0, 0, 0, 0, 4};
    memcpy(jaguarMainRAM + 0x1000, kAt1000, sizeof kAt1000);

    static const uint8_t kOLP[4] = {0x10, 0, 0, 0};
    memcpy(tomRam8 + 0x20, kOLP, sizeof kOLP);
    memset(tomRam8 + 0x2A, 0, 4);
    SetBE16(tomRam8 + 0x4E, GetBE16(tomRam8 + 0x48) + 1);  // VI

    TOMWriteWord(0xF000E0, 0x1F00, WHO_M68K);
    for (uint32_t a = 0xF10000; a <= 0xF10006; a += 2)
        JERRYWriteWord(a, 0, WHO_M68K);  // both timers stopped
    JERRYWriteWord(0xF1A156, 0x15, WHO_M68K);
    JERRYWriteWord(0xF1A152, 0x13, WHO_M68K);
}

void JaguarReset(void)
{
    const uint32_t start = jaguarLoadedRAMStart, end = jaguarLoadedRAMEnd;
    const bool image = start < end;
    const bool bootRom = cxs.useBootRom != 0;
    const bool cart = jaguarCartInserted != 0;
    const bool cd = bootConfig.cdContent != 0;

    M68KResetRiscWordLatch();
    if (bootConfig.strategy && bootConfig.strategy->reset)
        bootConfig.strategy->reset();
    JGDReset();
    ClearMainRAM(start, end);
    InitializeEventList();

    if (bootRom && cart) {
        memcpy(jaguarMainRAM, jagMemSpace + JAG_BOOTROM_OFFSET, 8);  // its SP and entry point
        if (!cd)
            SetVectors(2, 255, 0x00E005DC);
    } else {
        SetBE32(jaguarMainRAM + 0, image ? 0x00200000 : 0x00004000);
        SetBE32(jaguarMainRAM + 4, jaguarRunAddress);
        // Park an illegal instruction on a branch to itself at $1000, unless
        // a loaded image covers that area.
        bool covered = image && start <= 0x1001 && end > 0x10;
        if (!cart && !cd && !covered) {
            SetBE32(jaguarMainRAM + 0x10, 0x00001000);
            SetBE16(jaguarMainRAM + 0x1000, 0x60FE);
        }
    }

    TOMReset();
    JERRYReset();
    GPUReset();
    DSPReset();
    CDROMReset();

    if (!bootRom && cart)
        SetUpWithoutBootROM();

    m68k_pulse_reset();
    lowerField = 0;
    SetCallbackTime(HalflineCallback, JaguarGetHalflinePeriodUs(), EVENT_MAIN);
}

void JaguarApplyHLEBIOSState(void)
{
    if (!cxs.useBootRom && jaguarCartInserted && GetBE32(jaguarMainRAM + 0x804) == 0)
        SetBE32(jaguarMainRAM + 0x804, 1);
}
