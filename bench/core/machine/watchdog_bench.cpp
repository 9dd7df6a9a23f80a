// Host time of the crash watchdog's per-field tick on a 320 x 240 picture
// (about 256 sampled pixels and a few comparisons), with the GPU and DSP
// idle and the picture changing every field.
#include "bench/bench.h"

#include "machine/crash_detect.h"

#include <stdio.h>

#include <vector>

namespace {

void watchdog_frame_tick()
{
    const uint32_t kTicks = 200000;
    std::vector<uint32_t> picture(320 * 240, 0xFF000000u);
    CrashDetectInit();
    CrashDetectSetMode(1);
    auto start = std::chrono::steady_clock::now();
    for (uint32_t t = 0; t < kTicks; t++) {
        picture[(t * 300) % picture.size()] = t;
        CrashDetectFrameTick(picture.data(), 320, 240, 320);
    }
    double s = benchSeconds(start);
    printf("  %u ticks: %.0f ns per field\n", kTicks, s * 1e9 / kTicks);
    CrashDetectInit();
}

}  // namespace

CORVANE_BENCH(watchdog_frame_tick);
