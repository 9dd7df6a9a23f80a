// The bitmap viewer's jobs as the emulation thread runs them: milliseconds
// per 4096 x 1024 render at 8 bpp and at 16 bpp in CRY (into fresh memory,
// and into the memory of an earlier picture as the live view does), and per
// guess over 64 KiB at 8 bpp. Each must stay well below one field (16 ms).
#include "bench/bench.h"

#include "debug/bitmap_view.h"

#include <stdio.h>
#include <string.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> g_bvBenchBus;

int bvBenchPeek(uint32_t address, uint8_t *out, uint32_t count)
{
    if ((uint64_t)address + count > g_bvBenchBus.size())
        return -1;
    memcpy(out, g_bvBenchBus.data() + address, count);
    return (int)count;
}

uint32_t bvBenchCry(uint32_t cry)
{
    const uint32_t y = cry & 0xFF;
    return y << 16 | ((cry >> 8) & 0xFF) << 8 | y;
}

void bitmap_view_jobs()
{
    g_bvBenchBus.assign(0x1000000, 0);
    std::mt19937 rng(155);
    for (uint32_t i = 0; i < 0x800000; ++i)
        g_bvBenchBus[i] = (uint8_t)rng();
    cx_debug_iface table = {};
    table.size = sizeof table;
    table.version = 1;
    table.peek = bvBenchPeek;
    table.cry_to_rgb = bvBenchCry;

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
    g_bvBenchBus = std::vector<uint8_t>();
}

CORVANE_BENCH(bitmap_view_jobs);

} // namespace
