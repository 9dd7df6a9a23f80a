// The frame-timing report and the pacing trace at application level with
// the scripted core and SDL's dummy drivers: set-up from the command line,
// the turn boundary with its report and files, the probes, the latency
// samples and the trace records of both emulation paths.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "host/emu_pacing.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/sdl_clock_age.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <stdlib.h>

#include <mutex>
#include <string>

namespace {

// Fixture for the timing report. Each test starts without CX_PERF_TRACE and CX_PERF_CSV, and sets
// only the ones it needs.
class AppPerf : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // The trace and the CSV follow the environment, so a value left in the shell that runs the
        // tests would switch them on here.
        unsetenv("CX_PERF_TRACE");
        unsetenv("CX_PERF_CSV");
    }
    void TearDown() override
    {
        // Cleared again so that a variable a test set does not reach the next test.
        unsetenv("CX_PERF_TRACE");
        unsetenv("CX_PERF_CSV");
        CoreHostTest::TearDown();
    }

    void Start(cx::App &app) { StartHeadlessApp(app, Path("data")); }

    // Profiles n turns after a warm-up of `warmup`.
    static void Profile(cx::App &app, uint32_t n, uint32_t warmup, cx::CliArgs args = cx::CliArgs())
    {
        // perfSetup reads the frame count from the arguments, so the count is set before the call.
        args.perfFrames = n;
        app.perfSetup(args);
        // Set after perfSetup, so it replaces whatever warm-up the setup chose. Buffers reserved
        // during setup are not resized.
        app.perf.warmupFrames = warmup;
    }

    // Loop turns as the interactive loop takes them, at most `turns`; the
    // number taken before the report ended the loop.
    static uint32_t Turns(cx::App &app, uint32_t turns)
    {
        // One iteration stands for one pass of the interactive loop: check the boundary, count a
        // frame, sample.
        for (uint32_t i = 0; i < turns; ++i) {
            // perfTurn returns true once the report has printed and the loop should end. i is then
            // the number of turns completed before the report.
            if (app.perfTurn())
                return i;
            // Every turn counts one frame. Only turns inside the measurement window add to
            // framesInWindow, which the report divides by.
            app.perf.framesThisTurn += 1;
            if (app.perf.measuring())
                app.perf.framesInWindow += 1;
            // Closes the turn, taking its timing, latencies and underruns as one sample.
            app.perfSample();
        }
        return turns;
    }
};

TEST_F(AppPerf, SetUpFollowsTheCommandLine)
{
    cx::App app;
    Start(app);
    cx::CliArgs args;
    args.perfGpu = true;
    args.perfPause = true;
    args.perfHalt = true;
    args.perfInput = true;
    args.perfNoReuse = true;
    args.perfShaderOut = {640, 480};
    Profile(app, 60, 120, args);
    EXPECT_TRUE(app.perf.active);
    EXPECT_TRUE(app.perf.gpuFinish);
    EXPECT_TRUE(app.perf.pauseProbe);
    EXPECT_TRUE(app.perf.haltProbe);
    EXPECT_TRUE(app.perf.inputProbe);
    EXPECT_EQ(app.perf.frames, 60u);
    // The sample buffer is reserved to exactly the measured frame count, so measuring does not
    // grow it.
    EXPECT_EQ(app.perf.samples.capacity(), 60u);
    EXPECT_EQ(app.perf.shaderOutWidth, 640u);
    EXPECT_EQ(app.perf.shaderOutHeight, 480u);
    // perfNoReuse is applied to the video chain itself, not only stored in perf.
    EXPECT_FALSE(app.video.chain.reuseOutput);
    EXPECT_EQ(app.perf.frequency, app.perfFrequency);
    // Every probe flag is set, yet the trace stays off because it depends only on the environment
    // variable.
    EXPECT_FALSE(app.perfTrace.on()) << "no CX_PERF_TRACE";
}

TEST_F(AppPerf, TheTraceNeedsPerfFrames)
{
    setenv("CX_PERF_TRACE", Path("trace").c_str(), 1);
    {
        cx::App app;
        Start(app);
        // A frame count of 0 leaves profiling off. The trace then stays off even though
        // CX_PERF_TRACE names a path.
        Profile(app, 0, 120);
        EXPECT_FALSE(app.perf.active);
        EXPECT_FALSE(app.perfTrace.on());
    }
    cx::App app;
    Start(app);
    Profile(app, 10, 120);
    EXPECT_TRUE(app.perfTrace.on());
    // Emulation records are reserved for 250 turns, four per turn. With 10 frames that is 10 +
    // 240, matching the 1 + 240 the UI records stop at in the last test.
    EXPECT_EQ(app.perfTrace.emuRecords.size(), 250u * 4u);
    EXPECT_GE(app.perfTrace.uiRecords.capacity(), 250u);
}

