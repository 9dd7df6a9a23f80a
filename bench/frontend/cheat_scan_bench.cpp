// The RAM search engine over a 2 MiB block with every offset a candidate:
// milliseconds per scan for each mode at widths 1, 2 and 4, and the history's
// memory once it holds its 17 passes.
#include "bench/bench.h"

#include "debug/cheat_scan.h"

#include <stdio.h>

#include <random>
#include <vector>

namespace {

void cheat_scan_modes()
{
    const size_t kSize = 2 * 1024 * 1024;
    // Two snapshots of a game's RAM: few distinct values, a few thousand changed.
    std::vector<uint8_t> was(kSize);
    std::mt19937 rng(157);
    for (auto &byte : was)
        byte = (uint8_t)(rng() % 8);
    std::vector<uint8_t> now = was;
    for (int i = 0; i < 4096; ++i)
        now[rng() % kSize] += (uint8_t)(1 + rng() % 3);

    const int kScans = 5;
    bool ok = true;
    for (uint32_t width : {1u, 2u, 4u}) {
        cx::ScanOptions options;
        options.width = width;
        cx::CheatScan scan;
        ok = scan.begin(was.data(), kSize, options, cx::ScanSpec{}, nullptr) && ok;
        printf("  width %u, ms per scan:", width);
        for (int mode = 1; mode <= 11; ++mode) {
            cx::ScanSpec spec;
            spec.mode = (cx::ScanMode)mode;
            spec.a = mode == 5 ? 0 : 1;
            spec.b = 3;
            double seconds = 0;
            for (int i = 0; i < kScans; ++i) {
                const auto start = std::chrono::steady_clock::now();
                ok = scan.next(now.data(), kSize, spec, nullptr) && ok;
                seconds += benchSeconds(start);
                ok = scan.undo() && ok; // every offset a candidate again
            }
            printf(" %s %.2f%s", cx::CheatScan::modeName(spec.mode), seconds * 1e3 / kScans, mode < 11 ? "," : "\n");
        }
    }

    cx::CheatScan scan;
    cx::ScanSpec unchanged;
    unchanged.mode = cx::ScanMode::Unchanged;
    ok = scan.begin(was.data(), kSize, cx::ScanOptions{}, cx::ScanSpec{}, nullptr) && ok;
    for (int i = 0; i < 20; ++i)
        ok = scan.next(was.data(), kSize, unchanged, nullptr) && ok;
    size_t bytes = 0;
    for (const cx::CheatScan::Pass &pass : scan.history())
        bytes += pass.bits.capacity() * sizeof(uint64_t) + pass.memory.capacity();
    printf("  history of %zu passes over 2 MiB: %.1f MiB%s\n", scan.history().size(), (double)bytes / 1048576.0,
           ok ? "" : ", but a scan failed");
}

CORVANE_BENCH(cheat_scan_modes);

} // namespace
