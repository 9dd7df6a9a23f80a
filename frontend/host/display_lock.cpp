// The match-display lock's state machine (see the header).
#include "host/display_lock.h"

#include "host/late_latch.h"

#include <stdio.h>

#include <cmath>

namespace cx {

namespace {

// text is the wording used in user notices and status lines; token is the short word written in
// the log line.
struct LockReasonName {
    const char *text;
    const char *token;
};

// Indexed by the LockReason value cast to an integer, so row i must describe the reason whose
// value is i.
constexpr LockReasonName kLockReasonNames[] = {
    {"following the display", "locked"},
    {"Jaguar rate", "setting"},
    {"vsync is off", "no_vsync"},
    {"the display's refresh is not steady", "unlocked"},
    {"not a multiple", "ratio"},
    {"measuring the display", "settling"},
    {"fast-forward", "fast_forward"},
    {"link play", "link"},
};

constexpr uint32_t kLockReasonCount = sizeof kLockReasonNames / sizeof kLockReasonNames[0];

// A zero period gives 0 Hz instead of dividing by zero. For example, 16,666,667 ns gives about
// 60.00 Hz.
double displayLockHz(uint64_t periodNs)
{
    return periodNs ? 1e9 / (double)periodNs : 0.0;
}

}  // namespace

const char *lockReasonText(LockReason reason)
{
    const uint32_t i = (uint32_t)reason;
    // Values past the table give an empty text, and lockReasonToken gives "?", rather than reading
    // out of bounds.
    return i < kLockReasonCount ? kLockReasonNames[i].text : "";
}

const char *lockReasonToken(LockReason reason)
{
    const uint32_t i = (uint32_t)reason;
    return i < kLockReasonCount ? kLockReasonNames[i].token : "?";
}

void DisplayLock::check(const DisplayLockInput &in)
{
    const uint64_t p = in.measuredPeriodNs;
    // A period counts only when it is nonzero and the latch reports latched; otherwise the outcome
    // is Unlocked or NoVsync, not a ratio check.
    const bool measured = p != 0 && in.latched;
    LockReason reason;
    uint32_t k = 0;
    double ratio = 1.0;
    if (!in.vsync || in.displayAsleep || in.asleepAtStart) {
        reason = LockReason::NoVsync;
    } else {
        // A swap that returns sooner than kBlockingSwapNs did not wait for the display, so it is
        // treated like vsync being off.
        const bool blocked = in.swapEndNs - in.swapStartNs >= kBlockingSwapNs;
        if (!blocked)
            reason = LockReason::NoVsync;
        else if (!in.loaded)
            reason = measured ? LockReason::Ratio : LockReason::Unlocked;
        else if (!(in.coreFps > 1.0))
            reason = measured ? LockReason::Ratio : LockReason::Unlocked;
        else if (!measured)
            reason = LockReason::Unlocked;
        else {
            // Example: a period of 8,333,333 ns gives d of about 120 Hz. With a coreFps of 60,
            // nearest is floor(2.0 + 0.5) = 2 and d/2 is 60, so k is 2, provided the relative
            // error stays below kRateTolerance and 2 is within kMostRefreshes.
            const double d = 1e9 / (double)p;
            const double nearest = std::floor(d / in.coreFps + 0.5);
            if (!(nearest >= 1.0 && nearest <= (double)kMostRefreshes) ||
                std::fabs(d / nearest - in.coreFps) / in.coreFps >= kRateTolerance) {
                reason = LockReason::Ratio;
            } else {
                k = (uint32_t)nearest;
                // A new k restarts the steady count. The count is capped at kSteadyChecks, so it
                // cannot grow without limit.
                if (k != kSeen_) {
                    kSeen_ = k;
                    stable_ = 0;
                }
                if (stable_ < kSteadyChecks)
                    ++stable_;
                // These tests come after the counting, so steadiness keeps building while match is
                // off, fast-forward is on or link play is active. Once those clear, Locked can
                // follow at once.
                if (!in.matchDisplay)
                    reason = LockReason::Setting;
                else if (in.fastForward)
                    reason = LockReason::FastForward;
                else if (in.linkState != 0)
                    reason = LockReason::Link;
                else if (stable_ >= kSteadyChecks) {
                    reason = LockReason::Locked;
                    ratio = (d / k) / in.coreFps;
                } else
                    reason = LockReason::Settling;
            }
        }
    }
    // Only these three outcomes reset steadiness; Setting, FastForward, Link and Settling keep it.
    if (reason == LockReason::NoVsync || reason == LockReason::Unlocked || reason == LockReason::Ratio)
        stable_ = 0;
    // Match display being off overrides every other outcome, with k cleared to 0 and the ratio
    // back to 1.
    if (!in.matchDisplay) {
        reason = LockReason::Setting;
        k = 0;
        ratio = 1.0;
    }
    reason_ = reason;
    k_ = k;
    ratio_ = ratio;
    placeGrid(in);
}

void DisplayLock::placeGrid(const DisplayLockInput &in)
{
    // Leaving lock clears the grid, so the next lock starts with lastGridNs_ at zero and counts a
    // single step.
    if (!locked()) {
        publishedRatio_ = 1.0;
        lastGridNs_ = 0;
        grid_ = DisplayGridPublication();
        return;
    }
    // The refresh this swap belongs to, on the late latch's phase.
    uint64_t gridNs = 0;
    uint64_t steps = 1;
    // Without a valid phase or mode period, gridNs stays 0 and each locked check advances the
    // refresh count by one.
    if (in.phaseValid && in.modePeriodNs != 0) {
        gridNs = in.swapEndNs - (uint64_t)foldPhaseNs(in.swapEndNs, in.anchorNs, in.modePeriodNs);
        if (lastGridNs_ != 0 && gridNs > lastGridNs_) {
            const uint64_t p = in.measuredPeriodNs;
            // Rounds the gap to whole measured periods. For example, a gap of 33,400,000 ns with p
            // = 16,666,667 gives (33,400,000 + 8,333,333) / 16,666,667 = 2 steps.
            steps = (gridNs - lastGridNs_ + p / 2) / p;
            if (steps < 1)
                steps = 1;
        }
    }
    refreshCount_ += steps;
    lastGridNs_ = gridNs;
    // The published ratio changes only when the grid first becomes active or when the live ratio
    // drifts more than kRatioStep from it, so small jitter does not reach readers.
    if (!grid_.active || std::fabs(ratio_ - publishedRatio_) > kRatioStep)
        publishedRatio_ = ratio_;
    grid_.active = true;
    grid_.refreshCount = refreshCount_;
    grid_.gridTimeNs = gridNs;
    grid_.periodNs = in.measuredPeriodNs;
    grid_.refreshesPerFrame = k_;
    grid_.ratio = publishedRatio_;
}

bool DisplayLock::notice(bool matchDisplay, uint64_t measuredPeriodNs, uint64_t modePeriodNs, double coreFps)
{
    const uint32_t reason = (uint32_t)reason_;
    // A change of reason restarts the count, so a notice needs the same reason for kNoticeChecks
    // counted calls.
    if (reason != noticeSeen_) {
        noticeSeen_ = reason;
        noticeCount_ = 0;
    }
    // Setting is recorded as announced without a message, which is what lets the Locked case below
    // stay silent right after the user turns matching back on.
    if (reason_ == LockReason::Setting) {
        announced_ = reason;
        return false;
    }
    if (!matchDisplay || reason_ == LockReason::Settling || reason_ == LockReason::FastForward)
        return false;
    // The count stops at kNoticeChecks and a notice can only come on the call that reaches it, so
    // each run of one reason gives at most one notice.
    if (noticeCount_ < kNoticeChecks)
        ++noticeCount_;
    else
        return false;
    if (noticeCount_ != kNoticeChecks || reason == announced_)
        return false;
    const uint32_t previous = announced_;
    announced_ = reason;
    // Falls back to the mode's period when no measurement exists.
    const double hz = displayLockHz(measuredPeriodNs ? measuredPeriodNs : modePeriodNs);
    switch (reason_) {
    case LockReason::Locked:
        // Choosing match display again is its own confirmation.
        if (previous == (uint32_t)LockReason::Setting)
            return false;
        snprintf(notice_, sizeof notice_, "Match display: following the display again (%.2f Hz)", hz);
        return true;
    case LockReason::Ratio:
        snprintf(notice_, sizeof notice_, "Match display: using Jaguar rate (%.2f Hz is not a multiple of %.2f Hz)",
                 hz, coreFps);
        return true;
    default:
        snprintf(notice_, sizeof notice_, "Match display: using Jaguar rate (%s)", lockReasonText(reason_));
        return true;
    }
}

bool DisplayLock::logDue()
{
    // True once per change of reason, so the log line is written on transitions rather than every
    // check.
    if ((uint32_t)reason_ == lastLogged_)
        return false;
    lastLogged_ = (uint32_t)reason_;
    return true;
}

void DisplayLock::formatLog(char *out, size_t size, uint64_t measuredPeriodNs) const
{
    // Mode B is written when locked and mode A otherwise. k and ratio are the values from the
    // latest check.
    snprintf(out, size, "[emu] frame pacing: %s (%s), display %.3f Hz, k=%u, base ratio %.5f\n",
             locked() ? "mode B" : "mode A", lockReasonToken(reason_), displayLockHz(measuredPeriodNs), k_, ratio_);
}

std::string pacingStatusText(const PacingStatusInput &in)
{
    char line[160];
    // Without the emulation thread, matching cannot run. The text is empty when the user has not
    // asked for it.
    if (!in.threaded)
        return in.matchDisplay ? "Match display needs the emulation thread: running at the Jaguar rate" : "";
    if (in.reason == LockReason::Locked) {
        snprintf(line, sizeof line, "Now: following the display, %.2f Hz, %u refresh%s per frame",
                 displayLockHz(in.measuredPeriodNs), in.refreshesPerFrame, in.refreshesPerFrame == 1 ? "" : "es");
        return line;
    }
    if (in.matchDisplay && in.reason == LockReason::Ratio) {
        const double hz = displayLockHz(in.measuredPeriodNs ? in.measuredPeriodNs : in.modePeriodNs);
        snprintf(line, sizeof line, "Now: Jaguar rate (%.2f Hz is not a multiple of %.2f Hz)", hz, in.coreFps);
        return line;
    }
    if (in.matchDisplay) {
        snprintf(line, sizeof line, "Now: Jaguar rate (%s)", lockReasonText(in.reason));
        return line;
    }
    // Reached only when matching is off and the reason is not Locked.
    return "Now: the Jaguar's own rate, kept by the sound card";
}

}  // namespace cx
