// The interactive loop's developer instruments: the frame-timing report of
// --perf-frames with its probes (--perf-pause, --perf-halt, --perf-input)
// and the pacing trace of CX_PERF_TRACE. The profiler and the trace lists
// live in host/; this file feeds them the App's clocks, counters and state.
#include "shell/app.h"

#include "host/emu_pacing.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace cx {

namespace {

// A time stamp older than this is no latency sample: the game was paused or
// the window was in the background.
constexpr uint64_t kPerfLatencyWindowNs = 250000000;

// Turn on which the pause probe toggles pause; it fires once, since frameIndex equals 30 on one
// turn only, and only when not paused with a game loaded.
constexpr uint32_t kPauseProbeTurn = 30;
// The halt probe's turns count from the end of the warm-up: the halt is requested at warm-up plus
// 120, reported at plus 240 and released at plus 420, so it stands for 300 turns.
constexpr uint32_t kHaltRequestAfter = 120; // turns after the warm-up
constexpr uint32_t kHaltReportAfter = 240;
constexpr uint32_t kHaltResumeAfter = 420;
// On every 30th turn a synthetic key is pushed after base plus (probe count mod 37) steps: probe 0
// waits 0.5 ms, probe 36 waits 0.5 + 36 × 0.45 = 16.7 ms, and probe 37 wraps back to 0.5 ms, so
// the key lands across a whole frame.
constexpr uint32_t kInputProbeEvery = 30;
constexpr uint64_t kInputProbeBaseNs = 500000;
constexpr uint64_t kInputProbeStepNs = 450000;
constexpr uint32_t kInputProbeSpread = 37;

// Whether the stamp s is a latency sample at time t.
bool perfLatencySample(uint64_t s, uint64_t t)
{
    // Zero means no stamp, and a stamp at or after t is rejected; s = 100 ms with t = 400 ms gives
    // 300 ms, over the window, so it is no sample.
    return s != 0 && s < t && t - s <= kPerfLatencyWindowNs;
}

}  // namespace

// The underrun count is taken as a baseline here so the report counts only underruns after setup;
// the trace and stall probe start only with the profiler active and a non-empty CX_PERF_TRACE.
void App::perfSetup(const CliArgs &args)
{
    perf.setup(args.perfFrames, args.perfGpu, perfFrequency);
    perf.pauseProbe = args.perfPause;
    perf.haltProbe = args.perfHalt;
    perf.inputProbe = args.perfInput;
    perf.shaderOutWidth = args.perfShaderOut.width;
    perf.shaderOutHeight = args.perfShaderOut.height;
    perf.underrunsSeen = audio.underruns.load();
    video.chain.reuseOutput = !args.perfNoReuse;
    // The presenter times the shader chain into the profiler's phase.
    video.perf = &perf;
    const char *trace = getenv("CX_PERF_TRACE");
    if (perf.active && trace && *trace) {
        perfTrace.setup(trace, perf.frames);
        stallProbe.start(trace);
    }
}

// Runs the probes each turn and returns true only on the turn the profiler's boundary ends the
// run, after the report and trace are written; inactive, it returns false at once.
bool App::perfTurn()
{
    if (!perf.active)
        return false;
    const uint64_t t = SDL_GetPerformanceCounter();

    const bool loaded = hostGameLoaded(host);
    if (perf.pauseProbe && perf.frameIndex == kPauseProbeTurn && !paused && loaded)
        togglePause();
    if (perf.haltProbe && loaded) {
        const uint32_t index = perf.frameIndex;
        if (index == perf.warmupFrames + kHaltRequestAfter) {
            // The conditions of the break key.
            if (debug.usable()) {
                debug.breakNow(0);
                fputs("[perf] halt requested\n", stderr);
            } else {
                fputs("[perf] halt unavailable\n", stderr);
            }
        } else if (index == perf.warmupFrames + kHaltReportAfter) {
            // The report turn opens the tool windows with a halted suffix, so their drawing is
            // timed while the core stands.
            openToolWindows(" (halted)");
            fprintf(stderr, "[perf] halted=%d\n", debug.halted ? 1 : 0);
        } else if (index == perf.warmupFrames + kHaltResumeAfter) {
            // Resume only if the halt still holds; a halt already gone prints resumed=0.
            const bool resumed = debug.halted;
            if (resumed)
                debug.resume();
            fprintf(stderr, "[perf] resumed=%d\n", resumed ? 1 : 0);
        }
    }

    if (!perf.turnBoundary(t))
        return false;
    perf.label = perfLabel();
    // Threaded, the title comes from the pinned copy of the host reads; the waiting read is noted
    // before either name is read.
    host.noteWaitingRead("displayName");
    const std::string title = emu.active() ? host.pinned.displayName : host.displayName;
    perf.report(title.c_str());
    stallProbe.stop();
    perfTrace.write();
    return true;
}

