// Host time of retro_serialize and retro_unserialize on the 2.6 MB stream,
// with the synthetic cartridge loaded.
#include "bench/bench.h"

#include "tests/support/fake_frontend.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_state.h"
#include "tests/support/test_loader.h"

#include <stdio.h>

#include <vector>

namespace {

// Reports the mean host milliseconds per call over 200 serialize calls, then 200 unserialize calls
// on the same buffer.
void savestate_stream()
{
    const int kRounds = 200;
    fakefe::FakeFrontend fe;
    fe.keepAudioSamples = false;
    fe.Connect();
    retro_init();
    if (!testload::LoadSyntheticCart()) {
        printf("  output buffers could not be allocated\n");
        retro_deinit();
        return;
    }
    // Ten fields run before timing, so the saved state comes from a machine that has already been
    // running.
    for (int f = 0; f < 10; f++)
        retro_run();

    // The buffer is sized once from retro_serialize_size. Unserialize then reads back the stream
    // that the last serialize wrote into it.
    std::vector<uint8_t> stream(retro_serialize_size());
    bool ok = true;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; i++)
        ok = retro_serialize(stream.data(), stream.size()) && ok;
    const double save = benchSeconds(start) * 1e3 / kRounds;

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; i++)
        ok = retro_unserialize(stream.data(), stream.size()) && ok;
    const double load = benchSeconds(start) * 1e3 / kRounds;

    printf("  serialize %.3f ms, unserialize %.3f ms per call (goal: under 5 ms each in Release)%s\n", save, load,
           ok ? "" : ", but a call failed");
    retro_unload_game();
    retro_deinit();
}

}  // namespace

CORVANE_BENCH(savestate_stream);
