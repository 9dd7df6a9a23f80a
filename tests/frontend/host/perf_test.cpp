// The UI-frame profiler: the warm-up and the measured turns, the samples and
// their caps, the report's lines and percentiles, the CSV file, and the
// configuration label.
#include "host/perf.h"

#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A profiler on a counter that ticks once per millisecond, with a short
// warm-up so that tests drive it turn by turn.
struct PerfDriver {
    // The profiler under test; the tests read and set its public fields directly, with no
    // accessors in between.
    cx::Perf perf;
    // Each Turn moves this by loopMs cut to whole milliseconds by the uint64_t cast, so
    // Turn(16.6667) advances 16 ms and the sample shows 16.000.
    uint64_t clock = 1000; // ms

    // warmupFrames is set after setup, so it replaces whatever warm-up setup chose.
    explicit PerfDriver(uint32_t frames, uint32_t warmup = 2)
    {
        perf.setup(frames, false, 1000);
        perf.warmupFrames = warmup;
    }

    // One loop turn: the boundary at the clock, the phase marks and the
    // turn's inputs, then loopMs further milliseconds. True when the
    // boundary ended the measurement.
    bool Turn(double loopMs, uint64_t emuFrames = 1, uint64_t underrunTotal = 0, double pollMs = -1.0,
              double presentMs = -1.0)
    {
        // The boundary comes first: the turn that ends the measurement returns before adding
        // frames or laps, so it leaves no sample behind.
        if (perf.turnBoundary(clock))
            return true;
        // framesThisTurn counts every turn, but framesInWindow grows only while measuring, so
        // warm-up frames never reach the emulated-fps line.
        perf.framesThisTurn += emuFrames;
        if (perf.measuring())
            perf.framesInWindow += emuFrames;
        const uint64_t end = clock + (uint64_t)loopMs;
        // Phases 0 to 5 take equal shares of the turn.
        for (uint32_t phase = 0; phase < cx::Perf::kReportPhases; ++phase)
            perf.lapAt((cx::Perf::Phase)phase, clock + (end - clock) * (phase + 1) / cx::Perf::kReportPhases);
        // endTurn gets true for the swap flag (swap_sync 1 in the CSV) and the running underrun
        // total; latencies of -1 are left out of the latency averages.
        perf.endTurn(true, underrunTotal, pollMs, presentMs);
        // frameIndex counts turns after endTurn; a later test moves it back to warmupFrames before
        // adding phase time by hand.
        ++perf.frameIndex;
        clock = end;
        return false;
    }
};

TEST(Perf, PhaseNames)
{
    const char *names[] = {"events + input", "emulation step",           "gl texture upload",
                           "ui build + draw submit", "swap",          "sleep / pacing",
                           "  of step: retro_run only", "  of ui: shader chain", "  gpu total (glFinish)"};
    for (uint32_t phase = 0; phase < cx::Perf::PhaseCount; ++phase)
        EXPECT_STREQ(cx::Perf::phaseName(phase), names[phase]) << phase;
    // Index 9 is one past the nine names and gives an empty string.
    EXPECT_STREQ(cx::Perf::phaseName(9), "");
}

TEST(Perf, OffUnlessFramesAreAsked)
{
    cx::Perf perf;
    // Zero frames leaves the profiler off even with the second argument true.
    perf.setup(0, true, 1000);
    EXPECT_FALSE(perf.active);
    EXPECT_FALSE(perf.measuring());
    perf.lap(cx::Perf::PhaseSwap);
    EXPECT_EQ(perf.lapStart, 0u) << "no counter read while off";
    EXPECT_EQ(perf.reportText("x", 5000, -1), "");
}

