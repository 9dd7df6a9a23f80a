// Wake-up error of the precise sleep that ends every frame wait of the
// emulation thread, measured on that thread (with its timer slack), and the
// round trip of an empty command submitted to it. Short sleeps should wake
// within 0.1 ms (median) on an idle machine.
#include "bench/bench.h"

#include "host/emu_thread.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Never runs frames: only commands reach the thread.
class IdleClient : public cx::EmuThread::Client
{
public:
    bool canRun() override { return false; }
    double framePeriod() override { return 1.0 / 60.0; }
    double audioQueuedMs() override { return -1.0; }
    void runFrame() override {}
};

struct Figures {
    double median, p99, worst;
};

Figures figuresOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {values[n / 2], values[std::min(n - 1, n * 99 / 100)], values[n - 1]};
}

std::vector<double> sleepErrorsUs(int64_t ns, int count)
{
    std::vector<double> errors;
    errors.reserve(count);
    for (int i = 0; i < count; i++) {
        const auto begin = Clock::now();
        cx::preciseSleepNs(ns);
        const double took = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
        errors.push_back(took - ns / 1000.0);
    }
    return errors;
}

void emu_thread_wakeups()
{
    IdleClient client;
    cx::EmuThread emu;
    if (!emu.start(cx::EmuThread::Threaded, client)) {
        printf("  the emulation thread did not start\n");
        return;
    }
    struct Request {
        const char *label;
        int64_t ns;
        int count;
    };
    const Request requests[] = {{"0.2 ms", 200000, 3000}, {"1 ms", 1000000, 2000}, {"5 ms", 5000000, 1000}};
    for (const Request &r : requests) {
        const std::vector<double> errors = emu.submit([&] { return sleepErrorsUs(r.ns, r.count); });
        if (errors.empty())
            continue;
        const Figures f = figuresOf(errors);
        printf("  preciseSleepNs %-6s x%-5d wake-up error: median %7.1f us, p99 %7.1f us, worst %8.1f us\n", r.label,
               r.count, f.median, f.p99, f.worst);
    }

    constexpr int kTrips = 20000;
    std::vector<double> trips;
    trips.reserve(kTrips);
    int ran = 0;
    for (int i = 0; i < kTrips; i++) {
        const auto begin = Clock::now();
        emu.submit([&ran] { ran++; });
        trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    const Figures f = figuresOf(trips);
    printf("  empty submit round trip x%d: median %.1f us, p99 %.1f us, worst %.1f us%s\n", kTrips, f.median, f.p99,
           f.worst, ran == kTrips ? "" : ", but some did not run");
    emu.stop(3000);
}

CORVANE_BENCH(emu_thread_wakeups);

}  // namespace
