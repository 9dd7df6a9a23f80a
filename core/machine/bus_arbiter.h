// DRAM bus timing: turns TOM's MEMCON1/MEMCON2 settings into cycle charges for
// the 68000, GPU, DSP and Object Processor, and the DRAM refresh. All costs are
// RISC (system) clock cycles unless a function says otherwise; one 68000 cycle
// is two RISC cycles.
#pragma once

#include <stdint.h>

struct BusArbiter
{
    uint8_t dramCycles;       // row-miss cycles; a DRAM access costs dramCycles + 2
    uint8_t romCycles;        // cartridge/boot ROM access cycles (2 with fast ROM)
    uint8_t refreshCycles;    // cycles one refresh takes
    uint8_t refreshRate;      // MEMCON2 bits 8-11; 0 = no refresh
    uint8_t enabled;          // the model is on
    uint8_t scale;            // charge multiplier when 2 or more
    uint32_t m68kRemainder;   // carry of the 68000 charge conversion, 0-199
    uint32_t refreshRemainder;// RISC cycles since the last refresh
    uint32_t opSlots;         // Object Processor bus slots since the last half-line
    uint32_t stallOwed;       // RISC cycles of stall the 68000 still has to pay
};

extern BusArbiter busArbiter;

// Indexed by MEMCON1 bits 5-6 (first two) and bits 3-4 (ROM speed).
extern const uint8_t dram_row_miss_table[4];
extern const uint8_t dram_refresh_table[4];
extern const uint8_t rom_speed_table[4];

void bus_arbiter_init(void);
void bus_arbiter_update_memcon(uint16_t memcon1);
void bus_arbiter_update_memcon2(uint16_t memcon2);

// 68000 charge in 68000 cycles for an access of 1 or 2 words at a 24-bit
// address, at the given 68000 clock scale in percent.
uint32_t bus_arbiter_m68k_access(uint32_t address, uint32_t words, uint32_t clockScalePct);
// GPU charge (kind 0 for the GPU's own accesses).
uint32_t bus_arbiter_charge_access(uint32_t kind, uint32_t address);
// DSP charge (never scaled).
uint32_t bus_arbiter_dsp_access(uint32_t address, int write);

void bus_arbiter_op_charge(uint32_t slots);
uint32_t bus_arbiter_op_take(void);
uint32_t bus_arbiter_refresh_clocks(uint32_t cycles);

// One half-line of Object Processor and refresh traffic (cycles = 845 NTSC,
// 851 PAL): adds the bus time taken, capped at the half-line's own length, to
// stallOwed and returns what it added.
uint32_t bus_arbiter_halfline(uint32_t cycles);
