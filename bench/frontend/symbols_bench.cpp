// The symbol table of a large program: reading a COFF executable of 100,000
// symbols named in its string table, the lookups the debugger makes per
// listing row and per typed address (nanoseconds each), one annotated
// disassembly line, and the Symbols window's filter over all the names.
#include "bench/bench.h"

#include "debug/symbol_file.h"
#include "debug/symbols.h"
#include "debug/symbols_ui.h"
#include "tests/frontend/debug/symbol_file_fixture.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// Symbol count. Symbols sit 16 bytes apart from 0x4000, so the last one, 99999, is at 0x4000 +
// 1599984.
const size_t kBenchSymbols = 100000;

// Fixed-width names, for example 42 gives "routine_000042"; 32 bytes holds any index below a
// million.
std::string symbolsBenchName(size_t i)
{
    char name[32];
    snprintf(name, sizeof name, "routine_%06zu", i);
    return name;
}

// Average nanoseconds per call of fn(i) for i from 0 to count - 1; count must be above zero.
template <class Fn>
double symbolsBenchNs(size_t count, Fn &&fn)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i)
        fn(i);
    return benchSeconds(start) * 1e9 / (double)count;
}

void symbols_table()
{
    std::vector<symfix::CoffEntry> entries;
    entries.reserve(kBenchSymbols);
    for (size_t i = 0; i < kBenchSymbols; ++i)
        entries.push_back({symbolsBenchName(i), 0x4000 + (uint32_t)i * 16});
    // The COFF image is built in memory, so reading it times parsing alone, with no disk access.
    const symfix::Bytes file = symfix::coffFile(symfix::loopProgram(), 0x4000, entries);

    const int kReads = 5;
    cx::SymbolFileResult result;
    const auto readStart = std::chrono::steady_clock::now();
    // Read five times for the average; result keeps only the last read.
    for (int i = 0; i < kReads; ++i)
        result = cx::readSymbolFile(file.data(), file.size(), "big.cof");
    const double readMs = benchSeconds(readStart) * 1e3 / kReads;
    const size_t count = result.symbols.size();

    cx::SymbolStore store;
    const auto indexStart = std::chrono::steady_clock::now();
    // The symbols are moved into the store, and that indexing is timed on its own.
    store.setSymbols(std::move(result.symbols));
    const double indexMs = benchSeconds(indexStart) * 1e3;
    printf("  read %zu symbols (%.1f MiB file): %.1f ms, indexes %.1f ms\n", count, (double)file.size() / 1048576.0,
           readMs, indexMs);

    const size_t kLookups = 200000;
    size_t hits = 0;
    std::string name;
    uint32_t offset = 0, value = 0;
    const double nearestNs = symbolsBenchNs(kLookups, [&](size_t i) {
        // i * 37 modulo 1,600,000 spreads the addresses over the whole table. Most fall between
        // symbols, since 37 is no multiple of 16; for example, i = 1 gives 0x4025, 5 bytes past
        // the symbol at 0x4020.
        hits += store.nearest(0x4000 + (uint32_t)(i * 37 % (kBenchSymbols * 16)), 1024, name, offset);
    });
    const double describeNs = symbolsBenchNs(kLookups, [&](size_t i) {
        hits += !store.describe(0x4000 + (uint32_t)(i * 37 % (kBenchSymbols * 16)), 1024).empty();
    });
    const double atNs = symbolsBenchNs(kLookups, [&](size_t i) {
        // at is asked only exact symbol addresses, i % 100000 times 16 from 0x4000.
        hits += store.at(0x4000 + (uint32_t)(i % kBenchSymbols) * 16) != nullptr;
    });
    std::vector<std::string> names;
    for (size_t i = 0; i < 1000; ++i)
        names.push_back(symbolsBenchName(i * 97 % kBenchSymbols));
    const double findNs =
        symbolsBenchNs(kLookups, [&](size_t i) { hits += store.find(names[i % names.size()], value); });
    std::vector<std::string> typed;
    for (size_t i = 0; i < 1000; ++i)
        typed.push_back(" " + names[i] + "+1A ");
    const double resolveNs =
        symbolsBenchNs(kLookups, [&](size_t i) { hits += store.resolve(typed[i % typed.size()], value); });
    printf("  per lookup: nearest %.0f ns, describe %.0f ns, at %.0f ns, find %.0f ns, resolve %.0f ns (%zu hits)\n",
           nearestNs, describeNs, atNs, findNs, resolveNs, hits);

    const std::string line = "movem.l d0-d7/a0-a6,$0041F0  ; move.l $004200,$FFFF00";
    std::string annotated;
    const double annotateNs = symbolsBenchNs(20000, [&](size_t) { annotated = store.annotate(line); });
    // Printing from line.size() onward shows what annotate added after the original line.
    printf("  annotate one line: %.0f ns (%s)\n", annotateNs, annotated.c_str() + line.size());

    const int kFilters = 20;
    size_t rows = 0;
    const auto filterStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kFilters; ++i)
        rows += cx::symbolsFilter(store, i % 2 ? "TINE_0123" : "e_09").size();
    printf("  filter over %zu names: %.2f ms (%zu rows)\n", store.list().size(),
           benchSeconds(filterStart) * 1e3 / kFilters, rows / kFilters);
}

CORVANE_BENCH(symbols_table);

} // namespace