TEST(Perf, WarmUpTurnsAreNotMeasuredAndTheEndComesAfterN)
{
    // Turns 0 and 1 are the warm-up at 1000 and 1100 ms, measuring starts at the boundary at 1200,
    // turns 2 to 4 are measured, and turn 5's boundary ends it (2 + 3).
    PerfDriver d(3, 2);
    // setup reserves exactly one sample per measured frame.
    EXPECT_EQ(d.perf.samples.capacity(), 3u);
    for (int turn = 0; turn < 5; ++turn)
        ASSERT_FALSE(d.Turn(turn < 2 ? 100.0 : 12.0)) << turn;
    EXPECT_TRUE(d.Turn(12.0)) << "turn warm-up + N ends it";
    ASSERT_EQ(d.perf.samples.size(), 3u);
    for (const cx::PerfSample &sample : d.perf.samples)
        EXPECT_DOUBLE_EQ(sample.loopMs, 12.0) << "no warm-up turn in the samples";
    // One emulated frame in each of the three measured turns.
    EXPECT_EQ(d.perf.framesInWindow, 3u);
    EXPECT_EQ(d.perf.measureStart, 1200u) << "the boundary of turn 2";
    // Six equal phase shares of 12 ms over three turns.
    EXPECT_DOUBLE_EQ(d.perf.phaseSum[cx::Perf::PhaseEvents], 6.0);
    // One pacing share is 12 / 6 = 2 ms in each turn, so the largest is 2.
    EXPECT_DOUBLE_EQ(d.perf.phaseMax[cx::Perf::PhasePacing], 2.0);
}

TEST(Perf, MeasuringAllocatesNothingPerTurn)
{
    // The storage and capacity are read before any turn and compared after the last, so pushing 50
    // samples must fit in what setup reserved.
    PerfDriver d(50, 1);
    const cx::PerfSample *storage = d.perf.samples.data();
    const size_t capacity = d.perf.samples.capacity();
    // The loop runs the warm-up turn, 50 measured turns and the turn whose boundary ends it.
    while (!d.Turn(16.0))
        ;
    EXPECT_EQ(d.perf.samples.size(), 50u);
    EXPECT_EQ(d.perf.samples.data(), storage);
    EXPECT_EQ(d.perf.samples.capacity(), capacity);
}

TEST(Perf, OneFrameHasItsSampleAsP50P99AndMax)
{
    // The 5 ms turn is the warm-up, the 7 ms turn is the one sample, and the 1 ms turn's boundary
    // ends the measurement before its time counts.
    PerfDriver d(1, 1);
    ASSERT_FALSE(d.Turn(5.0));
    ASSERT_FALSE(d.Turn(7.0));
    ASSERT_TRUE(d.Turn(1.0));
    // The window runs from 1005 to 1012 ms: 7 ms prints as 0.01 s, and 1000 / 7 gives 142.9 loop
    // fps.
    const std::string text = d.perf.reportText("game", d.clock, -1.0);
    EXPECT_NE(text.find("PERF game: 1 frames in 0.01 s (loop 142.9 fps)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PERF   loop iteration               avg   7.000 ms  p50  7.000  p99  7.000  max  7.000\n"),
              std::string::npos)
        << text;
}

TEST(Perf, PercentilesOfTheSortedLoopTimes)
{
    struct Case {
        uint32_t n;
        double p50, p99, max;
    };
    // Loop times 1..n ms given in reverse: index n/2 and min(floor(0.99 n), n-1).
    const Case cases[] = {{2, 2, 2, 2}, {10, 6, 10, 10}, {100, 51, 100, 100}, {200, 101, 199, 200}};
    // For n = 200 the sorted times put 101 ms at index 100 and 199 ms at index 198, so p99 falls
    // below max; for n = 2 both indices are 1 and hold 2 ms.
    for (const Case &c : cases) {
        PerfDriver d(c.n, 1);
        // A 1 ms warm-up turn comes first, then n turns of n down to 1 ms, then a turn that only
        // ends the measurement.
        ASSERT_FALSE(d.Turn(1.0));
        for (uint32_t i = c.n; i >= 1; --i)
            ASSERT_FALSE(d.Turn((double)i));
        ASSERT_TRUE(d.Turn(1.0));
        char line[160];
        // The expected text uses the same %6.3f widths as the report line.
        snprintf(line, sizeof line, "p50 %6.3f  p99 %6.3f  max %6.3f\n", c.p50, c.p99, c.max);
        const std::string text = d.perf.reportText("t", d.clock, -1.0);
        EXPECT_NE(text.find(line), std::string::npos) << c.n << "\n" << text;
    }
}

