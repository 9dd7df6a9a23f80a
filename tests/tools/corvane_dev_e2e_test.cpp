// The developer aids of the windowed program with the real core on a real X
// display (Xvfb with Mesa's software OpenGL): the frame-timing report of
// --perf-frames with its CSV and pacing-trace files, and reload on change of
// a program rewritten while it runs. Also, headless, what --break and --watch
// make of their texts on a cartridge the test writes and of symbol names in
// COFF and DRI programs, and, windowed, the CPU debugger that a --break halt
// opens over the picture.
#include "tests/frontend/debug/symbol_file_fixture.h"
#include "tests/support/content_helpers.h"
#include "tests/support/env_var.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/shot_windows.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

std::string DevE2eAll(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

// The three figures of the loop-iteration line: p50, p99 and max.
bool DevE2eLoopFigures(const std::string &line, double &p50, double &p99, double &max)
{
    static const std::regex pattern(
        R"(PERF   loop iteration {15}avg +[0-9]+\.[0-9]{3} ms  p50 +([0-9]+\.[0-9]{3})  p99 +([0-9]+\.[0-9]{3})  max +([0-9]+\.[0-9]{3}))");
    std::smatch m;
    if (!std::regex_match(line, m, pattern))
        return false;
    p50 = std::stod(m[1]);
    p99 = std::stod(m[2]);
    max = std::stod(m[3]);
    return true;
}

class CorvaneDev : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run the tests under xvfb-run";
    }

    toolrun::Output Profile(const std::string &frames)
    {
        return toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", Path("data"), kHomebrew + "/jag_ball.j64", "--perf-frames",
                                          frames});
    }

    ScopedEnvVar audio_{"SDL_AUDIO_DRIVER", "dummy"};
    ScopedEnvVar csv_{"CX_PERF_CSV", nullptr};
    ScopedEnvVar trace_{"CX_PERF_TRACE", nullptr};
};

TEST_F(CorvaneDev, PerfFramesReportsSixtyMeasuredFrames)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    ScopedEnvVar csvFile("CX_PERF_CSV", Path("perf.csv").c_str());
    ScopedEnvVar traceBase("CX_PERF_TRACE", Path("trace").c_str());
    const toolrun::Output run = Profile("60");
    const std::string out = DevE2eAll(run.lines);
    ASSERT_EQ(run.exitCode, 0) << out << DevE2eAll(run.errLines);

    const std::vector<std::string> perf = run.Starting("PERF");
    ASSERT_GE(perf.size(), 11u) << out;
    EXPECT_TRUE(std::regex_match(perf[0], std::regex(R"(PERF window 960x760 px, vsync (on|off), shader [^,]+, source [0-9]+x[0-9]+, chain runs [0-9]+ reuses [0-9]+, emulation thread on, late latch .*, pace steering (on|off) \([0-9]+ steps\), frame pacing (jaguar rate|match display) \(mode .*, ticks dropped [0-9]+, display [0-9.]+ Hz\))")))
        << perf[0];
    EXPECT_TRUE(std::regex_match(perf[1], std::regex(R"(PERF jag_ball: 60 frames in [0-9]+\.[0-9]{2} s \(loop [0-9]+\.[0-9] fps\))")))
        << perf[1];
    EXPECT_TRUE(std::regex_match(perf[2], std::regex(R"(PERF   emulated [0-9]+ frames in the window = [0-9]+\.[0-9] emulated fps \(real time is the core's own rate, ~60\))")))
        << perf[2];
    const char *phases[] = {"events + input", "emulation step", "gl texture upload", "ui build + draw submit", "swap",
                            "sleep / pacing"};
    for (size_t i = 0; i < 6; ++i) {
        char prefix[64];
        snprintf(prefix, sizeof prefix, "PERF   %-28s avg ", phases[i]);
        EXPECT_EQ(perf[3 + i].rfind(prefix, 0), 0u) << perf[3 + i];
    }
    double p50 = 0, p99 = 0, max = 0;
    EXPECT_TRUE(DevE2eLoopFigures(run.One("PERF   loop iteration"), p50, p99, max)) << out;
    EXPECT_LE(p50, p99);
    EXPECT_LE(p99, max);
    EXPECT_TRUE(std::regex_match(run.One("PERF   process CPU: "),
                                 std::regex(R"(PERF   process CPU: [0-9.]+% of one core \(user\+sys [0-9.]+ s / wall [0-9.]+ s\))")))
        << out;
    EXPECT_TRUE(std::regex_match(run.One("PERF   audio underruns: "), std::regex(R"(PERF   audio underruns: [0-9]+)")));

    // The CSV: one line per measured frame.
    std::vector<std::string> csv = testtext::SplitLines(ReadFile(Path("perf.csv")));
    ASSERT_EQ(csv.size(), 61u);
    EXPECT_EQ(csv[0], "iter_ms,emu_frames,swap_sync,underruns,input_lat_ms,present_lat_ms");
    for (size_t i = 1; i < csv.size(); ++i)
        EXPECT_TRUE(std::regex_match(csv[i], std::regex(R"([0-9]+\.[0-9]{3},[0-9]+,[01],[0-9]+,-?[0-9]+\.[0-9]{3},-?[0-9]+\.[0-9]{3})")))
            << csv[i];

    // The trace: a UI row per turn (warm-up included) and emulated frames.
    const std::vector<std::string> ui = testtext::SplitLines(ReadFile(Path("trace-ui.csv")));
    ASSERT_GE(ui.size(), 2u);
    EXPECT_EQ(ui[0], "take_ns,serial,swap0_ns,swap1_ns,wake_ns,wait_end_ns,budget_ns,target_ns,locked,wait_events,"
                     "wait_over_ns,wait_over_by");
    EXPECT_LE(ui.size(), 1u + 60u + 240u);
    const std::vector<std::string> emu = testtext::SplitLines(ReadFile(Path("trace-emu.csv")));
    ASSERT_GE(emu.size(), 2u) << "emulated frames were traced";
    EXPECT_EQ(emu[0], "due_ns,start_ns,end_ns,serial,trim,filt_q_ms,queued_ms,audio,refill,fill_ns,mode,tick_seq,"
                      "ticks_dropped,lock_reason");
    EXPECT_TRUE(std::regex_match(emu[1], std::regex(R"([0-9]+,[0-9]+,[0-9]+,[0-9]+,[0-9]+\.[0-9]{6},-?[0-9]+\.[0-9]{3},-?[0-9]+\.[0-9]{3},[01],[01],[0-9]+,[01],[0-9]+,[0-9]+,[0-7])")))
        << emu[1];
}

