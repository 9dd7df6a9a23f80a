// 68000 throughput on a mixed loop of real handlers (ADD, CMP, Bcc, shifts,
// DBcc, a memory operand) in main RAM, through m68k_execute and the machine's
// bus, reported as emulated 68000 cycles per second.
#include <stdio.h>

#include "bench/core/m68k/m68k_run.h"

namespace {

// The loop at $4000:
//   loop: ADD.L  D1,D0
//         ADD.W  (A0),D1
//         CMP.L  D2,D0
//         BNE.S  skip
//         ADD.W  D3,D4
//   skip: LSL.L  #1,D5
//         ASR.W  D6,D4
//         DBF    D7,loop
//         BRA.S  loop
const uint16_t kProgram[] = { 0xD081, 0xD250, 0xB082, 0x6602, 0xD843, 0xE38D, 0xEC64, 0x51CF, 0xFFF0, 0x60EC };
constexpr uint32_t kStart = 0x4000;
constexpr uint32_t kData = 0x8000;

void m68k_mixed_loop()
{
    m68kBenchRealHandlers();
    for (size_t i = 0; i < sizeof kProgram / sizeof kProgram[0]; i++)
        m68k_write_memory_16(kStart + 2 * uint32_t(i), kProgram[i]);
    m68k_write_memory_16(kData, 0x0003);
    regs.pc = kStart;
    regs.irqMask = 7;
    regs.reg[0] = 0;
    regs.reg[1] = 1;
    regs.reg[2] = 0x12345;
    regs.reg[3] = 7;
    regs.reg[6] = 3;
    regs.reg[7] = 0xFFFF;
    regs.reg[8] = kData;

    double seconds;
    const int64_t cycles = m68kBenchRunOneSecond(seconds);
    const bool stayed = regs.pc >= kStart && regs.pc < kStart + sizeof kProgram;
    printf("  %.1f M emulated cycles/s%s (goal: at least 50 M cycles/s in Release)\n", double(cycles) / seconds / 1e6,
           stayed ? "" : ", but the loop left its code");
}

} // namespace

CORVANE_BENCH(m68k_mixed_loop);