// Ends a profiler turn; the latency sums are drained with exchange so samples added by another
// thread between read and reset are not lost. Six million ns over three samples gives 2.0 ms; no
// sample gives -1.
void App::perfSample()
{
    if (!perf.active)
        return;
    // Threaded, the swap waits for the display while vsync is in force;
    // inline, while the swap interval is on.
    const bool synchronised = emu.active() ? vsyncActive : swapInterval;
    const uint64_t pollSum = inputLatencySumNs.exchange(0);
    const uint64_t pollCount = inputLatencyCount.exchange(0);
    const double pollMs = pollCount ? (double)pollSum / (double)pollCount / 1e6 : -1.0;
    const double presentMs = perf.presentCount ? (double)perf.presentSumNs / (double)perf.presentCount / 1e6 : -1.0;
    perf.presentSumNs = 0;
    perf.presentCount = 0;
    perf.endTurn(synchronised, audio.underruns.load(), pollMs, presentMs);

    if (perf.inputProbe && window && perf.frameIndex % kInputProbeEvery == kInputProbeEvery - 1) {
        const uint64_t delay = kInputProbeBaseNs + (uint64_t)(perf.inputProbes % kInputProbeSpread) * kInputProbeStepNs;
        // The window ID travels in the timer's userdata pointer, because the callback is static
        // and runs on SDL's timer thread.
        const uintptr_t windowId = SDL_GetWindowID(window);
        SDL_AddTimerNS(delay, perfInputKey, (void *)windowId);
        ++perf.inputProbes;
    }
    ++perf.frameIndex;
}

// Pushes an F24 press and release carrying the same time stamp; returning 0 stops the timer after
// this one run.
Uint64 SDLCALL App::perfInputKey(void *userdata, SDL_TimerID, Uint64)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_KEY_DOWN;
    event.key.timestamp = SDL_GetTicksNS();
    event.key.windowID = (SDL_WindowID)(uintptr_t)userdata;
    event.key.scancode = SDL_SCANCODE_F24;
    event.key.key = SDLK_F24;
    event.key.down = true;
    SDL_PushEvent(&event);
    event.type = SDL_EVENT_KEY_UP;
    event.key.down = false;
    SDL_PushEvent(&event);
    return 0;
}

std::string App::perfLabel()
{
    PerfLabelInput in;
    if (window)
        SDL_GetWindowSizeInPixels(window, &in.windowWidth, &in.windowHeight);
    in.vsync = settings.vsync;
    const ShaderChain &chain = video.chain;
    // A shader is named by its preset's stem only when the chain is enabled, has a path, has not
    // failed and its library is loaded; otherwise the label says none.
    const bool shaderOn = chain.enabled && !chain.presetPath.empty() && !chain.presetFailed && chain.libraryLoaded();
    in.shader = shaderOn ? pathStem(chain.presetPath) : "none";
    in.sourceWidth = video.texWidth;
    in.sourceHeight = video.texHeight;
    in.chainRuns = chain.chainRuns;
    in.chainReuses = chain.chainReuses;
    in.threaded = emu.active();
    // The late latch shows in the label only in threaded mode with vsync on and the display awake
    // now and at start.
    in.latchShown = in.threaded && settings.vsync && !displayAsleep && !displayAsleepAtStart && lateLatchOn;
    in.latched = lateLatch.latched();
    in.latchMisses = lateLatch.misses();
    in.latchReleases = lateLatch.releases();
    in.latchPadNs = lateLatch.padNs();
    in.paceSteer = paceSteerOn;
    in.steeringSteps = emu.steeringSteps.load();
    in.matchDisplay = settings.displayPacing;
    in.displayLocked = emu.displayLocked.load();
    in.refreshesPerFrame = displayLock.refreshesPerFrame();
    in.reasonToken = lockReasonToken(displayLock.reason());
    in.displayTicksMissed = emu.displayTicksMissed.load();
    in.measuredPeriodNs = lateLatch.measuredPeriodNs();
    return cx::perfLabel(in);
}

