// The five installed 68000 handlers that only jump to their unchecked twin
// (MULU.W #imm, MULS.W #imm, CMPI.B #imm,(d8,An,Xn), MOVEP.L both ways) in a
// tight loop on the machine's bus: once dispatched through the installed
// table, once through the unchecked set's table, which calls the twins
// directly. The forwarding jump should cost nothing measurable, so the two
// figures should agree within noise.
#include <stdio.h>

#include <algorithm>

#include "bench/core/m68k/m68k_run.h"
#include "m68k/readcpu.h"

namespace {

constexpr uint32_t kStart = 0x4000;
constexpr uint32_t kData = 0x8000;

// The loop's instructions at kStart, in order.
const uint16_t kProgram[] = {
    0xC0FC, 0x5555,          // MULU.W #$5555,D0
    0xC3FC, 0x8001,          // MULS.W #$8001,D1
    0x0C30, 0x0012, 0x2004,  // CMPI.B #$12,(4,A0,D2.W)
    0x07C9, 0x0000,          // MOVEP.L D3,(0,A1)
    0x0949, 0x0000,          // MOVEP.L (0,A1),D4
};
const uint16_t kOpcodes[] = { 0xC0FC, 0xC3FC, 0x0C30, 0x07C9, 0x0949 };
constexpr int kPerPass = sizeof kOpcodes / sizeof kOpcodes[0];

cpuop_func uncheckedTable[65536];

// One pass of the loop through a dispatch table.
template <const cpuop_func *table>
void pass()
{
    regs.pc = kStart;
    for (uint16_t op : kOpcodes)
        table[op](op);
}

// Instructions per second over about half a second of passes.
double instructionsPerSecond(void (*pass)())
{
    const auto start = std::chrono::steady_clock::now();
    int64_t passes = 0;
    double seconds = 0;
    while (seconds < 0.5) {
        for (int i = 0; i < 10000; i++)
            pass();
        passes += 10000;
        seconds = benchSeconds(start);
    }
    return double(passes) * kPerPass / seconds;
}

void m68k_forwarded_twins()
{
    m68kBenchRealHandlers();
    bindHandlerTable(op_smalltbl_4_ff, uncheckedTable);
    for (size_t i = 0; i < sizeof kProgram / sizeof kProgram[0]; i++)
        m68k_write_memory_16(kStart + 2 * uint32_t(i), kProgram[i]);
    regs.irqMask = 7;
    regs.reg[0] = 3;
    regs.reg[1] = 5;
    regs.reg[2] = 0x10;
    regs.reg[3] = 0x11223344;
    regs.reg[8] = kData;
    regs.reg[9] = kData + 0x100;

    // Alternate the two, best of three each, so load on the host hits both.
    double table = 0, twins = 0;
    for (int round = 0; round < 3; round++) {
        table = std::max(table, instructionsPerSecond(pass<cpuFunctionTable>));
        twins = std::max(twins, instructionsPerSecond(pass<uncheckedTable>));
    }
    const bool ran = regs.pc == kStart + sizeof kProgram && regs.reg[4] == 0x11223344;
    printf("  installed table: %.1f M instructions/s; the twins directly: %.1f M instructions/s (ratio %.2f; "
           "goal: equal within noise)%s\n",
           table / 1e6, twins / 1e6, table / twins, ran ? "" : ", but the loop did not run as written");
}

} // namespace

CORVANE_BENCH(m68k_forwarded_twins);
