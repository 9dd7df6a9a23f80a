// Save RAM flushes of jag_ball.j64's EEPROM through the core host, as the
// application makes them every few seconds: one whose bytes changed and are
// written, one whose bytes did not change, and the same two while the save
// folder cannot be written (the save then goes to a rescue folder the first
// time its bytes change, and its own file is asked again at every flush).
// Aim: a failing flush costs no more than a successful one.
#include "bench/bench.h"

#include "host/core_host.h"
#include "tests/support/test_paths.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// Seconds per flush, the save RAM changed first when changing is set.
double flushSeconds(cx::CoreHost &host, bool changing, int rounds)
{
    void *data = nullptr;
    size_t size = 0;
    if (!host.memoryRegion(RETRO_MEMORY_SAVE_RAM, data, size))
        return 0.0;
    uint8_t *ram = (uint8_t *)data;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (changing)
            ram[0] = (uint8_t)(ram[0] + 1);
        host.flushSaveRam(false);
    }
    return benchSeconds(start) / rounds;
}

void save_ram_flush()
{
    const std::string cart = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
    if (!std::filesystem::exists(cart)) {
        printf("  save RAM flush: test data missing: %s\n", cart.c_str());
        return;
    }
    const char *base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/corvane-save-ram-bench-XXXXXX";
    if (!mkdtemp(folder.data())) {
        printf("  save RAM flush: no temporary folder\n");
        return;
    }
    folder += "/";
    std::filesystem::create_directories(folder + "saves");
    std::filesystem::create_directories(folder + "rescued");

    cx::CoreHost &host = cx::CoreHost::instance();
    host.stopSession();
    host.setDirectories(folder, folder + "saves/");
    const std::string rescued = folder + "rescued/jag_ball.srm";
    host.saveRamKeeper = cx::CoreHost::SaveRamKeeper();
    host.saveRamKeeper.rescue = [&rescued](const std::string &, std::string &) { return rescued; };
    std::string error;
    if (!host.loadContent(cart, error)) {
        printf("  save RAM flush: %s\n", error.c_str());
        return;
    }
    // Turn about, so that both see the same load of the machine; the save
    // folder, moved away, fails every write to it at once.
    constexpr int kTurns = 10, kRounds = 200;
    double written = 0, unchanged = 0, failingChanged = 0, failingUnchanged = 0;
    fflush(stderr);
    for (int turn = 0; turn < kTurns; ++turn) {
        written += flushSeconds(host, true, kRounds) / kTurns;
        unchanged += flushSeconds(host, false, kRounds) / kTurns;
        std::filesystem::rename(folder + "saves", folder + "saves-away");
        failingChanged += flushSeconds(host, true, kRounds) / kTurns;
        failingUnchanged += flushSeconds(host, false, kRounds) / kTurns;
        std::filesystem::rename(folder + "saves-away", folder + "saves");
    }
    host.stopSession();
    host.saveRamKeeper = cx::CoreHost::SaveRamKeeper();

    printf("  save RAM flush, bytes changed:    %.1f us written, %.1f us with its folder failing (%.2fx)\n",
           written * 1e6, failingChanged * 1e6, written > 0 ? failingChanged / written : 0.0);
    printf("  save RAM flush, bytes unchanged:  %.2f us, %.1f us with its folder failing (the own file asked again)\n",
           unchanged * 1e6, failingUnchanged * 1e6);
    std::filesystem::remove_all(folder);
}

}  // namespace

CORVANE_BENCH(save_ram_flush);
