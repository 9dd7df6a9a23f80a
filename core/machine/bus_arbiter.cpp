/*
 * Keeps one global timing state and turns bus accesses into cycle charges. MEMCON1 and MEMCON2
 * writes set the per-access and refresh costs from the lookup tables, and the per-processor
 * functions price single accesses from them. Object Processor slots and refresh time pile up until
 * bus_arbiter_halfline collects them into stallOwed. Fractional 68000 charges and partial refresh
 * periods carry over between calls in m68kRemainder and refreshRemainder, so long runs add up
 * without rounding loss.
 */
#include "machine/bus_arbiter.h"

// Field order gives the same values bus_arbiter_init sets: DRAM 3, ROM 10, refresh 3 cycles at
// rate 5, model off, scale 1, no carries or debts.
BusArbiter busArbiter = {3, 10, 3, 5, 0, 1, 0, 0, 0, 0};

const uint8_t dram_row_miss_table[4] = {7, 7, 5, 3};
const uint8_t dram_refresh_table[4] = {5, 4, 4, 3};
const uint8_t rom_speed_table[4] = {10, 8, 6, 5};

// A scale of 0 or 1 leaves cycles as they are; scale 3 turns 4 cycles into 12.
static inline uint32_t Scaled(uint32_t cycles)
{
    return busArbiter.scale >= 2 ? cycles * busArbiter.scale : cycles;
}

static inline bool IsLocalRam(uint32_t p)
{
    return (p >= 0xF03000 && p <= 0xF03FFF) || (p >= 0xF1B000 && p <= 0xF1CFFF);
}

static inline bool IsRom(uint32_t p)
{
    return p >= 0x800000 && p <= 0xE3FFFF;
}

void bus_arbiter_init(void)
{
    busArbiter.dramCycles = 3;
    busArbiter.romCycles = 10;
    busArbiter.refreshCycles = 3;
    busArbiter.refreshRate = 5;
    busArbiter.enabled = 0;
    busArbiter.scale = 1;
    busArbiter.m68kRemainder = 0;
    busArbiter.refreshRemainder = 0;
    busArbiter.opSlots = 0;
    busArbiter.stallOwed = 0;
}

void bus_arbiter_update_memcon(uint16_t memcon1)
{
    // Bits 5-6 pick both DRAM values: field 2 gives dramCycles 5 and refreshCycles 4. Bit 7 set
    // forces romCycles to 2 whatever bits 3-4 hold.
    busArbiter.dramCycles = dram_row_miss_table[(memcon1 >> 5) & 3];
    busArbiter.romCycles = (memcon1 & 0x80) ? 2 : rom_speed_table[(memcon1 >> 3) & 3];
    busArbiter.refreshCycles = dram_refresh_table[(memcon1 >> 5) & 3];
}

void bus_arbiter_update_memcon2(uint16_t memcon2)
{
    busArbiter.refreshRate = (memcon2 >> 8) & 15;
}

uint32_t bus_arbiter_m68k_access(uint32_t address, uint32_t words, uint32_t clockScalePct)
{
    uint32_t p = address & 0xFFFFFF;
    // Local RAM and registers are all at $F00000 and above and cost nothing.
    if (p >= 0xF00000)
        return 0;
    // Every address below $F00000 that is not ROM is priced as DRAM.
    uint32_t d = IsRom(p) ? busArbiter.romCycles : busArbiter.dramCycles + 2u;
    // A 68000 bus cycle already spans 8 RISC cycles (also covers romCycles 0).
    if (d <= 8)
        return 0;
    uint32_t c = Scaled(d - 8) * words;
    if (c == 0)
        return 0;
    // Dividing by 200 converts RISC cycles to 68000 cycles (2 to 1) and applies the percent. For
    // example, dramCycles 7 gives d = 9 and c = 1 per word. At 100% one word gives t = 100, so 0
    // is charged and 100 is carried, and the next such access returns 1.
    uint64_t t = (uint64_t)c * clockScalePct + busArbiter.m68kRemainder;
    busArbiter.m68kRemainder = (uint32_t)(t % 200);
    return (uint32_t)(t / 200);
}

uint32_t bus_arbiter_charge_access(uint32_t kind, uint32_t address)
{
    uint32_t p = address & 0xFFFFFF;
    // Only kind 1 pays for local RAM, at 2 scaled cycles; ROM with romCycles 0 falls back to this
    // same cost.
    uint32_t localCost = kind == 1 ? Scaled(2) : 0;
    if (IsLocalRam(p))
        return localCost;
    if (IsRom(p))
        return busArbiter.romCycles ? Scaled(busArbiter.romCycles) : localCost;
    if (p < 0xF00000)
        return Scaled(busArbiter.dramCycles + 2u);
    // Registers and other space from $F00000 up that is not GPU or DSP RAM cost 2 scaled cycles.
    return Scaled(2);
}

uint32_t bus_arbiter_dsp_access(uint32_t address, int write)
{
    uint32_t p = address & 0xFFFFFF;
    // The DSP's own $F18000-$F1FFFF range, which holds its local RAM, is free.
    if (p >= 0xF18000 && p <= 0xF1FFFF)
        return 0;
    // Addresses below $200000 are DRAM: reads cost 2 and writes 5 on top of the row-miss cycles.
    if ((p & 0xE00000) == 0)
        return busArbiter.dramCycles + (write ? 5u : 2u);
    bool gpuRam = p >= 0xF03000 && p <= 0xF03FFF;
    if (p > 0xEFFFFF && !gpuRam)
        return write ? 5 : 2;
    uint32_t c;
    if (gpuRam)
        c = 2;
    else if (IsRom(p))
        c = busArbiter.romCycles ? busArbiter.romCycles : 2;
    else
        c = busArbiter.dramCycles + 2u;
    if (!write)
        return c;
    // Writes with bit 23 set (ROM space) cost twice the read plus one, so romCycles 10 gives 21;
    // other writes add 3.
    return (p & 0x800000) ? 2 * c + 1 : c + 3;
}

void bus_arbiter_op_charge(uint32_t slots)
{
    busArbiter.opSlots += slots;
}

uint32_t bus_arbiter_op_take(void)
{
    // Scaling is applied once, when the accumulated slots are taken, and the count restarts at
    // zero.
    uint32_t cycles = Scaled(busArbiter.opSlots);
    busArbiter.opSlots = 0;
    return cycles;
}

uint32_t bus_arbiter_refresh_clocks(uint32_t cycles)
{
    if (busArbiter.refreshRate == 0)
        return 0;
    // The refresh period is (refreshRate + 1) * 64 cycles. Rate 5 gives 384, so a half-line of 845
    // from remainder 0 makes 2 refreshes and carries 77. With refreshCycles 3 that returns 6
    // before scaling.
    uint32_t period = (busArbiter.refreshRate + 1u) * 64u;
    uint64_t t = (uint64_t)busArbiter.refreshRemainder + cycles;
    busArbiter.refreshRemainder = (uint32_t)(t % period);
    uint64_t refreshes = t / period;
    return Scaled((uint32_t)(refreshes * busArbiter.refreshCycles));
}

uint32_t bus_arbiter_halfline(uint32_t cycles)
{
    uint64_t taken = bus_arbiter_op_take();
    taken += bus_arbiter_refresh_clocks(cycles);
    // The sum is kept in 64 bits so it can be compared with the cap before narrowing; bus time
    // beyond the half-line is dropped, not owed.
    if (taken > cycles)
        taken = cycles;
    busArbiter.stallOwed += (uint32_t)taken;
    return (uint32_t)taken;
}
