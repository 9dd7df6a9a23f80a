// The debugger's view slots and halt handshake against the real core on the
// emulation thread (a headless App over a cartridge that loops at $802000):
// microseconds per fill of eight 64 KiB slots plus one whole-RAM slot, per
// read of the whole-RAM buffer (copied and shared), and the time from
// offerVerdict to the core's halt loop resuming, whose goal is one 4 ms wait
// plus the loop's 2 ms sleep.
#include "bench/bench.h"

#include "shell/app.h"
#include "shell/cli.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFills = 200;
constexpr int kReads = 200;
constexpr int kVerdicts = 50;

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

bool startLoop(cx::App &app, const std::string &folder)
{
    cx::CliArgs args;
    args.headless = true;
    std::string error;
    if (!app.initSdl(args) || !app.paths.resolve(folder + "/data", error))
        return false;
    app.loadConfig();
    app.wireHost();
    app.emu.realTimePriority = false;
    app.startEmuThread();
    // A 1 MB cartridge with the header marker, entered at $802000 where a
    // bra.s branches to itself.
    std::vector<uint8_t> image(0x100000, 0);
    const uint8_t header[8] = {0x04, 0x04, 0x04, 0x04, 0x00, 0x80, 0x20, 0x00};
    std::copy(header, header + 8, image.begin() + 0x400);
    image[0x2000] = 0x60;
    image[0x2001] = 0xFE;
    const std::string cart = folder + "/loop.j64";
    std::ofstream(cart, std::ios::binary).write((const char *)image.data(), (std::streamsize)image.size());
    return app.emu.active() && app.openContent(cart) && app.debug.core.table();
}

void fillFigures(cx::App &app)
{
    cx::DebugViews views;
    cx::ViewRequest range;
    range.kind = cx::ViewRequest::Memory;
    range.length = 0x10000;
    for (uint32_t i = 0; i < 8; ++i) {
        range.address = i * 0x10000;
        views.set(0, range);
    }
    cx::ViewRequest ram;
    ram.kind = cx::ViewRequest::MainRam;
    const uint32_t ramId = views.set(0, ram);
    const double fillUs = app.emu.submit(
        [&] {
            const auto start = Clock::now();
            for (int i = 1; i <= kFills; ++i)
                views.fill(app.debug.core.table(), (uint64_t)i);
            return microsSince(start) / kFills;
        },
        cx::EmuCommands::Debug);
    printf("  fill of 8 x 64 KiB + 2 MiB slots: %8.1f us\n", fillUs);

    cx::ViewBuffer copy;
    auto start = Clock::now();
    for (int i = 0; i < kReads; ++i)
        views.read(ramId, copy);
    printf("  read of the 2 MiB slot, copied:   %8.2f us\n", microsSince(start) / kReads);
    std::shared_ptr<const cx::ViewBuffer> shared;
    start = Clock::now();
    for (int i = 0; i < kReads; ++i)
        views.read(ramId, shared);
    printf("  read of the 2 MiB slot, shared:   %8.3f us\n", microsSince(start) / kReads);
}

// Waits for a halt newer than `after`; false after 10 s.
bool haltAfter(cx::App &app, uint64_t after, cx::DebugHalt &out)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        out = app.debug.core.halt();
        if (out.halted && out.epoch > after)
            return true;
        std::this_thread::yield();
    }
    return false;
}

void verdictFigures(cx::App &app)
{
    if (!app.emu.submit([&] { return app.debug.core.attach() && app.debug.core.breakSet(0, 0x802000); },
                        cx::EmuCommands::Debug)) {
        printf("  the breakpoint could not be set\n");
        return;
    }
    std::thread advancer([&] { app.emu.advance(1); });
    std::vector<double> latencies;
    cx::DebugHalt h;
    uint64_t after = app.debug.core.halt().epoch;
    // Each resume runs the loop back into its breakpoint: the record's
    // epoch moves once when the pump resumes and once at the next halt.
    while ((int)latencies.size() < kVerdicts && haltAfter(app, after, h)) {
        const auto start = Clock::now();
        app.debug.core.offerVerdict(1, h.epoch);
        while (app.debug.core.halt().epoch == h.epoch)
            std::this_thread::yield();
        latencies.push_back(microsSince(start) / 1000.0);
        after = h.epoch + 1;
    }
    if (haltAfter(app, after, h))
        app.debug.core.offerVerdict(3, h.epoch);
    advancer.join();
    if (latencies.empty()) {
        printf("  no halt was seen\n");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    printf("  offerVerdict to resume: median %.2f ms, worst %.2f ms over %zu halts (goal: 6 ms)\n",
           latencies[latencies.size() / 2], latencies.back(), latencies.size());
}

void debug_views()
{
    std::string folder = (std::filesystem::temp_directory_path() / "corvane-debug-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        printf("  no temporary folder\n");
        return;
    }
    {
        cx::App app;
        fflush(stderr);
        if (startLoop(app, folder)) {
            fillFigures(app);
            verdictFigures(app);
        } else {
            printf("  the loop cartridge did not start with the emulation thread\n");
        }
        app.stopEmuThread();
        app.shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

CORVANE_BENCH(debug_views);