// Returns the latency in ns and adds it to the sums perfSample drains, or returns 0 and adds
// nothing when the stamp is no sample.
uint64_t App::noteInputLatency(uint64_t stampNs)
{
    const uint64_t clock = SDL_GetTicksNS();
    if (!perfLatencySample(stampNs, clock))
        return 0;
    inputLatencySumNs.fetch_add(clock - stampNs);
    inputLatencyCount.fetch_add(1);
    return clock - stampNs;
}

void App::notePresented(uint64_t presentNs)
{
    if (!perf.active)
        return;
    if (!emu.active()) {
        // Inline: the stamp the last poll kept for the present.
        if (perfLatencySample(inputToPresentNs, presentNs)) {
            perf.presentSumNs += presentNs - inputToPresentNs;
            ++perf.presentCount;
        }
        inputToPresentNs = 0;
        return;
    }
    // Threaded: the input that reached the core in the frame on screen now
    // and everything published before it.
    const uint64_t shownStamp = frames.shown(frameEpoch.load()).inputStamp;
    // A zero stamp means the frame on screen carried no input, so the queue is kept for a later
    // present.
    if (shownStamp == 0)
        return;
    // Every queued stamp up to the shown one is popped, so each input is counted at most once;
    // stamps over 250 ms old are dropped without being counted.
    while (!latencyQueue.empty() && latencyQueue.front().second <= shownStamp) {
        const uint64_t stamp = latencyQueue.front().second;
        latencyQueue.pop_front();
        if (perfLatencySample(stamp, presentNs)) {
            perf.presentSumNs += presentNs - stamp;
            ++perf.presentCount;
        }
    }
}

void App::tracePaced(double lateness, const PacingClock &clock)
{
    if (!perfTrace.on())
        return;
    PerfEmuRecord &staged = perfTrace.staged;
    staged = PerfEmuRecord();
    // Lateness in seconds becomes ns, with early or on-time turns as 0: 0.002 s gives 2,000,000
    // ns.
    perfTrace.stagedLateNs = lateness > 0.0 ? (uint64_t)(lateness * 1e9) : 0;
    const bool steered = clock.audioSteered && !clock.displayLocked;
    // Trim is recorded only while audio steers and the display lock is off; otherwise 1.0 marks no
    // trim.
    staged.trim = steered ? (float)clock.trim : 1.0f;
    // -1 marks a filtered queue that is not yet valid.
    staged.filtQMs = clock.filterValid ? (float)clock.filteredQueue : -1.0f;
    staged.queuedMs = (float)emuAudioQueuedMs();
    staged.audio = steered ? 1 : 0;
    staged.refill = clock.refill ? 1 : 0;
    staged.mode = clock.displayLocked ? 1 : 0;
    staged.tickSeq = clock.displayLocked ? clock.tick : 0;
    staged.ticksDropped = clock.displayTicksMissed;
    staged.lockReason = (uint8_t)lockReasonCopy.load();
    perfTrace.stagedPending = true;
}

void App::traceUi(uint64_t takeNs, uint64_t serial, uint64_t swapStartNs, uint64_t swapEndNs)
{
    if (perfTrace.on()) {
        PerfUiRecord record;
        record.takeNs = takeNs;
        record.serial = serial;
        record.swap0Ns = swapStartNs;
        record.swap1Ns = swapEndNs;
        record.wakeNs = latchRecord.wakeNs;
        // The latch wait's end is kept only in threaded mode; inline it is recorded as 0.
        record.waitEndNs = emu.active() ? waitEndNs : 0;
        record.budgetNs = lateLatch.budgetNs();
        record.targetNs = latchRecord.targetNs;
        record.waitOverNs = latchRecord.overshootNs;
        record.waitEvents = latchRecord.events;
        record.locked = lateLatch.latched() ? 1 : 0;
        record.waitOverBy = latchRecord.overshootKind;
        perfTrace.addUi(record);
    }
    // The wait record is cleared even with tracing off, so the next turn's latch wait starts from
    // an empty record.
    latchRecord = LatchWaitRecord();
}

}  // namespace cx
