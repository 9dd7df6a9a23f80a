// The CPU listing's walk back through 68000 code: microseconds per walk as
// the listing asks for them (4 instructions back from the PC, a quarter of a
// short window's rows, and one wheel step), started at every even address
// of jag_ball's code and of random bytes, where most words read as data.
#include "bench/bench.h"
#include "bench/frontend/bench_debug_bus.h"

#include "debug/cpu_view.h"

#include "tests/support/test_paths.h"

#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWalkFrom = 0x802000, kWalkTo = 0x803000;

void walkFigures(const char *what, const cx_debug_iface &table)
{
    const struct {
        const char *name;
        int32_t n; // 0: one prevAddr step
    } kinds[] = {{"back 4", 4}, {"back 3", 3}, {"back 12", 12}, {"one wheel step", 0}};
    const int kRounds = 5;
    for (const auto &kind : kinds) {
        uint64_t check = 0, walks = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < kRounds; ++round)
            for (uint32_t at = kWalkFrom; at < kWalkTo; at += 2, ++walks)
                check += kind.n ? cx::cpuview::backStart(&table, 0, at, kind.n) : cx::cpuview::prevAddr(&table, 0, at);
        const double seconds = benchSeconds(start);
        printf("  %-18s %-15s %7.2f us per walk (check %llu)\n", what, kind.name, seconds * 1e6 / (double)walks,
               (unsigned long long)(check % 1000));
    }
}

void cpu_walk()
{
    std::mt19937 rng(183);
    cx_debug_iface table = benchBusTable(rng, 0);
    std::vector<uint8_t> &bus = benchBusBytes();

    const std::string cart = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
    std::ifstream in(cart, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() >= kWalkTo - 0x800000) {
        std::copy_n(image.begin(), std::min<size_t>(image.size(), 0x600000), bus.begin() + 0x800000);
        walkFigures("jag_ball's code", table);
    } else {
        printf("  test data missing: %s\n", cart.c_str());
    }

    for (uint32_t at = 0x800000; at < 0x900000; ++at)
        bus[at] = (uint8_t)rng();
    walkFigures("random bytes", table);
    benchBusRelease();
}

CORVANE_BENCH(cpu_walk);

} // namespace
