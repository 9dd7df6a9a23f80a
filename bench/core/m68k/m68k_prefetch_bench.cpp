// 68000 self-modifying loop on the machine's bus: each pass stores into the
// immediate word of the next instruction, so a prefetch entry is pending on
// every pass and that instruction runs through the prefetch dispatch. The
// same loop storing far from pc is measured alongside for comparison.
#include <stdio.h>

#include "bench/core/m68k/m68k_run.h"

namespace {

constexpr uint32_t kStart = 0x4000;

// Runs this loop at kStart for about a second:
// loop: EORI.W #$FFFF,(target).L
//       ADDI.W #$1234,D0        ; its immediate at $400A
//       ADDQ.L #1,D3            ; passes
//       BRA.S  loop
void runLoop(uint32_t target, const char *label)
{
    const uint16_t program[] = { 0x0A79, 0xFFFF, uint16_t(target >> 16), uint16_t(target), 0x0640, 0x1234, 0x5283,
                                 0x60F0 };
    for (size_t i = 0; i < sizeof program / sizeof program[0]; i++)
        m68k_write_memory_16(kStart + 2 * uint32_t(i), program[i]);
    M68KPrefetchFlush();
    regs.pc = kStart;
    regs.irqMask = 7;
    regs.reg[0] = 0;
    regs.reg[3] = 0;

    double seconds;
    const int64_t cycles = m68kBenchRunOneSecond(seconds);
    const double instructions = 4.0 * double(regs.reg[3]);
    printf("  %s: %.1f M instructions/s, %.1f M emulated cycles/s%s\n", label, instructions / seconds / 1e6,
           double(cycles) / seconds / 1e6, pfCount > M68K_PREFETCH_ENTRIES ? " (entry table overrun!)" : "");
}

void m68k_prefetch_loop()
{
    m68kBenchRealHandlers();
    runLoop(kStart + 10, "store into the next instruction (entry pending every pass)");
    runLoop(0x8000, "store far from pc (no entry)");
}

} // namespace

CORVANE_BENCH(m68k_prefetch_loop);
