// The 68000 disassembler: the one-time build of its 65,536-entry instruction
// table, and lines per second over random code as the debugger's listing
// calls it (16 bytes handed over per line).
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "bench/bench.h"
#include "debug/cx_m68kdasm.h"
#include "debug/m68kdasm.h"

static void m68kdasm_table_build()
{
    const int runs = 20;
    double best = 1e9, total = 0;
    for (int i = 0; i < runs; i++) {
        auto start = std::chrono::steady_clock::now();
        build_opcode_table();
        const double s = benchSeconds(start);
        best = std::min(best, s);
        total += s;
    }
    printf("  %.2f ms best, %.2f ms mean over %d builds (goal: well under 50 ms)\n", best * 1e3, total / runs * 1e3, runs);
}

static void m68kdasm_lines()
{
    // 64 KiB of random words (a fixed LCG), and 16 spare bytes behind them.
    std::vector<uint8_t> code(65536 + 16);
    uint32_t seed = 0x12345678;
    for (uint8_t &b : code) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    char text[128];
    size_t lines = 0;
    uint64_t bytes = 0;
    const int passes = 20;
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; pass++) {
        for (uint32_t at = 0; at < 65536;) {
            const int length = cx_m68k_disasm(&code[at], at, text, sizeof text, 16);
            at += uint32_t(length);
            bytes += uint32_t(length);
            lines++;
        }
    }
    const double s = benchSeconds(start);
    printf("  %.2f M lines/s (%zu lines, %.1f bytes a line, over 64 KiB of random words x %d)\n", lines / s / 1e6, lines,
           double(bytes) / double(lines), passes);
}

CORVANE_BENCH(m68kdasm_table_build);
CORVANE_BENCH(m68kdasm_lines);