TEST_F(AppPerf, TheReportEndsTheLoopWithItsFiles)
{
    setenv("CX_PERF_TRACE", Path("trace").c_str(), 1);
    setenv("CX_PERF_CSV", Path("perf.csv").c_str(), 1);
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("game.j64"));
    // With 2 warm-up turns and 1 measured turn, the fourth check of the boundary reports. Turns
    // returns 3 because turns 0 and 1 warm up, turn 2 is measured and perfTurn ends the loop at i
    // = 3.
    Profile(app, 1, 2);
    testing::internal::CaptureStdout();
    const uint32_t turns = Turns(app, 50);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(turns, 3u) << "warm-up 2, then one measured turn";
    // rfind from position 0 checks that the report starts the output, not merely that the text
    // appears in it.
    EXPECT_EQ(out.rfind("PERF window ", 0), 0u) << out;
    EXPECT_NE(out.find("PERF game: 1 frames in "), std::string::npos) << out;
    EXPECT_NE(out.find("PERF   emulated 1 frames in the window"), std::string::npos) << out;
    // The app was started inline and without the late latch, and the report states both.
    EXPECT_NE(out.find(", emulation thread off, late latch off\n"), std::string::npos) << out;
    // Each of the kReportPhases phases gets its own line under its phaseName.
    for (uint32_t phase = 0; phase < cx::Perf::kReportPhases; ++phase)
        EXPECT_NE(out.find(std::string("PERF   ") + cx::Perf::phaseName(phase)), std::string::npos) << phase;
    EXPECT_NE(out.find("PERF   process CPU: "), std::string::npos) << out;
    EXPECT_NE(out.find("PERF   audio underruns: 0\n"), std::string::npos) << out;
    // The CSV begins with its header, one column per per-turn value that perfSample takes.
    EXPECT_EQ(ReadFile(Path("perf.csv")).rfind("iter_ms,emu_frames,swap_sync,underruns,input_lat_ms,present_lat_ms\n", 0),
              0u);
    // Both trace files are named from the CX_PERF_TRACE prefix with -emu.csv and -ui.csv appended.
    EXPECT_TRUE(Exists(Path("trace-emu.csv")));
    EXPECT_TRUE(Exists(Path("trace-ui.csv")));
}

TEST_F(AppPerf, UnwritableFilesAreSkippedAndTheReportStillPrints)
{
    // Both files point into a folder that does not exist and is never created.
    setenv("CX_PERF_TRACE", Path("missing/trace").c_str(), 1);
    setenv("CX_PERF_CSV", Path("missing/perf.csv").c_str(), 1);
    cx::App app;
    Start(app);
    Profile(app, 1, 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // With no warm-up, turn 0 is measured and the check at i = 1 reports.
    EXPECT_EQ(Turns(app, 10), 1u);
    const std::string out = testing::internal::GetCapturedStdout();
    // A file that cannot be opened is dropped without a message, and stdout still gets the whole
    // report.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "skipped without a message";
    EXPECT_NE(out.find("PERF   audio underruns: 0\n"), std::string::npos) << out;
    // Writing the files never creates their folder.
    EXPECT_FALSE(Exists(Path("missing")));
}

TEST_F(AppPerf, AQuitBeforeTheMeasurementEndsPrintsNoReport)
{
    cx::App app;
    Start(app);
    // The window of 1000 frames cannot close within 200 turns, so the loop is never ended by the
    // report.
    Profile(app, 1000, 2);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Turns(app, 200), 200u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // 200 turns less three gives 197: sampling begins one turn after the two warm-up turns.
    EXPECT_EQ(app.perf.samples.size(), 197u);
}

TEST_F(AppPerf, ThePauseProbePausesAtTurnThirty)
{
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("game.j64"));
    cx::CliArgs args;
    args.perfPause = true;
    // The warm-up is 120 turns, yet the pause comes at turn 30, so the probe counts turns from the
    // start and not from the end of warm-up.
    Profile(app, 1000, 120, args);
    // Captured only to keep the probe's log out of the test output.
    testing::internal::CaptureStderr();
    // Turns 0 to 29 run unpaused, and turn 30 is the one that pauses.
    Turns(app, 30);
    EXPECT_FALSE(app.paused);
    Turns(app, 1);
    EXPECT_TRUE(app.paused) << "at turn 30";
    // Forty more turns leave it paused, so the probe acts one time only.
    Turns(app, 40);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.paused) << "once";
}

