// The inline pacing clock.
#include "shell/inline_step.h"

#include <algorithm>
#include <cmath>

namespace cx {

void stopInlineStepping(InlineClock &clock)
{
    // Clears all catch-up state, so the next stepping turn starts with no credit and no grid
    // history.
    clock.caughtUp = false;
    clock.credit = 0.0;
    clock.steps = 0;
    clock.behind = false;
    clock.wrapped = false;
    clock.stepping = false;
}

int32_t planInlineStep(InlineClock &clock, const InlineStepInput &in)
{
    const double previous = clock.lastStep;
    clock.lastStep = in.now;
    // lastStep moves even when nothing runs, so time spent unable to run never becomes credit.
    if (!in.canRun) {
        stopInlineStepping(clock);
        return 0;
    }
    if (in.fastForward) {
        stopInlineStepping(clock);
        return kFastForwardFrames;
    }

    // Follow the display's step grid: the drift of its phase since the last
    // turn corrects the measured time.
    double correction = 0.0;
    if (in.gridValid) {
        // Only a second consecutive grid turn corrects: offsets 0.002 then 0.001 add 0.001 s to
        // dt.
        if (clock.stepping)
            correction = clock.previousGridOffset - in.gridOffset;
        clock.previousGridOffset = in.gridOffset;
    }
    clock.stepping = in.gridValid;

    const double period = in.period;
    const double dt = in.now - previous + correction;
    clock.runningTime += dt;
    clock.credit += dt;
    // A gap beyond kLongGap buys one period of credit instead of a burst of catch-up frames.
    if (clock.credit > kLongGap)
        clock.credit = period;

    // Vsync stepping needs the last turn to have run at least two frames and the late share to
    // stay under 0.03.
    const bool vsyncStepping = in.swapInterval && clock.steps >= 2 && clock.lateShare < 0.03;
    if (clock.credit < period) {
        clock.steps = 0;
        clock.behind = false;
        clock.wrapped = false;
        clock.caughtUp = false;
        return 0;
    }
    int32_t frames;
    if (vsyncStepping) {
        clock.credit -= period;
        clock.wrapped = clock.credit >= period;
        // One frame per turn; leftover credit of a whole period or more is folded, e.g. 2.5
        // periods left become 0.5.
        if (clock.wrapped)
            clock.credit = std::fmod(clock.credit, period);
        clock.behind = false;
        frames = 1;
    } else {
        clock.credit -= period;
        frames = 1;
        // Otherwise frames run while credit lasts, within kMostInlineFrames: 3.2 periods give 3
        // frames and leave 0.2.
        while (frames < kMostInlineFrames && clock.credit >= period) {
            clock.credit -= period;
            ++frames;
        }
        clock.behind = clock.credit >= period;
        clock.wrapped = false;
    }
    clock.steps = frames;
    return frames;
}

void settleInlineStep(InlineClock &clock, double now, double period)
{
    const double dt = now - clock.lastStep;
    clock.credit += dt;
    clock.runningTime += dt;
    clock.caughtUp = clock.credit >= period;
    const bool late = clock.credit > 2.0 * period || clock.behind || clock.wrapped;
    // lateShare and load are running averages that weight each turn by 1/16.
    clock.lateShare += ((late ? 1.0 : 0.0) - clock.lateShare) * 0.0625;
    if (clock.steps > 0)
        clock.load += (dt / (clock.steps * period) - clock.load) * 0.0625;
    // Caps the credit carried to the next turn at two periods.
    clock.credit = std::min(clock.credit, 2.0 * period);
    clock.lastStep = now;
}

}  // namespace cx
