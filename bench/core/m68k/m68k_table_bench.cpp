// Build time of the 68000 dispatch table: template expansion, handler
// groups and the 65,536 handler entries, as done once at the first reset.
#include <stdio.h>

#include <algorithm>

#include "bench/bench.h"
#include "m68k/readcpu.h"

static void m68k_table_build()
{
    const int runs = 20;
    double best = 1e9, total = 0;
    for (int i = 0; i < runs; i++) {
        free_table68k();
        auto start = std::chrono::steady_clock::now();
        read_table68k();
        do_merges();
        BuildCPUFunctionTable();
        const double s = benchSeconds(start);
        best = std::min(best, s);
        total += s;
    }
    printf("  %.2f ms best, %.2f ms mean over %d builds (%d groups over all CPU levels; goal: under 50 ms in Release)\n", best * 1e3,
           total / runs * 1e3, runs, nr_cpuop_funcs);
}

CORVANE_BENCH(m68k_table_build);
