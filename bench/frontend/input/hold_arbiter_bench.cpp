// Host time of the hold arbiter's and the release guard's share of one
// polled frame: for the keyboard and three pads, each with two hold inputs,
// the arbiter and the guard rewrite the device's snapshot, then the frame
// ends; a press and release every few frames keeps taps running and a guard
// re-armed every 64 frames keeps masks to check.
#include "bench/bench.h"

#include "input/hold_arbiter.h"

#include <stdio.h>

#include <cstdint>

namespace {

void hold_arbiter_apply_frame()
{
    const uint32_t kFrames = 1000000;
    const uint32_t kDevices[] = {0, 11, 12, 13};
    const cx::Binding kKeyHold{cx::Binding::Key, 41, 0, true};
    const cx::Binding kShareHold{cx::Binding::Button, 15, 0, true};
    const cx::Binding kGuideHold{cx::Binding::Button, 5, 0, true};

    cx::HoldArbiter arb;
    cx::ReleaseGuard guard;
    arb.setHoldInputs(0, {kKeyHold, {cx::Binding::Key, 58, 0, true}});
    for (uint32_t d = 1; d < 4; d++)
        arb.setHoldInputs(kDevices[d], {kShareHold, kGuideHold});
    arb.setLive(true);

    cx::DeviceSnapshot held;
    held.buttons[0] = 1;
    held.axes[0] = 30000;
    uint64_t sink = 0;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t f = 0; f < kFrames; f++) {
        const uint64_t now = (uint64_t)f * 16;
        if ((f & 7) == 0)
            arb.press(kDevices[1], kShareHold, now);
        if ((f & 7) == 3)
            arb.release(kDevices[1], kShareHold, now);
        if ((f & 63) == 0)
            guard.arm(kDevices[2], held);
        for (uint32_t d : kDevices) {
            cx::DeviceSnapshot s;
            s.buttons[0] = (f & 32) ? 0 : 1;
            s.axes[0] = (int16_t)((f & 16) ? 0 : 30000);
            arb.apply(d, s);
            guard.apply(d, s);
            sink += s.buttons[15] + s.buttons[0] + (uint16_t)s.axes[0];
        }
        arb.frame();
    }
    double sec = benchSeconds(start);
    sink += (uint64_t)arb.takeFires((uint64_t)kFrames * 16);
    printf("  %u polled frames of 4 devices: %.1f ns per frame (checksum %llx)\n", kFrames, sec * 1e9 / kFrames,
           (unsigned long long)sink);
}

}  // namespace

CORVANE_BENCH(hold_arbiter_apply_frame);
