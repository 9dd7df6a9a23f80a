// The RAM search engine over a 2 MiB block with every offset a candidate:
// milliseconds per scan for each mode at widths 1, 2 and 4, the history's
// memory once it holds its 17 passes, and one page of 40 rows at the start
// and at the end of the candidates, as the scanner window asks every frame.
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

void cheat_scan_page()
{
    const size_t kSize = 2 * 1024 * 1024;
    std::vector<uint8_t> ram(kSize, 0);
    cx::CheatScan scan;
    const bool ok = scan.begin(ram.data(), kSize, cx::ScanOptions{}, cx::ScanSpec{}, nullptr);
    const uint64_t count = scan.count();
    const uint64_t kRows = 40;
    const int kPages = 200;
    std::vector<uint32_t> page;
    page.reserve(kRows);
    printf("  one page of %llu rows among %llu candidates, us:", (unsigned long long)kRows,
           (unsigned long long)count);
    bool full = ok;
    for (uint64_t skip : {(uint64_t)0, count - kRows}) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPages; ++i) {
            scan.results(skip, kRows, page);
            full = full && page.size() == kRows && page.back() == (uint32_t)(skip + kRows - 1);
        }
        printf(" %s %.1f%s", skip == 0 ? "at the start" : "at the end", benchSeconds(start) * 1e6 / kPages,
               skip == 0 ? "," : "");
    }
    printf("%s\n", full ? "" : " (a page came back wrong)");
}

CORVANE_BENCH(cheat_scan_page);

} // namespace
