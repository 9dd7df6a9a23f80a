// Frame-start lateness of the paced emulation thread: 600 free-running frames
// at the NTSC field rate (1/59.94 s) without audio, with a client whose frames
// do no work. On an idle machine the median should lie well under 0.2 ms and
// no ticks should be dropped.
#include "bench/bench.h"

#include "host/emu_pacing.h"
#include "host/emu_thread.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr int kFrames = 600;

class PacedClient : public cx::EmuThread::Client
{
public:
    bool canRun() override { return true; }
    double framePeriod() override { return 1.0 / 59.94; }
    double audioQueuedMs() override { return -1.0; }
    void runFrame() override {}
    void framePaced(double late, const cx::PacingClock &clock) override
    {
        (void)clock;
        std::lock_guard<std::mutex> lock(mutex);
        if (lateness.size() < kFrames)
            lateness.push_back(late);
        if (lateness.size() == kFrames)
            done.notify_all();
    }

    std::mutex mutex;
    std::condition_variable done;
    std::vector<double> lateness;
};

void emu_pacing_lateness()
{
    PacedClient client;
    cx::EmuThread emu;
    const auto begin = std::chrono::steady_clock::now();
    if (!emu.start(cx::EmuThread::Threaded, client)) {
        printf("  the emulation thread did not start\n");
        return;
    }
    std::vector<double> late;
    {
        std::unique_lock<std::mutex> lock(client.mutex);
        client.done.wait(lock, [&] { return client.lateness.size() >= kFrames; });
        late = client.lateness;
    }
    emu.paused = true;
    emu.commands.wakeAll();
    emu.stop(3000);
    const double took = benchSeconds(begin);

    std::vector<double> sorted(late);
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const auto us = [](double s) { return s * 1e6; };
    printf("  scheduling: %s\n", emu.scheduling.c_str());
    printf("  %d frames at 1/59.94 s in %.2f s: frame-start lateness median %.1f us, p99 %.1f us, worst %.1f us, "
           "earliest %.1f us; ticks dropped %llu\n",
           kFrames, took, us(sorted[n / 2]), us(sorted[std::min(n - 1, n * 99 / 100)]), us(sorted[n - 1]),
           us(sorted[0]), static_cast<unsigned long long>(emu.ticksDropped.load()));
}

CORVANE_BENCH(emu_pacing_lateness);

}  // namespace
