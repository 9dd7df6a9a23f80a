// 68000 slice loop throughput: one test handler that returns 4 cycles and
// stays on its own instruction, run through m68k_execute and the machine's
// bus, reported as emulated 68000 cycles per second.
#include <stdio.h>

#include "bench/core/m68k/m68k_run.h"

static uint64_t benchInstructions;

static int32_t benchFourCycles(uint32_t opcode)
{
    (void)opcode;
    benchInstructions++;
    return 4;
}

static void m68k_slice_loop()
{
    const uint16_t opcode = 0x4E71;
    const uint32_t pc = 0x4000;  // main RAM

    emulation_initialized = 1;  // the handler table is ours: no table build
    cpuFunctionTable[opcode] = benchFourCycles;
    m68k_pulse_reset();
    m68k_write_memory_16(pc, opcode);
    regs.pc = pc;
    regs.irqMask = 7;

    benchInstructions = 0;
    double seconds;
    const int64_t cycles = m68kBenchRunOneSecond(seconds);
    printf("  %.1f M emulated cycles/s, %.1f M instructions/s (goal: 200 M cycles/s in Release)\n",
           double(cycles) / seconds / 1e6, double(benchInstructions) / seconds / 1e6);
}

CORVANE_BENCH(m68k_slice_loop);
