// Host time per field with the audio path busy: the synthetic cartridge
// through retro_run while a DSP program streams a sine into the DAC on
// every I2S word (about 20,800 words and 48,000 output frames per second).
#include "bench.h"

#include "dac.h"
#include "dsp_sine_program.h"
#include "fake_frontend.h"
#include "libretro_core.h"
#include "m68k/m68kinterface.h"
#include "settings.h"
#include "test_loader.h"

#include <stdio.h>

namespace {

void RunAudioFields(bool ntsc)
{
    const uint32_t kFields = 600;
    fakefe::FakeFrontend fe;
    fe.keepAudioSamples = false;
    fe.Connect();
    retro_init();
    testload::LoadOptions options;
    options.ntsc = ntsc;
    if (!testload::LoadSyntheticCart(options)) {
        printf("  %s: output buffers could not be allocated\n", ntsc ? "NTSC" : "PAL");
        retro_deinit();
        return;
    }
    dspsine::Load(32, 16000);

    auto start = std::chrono::steady_clock::now();
    uint64_t words = 0;
    for (uint32_t f = 0; f < kFields; f++) {
        retro_run();
        words += DACGetI2SWriteCount();
    }
    double s = benchSeconds(start);

    size_t silent = 0;
    for (const fakefe::AudioBatch &a : fe.audio)
        silent += a.silent;
    printf("  %s: %u fields in %.1f ms = %.3f ms per field with %.0f I2S words per field%s\n", ntsc ? "NTSC" : "PAL",
           kFields, s * 1e3, s * 1e3 / kFields, (double)words / kFields,
           fe.audio.size() == kFields && silent == 0 ? "" : ", but audio went missing");
    retro_deinit();
}

void retro_run_dsp_audio()
{
    m68k_done();
    m68k_pulse_reset();
    cxs = CoreSettings{};
    bootConfig = BootConfig{};
    m68kClockScalePct = 100;
    riscClockScalePct = 100;
    RunAudioFields(true);
    RunAudioFields(false);
}

}  // namespace

CORVANE_BENCH(retro_run_dsp_audio);
