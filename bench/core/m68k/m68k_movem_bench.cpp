// 68000 throughput on real handlers: a loop of register saves and restores
// with MOVEM around a JSR/RTS pair, run from main RAM through m68k_execute
// and the machine's bus, reported as emulated 68000 cycles per second.
#include <stdio.h>

#include "machine/bus_arbiter.h"
#include "bench/core/m68k/m68k_run.h"

static void m68k_movem_jsr_rts()
{
    // $4000: MOVEM.L D0-D7/A0-A6,-(A7)   128 cycles
    //        JSR ($5000).W               18
    //        MOVEM.L (A7)+,D0-D7/A0-A6   132
    //        JMP ($4000).W               10
    // $5000: MOVEM.L D0-D3,-(A7)         40
    //        MOVEM.L (A7)+,D0-D3         44
    //        RTS                         16
    static const uint16_t loop[] = { 0x48E7, 0xFFFE, 0x4EB8, 0x5000, 0x4CDF, 0x7FFF, 0x4EF8, 0x4000 };
    static const uint16_t sub[] = { 0x48E7, 0xF000, 0x4CDF, 0x000F, 0x4E75 };
    const int instructionsPerLoop = 7;
    const int cyclesPerLoop = 128 + 18 + 132 + 10 + 40 + 44 + 16;

    for (size_t i = 0; i < sizeof loop / sizeof loop[0]; i++)
        m68k_write_memory_16(0x4000 + 2 * uint32_t(i), loop[i]);
    for (size_t i = 0; i < sizeof sub / sizeof sub[0]; i++)
        m68k_write_memory_16(0x5000 + 2 * uint32_t(i), sub[i]);
    m68k_write_memory_32(0, 0x00100000);  // reset stack pointer
    m68k_write_memory_32(4, 0x00004000);  // reset pc

    m68kBenchRealHandlers();

    for (int model = 0; model < 2; model++) {
        busArbiter.enabled = (uint8_t)model;
        regs.pc = 0x4000;
        regs.reg[15] = 0x00100000;
        double seconds;
        const int64_t cycles = m68kBenchRunOneSecond(seconds);
        const uint32_t pc = regs.pc & 0xFFFFFF;
        if (!(pc >= 0x4000 && pc < 0x4010) && !(pc >= 0x5000 && pc < 0x500A))
            printf("  the loop left its code: pc $%06X\n", pc);
        printf("  bus model %-3s: %.1f M emulated cycles/s", model ? "on" : "off", double(cycles) / seconds / 1e6);
        if (!model)  // without bus charges every loop costs exactly cyclesPerLoop
            printf(", %.1f M instructions/s", double(cycles) / cyclesPerLoop * instructionsPerLoop / seconds / 1e6);
        printf("\n");
    }
    busArbiter.enabled = 0;
}

CORVANE_BENCH(m68k_movem_jsr_rts);
