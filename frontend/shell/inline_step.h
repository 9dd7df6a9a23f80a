// How many frames the UI thread runs in one loop turn when no emulation
// thread runs, as a pure function of a small clock: time since the last turn
// becomes credit, each frame spends one frame period of it, and at most three
// frames run per turn so a slow machine drops time instead of spiralling.
// With vertical sync stepping (the swap paces the loop) one frame runs per
// turn and surplus whole periods are dropped.
#pragma once

#include <cstdint>

namespace cx {

struct InlineClock {
    double lastStep = 0.0;          // s, performance counter
    double credit = 0.0;            // s
    bool caughtUp = false;
    int32_t steps = 0;              // frames the last turn ran
    bool behind = false;            // more than three periods were due
    bool wrapped = false;           // vsync stepping dropped whole periods
    double previousGridOffset = 0.0; // s
    bool stepping = false;          // the previous turn saw a valid step grid
    // Statistics for the display pacing.
    double runningTime = 0.0;       // s
    double lateShare = 0.0;         // smoothed share of late turns
    double load = 0.0;              // smoothed turn time per frame period
};

struct InlineStepInput {
    double now = 0.0;        // s, performance counter
    double period = 1.0 / 60.0;
    bool canRun = false;     // content loaded, not paused, no debugger halt
    bool fastForward = false;
    bool gridValid = false;  // the display published a step grid this turn
    double gridOffset = 0.0; // s: the swap clock minus the grid's phase
    bool swapInterval = false;
};

constexpr int32_t kFastForwardFrames = 4;
constexpr int32_t kMostInlineFrames = 3;
constexpr double kLongGap = 0.25; // s: after a longer gap only one frame runs

// The frames to run this turn (0 to 3, or 4 when fast-forwarding); updates
// the clock as the turn begins. Only the last frame renders video.
int32_t planInlineStep(InlineClock &clock, const InlineStepInput &in);
// After the frames ran (not when fast-forwarding): the time they took joins
// the credit and the statistics, and credit is held to two periods.
void settleInlineStep(InlineClock &clock, double now, double period);
// Stepping stopped (pause, unload, halt) or content was opened.
void stopInlineStepping(InlineClock &clock);

}  // namespace cx
