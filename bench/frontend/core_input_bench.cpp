// The core's view of input: 10 million input-state queries in the mix one
// emulated field asks for (both pads' masks, the 24 keypad keys, sticks,
// analog buttons, mouse and light gun, and some outside every range), and
// publish-plus-take pairs of the hand-off between the UI thread and the
// emulation thread on one thread, which is the cost of the copies and the
// lock without waiting. A query has to stay well under 10 ns.
#include "bench/bench.h"

#include "input/core_input.h"
#include "libretro/libretro.h"

#include <stdio.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace {

struct BenchQuery {
    unsigned port, device, index, id;
};

std::vector<BenchQuery> fieldQueries()
{
    std::vector<BenchQuery> q;
    for (unsigned port = 0; port < 2; port++) {
        q.push_back({port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK});
        for (unsigned stick = 0; stick < 2; stick++)
            for (unsigned axis = 0; axis < 2; axis++)
                q.push_back({port, RETRO_DEVICE_ANALOG, stick, axis});
        q.push_back({port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_L2});
        q.push_back({port, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X});
        q.push_back({port, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT});
        q.push_back({port, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X});
        q.push_back({port, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN});
        q.push_back({port, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_TRIGGER});
        for (unsigned c = (unsigned)cx::Ctl::K0; c <= (unsigned)cx::Ctl::Hash; c++)
            q.push_back({0, RETRO_DEVICE_KEYBOARD, 0, cx::CoreInput::keypadKey(port, (cx::Ctl)c)});
    }
    for (unsigned id = 0; id < 16; id++)
        q.push_back({0, RETRO_DEVICE_JOYPAD, 0, id});
    q.push_back({9, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK});
    q.push_back({0, RETRO_DEVICE_KEYBOARD, 0, 600});
    q.push_back({0, RETRO_DEVICE_POINTER, 0, 0});
    return q;
}

void coreInputState()
{
    constexpr uint64_t kCalls = 10000000;
    cx::CoreInput in;
    in.addControls(0, cx::ctlBit(cx::Ctl::A) | cx::ctlBit(cx::Ctl::K5));
    in.addControls(1, cx::ctlBit(cx::Ctl::Up) | cx::ctlBit(cx::Ctl::Star));
    in.addMouse(0, 12, -3, 1);
    in.setAnalog(1, 0, 0, -20000);
    in.setGun(0, 1000, -2000, false, 1);
    const std::vector<BenchQuery> queries = fieldQueries();

    // Read through a volatile pointer, the frame's answers cannot be folded.
    const cx::CoreInput *volatile frame = &in;
    int64_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    size_t k = 0;
    for (uint64_t n = 0; n < kCalls; n++) {
        const BenchQuery &q = queries[k];
        sum += frame->state(q.port, q.device, q.index, q.id);
        if (++k == queries.size())
            k = 0;
    }
    const double seconds = benchSeconds(start);
    printf("core input state: %llu mixed queries (%zu kinds) in %.3f s: %.1f M queries/s, %.2f ns/query "
           "(limit 10 ns) (checksum %lld)\n",
           (unsigned long long)kCalls, queries.size(), seconds, kCalls / seconds / 1e6, seconds * 1e9 / kCalls,
           (long long)sum);
}

void inputSnapshotHandOff()
{
    constexpr uint64_t kPairs = 2000000;
    cx::InputSnapshot snapshot;
    cx::CoreInput published;
    cx::CoreInput taken;
    int64_t motion = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t n = 0; n < kPairs; n++) {
        published.beginFrame();
        published.addMouse(0, (int)(n & 7), 0, 0);
        published.addRawPad(0, (uint16_t)n);
        snapshot.publish(published, n + 1);
        uint64_t stamp;
        {
            std::lock_guard<std::mutex> lock(snapshot.mutex);
            snapshot.consumeLocked(taken, stamp);
            snapshot.framesPolled = 0;
        }
        motion += taken.ports[0].mouseX;
    }
    const double seconds = benchSeconds(start);
    printf("input snapshot: %llu publish + take pairs of %zu bytes in %.3f s: %.2f M pairs/s, %.0f ns/pair "
           "(motion %lld)\n",
           (unsigned long long)kPairs, sizeof(cx::CoreInput), seconds, kPairs / seconds / 1e6, seconds * 1e9 / kPairs,
           (long long)motion);
}

}  // namespace

CORVANE_BENCH(coreInputState);
CORVANE_BENCH(inputSnapshotHandOff);
