// The achievements client's per-frame cost: emuFrame on one thread, without
// a game and with the fixture game loaded through the mock transport (its
// achievement reads main RAM every frame).
#include "bench/bench.h"

#include "achievements/achievements.h"

#include <stdio.h>

#include <chrono>

#include <vector>
#include "tests/support/test_paths.h"

namespace {

std::vector<uint8_t> g_raBenchRam(2 * 1024 * 1024);

// Region callback for rc_libretro_memory_init: only RETRO_MEMORY_SYSTEM_RAM is given memory, the
// whole 2 MiB buffer, and every other id gets a null pointer with size 0, so those regions come
// out empty.
void RC_CCONV raBenchRegion(uint32_t id, rc_libretro_core_memory_info_t *info)
{
    info->data = id == RETRO_MEMORY_SYSTEM_RAM ? g_raBenchRam.data() : nullptr;
    info->size = id == RETRO_MEMORY_SYSTEM_RAM ? g_raBenchRam.size() : 0;
}

// Average microseconds per emuFrame call. For example, 10000 frames taking 0.05 s give 5 us.
// frames must be above zero.
double raBenchFrames(cx::Achievements &ach, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        ach.emuFrame();
    return benchSeconds(start) * 1e6 / frames;
}

void ra_mock_frame()
{
    constexpr int kFrames = 10000;
    cx::Achievements ach;
    ach.mockDir = std::string(testpaths::kCoreTestData) + "/ra-mock";
    ach.client = rc_client_create(cx::AchCallbacks::readMemory, cx::AchCallbacks::serverCall);
    rc_client_set_userdata(ach.client, &ach);
    rc_client_begin_login_with_token(ach.client, "MockUser", "mocktoken0", nullptr, nullptr);
    ach.mockDeliver();
    // This is the idle figure: it is taken after the login has been handled and before any game is
    // asked for.
    const double idle = raBenchFrames(ach, kFrames);

    rc_client_begin_load_game(ach.client, "0123456789abcdef0123456789abcdef", nullptr, nullptr);
    // The game load is pumped four times through the mock transport. If it is still not loaded
    // after that, or memory set-up fails, the run goes on and the line is marked NOT LOADED rather
    // than stopping.
    for (int i = 0; i < 4; ++i)
        ach.mockDeliver();
    // Memory is set up after the game load, and its result is kept in memoryReady; both must hold
    // for the second figure to count as a loaded game.
    ach.memoryReady = rc_libretro_memory_init(&ach.memory, nullptr, raBenchRegion, cx::Achievements::kJaguar) != 0;
    const bool loaded = rc_client_is_game_loaded(ach.client) && ach.memoryReady;
    const double game = raBenchFrames(ach, kFrames);
    printf("  %d frames: %.2f us/frame without a game, %.2f us/frame with the fixture game%s\n", kFrames, idle,
           game, loaded ? "" : " (NOT LOADED)");
}

CORVANE_BENCH(ra_mock_frame);

}  // namespace
