// CD audio streaming: 600 NTSC fields of an audio track playing, as the
// controller sees them (525 ticks and 735 I2S samples per field), alone and
// inside the machine's field loop with the 68000 idle.
#include "bench/bench.h"

#include "tests/support/disc_fixtures.h"
#include "machine/bus_arbiter.h"
#include "cd/cdintf.h"
#include "cd/cdrom_internal.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// At 60 fields per second, 735 samples per field gives 44,100 samples per second.
constexpr uint32_t kFields = 600, kTicksPerField = 525, kSamplesPerField = 735;

// Goto 00:02:00 and let the seek end: the drive plays from LBA 0.
void StartPlaying()
{
    CDROMWriteWord(0xDFFF0A, 0x1000, 0);
    CDROMWriteWord(0xDFFF0A, 0x1102, 0);
    CDROMWriteWord(0xDFFF0A, 0x1200, 0);
    // These ticks run before the clock starts, so the seek is not counted in either pass.
    for (int i = 0; i < 200; i++)
        BUTCHExec(0);
}

// Prints the total milliseconds over kFields together with the per-field share.
void Report(const char *what, double s, uint32_t checksum)
{
    printf("  %-22s: %u fields in %.1f ms = %.4f ms per field (checksum %08x)\n", what, kFields, s * 1000.0,
           s * 1000.0 / kFields, checksum);
}

void CdAudioStreaming()
{
    const char *base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/corvane-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        printf("  no temporary folder\n");
        return;
    }
    // 600 fields of 735 samples need 750 sectors of 588.
    std::string cue = disc_fixture::WriteCueMulti(dir, "audio", {disc_fixture::MakeTrack(0, 1, 800, 0, 5)});

    cxs = CoreSettings{};
    cxs.ntsc = 1;
    bootConfig = BootConfig{};
    // Arbiter and both clock scales are reset once, ahead of both passes.
    bus_arbiter_init();
    m68kClockScalePct = 100;
    riscClockScalePct = 100;

    for (int pass = 0; pass < 2; pass++) {
        // The image, the machine and the playback are set up afresh in each pass. Pass 0 times the
        // controller ticking alone; pass 1 times the full field loop.
        if (!CDIntfOpenImage(cue.c_str())) {
            printf("  the image did not open\n");
            break;
        }
        JaguarInit();
        JaguarReset();
        StartPlaying();
        uint32_t sum = 0;
        auto start = std::chrono::steady_clock::now();
        for (uint32_t f = 0; f < kFields; f++) {
            if (pass == 0) {
                for (uint32_t t = 0; t < kTicksPerField; t++)
                    BUTCHExec(0);
            } else {
                // Both flags are set before every field, so JaguarExecuteNew runs with CD content
                // and a 68000 halted by STOP.
                bootConfig.cdContent = 1;
                regs.haltedByStop = 1;
                JaguarExecuteNew();
            }
            // Each of the 735 sample slots takes a word from the controller only when it is ready.
            // lrxd is added on every slot, whether or not a word moved.
            for (uint32_t n = 0; n < kSamplesPerField; n++) {
                if (ButchIsReadyToSend())
                    SetSSIWordsXmittedFromButch();
                sum += lrxd;
            }
        }
        Report(pass == 0 ? "controller only" : "with the field loop", benchSeconds(start), sum);
        JaguarDone();
        // Cleared after each pass so that cdContent set in pass 1 does not outlive the benchmark.
        bootConfig = BootConfig{};
    }

    // Failures to remove the directory land in ec and are not reported.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

CORVANE_BENCH(CdAudioStreaming);