TEST(Perf, TheReportPrintsPhasesZeroToFiveAlwaysAndTheRestWhenUsed)
{
    // Turn 0 is the warm-up and turns 1 and 2 are measured with 2 emulated frames each: 4 frames
    // in 24 ms give 2000 / 24 = 83.3 loop fps and 4000 / 24 = 166.7 emulated fps.
    PerfDriver d(2, 1);
    // A set label becomes the report's first line.
    d.perf.label = "window 960x760 px, vsync on";
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(d.Turn(12.0, 2));
    ASSERT_TRUE(d.Turn(12.0));
    std::string text = d.perf.reportText("jag_ball", d.clock, -1.0);
    std::vector<std::string> lines = testtext::SplitLines(text);
    // Label, summary, emulated frames, the six phases 0 to 5, loop iteration and underruns make
    // eleven lines.
    ASSERT_GE(lines.size(), 11u) << text;
    EXPECT_EQ(lines[0], "PERF window 960x760 px, vsync on");
    EXPECT_EQ(lines[1], "PERF jag_ball: 2 frames in 0.02 s (loop 83.3 fps)");
    EXPECT_EQ(lines[2], "PERF   emulated 4 frames in the window = 166.7 emulated fps (real time is the core's own "
                        "rate, ~60)");
    EXPECT_EQ(lines[3], "PERF   events + input               avg   2.000 ms  max   2.000 ms");
    EXPECT_EQ(lines[8], "PERF   sleep / pacing               avg   2.000 ms  max   2.000 ms");
    EXPECT_EQ(lines[9], "PERF   loop iteration               avg  12.000 ms  p50 12.000  p99 12.000  max 12.000");
    EXPECT_EQ(lines[10], "PERF   audio underruns: 0");
    // Phases 6 to 8 got no time from Turn, so their lines stay out.
    EXPECT_EQ(text.find("retro_run"), std::string::npos);
    EXPECT_EQ(text.find("process CPU"), std::string::npos) << "no reading at the start";
    EXPECT_EQ(text.find("input latency"), std::string::npos);

    // Phases 6 to 8 appear once they hold time.
    d.perf.frameIndex = d.perf.warmupFrames;
    // The added time is averaged over the two measured frames: 3 / 2 = 1.5 ms and 1 / 2 = 0.5 ms,
    // with the single amounts as the maxima.
    d.perf.addPhase(cx::Perf::PhaseRetroRun, 3.0);
    d.perf.addPhase(cx::Perf::PhaseGpu, 1.0);
    text = d.perf.reportText("jag_ball", d.clock, -1.0);
    EXPECT_NE(text.find("PERF     of step: retro_run only    avg   1.500 ms  max   3.000 ms\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("PERF     gpu total (glFinish)       avg   0.500 ms  max   1.000 ms\n"), std::string::npos);
    // The shader chain phase got nothing, so it still has no line.
    EXPECT_EQ(text.find("shader chain"), std::string::npos);
}

TEST(Perf, LatencyUnderrunAndCpuLines)
{
    // The warm-up turn leaves an underrun total of 5; the measured totals 7, 7 and 10 add 2, 0 and
    // 3.
    PerfDriver d(3, 1);
    ASSERT_FALSE(d.Turn(10.0, 1, 5));
    // Poll latencies 2 and 4 give avg 3 and max 4; present latencies 8 and 12 give avg 10 and max
    // 12; each -1 adds no sample.
    ASSERT_FALSE(d.Turn(10.0, 1, 7, 2.0, -1.0));
    ASSERT_FALSE(d.Turn(10.0, 1, 7, -1.0, 8.0));
    ASSERT_FALSE(d.Turn(10.0, 1, 10, 4.0, 12.0));
    ASSERT_TRUE(d.Turn(10.0));
    // CPU goes from 1.0 to 1.012 s, which is 12 ms over a 30 ms window of three 10 ms turns:
    // 40.0%, printed as 0.01 s and 0.03 s.
    d.perf.cpuStart = 1.0;
    const std::string text = d.perf.reportText("t", d.clock, 1.012);
    EXPECT_NE(text.find("PERF   input latency (event -> core poll): avg 3.000 ms  max 4.000 ms  (2 samples)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PERF   input latency (event -> present): avg 10.000 ms  max 12.000 ms  (2 samples)\n"),
              std::string::npos);
    EXPECT_NE(text.find("PERF   audio underruns: 5\n"), std::string::npos) << "2 + 0 + 3 in the measured turns";
    EXPECT_NE(text.find("PERF   process CPU: 40.0% of one core (user+sys 0.01 s / wall 0.03 s)\n"), std::string::npos)
        << text;
}

class PerfCsv : public TempDirTest
{
};

TEST_F(PerfCsv, OneLinePerSampleWithCapsAndMissingLatencies)
{
    PerfDriver d(3, 1);
    ASSERT_FALSE(d.Turn(1.0));
    // The 16.6667 ms turn advances the clock by 16, so its row shows 16.000.
    ASSERT_FALSE(d.Turn(16.6667, 0, 0, 1.25, -1.0));
    // 300 emulated frames are written as 255, and the underrun step of 70000 as 65535; the next
    // turn's step from 70000 to 70001 writes 1.
    ASSERT_FALSE(d.Turn(2.0, 300, 70000, -1.0, 3.5));
    ASSERT_FALSE(d.Turn(4.0, 255, 70001));
    ASSERT_TRUE(d.Turn(1.0));
    ASSERT_TRUE(d.perf.writeCsv(Path("perf.csv")));
    EXPECT_EQ(ReadFile(Path("perf.csv")), "iter_ms,emu_frames,swap_sync,underruns,input_lat_ms,present_lat_ms\n"
                                          "16.000,0,1,0,1.250,-1.000\n"
                                          "2.000,255,1,65535,-1.000,3.500\n"
                                          "4.000,255,1,1,-1.000,-1.000\n");
}

TEST_F(PerfCsv, AFileThatCannotBeCreatedIsSkipped)
{
    // With no warm-up the first turn is measured and the second's boundary ends it.
    PerfDriver d(1, 0);
    ASSERT_FALSE(d.Turn(1.0));
    ASSERT_TRUE(d.Turn(1.0));
    // writeCsv returns false when the folder is missing, and the report is still built from the
    // same samples.
    EXPECT_FALSE(d.perf.writeCsv(Path("no/such/folder/perf.csv")));
    EXPECT_FALSE(d.perf.reportText("t", d.clock, -1).empty()) << "the report stands";
}

TEST(PerfLabel, DescribesTheConfiguration)
{
    cx::PerfLabelInput in;
    in.windowWidth = 960;
    in.windowHeight = 760;
    in.vsync = true;
    in.shader = "none";
    in.sourceWidth = 352;
    in.sourceHeight = 241;
    in.chainRuns = 4;
    in.chainReuses = 2;
    // The defaults left here print the emulation thread and late latch as off.
    EXPECT_EQ(cx::perfLabel(in), "window 960x760 px, vsync on, shader none, source 352x241, chain runs 4 reuses 2, "
                                 "emulation thread off, late latch off");

    in.threaded = true;
    in.latchShown = true;
    in.latched = true;
    in.latchMisses = 3;
    in.latchReleases = 1;
    // 1500000 ns prints as a pad of 1.50 ms.
    in.latchPadNs = 1500000;
    in.paceSteer = true;
    in.steeringSteps = 12;
    in.reasonToken = "settling";
    in.displayTicksMissed = 7;
    in.measuredPeriodNs = 16683350; // 59.94 Hz
    EXPECT_EQ(cx::perfLabel(in), "window 960x760 px, vsync on, shader none, source 352x241, chain runs 4 reuses 2, "
                                 "emulation thread on, late latch locked (misses 3, released 1, pad 1.50 ms), "
                                 "pace steering on (12 steps), frame pacing jaguar rate (mode A, settling, ticks "
                                 "dropped 7, display 59.940 Hz)");

    // Fields not changed here carry over, so the 12 steering steps, 7 dropped ticks and thread on
    // still print; a period of 0 prints as 0.0000 Hz.
    in.vsync = false;
    in.shader = "crt";
    in.latchShown = false;
    in.paceSteer = false;
    in.matchDisplay = true;
    in.displayLocked = true;
    in.refreshesPerFrame = 2;
    in.reasonToken = "locked";
    in.measuredPeriodNs = 0;
    EXPECT_EQ(cx::perfLabel(in), "window 960x760 px, vsync off, shader crt, source 352x241, chain runs 4 reuses 2, "
                                 "emulation thread on, late latch off, pace steering off (12 steps), frame pacing "
                                 "match display (mode B, k=2, locked, ticks dropped 7, display 0.0000 Hz)");
}

}  // namespace
