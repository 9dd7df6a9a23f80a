// Host time of one input poll's routing: four pads on Player 1, Player 2 and
// two Team Tap sockets, the keyboard merged into Player 1, and the pointer
// driving a mouse on port 2, for 100000 frames of varying input (the aim is
// under 5 microseconds per poll).
#include "bench/bench.h"

#include "input/remap.h"
#include "input/router.h"

#include <stdio.h>

#include <cstdint>
#include <vector>

namespace {

// A 32-bit xorshift step that updates the seed in place and returns it. A zero seed would stay
// zero forever, so callers start from a nonzero one. The same seed gives the same input on every
// run.
uint32_t routerBenchNext(uint32_t &seed)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

void router_four_pads_keyboard_pointer()
{
    // The HostSource entries below hold pointers to these two profiles, so both must outlive the
    // pools and the timed loop.
    const cx::Profile pad = cx::Profile::builtin(cx::DeviceClass::Pad, cx::PadCaps{true}, false);
    const cx::Profile keyboard = cx::Profile::builtin(cx::DeviceClass::Keyboard, cx::PadCaps{true}, false);
    cx::RouterConfig config;
    config.portKinds = {cx::DevKind::TeamTap, cx::DevKind::MouseSt};
    config.routes.pad = {0, 1, 2, 3, -1, -1, -1, -1};
    config.routes.keyboard[0] = true;
    // Index 1 picks the second entry of portKinds, the MouseSt port, which is why the loop reads
    // out.ports[1].mouseX.
    config.mousePort = 1;
    config.rect = cx::PicRect{0.0f, 0.0f, 640.0f, 480.0f};

    // Sixty-four frames of input are built before timing starts, and the loop cycles through them
    // with f % 64, so the timed part only routes.
    constexpr size_t kPool = 64;
    std::vector<std::vector<cx::HostSource>> padPool(kPool, std::vector<cx::HostSource>(4));
    std::vector<cx::HostSource> keyboardPool(kPool);
    uint32_t seed = 0x9E3779B9u;
    for (size_t i = 0; i < kPool; i++) {
        for (uint32_t p = 0; p < 4; p++) {
            cx::HostSource &s = padPool[i][p];
            s.profile = &pad;
            s.proProfile = &pad;
            s.index = p;
            const uint32_t pressed = routerBenchNext(seed);
            // A button is down only when its bit in pressed and a fresh random bit are both 1, so
            // roughly one button in four is held.
            for (int b = 0; b < cx::DeviceSnapshot::kButtons; b++)
                s.snapshot.buttons[b] = (pressed >> b) & (routerBenchNext(seed) & 1u);
            // The first four axes span the full signed 16-bit range. The rest are masked to
            // 0..32767, so they are never negative.
            for (int a = 0; a < cx::DeviceSnapshot::kAxes; a++)
                s.snapshot.axes[a] = (int16_t)(routerBenchNext(seed) & (a < 4 ? 0xFFFFu : 0x7FFFu));
        }
        cx::HostSource &k = keyboardPool[i];
        k.profile = &keyboard;
        k.index = cx::KeypadOverlay::kKeyboardSource;
        // Six draws among key indices 4..103. Two draws can land on the same key, so a snapshot
        // may have fewer than six keys down.
        for (int n = 0; n < 6; n++)
            k.snapshot.keys[4 + routerBenchNext(seed) % 100] = 1;
    }

    cx::Router router;
    cx::KeypadOverlay overlay;
    cx::CoreInput out;
    constexpr int kFrames = 100000;
    uint64_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; f++) {
        const size_t i = (size_t)f % kPool;
        // The deltas cycle through small signed steps: dx from -5 to 5, dy from -3 to 3. For
        // example, f = 2 gives dx = 14 % 11 - 5 = -2 and dy = 6 % 7 - 3 = 3.
        cx::PointerInput pointer;
        pointer.dx = (float)((f * 7) % 11) - 5.0f;
        pointer.dy = (float)((f * 3) % 7) - 3.0f;
        pointer.buttons = (uint32_t)f & 3u;
        // The same out is reused for every poll, and beginFrame is called before each route.
        out.beginFrame();
        router.route(config, padPool[i], &keyboardPool[i], pointer, &overlay, out);
        // Folding two pads and the mouse X into sink keeps the routing results in use, so they are
        // not optimised away.
        sink += out.joypad[0] ^ out.joypad[3] ^ (uint32_t)out.ports[1].mouseX;
    }
    const double seconds = benchSeconds(start);
    printf("router: %d polls of 4 pads + keyboard + pointer, %.3f us per poll (checksum %llu)\n", kFrames,
           seconds * 1e6 / kFrames, (unsigned long long)sink);
}

}  // namespace

CORVANE_BENCH(router_four_pads_keyboard_pointer);