TEST_F(CorvaneDev, OneProfiledFrameIsItsOwnPercentiles)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const toolrun::Output run = Profile("1");
    ASSERT_EQ(run.exitCode, 0) << DevE2eAll(run.errLines);
    EXPECT_EQ(run.Starting("PERF jag_ball: 1 frames in ").size(), 1u) << DevE2eAll(run.lines);
    double p50 = 0, p99 = 0, max = 0;
    ASSERT_TRUE(DevE2eLoopFigures(run.One("PERF   loop iteration"), p50, p99, max)) << DevE2eAll(run.lines);
    EXPECT_EQ(p50, max);
    EXPECT_EQ(p99, max);
    EXPECT_FALSE(std::filesystem::exists(Path("trace-ui.csv"))) << "no trace without CX_PERF_TRACE";
}

TEST_F(CorvaneDev, PerfInputMeasuresTheLatencyOfItsKeyPresses)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    for (const char *thread : {"on", "off"}) {
        const toolrun::Output run =
            toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", Path("data"), kHomebrew + "/jag_ball.j64", "--perf-frames", "150",
                                       "--perf-input", "--emu-thread", thread});
        ASSERT_EQ(run.exitCode, 0) << thread << DevE2eAll(run.errLines);
        for (const char *kind : {"event -> core poll", "event -> present"}) {
            const std::string line = run.One(std::string("PERF   input latency (") + kind + "): ");
            // A press shown more than 250 ms later is no sample: on a machine
            // so loaded that the loop runs below ~10 fps no press reaches the
            // screen in time, and the report rightly has no present line.
            double p50 = 0, p99 = 0, max = 0;
            if (line.empty() && std::string(kind) == "event -> present" &&
                DevE2eLoopFigures(run.One("PERF   loop iteration"), p50, p99, max) && p50 > 80.0)
                continue;
            EXPECT_TRUE(std::regex_match(line, std::regex(R"(PERF   input latency \(event -> (core poll|present)\): avg [0-9]+\.[0-9]{3} ms  max [0-9]+\.[0-9]{3} ms  \([1-9][0-9]* samples\))")))
                << thread << ": " << kind << "\n" << DevE2eAll(run.lines);
        }
    }
}

TEST_F(CorvaneDev, PerfHaltHaltsTheGameAndResumesIt)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    // Enough turns to reach the halt report and the resume after it.
    const toolrun::Output run = toolrun::Run(
        testpaths::kCorvaneExe, {"--data-dir", Path("data"), kHomebrew + "/jag_ball.j64", "--perf-frames", "430", "--perf-halt"});
    ASSERT_EQ(run.exitCode, 0) << DevE2eAll(run.errLines);
    EXPECT_TRUE(run.HasErr("[perf] halt requested")) << DevE2eAll(run.errLines);
    EXPECT_TRUE(run.HasErr("[perf] halted=1")) << DevE2eAll(run.errLines);
    EXPECT_TRUE(run.HasErr("[perf] resumed=1")) << DevE2eAll(run.errLines);
}

