// The small decisions around the UI thread's buffer swap: which swap
// interval vsync asks for, when inline mode turns the interval off and on
// again, the display's refresh period from a display mode, and the length
// of the present nap that paces the loop when the swap does not block.
// Pure functions of numbers, so each rule is checked without a display.
#pragma once

#include <cstdint>

namespace cx {

// 1 when the swap should wait for the refresh: vsync on and the display
// awake (a display asleep at start-up keeps 0 for the whole run).
int32_t swapIntervalFor(bool vsync, bool displayAsleep, bool asleepAtStart);

// The inline mode's adaptive swap interval.
struct SwapIntervalInput {
    bool vsync = true;
    bool displayAsleep = false;
    bool asleepAtStart = false;
    double runningTime = 0.0; // s of inline stepping
    double lateShare = 0.0;   // smoothed share of late steps
    double load = 0.0;        // smoothed emulation load
};
constexpr double kSwapOffLateShare = 0.15;
constexpr double kSwapOnLateShare = 0.05;
constexpr double kSwapOnLoad = 0.8;
constexpr double kSwapOnAfter = 2.0; // s since the last change
// The interval wanted now given whether it is on and when it last changed.
bool wantSwapInterval(bool on, double lastChange, const SwapIntervalInput &in);

// The refresh period of a display mode in nanoseconds: from the exact
// numerator and denominator when both are above 0, else from the rounded
// rate, else 0.
uint64_t refreshPeriodNs(int32_t numerator, int32_t denominator, float rate);

constexpr uint64_t kNapFallbackNs = 4000000; // without a display period
constexpr uint64_t kNapShortestNs = 1000000;
// The next nap: along the period's grid from the last target (a fallback of
// 4 ms without a period). Updates the target (0 = none); returns the nap.
uint64_t planNap(uint64_t &targetNs, uint64_t periodNs, uint64_t nowNs);

}  // namespace cx
