// Host time per emulated field: the synthetic field-counting cartridge run
// through JaguarExecuteNew with the 68000 busy and the other chips idle (with
// no breakpoint, and with one far from the running code so that the 68000
// checks before every instruction), and the same cartridge through retro_run
// with a scripted front-end, also with the DSP streaming audio, and with the
// performance counters off and on.
#include "bench/bench.h"

#include "tests/support/synthetic_cart.h"
#include "debug/gdbtarget.h"
#include "machine/bus_arbiter.h"
#include "machine/dac.h"
#include "tests/support/dsp_sine_program.h"
#include "tests/support/fake_frontend.h"
#include "libretro/libretro_core.h"
#include "tests/support/test_loader.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <stdio.h>

namespace {

// A front-end's performance interface that times each bracket.
retro_perf_tick_t PerfTicks(void) { return (retro_perf_tick_t)std::chrono::steady_clock::now().time_since_epoch().count(); }
void PerfRegister(retro_perf_counter *c) { c->registered = true; }
void PerfStart(retro_perf_counter *c)
{
    c->call_cnt++;
    c->start = PerfTicks();
}
void PerfStop(retro_perf_counter *c) { c->total += PerfTicks() - c->start; }

void RunFields(bool ntsc, bool farBreakpoint = false)
{
    const uint32_t kFields = 600;
    cxs = CoreSettings{};
    cxs.ntsc = ntsc;
    bootConfig = BootConfig{};
    bus_arbiter_init();
    m68kClockScalePct = 100;
    riscClockScalePct = 100;

    JaguarInit();
    synthcart::Insert();
    JaguarReset();
    GDBTargetClose();
    if (farBreakpoint)
        GDBTargetBreakSet(0, 0xDFFE00);  // never reached: every check misses

    auto start = std::chrono::steady_clock::now();
    for (uint32_t f = 0; f < kFields; f++)
        JaguarExecuteNew();
    double s = benchSeconds(start);

    // The cartridge counts in a byte.
    uint32_t counted = GetBE16(jaguarMainRAM + synthcart::kCounter);
    GDBTargetClose();
    printf("  %s%s: %u fields in %.1f ms = %.3f ms per field (goal: under 2 ms in Release)%s\n", ntsc ? "NTSC" : "PAL",
           farBreakpoint ? ", a breakpoint far from the code" : ", no breakpoint", kFields, s * 1e3, s * 1e3 / kFields,
           counted == kFields % 256 ? "" : ", but the cartridge miscounted");
}

void field_loop_synthetic_cart()
{
    m68k_done();  // a fresh handler table, whatever other benchmarks put into it
    RunFields(true);
    RunFields(false);
    RunFields(true, true);
    RunFields(false, true);
}

}  // namespace

CORVANE_BENCH(field_loop_synthetic_cart);

// With `dspAudio` a DSP program streams a sine into the DAC on every I2S
// word while the cartridge runs.
void RunFieldsThroughRetroRun(bool ntsc, bool dspAudio, bool counters = false)
{
    const uint32_t kFields = 600;
    fakefe::FakeFrontend fe;
    fe.keepAudioSamples = false;
    fe.Handle(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, [counters](void *data) {
        *(retro_perf_callback *)data = {nullptr, nullptr, PerfTicks, PerfRegister, PerfStart, PerfStop, nullptr};
        return counters;
    });
    fe.Connect();
    retro_init();
    testload::LoadOptions options;
    options.ntsc = ntsc;
    if (!testload::LoadSyntheticCart(options)) {
        printf("  %s: output buffers could not be allocated\n", ntsc ? "NTSC" : "PAL");
        retro_deinit();
        return;
    }

    if (dspAudio)
        dspsine::Load(32, 16000);

    auto start = std::chrono::steady_clock::now();
    uint64_t words = 0;
    for (uint32_t f = 0; f < kFields; f++) {
        retro_run();
        words += DACGetI2SWriteCount();
    }
    double s = benchSeconds(start);

    uint32_t counted = GetBE16(jaguarMainRAM + synthcart::kCounter);
    bool complete = fe.frames.size() == kFields && fe.audio.size() == kFields;
    size_t silent = 0;
    for (const fakefe::AudioBatch &a : fe.audio)
        silent += a.silent;
    printf("  %s%s, counters %s: %u fields in %.1f ms = %.3f ms per field through retro_run, %.0f I2S words per "
           "field (goal: under 2 ms in Release)%s\n",
           ntsc ? "NTSC" : "PAL", dspAudio ? ", DSP streaming audio" : "", counters ? "on" : "off", kFields, s * 1e3,
           s * 1e3 / kFields,
           (double)words / kFields,
           counted == kFields % 256 && complete && (!dspAudio || silent == 0) ? "" : ", but fields went missing");
    retro_deinit();
}

void retro_run_synthetic_cart()
{
    m68k_done();
    m68k_pulse_reset();
    cxs = CoreSettings{};
    bootConfig = BootConfig{};
    m68kClockScalePct = 100;
    riscClockScalePct = 100;
    RunFieldsThroughRetroRun(true, false);
    RunFieldsThroughRetroRun(false, false);
    RunFieldsThroughRetroRun(true, true);
    RunFieldsThroughRetroRun(false, true);
    RunFieldsThroughRetroRun(true, false, true);
    RunFieldsThroughRetroRun(true, true, true);
}

CORVANE_BENCH(retro_run_synthetic_cart);