TEST_F(CorvaneDev, ARewrittenProgramReloadsOnceAndKeepsRunning)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    std::filesystem::create_directories(Path("work"));
    const std::string game = Path("work/jag_ball.j64");
    std::filesystem::copy_file(kHomebrew + "/jag_ball.j64", game);
    toolrun::Background run(testpaths::kCorvaneExe, {"--data-dir", Path("data"), game, "--reload-on-change"}, Path("out.txt"),
                            Path("err.txt"));
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.waitForErr("[startup] ready (", 1)) << ReadFile(Path("err.txt"));

    // The same bytes again, with a new modification time.
    const std::string bytes = ReadFile(game);
    WriteFile(game, bytes);
    std::filesystem::last_write_time(game, std::filesystem::last_write_time(game) + std::chrono::seconds(2));
    const std::string line = "[debug] " + game + " changed on disk: reloading";
    ASSERT_TRUE(run.waitForErr(line, 1)) << ReadFile(Path("err.txt"));
    // The program counts its polls after the reload: by the time it has
    // logged eight, a second reload of the same change would have come.
    ASSERT_TRUE(run.waitForErr("[debug] " + game + " polled 8 times since the reload", 1))
        << ReadFile(Path("err.txt"));
    EXPECT_EQ(run.signalAndWait(SIGTERM), 0) << ReadFile(Path("err.txt"));
    const std::vector<std::string> err = testtext::SplitLines(ReadFile(Path("err.txt")));
    size_t seen = 0;
    for (const std::string &l : err)
        seen += l == line;
    EXPECT_EQ(seen, 1u) << ReadFile(Path("err.txt"));
}

class CorvaneDevBoot : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The temporary folder exists only from here on.
        cart = Path("cart.j64");
        const std::vector<uint8_t> image = content_test::CartImage();
        WriteFile(cart, std::string(image.begin(), image.end()));
    }

    toolrun::Output Boot(const std::vector<std::string> &specs)
    {
        // The cartridge loops at its entry on a blank screen.
        std::vector<std::string> args = {"--headless", "--data-dir", Path("data"), cart, "--frames", "30",
                                         "--allow-blank"};
        args.insert(args.end(), specs.begin(), specs.end());
        return toolrun::Run(testpaths::kCorvaneExe, args);
    }

    std::string cart;
    ScopedEnvVar audio_{"SDL_AUDIO_DRIVER", "dummy"};
};