TEST_F(AppPerf, TheHaltProbeSaysWhatItCould)
{
    // Runs once without a debugger to halt with and once with one.
    for (const bool available : {false, true}) {
        cx::App app;
        Start(app);
        OpenQuietly(app, cartridge("game.j64"));
        cx::CliArgs args;
        args.perfHalt = true;
        Profile(app, 1000, 2, args);
        // The halt can be requested only when the table is attached and content is loaded.
        app.debug.tableAttached = available;
        app.debug.contentLoaded = available;
        testing::internal::CaptureStderr();
        // No output through the warm-up and the 120 turns that follow it.
        Turns(app, 2 + 120);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing before warm-up + 120";
        testing::internal::CaptureStderr();
        // The request comes on the next turn. Without a debugger the probe says so instead of
        // halting.
        Turns(app, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  available ? "[perf] halt requested\n" : "[perf] halt unavailable\n");
        testing::internal::CaptureStderr();
        // 119 + 1 + 179 turns pass between the request and the report of the halt state.
        Turns(app, 119);
        // The probe reports this flag as halted=, so without a debugger it stays 0.
        app.debug.halted = available; // the debugger's halt
        Turns(app, 1);
        Turns(app, 179);
        // Every debugger tool is opened (all nine are built), then the report.
        std::string opened;
        // The expected log has one open line per entry of kTools, in kTools order, before the
        // halted line.
        for (const cx::DebugToolName &tool : cx::kTools) {
            const std::string id = tool.id;
            opened += "[app] tool " + id + " open=1 (halted)\n";
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  opened + "[perf] halted=" + (available ? "1" : "0") + "\n");
        testing::internal::CaptureStderr();
        // One turn later the probe resumes and reports the same state as resumed=.
        Turns(app, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("[perf] resumed=") + (available ? "1" : "0") + "\n");
        // The tool windows' state outlives the App: closed again, so that a
        // later test's window does not show them.
        app.debug.closeAllTools("closed");
    }
}

TEST_F(AppPerf, TheInputProbePressesAndReleasesF24)
{
    cx::App app;
    Start(app);
    // Emptied first, so the two events read below can only come from the probe.
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    const uint64_t before = SDL_GetTicksNS();
    // It has the SDL timer callback shape: the window id travels as the user pointer, and
    // returning 0 ends the timer after one press.
    EXPECT_EQ(cx::App::perfInputKey((void *)(uintptr_t)7, 0, 1000), 0u) << "no repeat";
    SDL_PumpEvents();
    SDL_Event events[2];
    // Both events come from one call, press first, then release.
    ASSERT_EQ(SDL_PeepEvents(events, 2, SDL_GETEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP), 2);
    EXPECT_EQ(events[0].type, (uint32_t)SDL_EVENT_KEY_DOWN);
    EXPECT_EQ(events[1].type, (uint32_t)SDL_EVENT_KEY_UP);
    for (const SDL_Event &e : events) {
        EXPECT_EQ(e.key.scancode, SDL_SCANCODE_F24);
        EXPECT_EQ(e.key.windowID, 7u);
        EXPECT_GE(e.key.timestamp, before);
    }
    EXPECT_TRUE(events[0].key.down);
    EXPECT_FALSE(events[1].key.down);
    // Press and release share one time stamp, so each latency sample is measured from the press.
    EXPECT_EQ(events[0].key.timestamp, events[1].key.timestamp);

    // The router keeps the press's time stamp for the latency samples.
    app.pendingKeyNs = 0;
    // Routing the press stores its stamp in pendingKeyNs, which the inline poll or publishInput
    // later consumes.
    app.handleEvent(events[0], true);
    EXPECT_EQ(app.pendingKeyNs, events[0].key.timestamp);
}

