// Shared by the 68000 benchmarks: the real handler table, and m68k_execute
// run for about a second.
#pragma once

#include <stdint.h>

#include "bench/bench.h"
#include "m68k/m68kinterface.h"

// Other benchmarks install test handlers: a fresh table of the generated
// handlers, then a reset (which reads the reset vectors from memory).
inline void m68kBenchRealHandlers()
{
    m68k_done();
    m68k_pulse_reset();
}

// Runs m68k_execute in slices of 10,000 cycles for about a second; returns
// the emulated cycles and stores the host seconds taken.
inline int64_t m68kBenchRunOneSecond(double &seconds)
{
    int64_t cycles = 0;
    const auto start = std::chrono::steady_clock::now();
    seconds = 0;
    while (seconds < 1.0) {
        for (int i = 0; i < 100; i++)
            cycles += m68k_execute(10000);
        seconds = benchSeconds(start);
    }
    return cycles;
}
