// The bitmap viewer's jobs as the emulation thread runs them: milliseconds
// per 4096 x 1024 render at 8 bpp and at 16 bpp in CRY (into fresh memory,
// and into the memory of an earlier picture as the live view does), and per
// guess over 64 KiB at 8 bpp. Each must stay well below one field (16 ms).
#include "bench/bench.h"
#include "bench/frontend/bench_debug_bus.h"

#include "debug/bitmap_view.h"

#include <stdio.h>
#include <string.h>

#include <random>
#include <vector>

namespace {

void bitmap_view_jobs()
{
    std::mt19937 rng(155);
    cx_debug_iface table = benchBusTable(rng, 0x800000);

    const int kRuns = 5;
    bool ok = true;
    for (uint32_t depth : {3u, 4u}) {
        cx::BitmapSettings s;
        s.width = 4096;
        s.height = 1024;
        s.depth = depth;
        s.end = 0x800000;
        s.clut = 0x100000;
        s.mode = cx::kOpColorCry;
        double fresh = 0;
        for (int i = 0; i < kRuns; ++i) {
            cx::OpImage image;
            std::string error;
            const auto start = std::chrono::steady_clock::now();
            ok = cx::bitmapRender(&table, s, image, error) && image.height == 1024 && ok;
            fresh += benchSeconds(start);
        }
        // The live view's case: the model hands each render the memory of
        // the picture it last replaced.
        double reused = 0;
        cx::OpImage image;
        std::string error;
        ok = cx::bitmapRender(&table, s, image, error) && ok;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ok = cx::bitmapRender(&table, s, image, error) && image.height == 1024 && ok;
            reused += benchSeconds(start);
        }
        printf("  render 4096x1024 at %s: %.2f ms into fresh memory, %.2f ms into a reused picture\n",
               depth == 3 ? "8 bpp" : "16 bpp CRY", fresh * 1e3 / kRuns, reused * 1e3 / kRuns);
    }
    double seconds = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ok = !cx::bitmapGuess(&table, 0, 0x10000, 3).candidates.empty() && ok;
        seconds += benchSeconds(start);
    }
    printf("  guess over 64 KiB at 8 bpp: %.2f ms%s\n", seconds * 1e3 / kRuns, ok ? "" : ", but a job failed");
    benchBusRelease();
}

CORVANE_BENCH(bitmap_view_jobs);

} // namespace