TEST_F(AppPerf, InputLatencySamplesAreRecentAndBeforeTheReading)
{
    cx::App app;
    Start(app);
    struct Case {
        const char *name;
        // Each case sets a stamp relative to SDL's clock and expects whether noteInputLatency
        // keeps a sample.
        int64_t msAgo; // negative: in the future; 0: no stamp
        bool sample;
    };
    const Case cases[] = {
        {"none", 0, false},
        {"2 ms ago", 2, true},
        {"in the future", -1000, false},
        {"300 ms ago", 300, false},
    };
    for (const Case &c : cases) {
        // Reset for each case so that the count and sum below reflect that case alone.
        app.inputLatencySumNs = 0;
        app.inputLatencyCount = 0;
        uint64_t stamp = 0;
        if (c.msAgo > 0)
            stamp = SdlTicksAgoNs((uint64_t)c.msAgo);
        else if (c.msAgo < 0)
            stamp = SDL_GetTicksNS() + (uint64_t)(-c.msAgo) * 1000000;
        // Returns the latency it added to the sum, or 0 when the stamp is absent, in the future or
        // too old; 300 ms counts as too old.
        const uint64_t latency = app.noteInputLatency(stamp);
        EXPECT_EQ(latency != 0, c.sample) << c.name;
        EXPECT_EQ(app.inputLatencyCount.load(), c.sample ? 1u : 0u) << c.name;
        EXPECT_EQ(app.inputLatencySumNs.load(), latency) << c.name;
        // A stamp 2 ms old gives at least 2,000,000 ns.
        EXPECT_GE(latency, c.sample ? 2000000u : 0u) << c.name;
    }
}

TEST_F(AppPerf, TheEndOfATurnTakesTheLatenciesAndUnderruns)
{
    cx::App app;
    Start(app);
    Profile(app, 100, 0);
    // Two samples totalling 6 ms: the turn reports their mean, 3 ms, and clears the count.
    app.inputLatencySumNs = 6000000;
    app.inputLatencyCount = 2;
    // Raised by 3 from whatever it already held. The turn reports 3, the rise, and the next turn
    // reports 0.
    app.audio.underruns = app.audio.underruns.load() + 3;
    // Inline: the stamp the poll kept is presented.
    app.inputToPresentNs = SdlTicksAgoNs(5);
    // Presenting consumes the stamp: one present latency of at least 5 ms, and the stamp cleared
    // so it is not counted twice.
    app.notePresented(SDL_GetTicksNS());
    EXPECT_EQ(app.inputToPresentNs, 0u);
    EXPECT_EQ(app.perf.presentCount, 1u);
    app.perfSample();
    EXPECT_DOUBLE_EQ(app.perf.pollLatencyMs, 3.0);
    EXPECT_GE(app.perf.presentLatencyMs, 5.0);
    EXPECT_EQ(app.perf.underrunsThisTurn, 3u);
    EXPECT_EQ(app.inputLatencyCount.load(), 0u);
    EXPECT_EQ(app.perf.presentCount, 0u);
    // perfSample resets the present count and advances frameIndex by one for each turn.
    EXPECT_EQ(app.perf.frameIndex, 1u);

    // A stale stamp is dropped but cleared; a turn without samples has -1.
    app.inputToPresentNs = SdlTicksAgoNs(400);
    app.notePresented(SDL_GetTicksNS());
    EXPECT_EQ(app.inputToPresentNs, 0u);
    app.perfSample();
    // -1 marks a turn without samples, so an average of zero is never reported.
    EXPECT_DOUBLE_EQ(app.perf.pollLatencyMs, -1.0);
    EXPECT_DOUBLE_EQ(app.perf.presentLatencyMs, -1.0);
    EXPECT_EQ(app.perf.underrunsThisTurn, 0u);
}

TEST_F(AppPerf, ThreadedInputTravelsWithThePublishedSnapshot)
{
    cx::App app;
    Start(app);
    Profile(app, 100, 0);
    // A press 3 ms old waiting to be handed to the emulation thread.
    app.pendingKeyNs = SdlTicksAgoNs(3);
    const uint64_t stamp = app.pendingKeyNs;
    // Publishing moves the stamp in three places: inputPublishNs, the latency queue as the queue
    // entry's second member, and the hand-over read by the emulation thread.
    app.publishInput();
    EXPECT_EQ(app.pendingKeyNs, 0u);
    EXPECT_EQ(app.inputPublishNs, stamp) << "the emulation thread's poll measures it";
    ASSERT_EQ(app.latencyQueue.size(), 1u);
    EXPECT_EQ(app.latencyQueue.front().second, stamp);
    {
        // Read under the hand-over's mutex, as the emulation thread reads it.
        std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
        EXPECT_EQ(app.inputHandOver.stamp, stamp);
    }
    // Without a new event nothing more is queued.
    app.publishInput();
    EXPECT_EQ(app.latencyQueue.size(), 1u);
}

