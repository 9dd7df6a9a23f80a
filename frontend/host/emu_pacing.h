// Frame pacing of the emulation thread as a pure decision: given the pacing
// record and what the thread read at the start of a turn, decide whether a
// frame runs now or when to wake, and return the record as it is afterwards.
// The thread body only reads its inputs, calls it, sleeps and runs frames, so
// every number of the pacing can be checked without real time.
//
// Two modes: at the console's own rate the frame period is trimmed by up to
// +-0.5 % from the smoothed audio queue (the sound card's clock keeps the
// rate exact); in match-display pacing one frame runs every k refreshes of
// the display grid that the UI thread publishes.
#pragma once

#include "host/emu_thread.h"

#include <cstdint>

namespace cx {

struct PacingClock {
    static constexpr uint32_t kSampleRing = 120;

    double due = 0.0;        // when the next frame is due, s
    double lastStart = 0.0;  // when the last frame started, s
    double filteredQueue = 0.0;  // smoothed audio queue, ms
    double filterTime = 0.0;     // time of the last filter update, s
    double trim = 0.0;           // frame-period factor, 0.995..1.005 (1 when not steering)
    bool primed = false;
    bool filterValid = false;
    bool overFull = false;      // above 3 x target, not yet back below 2 x target
    bool refill = false;        // below target / 4, not yet back at target
    bool audioSteered = false;  // this frame's period was steered by the queue
    uint64_t ticksDropped = 0;
    // Frame completion offsets: end of the frame minus its scheduled start.
    double samples[kSampleRing] = {};
    uint32_t sampleCount = 0;
    double sampleStart = 0.0;  // scheduled start of the running frame, -1 when not sampled
    uint64_t steeringSteps = 0;
    double lowBound = 0.0;   // slowly moving 2nd percentile of the samples
    double highBound = 0.0;  // slowly moving 98th percentile
    double statisticsTime = 0.0;
    uint32_t framesSinceSteering = 0;
    bool displayLocked = false;
    uint32_t refreshesPerFrame = 0;
    uint64_t nextTick = 0;
    bool doubled = false;
    uint64_t lastTick = 0;
    bool behind = false;
    uint64_t displayTicksMissed = 0;
    uint64_t earlyFrames = 0;
    uint64_t tick = 0;
};

// Seconds on the emulation thread's monotonic clock; every time the thread
// hands to or takes from its client is on this clock.
double pacingNow();

// What one frame decision reads.
struct PacingInput {
    double now = 0.0;
    double period = 1.0 / 60.0;  // s per emulated frame
    double queuedMs = -1.0;      // negative: no audio information
    double targetMs = 64.0;
    bool fastForward = false;
    uint32_t pendingFrames = 0;  // frames asked for by advance
    double takeTime = 0.0;       // the UI thread's take point; both 0 without one
    double takePeriod = 0.0;
    bool haveGrid = false;  // the client published a display grid
    EmuThread::Client::DisplayGrid grid;
    bool preciseWake = true;
    // The previous turn ended inside continuous running; when clear the
    // clock starts afresh from now.
    bool continuity = false;
};

struct PacingDecision {
    enum Action {
        Run,         // run a frame now
        ShortSleep,  // sleep sleepSeconds, then decide again
        Wait,        // command wait until waitUntil, then decide again
    };
    Action action = Run;
    double sleepSeconds = 0.0;
    double waitUntil = 0.0;
    // For Run: the frame was asked for by advance (no framePaced, the
    // thread's display-locked flag stays as it was).
    bool pendingFrame = false;
    // For a paced Run: the frame started this late against its due time, and
    // whether it is locked to the display grid.
    double late = 0.0;
    bool displayLocked = false;
    PacingClock clock;
};

constexpr double kRunWithin = 0.0002;     // a wake time this close runs at once
constexpr double kPreciseSpan = 0.001;    // the last stretch is slept precisely
constexpr double kShortSleep = 0.0002;
constexpr double kLongestWait = 0.1;      // while frames are running
constexpr double kGridSlack = 0.002;      // a refresh counts after this much

// Sets the clock up for pacing from now on; trim restarts at 1 unless the
// thread was running continuously.
void primeClock(PacingClock &clock, double now, bool continuity);

// The frame decision. For Run the returned clock already carries the frame's
// start bookkeeping (its new due time, the sample it will take, steering).
PacingDecision decideFrame(const PacingClock &clock, const PacingInput &in);

// After the frame ran: records its completion offset when it was sampled.
void frameFinished(PacingClock &clock, double now);

}  // namespace cx
