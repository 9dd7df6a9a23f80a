// The emulation thread's frame decision: the console's rate kept by the audio
// queue, fast-forward, late-latch steering and match-display pacing.
#include "host/emu_pacing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace cx {

namespace {

constexpr uint32_t kSteerEvery = 30;      // frames between late-latch corrections
constexpr uint32_t kSamplesNeeded = 30;   // samples before late latch steers
constexpr double kBoundDrift = 0.0002;    // s per s the percentile bounds relax
constexpr double kBoundMargin = 0.00075;  // kept around the frame-end spread
constexpr double kMaxTrim = 0.005;
constexpr uint64_t kNoTick = std::numeric_limits<uint64_t>::max();

// fmod moved into (-m/2, m/2].
double centredMod(double x, double m)
{
    double r = std::fmod(x, m);
    if (r > m / 2)
        r -= m;
    else if (r <= -m / 2)
        r += m;
    return r;
}

// A whole count of steps from a ratio, saturating instead of overflowing on
// absurd inputs (a zero period, a clock that jumped).
uint64_t wholeSteps(double ratio)
{
    if (!(ratio > 0))
        return 0;
    if (ratio >= 9.0e18)
        return 9000000000000000000ull;
    return static_cast<uint64_t>(std::floor(ratio));
}

bool haveAudio(const PacingInput &in)
{
    return in.queuedMs >= 0.0 && in.targetMs > 0.0;
}

// More than two steps of lag resynchronise to now instead of running a burst
// of catch-up frames; the skipped steps count as dropped.
void dropLag(PacingClock &c, double now, double step)
{
    const double lag = now - c.due;
    if (lag > 2 * step) {
        c.ticksDropped += wholeSteps(lag / step);
        c.due = now;
    }
}

void clearAudioFilter(PacingClock &c)
{
    c.filterValid = false;
    c.overFull = false;
    c.refill = false;
}

// Keeps frame ends away from the moment the UI thread takes the newest frame:
// when the spread of frame ends straddles the take point, the due time moves
// so that the take point falls on the side the period's drift moves away from.
void lateLatchSteer(PacingClock &c, const PacingInput &in)
{
    const double tp = in.takePeriod;
    if (!(tp > 0.0) || c.sampleCount < kSamplesNeeded)
        return;
    if (std::fabs(centredMod(in.period, tp)) > 0.0002)
        return;  // frames do not line up with the take grid

    const uint32_t n = std::min(c.sampleCount, PacingClock::kSampleRing);
    double sorted[PacingClock::kSampleRing];
    std::copy(c.samples, c.samples + n, sorted);
    std::sort(sorted, sorted + n);
    const uint32_t p = n / 50;
    const double dt = std::max(in.now - c.statisticsTime, 0.0);
    c.statisticsTime = in.now;
    c.lowBound = std::min(c.lowBound + kBoundDrift * dt, sorted[p]);
    c.highBound = std::max(c.highBound - kBoundDrift * dt, sorted[n - 1 - p]);

    const double upper = c.highBound + kBoundMargin;
    const double lower = c.lowBound - kBoundMargin;
    if (!(upper - lower < tp - 0.0015))
        return;
    double phase = std::fmod(in.takeTime - c.due, tp);
    if (phase < lower)
        phase += std::ceil((lower - phase) / tp) * tp;
    if (phase > upper)
        return;  // the take point already lies after every frame end
    const double drift = centredMod(c.audioSteered ? in.period * c.trim : in.period, tp);
    const double shift = drift > 0 ? phase - lower : phase - upper;
    if (c.due + shift >= in.now && c.framesSinceSteering >= kSteerEvery) {
        c.steeringSteps++;
        c.framesSinceSteering = 0;
        c.due += shift;
    }
}

// The start of a frame at the console's rate: the next due time, whether the
// frame is sampled for late latch, and the steering.
void startJaguarFrame(PacingClock &c, const PacingInput &in)
{
    if (!c.primed)
        primeClock(c, in.now, in.continuity);
    c.lastStart = in.now;
    const double factor = c.audioSteered ? c.trim : 1.0;
    if (in.fastForward) {
        const double step = in.period / 4;
        const double base = in.now - c.due <= 2 * step ? c.due : in.now;
        c.sampleStart = -1.0;
        c.due = (c.refill ? in.now : base) + step * factor;
        return;
    }
    const double base = in.now - c.due <= 2 * in.period ? c.due : in.now;
    if (c.refill) {
        c.sampleStart = -1.0;
        c.due = in.now + in.period * factor;
        return;
    }
    c.sampleStart = std::min(base, in.now);
    c.due = base + in.period * factor;
    c.framesSinceSteering = std::min(c.framesSinceSteering + 1, kSteerEvery);
    lateLatchSteer(c, in);
}

// Turns a wake time into run-now, a short precise sleep or a command wait.
void wakeAt(PacingDecision &d, const PacingInput &in, double wake)
{
    const double left = wake - in.now;
    if (left <= kRunWithin) {
        d.action = PacingDecision::Run;
        return;
    }
    if (in.preciseWake && left <= kPreciseSpan) {
        d.action = PacingDecision::ShortSleep;
        d.sleepSeconds = kShortSleep;
        return;
    }
    d.action = PacingDecision::Wait;
    const double until = in.preciseWake ? wake - kPreciseSpan : wake;
    d.waitUntil = std::min(in.now + kLongestWait, until);
}

void jaguarRate(PacingDecision &d, const PacingInput &in)
{
    PacingClock &c = d.clock;
    if (!c.primed || c.displayLocked)
        primeClock(c, in.now, in.continuity);
    c.audioSteered = false;
    double wake = c.due;

    if (in.fastForward) {
        clearAudioFilter(c);
        c.trim = 1.0;
        dropLag(c, in.now, in.period / 4);
        wake = c.due;
    } else if (!haveAudio(in)) {
        clearAudioFilter(c);
        c.trim = 1.0;
        dropLag(c, in.now, in.period);
        wake = c.due;
    } else {
        const double q = in.queuedMs, target = in.targetMs;
        if (!c.filterValid) {
            c.filterValid = true;
            c.filteredQueue = q;
        } else {
            const double dt = std::max(in.now - c.filterTime, 0.0);
            c.filteredQueue += (q - c.filteredQueue) * std::min(2 * dt, 1.0);
        }
        c.filterTime = in.now;

        if (q > 3 * target || (q >= 2 * target && c.overFull)) {
            // A queue this full is not steered down gradually: the frames keep
            // the plain period while the sound side drains it.
            c.overFull = true;
            c.refill = false;
            c.trim = 1.0;
            dropLag(c, in.now, in.period);
            wake = c.due;
        } else {
            if (q < 2 * target)
                c.overFull = false;
            bool refilling = false;
            if (q < target / 4) {
                c.refill = true;
                refilling = true;
            } else if (c.refill) {
                if (q >= target) {
                    // Refilled: the filter restarts from the real queue rather
                    // than from the low values it saw while refilling.
                    c.refill = false;
                    c.filteredQueue = q;
                } else {
                    refilling = true;
                }
            }
            c.audioSteered = true;
            const double err = (c.filteredQueue - target) / target;
            c.trim = 1.0 + kMaxTrim * std::clamp(err, -1.0, 1.0);
            dropLag(c, in.now, in.period);
            wake = c.due;
            if (refilling)
                wake = std::min(c.due, std::max(in.now, c.lastStart + in.period / 2));
        }
    }

    wakeAt(d, in, wake);
    if (d.action != PacingDecision::Run)
        return;
    startJaguarFrame(c, in);
    d.late = in.now - wake;
    d.displayLocked = false;
}

uint64_t gridTick(const EmuThread::Client::DisplayGrid &g, double now)
{
    const double since = now - g.swapTime - kGridSlack;
    if (!(since > 0))
        return g.swapSerial;
    return g.swapSerial + wholeSteps(since / g.refreshPeriod);
}

void lockIfNeeded(PacingClock &c, const PacingInput &in, uint64_t tick, uint32_t k)
{
    if (c.displayLocked && k == c.refreshesPerFrame && !(tick + k < c.nextTick))
        return;
    if (!c.primed)
        primeClock(c, in.now, in.continuity);
    c.nextTick = tick + 1;
    c.displayLocked = true;
    c.behind = false;
    c.doubled = false;
    c.lastTick = kNoTick;
    clearAudioFilter(c);
    c.sampleStart = -1.0;
    c.refreshesPerFrame = k;
}

// Time of a refresh on the grid; refreshes before the reference swap give
// times before it.
double tickTime(const EmuThread::Client::DisplayGrid &g, uint64_t tick)
{
    const double refreshes = tick >= g.swapSerial ? static_cast<double>(tick - g.swapSerial)
                                                  : -static_cast<double>(g.swapSerial - tick);
    return g.swapTime + refreshes * g.refreshPeriod;
}

void matchDisplay(PacingDecision &d, const PacingInput &in)
{
    PacingClock &c = d.clock;
    const auto &g = in.grid;
    const uint64_t tick = gridTick(g, in.now);
    const uint32_t k = g.refreshesPerFrame ? g.refreshesPerFrame : 1;
    lockIfNeeded(c, in, tick, k);

    c.audioSteered = false;
    c.trim = 1.0;
    const bool due = tick >= c.nextTick;
    bool run;
    if (!haveAudio(in) || in.queuedMs >= in.targetMs) {
        if (haveAudio(in))
            c.behind = false;
        c.refill = false;
        run = due;
    } else if (!c.behind && in.queuedMs >= in.targetMs / 4) {
        // Short of audio: an early frame may run, but never two in a row
        // inside one refresh.
        run = due || (c.refill && !c.doubled);
    } else {
        c.refill = true;
        run = due || !c.doubled;
    }

    if (!run) {
        const double wake = tickTime(g, c.nextTick) + kGridSlack;
        d.action = PacingDecision::Wait;
        d.waitUntil = std::clamp(wake, in.now + kRunWithin, in.now + kLongestWait);
        return;
    }

    const double frameDue = tickTime(g, tick);
    lockIfNeeded(c, in, tick, k);
    c.lastStart = in.now;
    c.sampleStart = -1.0;
    if (tick < c.nextTick) {
        c.earlyFrames++;
        c.doubled = true;
    } else {
        c.nextTick += k;
        if (c.nextTick < tick) {
            const uint64_t missed = tick - c.nextTick;
            c.behind = true;
            c.displayTicksMissed += missed;
            c.ticksDropped += missed / k;
            c.nextTick = tick;
        }
        c.doubled = c.lastTick == tick;
        c.lastTick = tick;
    }
    c.tick = tick;
    d.action = PacingDecision::Run;
    d.late = in.now - frameDue;
    d.displayLocked = true;
}

}  // namespace

double pacingNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void primeClock(PacingClock &c, double now, bool continuity)
{
    c.due = now;
    c.lastStart = now - 1.0;
    c.primed = true;
    clearAudioFilter(c);
    c.audioSteered = false;
    c.sampleCount = 0;
    c.sampleStart = -1.0;
    c.lowBound = 1e9;
    c.highBound = -1e9;
    c.statisticsTime = now;
    c.framesSinceSteering = kSteerEvery;
    c.displayLocked = false;
    if (!continuity)
        c.trim = 1.0;
}

PacingDecision decideFrame(const PacingClock &clock, const PacingInput &in)
{
    PacingDecision d;
    d.clock = clock;
    if (!in.continuity) {
        primeClock(d.clock, in.now, false);
        d.clock.trim = 1.0;
    }
    if (in.pendingFrames != 0) {
        // Frames asked for by advance run back to back; they leave display
        // lock like any frame outside match-display pacing.
        if (d.clock.displayLocked)
            primeClock(d.clock, in.now, true);
        startJaguarFrame(d.clock, in);
        d.action = PacingDecision::Run;
        d.pendingFrame = true;
        return d;
    }
    if (!in.fastForward && in.haveGrid && in.grid.refreshPeriod > 0)
        matchDisplay(d, in);
    else
        jaguarRate(d, in);
    return d;
}

void frameFinished(PacingClock &c, double now)
{
    if (c.sampleStart < 0)
        return;
    c.samples[c.sampleCount % PacingClock::kSampleRing] = now - c.sampleStart;
    c.sampleCount++;
    c.sampleStart = -1.0;
}

}  // namespace cx