TEST_F(AppPerf, APacedFrameCompletesTheStagedRecord)
{
    setenv("CX_PERF_TRACE", Path("trace").c_str(), 1);
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("game.j64"));
    Profile(app, 10, 120);
    // Copied into the next emulation record's lockReason.
    app.lockReasonCopy = 5;
    cx::PacingClock clock;
    clock.audioSteered = true;
    clock.trim = 1.004;
    clock.filterValid = true;
    clock.filteredQueue = 62.5;
    clock.refill = true;
    clock.displayTicksMissed = 9;
    // 0.002 s late is staged as 2,000,000 ns, and the next frame completes the record.
    app.tracePaced(0.002, clock);
    EXPECT_TRUE(app.perfTrace.stagedPending);
    EXPECT_EQ(app.perfTrace.stagedLateNs, 2000000u);
    // The frame's start is held to SDL's clock, which may be younger than
    // the lateness right after SDL_Init (see the last case).
    WaitForSdlClockNs(3000000);
    app.emuRunOneFrame();
    EXPECT_FALSE(app.perfTrace.stagedPending);
    ASSERT_EQ(app.perfTrace.emuCount(), 1u);
    const cx::PerfEmuRecord &r = app.perfTrace.emuRecords[0];
    EXPECT_EQ(r.startNs - r.dueNs, 2000000u);
    EXPECT_GE(r.endNs, r.startNs);
    EXPECT_EQ(r.serial, app.host.frameSerial);
    EXPECT_FLOAT_EQ(r.trim, 1.004f);
    EXPECT_FLOAT_EQ(r.filtQMs, 62.5f);
    // audio and refill follow the clock's flags. mode 0 means not display-locked, and ticksDropped
    // takes displayTicksMissed.
    EXPECT_EQ(r.audio, 1);
    EXPECT_EQ(r.refill, 1);
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.tickSeq, 0u);
    EXPECT_EQ(r.ticksDropped, 9u);
    EXPECT_EQ(r.lockReason, 5);

    // Locked to the display: no trim, the refresh recorded; a late start of
    // nothing counts as on time.
    clock.displayLocked = true;
    clock.tick = 777;
    clock.filterValid = false;
    // Negative lateness, 0.5 s early, gives a due time equal to the start.
    app.tracePaced(-0.5, clock);
    app.emuRunOneFrame();
    ASSERT_EQ(app.perfTrace.emuCount(), 2u);
    const cx::PerfEmuRecord &locked = app.perfTrace.emuRecords[1];
    EXPECT_EQ(locked.dueNs, locked.startNs);
    EXPECT_FLOAT_EQ(locked.trim, 1.0f);
    // With filterValid false the filtered queue is recorded as -1.
    EXPECT_FLOAT_EQ(locked.filtQMs, -1.0f);
    EXPECT_EQ(locked.audio, 0);
    EXPECT_EQ(locked.mode, 1);
    EXPECT_EQ(locked.tickSeq, 777u);

    // A frame nothing paced (an advance) is due when it starts.
    app.emuRunOneFrame();
    ASSERT_EQ(app.perfTrace.emuCount(), 3u);
    EXPECT_EQ(app.perfTrace.emuRecords[2].dueNs, app.perfTrace.emuRecords[2].startNs);
    EXPECT_EQ(app.perfTrace.emuRecords[2].mode, 0);

    // A lateness longer than the clock has run is held to the clock's start.
    clock.displayLocked = false;
    // A lateness of 10^6 s exceeds the clock's age, so dueNs is held at 0.
    app.tracePaced(1e6, clock);
    app.emuRunOneFrame();
    ASSERT_EQ(app.perfTrace.emuCount(), 4u);
    EXPECT_GT(app.perfTrace.emuRecords[3].startNs, 0u);
    EXPECT_EQ(app.perfTrace.emuRecords[3].dueNs, 0u);
}

TEST_F(AppPerf, WithoutTheTraceNothingIsStagedOrStored)
{
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("game.j64"));
    Profile(app, 10, 120);
    // Without CX_PERF_TRACE the trace neither stages nor stores records, although profiling is
    // active.
    app.tracePaced(0.001, cx::PacingClock());
    EXPECT_FALSE(app.perfTrace.stagedPending);
    app.emuRunOneFrame();
    EXPECT_EQ(app.perfTrace.emuCount(), 0u);
    // traceUi clears the wait record even when it stores nothing.
    app.latchRecord.events = 4;
    app.traceUi(1, 2, 3, 4);
    EXPECT_TRUE(app.perfTrace.uiRecords.empty());
    EXPECT_EQ(app.latchRecord.events, 0u) << "the wait record is cleared in every case";
}

