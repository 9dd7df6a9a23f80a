// Host time to evaluate one device in one polled frame: the digital, extra and
// analog controls of the built-in pad profile over a million snapshots that
// vary buttons, sticks and triggers (the aim is well under a microsecond).
#include "bench/bench.h"

#include "input/profile.h"

#include <stdio.h>

#include <cstdint>
#include <vector>

namespace {

// A pool of varied snapshots, walked in turn so the measured loop does no
// more than the router would: read a snapshot and evaluate it.
std::vector<cx::DeviceSnapshot> variedPadSnapshots(size_t count)
{
    std::vector<cx::DeviceSnapshot> pool(count);
    uint32_t seed = 0x2545F491u;
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (cx::DeviceSnapshot &s : pool) {
        const uint32_t pressed = next();
        for (int b = 0; b < cx::DeviceSnapshot::kButtons; b++)
            s.buttons[b] = (pressed >> b) & (next() & 1u);
        for (int a = 0; a < 4; a++)
            s.axes[a] = (int16_t)(next() & 0xFFFFu);
        for (int a = 4; a < 6; a++)
            s.axes[a] = (int16_t)(next() & 0x7FFFu);
    }
    return pool;
}

void profile_eval_pad()
{
    const uint32_t kFrames = 1000000;
    const std::vector<cx::DeviceSnapshot> pool = variedPadSnapshots(4096);
    const cx::Profile pad = cx::Profile::builtin(cx::DeviceClass::Pad, {true}, false);
    const int32_t deadZone = 15 * 32767 / 100;
    uint64_t sink = 0;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t f = 0; f < kFrames; f++) {
        const cx::DeviceSnapshot &s = pool[f & (pool.size() - 1)];
        sink += cx::evaluate(pad, s);
        sink += cx::evaluateExtra(pad, s);
        const auto analog = cx::evaluateAnalog(pad, s, deadZone);
        sink += (uint16_t)analog[(int)cx::Ctl::AxLxN + (f & 15)];
    }
    double sec = benchSeconds(start);
    printf("  %u device frames: %.1f ns per device and frame (checksum %llx)\n", kFrames, sec * 1e9 / kFrames,
           (unsigned long long)sink);
}

}  // namespace

CORVANE_BENCH(profile_eval_pad);
