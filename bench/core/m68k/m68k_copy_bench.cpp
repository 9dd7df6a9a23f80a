// Generated-handler throughput: a MOVE.L (A0)+,(A1)+ / BNE.S copy loop in
// main RAM on the machine's bus, restarted by a BRA.S whenever it reaches
// the zero long ending its source; reported as emulated 68000 cycles per
// second and as a multiple of the console's 68000 clock.
#include <stdio.h>

#include "bench/core/m68k/m68k_run.h"

static void m68k_copy_loop()
{
    constexpr uint32_t kCode = 0x4000, kSrc = 0x10000, kDst = 0x20000;
    constexpr uint32_t kLongs = 1024;  // nonzero longs before the terminating zero
    const uint16_t program[] = {
        0x207C, 0x0001, 0x0000,  // start: MOVEA.L #kSrc,A0
        0x227C, 0x0002, 0x0000,  //        MOVEA.L #kDst,A1
        0x22D8,                  // loop:  MOVE.L (A0)+,(A1)+
        0x66FC,                  //        BNE.S loop
        0x60EE,                  //        BRA.S start
    };

    m68kBenchRealHandlers();
    for (uint32_t i = 0; i < sizeof program / sizeof program[0]; i++)
        m68k_write_memory_16(kCode + 2 * i, program[i]);
    for (uint32_t i = 0; i < kLongs; i++)
        m68k_write_memory_32(kSrc + 4 * i, 0x01010101u * (i % 255 + 1));
    m68k_write_memory_32(kSrc + 4 * kLongs, 0);
    regs.pc = kCode;
    regs.irqMask = 7;

    double seconds;
    const int64_t cycles = m68kBenchRunOneSecond(seconds);

    bool copied = m68k_read_memory_32(kDst + 4 * kLongs) == 0 || cycles < 20 * int64_t(kLongs);
    for (uint32_t i = 0; i < kLongs && copied; i += 97)
        copied = m68k_read_memory_32(kDst + 4 * i) == 0x01010101u * (i % 255 + 1);
    const double perSecond = double(cycles) / seconds;
    printf("  %.1f M emulated cycles/s = %.2f x real time at 13.295 MHz (goal: 50 M/s in Release)%s\n", perSecond / 1e6,
           perSecond / 13.295e6, copied ? "" : "; COPY WRONG");
}

CORVANE_BENCH(m68k_copy_loop);