TEST_F(AppPerf, InlineFramesAreTracedWithTheLastOnesFillTime)
{
    setenv("CX_PERF_TRACE", Path("trace").c_str(), 1);
    cx::App app;
    Start(app);
    OpenQuietly(app, cartridge("game.j64"));
    Profile(app, 10, 0);
    // Of three frames, the first two are stored at once and the last is held for the fill that
    // follows.
    app.runInlineFrames(3);
    EXPECT_EQ(app.perfTrace.emuCount(), 2u) << "all but the last at once";
    EXPECT_TRUE(app.perfTrace.holding);
    // At least a whole period of credit: stepEmulation runs its frames and
    // then fills the views, which stores the held last one. How many frames
    // the credit buys depends on how long this thread was held up here, so
    // the records are counted against the frames that ran.
    app.perfTrace.holding = false;
    const size_t before = app.perfTrace.emuCount();
    const uint32_t framesBefore = app.perf.framesThisTurn;
    // Moving lastStep 20 ms back gives stepEmulation at least one period of credit.
    app.inlineClock.lastStep = app.now() - 0.02;
    app.stepEmulation();
    // The number of frames run depends on scheduling, so the records are compared with the frames
    // actually run.
    const uint32_t ran = app.perf.framesThisTurn - framesBefore;
    ASSERT_GE(ran, 1u);
    EXPECT_EQ(app.perfTrace.emuCount(), before + ran);
    EXPECT_FALSE(app.perfTrace.holding);
    const cx::PerfEmuRecord &r = app.perfTrace.emuRecords[app.perfTrace.emuCount() - 1];
    EXPECT_EQ(r.dueNs, r.startNs);
    EXPECT_FLOAT_EQ(r.trim, 1.0f);
    // Inline records have no filter, so the filtered value repeats the queued one and the trim is
    // 1.
    EXPECT_EQ(r.filtQMs, r.queuedMs);
    EXPECT_EQ(r.serial, app.host.frameSerial) << "the last frame's record is stored last";
}

TEST_F(AppPerf, UiRecordsTakeTheLastWaitAndStopAtTheReservation)
{
    setenv("CX_PERF_TRACE", Path("trace").c_str(), 1);
    cx::App app;
    Start(app);
    // One measured frame after 120 warm-up turns, so the UI records are reserved for 1 + 240.
    Profile(app, 1, 120);
    app.latchRecord.wakeNs = 500;
    app.latchRecord.targetNs = 600;
    app.latchRecord.events = 3;
    app.latchRecord.overshootNs = 70;
    app.latchRecord.overshootKind = 2;
    // Set, yet the record stores 0, because this app runs inline.
    app.waitEndNs = 550;
    app.traceUi(100, 9, 200, 300);
    ASSERT_EQ(app.perfTrace.uiRecords.size(), 1u);
    const cx::PerfUiRecord &r = app.perfTrace.uiRecords[0];
    EXPECT_EQ(r.takeNs, 100u);
    EXPECT_EQ(r.serial, 9u);
    EXPECT_EQ(r.swap0Ns, 200u);
    EXPECT_EQ(r.swap1Ns, 300u);
    EXPECT_EQ(r.wakeNs, 500u);
    EXPECT_EQ(r.targetNs, 600u);
    EXPECT_EQ(r.waitEvents, 3u);
    EXPECT_EQ(r.waitOverNs, 70u);
    EXPECT_EQ(r.waitOverBy, 2);
    EXPECT_EQ(r.waitEndNs, 0u) << "inline";
    // The budget is read from lateLatch when the record is taken.
    EXPECT_EQ(r.budgetNs, app.lateLatch.budgetNs());
    // Taking the record clears the wait record, so the next turn starts from zero.
    EXPECT_EQ(app.latchRecord.wakeNs, 0u);
    EXPECT_EQ(app.latchRecord.overshootKind, 0);

    // 300 more calls, yet the records stop at the 241 reserved and the buffer is never grown.
    for (int i = 0; i < 300; ++i)
        app.traceUi(1, 0, 2, 3);
    EXPECT_EQ(app.perfTrace.uiRecords.size(), 241u) << "1 + 240 turns reserved";
}

}  // namespace