TEST_F(CorvaneDevBoot, RefusedSpecsAreNotedAndTheRunGoesOn)
{
    const toolrun::Output run = Boot({"--break", "Foo:bar", "--watch", "buf:r:w", "--break", "802001"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.Starting("headless: OK").size(), 1u) << DevE2eAll(run.lines);
    for (const char *note : {"[debug] --break Foo:bar: 'Foo' is not a processor (68k, gpu or dsp)",
                             "[debug] --watch buf:r:w: the access kind is given twice",
                             "[debug] --break 802001: $802001 is odd, so it is not an instruction"})
        EXPECT_TRUE(run.HasErr(note)) << note << "\n" << run.ErrText();
    EXPECT_TRUE(run.ErrStarting("[debug] armed").empty()) << "nothing to arm\n" << run.ErrText();
}

TEST_F(CorvaneDevBoot, AnAcceptedBreakpointReachesTheCore)
{
    const toolrun::Output run = Boot({"--break", "802000"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.HasErr("[debug] armed before the first instruction: 1 breakpoint")) << run.ErrText();
    EXPECT_TRUE(run.ErrStarting("[debug] --break").empty()) << run.ErrText();
    // The entry is the cartridge's first instruction.
    EXPECT_TRUE(run.HasErr("[debug] halt: 68000 at $802000 (breakpoint)")) << run.ErrText();
}

// --break and --watch by symbol name, the symbols read from the program the
// test writes: start at $4000 (nop), loop at $4002 (bra.s loop).
TEST_F(CorvaneDevBoot, ABreakOnASymbolHaltsThereInCoffAndDriPrograms)
{
    for (const char *name : {"prog.cof", "prog.abs"}) {
        const symfix::Bytes bytes = std::string(name) == "prog.cof" ? symfix::loopCoff() : symfix::loopAbs();
        const std::string program = Path(name);
        WriteFile(program, std::string(bytes.begin(), bytes.end()));
        const toolrun::Output run = toolrun::Run(
            testpaths::kCorvaneExe, {"--headless", "--data-dir", Path("data"), program, "--frames", "30", "--allow-blank",
                          "--break", "loop", "--break", "nosuch"});
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.ErrText();
        EXPECT_TRUE(run.HasErr("[debug] --break nosuch: no symbol 'nosuch' (2 symbols from " + std::string(name) + ")"))
            << name << "\n" << run.ErrText();
        EXPECT_TRUE(run.HasErr("[debug] armed before the first instruction: 1 breakpoint")) << name << "\n"
                                                                                            << run.ErrText();
        EXPECT_TRUE(run.HasErr("[debug] halt: 68000 at $004002 (breakpoint)")) << name << "\n" << run.ErrText();
    }
}

TEST_F(CorvaneDevBoot, AProgramBuiltWithoutSymbolsSaysSo)
{
    REQUIRE_HOMEBREW("waves.cof");
    const toolrun::Output run =
        toolrun::Run(testpaths::kCorvaneExe, {"--headless", "--data-dir", Path("data"), kHomebrew + "/waves.cof", "--frames", "30",
                                   "--allow-blank", "--break", "main"});
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.HasErr("[debug] --break main: no symbol 'main' (waves.cof has no symbol table (built without "
                           "symbols))"))
        << run.ErrText();
    EXPECT_TRUE(run.ErrStarting("[debug] armed").empty()) << run.ErrText();
}

// The same cartridge in the window: the halt at its entry opens the CPU
// debugger, which covers the middle of what is otherwise a blank picture.
class CorvaneDevBreakWindow : public DisplayRunTest
{
protected:
    void SetUp() override
    {
        DisplayRunTest::SetUp();
        if (IsSkipped())
            return;
        const std::vector<uint8_t> image = content_test::CartImage();
        WriteFile(cart, std::string(image.begin(), image.end()));
    }

    // A windowed run that ends with a screenshot after the usual 120 frames
    // of the interface (a halted game shows no frames of its own).
    toolrun::Output Shoot(const std::string &name, const std::vector<std::string> &specs)
    {
        std::vector<std::string> args = {"--data-dir", Path("data-" + name), cart, "--screenshot", Path(name)};
        args.insert(args.end(), specs.begin(), specs.end());
        return toolrun::Run(testpaths::kCorvaneExe, args);
    }

    const std::string cart = Path("cart.j64");
};

TEST_F(CorvaneDevBreakWindow, ABreakAtTheEntryOpensTheCpuDebugger)
{
    const toolrun::Output halted = Shoot("halted.png", {"--break", "802000"});
    ASSERT_EQ(halted.exitCode, 0) << halted.ErrText();
    EXPECT_TRUE(halted.HasErr("[debug] halt: 68000 at $802000 (breakpoint)")) << halted.ErrText();
    Screenshot with;
    ASSERT_TRUE(ReadScreenshot(Path("halted.png"), with));
    ShotArea debugger{};
    ASSERT_TRUE(shotwin::Find(halted, "CPU debugger", with, debugger)) << halted.ErrText();
    EXPECT_TRUE(shotwin::Contains(debugger, with.width / 2, with.height / 2))
        << debugger.x0 << "," << debugger.y0 << " - " << debugger.x1 << "," << debugger.y1;

    // The run without the break serves only the comparisons, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the
    // windowed runs of this cartridge in the other suites take its paths.
    if (!sanpass::RunsRepeats())
        return;
    const toolrun::Output plain = Shoot("plain.png", {});
    ASSERT_EQ(plain.exitCode, 0) << plain.ErrText();
    EXPECT_TRUE(plain.ErrStarting("[debug] halt").empty()) << plain.ErrText();
    Screenshot without;
    ASSERT_TRUE(ReadScreenshot(Path("plain.png"), without));
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    // The middle third each way: the halt bar stays at the top left, so what
    // differs here is the CPU debugger's window, which the run names there.
    const ShotArea middle{without.width / 3, without.height / 3, without.width * 2 / 3, without.height * 2 / 3};
    const size_t area = (size_t)(middle.x1 - middle.x0) * (middle.y1 - middle.y0);
    EXPECT_LE(without.Colours(middle.y0, middle.y1), 2u) << "the cartridge shows a blank screen";
    EXPECT_GT(DifferingPixels(without, with, middle), area / 4);
    ShotArea none{};
    EXPECT_FALSE(shotwin::Find(plain, "CPU debugger", without, none)) << plain.ErrText();
    EXPECT_GT(DifferingPixels(without, with, debugger), shotwin::Size(debugger) / 4);
}

}  // namespace
