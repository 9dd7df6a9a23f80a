// The match-display lock: after every swap in threaded mode it decides
// whether the emulation thread runs at the console's own rate ("mode A",
// kept by the sound card) or follows the display ("mode B", a whole number k
// of refreshes per emulated frame), says why in a reason, and keeps the
// display grid that mode B publishes for the emulation thread. It also
// decides the notices and the status line of that choice.
//
// Pure: fed the swap times, the measured period and the late latch's phase,
// the core's frame rate and the flags of the moment; the App wraps it with
// the events, the log line, the notices and the grid's mutex. Runs once per
// presented frame and never allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cx {

// Why match-display pacing is or is not active.
enum class LockReason : uint32_t {
    Locked = 0,      // mode B
    Setting = 1,     // match display is not chosen
    NoVsync = 2,     // vsync off, display asleep, or the swap does not block
    Unlocked = 3,    // no measured period or the late latch is not locked
    Ratio = 4,       // no whole k from 1 to 8 fits, or the core has no frame rate
    Settling = 5,    // k steady for fewer than 120 checks
    FastForward = 6, // Tab held
    Link = 7,        // a netplay link exists
};

// The reason's text for people ("following the display", ...); the empty
// text for values outside the table.
const char *lockReasonText(LockReason reason);
// The reason's token in logs and reports ("locked", ...); "?" outside it.
const char *lockReasonToken(LockReason reason);

// What one check after a swap reads.
struct DisplayLockInput {
    uint64_t swapStartNs = 0;
    uint64_t swapEndNs = 0;
    uint64_t measuredPeriodNs = 0; // P of the late latch, 0 when not measured
    uint64_t modePeriodNs = 0;     // Pm, the display mode's period
    bool latched = false;          // the late latch is locked
    bool phaseValid = false;       // the late latch knows the refresh phase
    uint64_t anchorNs = 0;         // a time at which a refresh was seen
    bool matchDisplay = false;     // the user chose match-display pacing
    bool vsync = false;            // the vsync setting
    bool displayAsleep = false;
    bool asleepAtStart = false;
    bool loaded = false;           // content is loaded
    double coreFps = 0.0;          // the core's frame rate
    bool fastForward = false;      // Tab held
    int32_t linkState = 0;         // the netplay link state
};

// The display grid as published for the emulation thread.
struct DisplayGridPublication {
    bool active = false;
    uint64_t refreshCount = 0;
    uint64_t gridTimeNs = 0;
    uint64_t periodNs = 0;
    uint32_t refreshesPerFrame = 1;
    double ratio = 1.0;
};

class DisplayLock
{
public:
    static constexpr uint32_t kSteadyChecks = 120;  // checks with the same k before locking
    static constexpr uint32_t kNoticeChecks = 120;  // checks with the same reason before a notice
    static constexpr uint32_t kMostRefreshes = 8;   // largest k
    static constexpr double kRateTolerance = 0.003; // |D/k - f| / f below this
    static constexpr uint64_t kBlockingSwapNs = 250000;
    static constexpr double kRatioStep = 0.0002;    // the published ratio moves only by more

    // One check after a swap: the reason, k and ratio, then the grid.
    void check(const DisplayLockInput &in);
    // The notice decision after a check: true when a notice is due, its text
    // in noticeText() (shown 4 s as a confirmation).
    bool notice(bool matchDisplay, uint64_t measuredPeriodNs, uint64_t modePeriodNs, double coreFps);
    // True once each time the reason differs from the reason logged last.
    bool logDue();
    // "[emu] frame pacing: mode B (locked), display ..." with a newline.
    void formatLog(char *out, size_t size, uint64_t measuredPeriodNs) const;
    // A display change: k must prove steady again.
    void clearStable() { stable_ = 0; }

    bool locked() const { return reason_ == LockReason::Locked; }
    LockReason reason() const { return reason_; }
    uint32_t refreshesPerFrame() const { return k_; }
    double ratio() const { return ratio_; }
    uint32_t stableCount() const { return stable_; }
    const DisplayGridPublication &grid() const { return grid_; }
    const char *noticeText() const { return notice_; }

private:
    void placeGrid(const DisplayLockInput &in);

    uint32_t stable_ = 0;
    uint32_t kSeen_ = 0;
    LockReason reason_ = LockReason::Setting;
    uint32_t k_ = 0;
    double ratio_ = 1.0;
    uint32_t lastLogged_ = UINT32_MAX; // nothing logged yet
    // Notices.
    uint32_t announced_ = 0;
    uint32_t noticeSeen_ = UINT32_MAX;
    uint32_t noticeCount_ = 0;
    char notice_[160] = {};
    // The grid.
    uint64_t refreshCount_ = 0;
    uint64_t lastGridNs_ = 0;
    double publishedRatio_ = 1.0;
    DisplayGridPublication grid_;
};

// What the status line of the pacing choice reads.
struct PacingStatusInput {
    bool threaded = false;     // the emulation thread is running or stopping
    bool matchDisplay = false;
    LockReason reason = LockReason::Setting;
    uint32_t refreshesPerFrame = 0;
    uint64_t measuredPeriodNs = 0;
    uint64_t modePeriodNs = 0;
    double coreFps = 0.0;
};

// One line for the Video settings and TV mode's settings rows.
std::string pacingStatusText(const PacingStatusInput &in);

}  // namespace cx
