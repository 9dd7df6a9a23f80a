// Swap interval, refresh period and present nap rules (see the header).
#include "host/swap_pacing.h"

#include <algorithm>

namespace cx {

int32_t swapIntervalFor(bool vsync, bool displayAsleep, bool asleepAtStart)
{
    return vsync && !displayAsleep && !asleepAtStart ? 1 : 0;
}

bool wantSwapInterval(bool on, double lastChange, const SwapIntervalInput &in)
{
    // When no interval is possible, the answer is off whatever the current state.
    if (swapIntervalFor(in.vsync, in.displayAsleep, in.asleepAtStart) == 0)
        return false;
    if (on)
        return !(in.lateShare > kSwapOffLateShare);
    return in.runningTime - lastChange >= kSwapOnAfter && in.lateShare < kSwapOnLateShare && in.load < kSwapOnLoad;
}

uint64_t refreshPeriodNs(int32_t numerator, int32_t denominator, float rate)
{
    if (numerator > 0 && denominator > 0)
        return (uint64_t)denominator * 1000000000ull / (uint64_t)numerator;
    if (rate > 0.0f)
        return (uint64_t)(1e9 / (double)rate);
    return 0;
}

uint64_t planNap(uint64_t &targetNs, uint64_t periodNs, uint64_t nowNs)
{
    if (periodNs == 0) {
        targetNs = 0;
        return kNapFallbackNs;
    }
    // A target of 0 means none, so the grid restarts from now. For example, a period of 16, target
    // 100 and now 110 give 116 and a nap of 6.
    uint64_t target = targetNs ? targetNs + periodNs : nowNs + periodNs;
    // Far behind the grid (a long turn): start again from now.
    if (target + periodNs < nowNs)
        target = nowNs;
    target = std::min(target, nowNs + periodNs);
    targetNs = target;
    // The nap is never shorter than 1 ms, even when the target is already due.
    return target > nowNs ? std::max(target - nowNs, kNapShortestNs) : kNapShortestNs;
}

}  // namespace cx
