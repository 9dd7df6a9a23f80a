// The shared homebrew at default options, headless through the scripted
// front-end: real-time multiple, and per emulated second the GPU, DSP and
// 68000 instructions interpreted and those the idle-loop fast-forward
// skipped. Fields 60 to 240 are measured (the first 60 boot the program).
#include "bench/bench.h"

#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/risc_timing.h"
#include "tests/support/fake_frontend.h"
#include "machine/jaguar.h"
#include "libretro/libretro.h"
#include "m68k/m68kinterface.h"

#include <stdio.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"


namespace {

// Holds one snapshot of the cumulative instruction counters, and is also reused to hold the
// running totals of their per-field differences.
struct Counts
{
    uint64_t gpu, dsp, m68k;
    uint64_t gpuSkipped, dspSkipped;
    uint64_t gpuRepeat, dspRepeat;  // of those, by the exact-repeat detector
    uint64_t m68kSkipped;
};

// Reads the global counters. Each skipped count adds the idle-skip and exact-repeat counts, so the
// repeat figure is a part of the skipped one. The cast makes that sum 64-bit.
Counts Now()
{
    return {gpu_exec_opcode_count,
            dsp_exec_opcode_count,
            m68kInstructionCount,
            (uint64_t)gpu_idle_skip_opcodes + gpu_idle_repeat_opcodes,
            (uint64_t)dsp_idle_skip_opcodes + dsp_idle_repeat_opcodes,
            gpu_idle_repeat_opcodes,
            dsp_idle_repeat_opcodes,
            m68kPollSkipInstructions};
}

void RunHomebrew(const char *file)
{
    const std::string path = std::string(testpaths::kTestData) + "/homebrew/" + file;
    std::ifstream in(path, std::ios::binary);
    // A missing test file only prints a note and returns, so the remaining homebrew files still
    // get measured.
    if (!in) {
        printf("  %s: skipped, %s is missing\n", file, path.c_str());
        return;
    }
    std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const unsigned kWarm = 60, kMeasured = 180;
    fakefe::FakeFrontend fe;
    // Frames are cleared after every field and audio is not kept, so the fake front-end's buffers
    // stay small over all 240 fields.
    fe.keepAudioSamples = false;
    fe.Connect();
    retro_init();
    retro_game_info info = {path.c_str(), content.data(), content.size(), nullptr};
    if (!retro_load_game(&info)) {
        printf("  %s: does not load\n", file);
        retro_deinit();
        return;
    }
    for (unsigned f = 0; f < kWarm; f++) {
        retro_run();
        fe.frames.clear();
    }
    // The counters wrap at 32 bits: read them every field.
    Counts total = {}, last = Now();
    auto start = std::chrono::steady_clock::now();
    for (unsigned f = 0; f < kMeasured; f++) {
        retro_run();
        fe.frames.clear();
        const Counts now = Now();
        // Truncating the difference to 32 bits gives the right step across a wrap. For example,
        // last 0xFFFFFFF0 and now 0x10 give 0x20, as long as fewer than 2^32 opcodes run in one
        // field. The 68000 counts are taken as plain 64-bit differences.
        total.gpu += (uint32_t)(now.gpu - last.gpu);
        total.dsp += (uint32_t)(now.dsp - last.dsp);
        total.m68k += now.m68k - last.m68k;
        total.m68kSkipped += now.m68kSkipped - last.m68kSkipped;
        total.gpuSkipped += (uint32_t)(now.gpuSkipped - last.gpuSkipped);
        total.dspSkipped += (uint32_t)(now.dspSkipped - last.dspSkipped);
        total.gpuRepeat += (uint32_t)(now.gpuRepeat - last.gpuRepeat);
        total.dspRepeat += (uint32_t)(now.dspRepeat - last.dspRepeat);
        last = now;
    }
    const double host = benchSeconds(start);
    retro_system_av_info av;
    retro_get_system_av_info(&av);
    // Emulated time is the measured field count over the core's reported frame rate. At 60 fps,
    // 180 fields would make 3 s.
    const double emulated = kMeasured / av.timing.fps;
    // Multiplying a count by this gives millions per emulated second.
    const double perSecond = 1e-6 / emulated;
    printf("  %s: %.2fx real time (%.3f s host for %.3f s emulated)\n", file, emulated / host, host, emulated);
    // Skipped opcodes are subtracted from the exec count to give the interpreted figure, so the
    // exec count is treated as including them.
    printf("    GPU   %8.2f M interpreted, %8.2f M skipped (%.2f M as exact repeats) per emulated second\n",
           (total.gpu - total.gpuSkipped) * perSecond, total.gpuSkipped * perSecond, total.gpuRepeat * perSecond);
    printf("    DSP   %8.2f M interpreted, %8.2f M skipped (%.2f M as exact repeats) per emulated second\n",
           (total.dsp - total.dspSkipped) * perSecond, total.dspSkipped * perSecond, total.dspRepeat * perSecond);
    printf("    68000 %8.2f M interpreted, %8.2f M skipped per emulated second\n",
           (total.m68k - total.m68kSkipped) * perSecond, total.m68kSkipped * perSecond);
    // Each file is unloaded and the core deinitialised, so the next RunHomebrew starts from
    // retro_init again.
    retro_unload_game();
    retro_deinit();
}

void homebrew_default_options()
{
    RunHomebrew("jag_ball.j64");
    RunHomebrew("waves.cof");
    RunHomebrew("poly_engine.j64");
}

}  // namespace

CORVANE_BENCH(homebrew_default_options);
