// A gdb hold seen from the program's own windows: jag_ball from the shared
// homebrew started with the GDB stub halting at boot, the real core on the
// emulation thread, a stock gdb-multiarch on the stub, and the interface
// drawn in the Dear ImGui harness the way the program's loop draws it. While
// nobody is attached the halt bar says the stub waits for a debugger, and
// every stop gdb causes is shown as gdb's, with the 68000's registers.
#include "shell/app.h"

#include "debug/cpu_window.h"

#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/gdb_client.h"
#include "tests/support/homebrew.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/background_run.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class GdbHoldRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The CPU debugger is one per process: afresh for this test's App.
        cx::cpuWindowReset();
        REQUIRE_HOMEBREW("jag_ball.j64");
        gdb = toolrun::FindOnPath("gdb-multiarch");
        if (gdb.empty())
            GTEST_SKIP() << "gdb-multiarch not installed: skipping the stock GDB test";
        gdbclient::PortHolder probe;
        ASSERT_TRUE(probe.Hold(0));
        port = probe.port;
    }
    void TearDown() override
    {
        unwireRealCoreHost();
        cx::cpuWindowReset();
        TempDirTest::TearDown();
    }

    // The emulation thread with the stub on the test's port, halting at
    // boot (or not), and the cartridge (jag_ball) loaded; no frame has run
    // yet.
    void Open(cx::App &app, const std::string &cart = kHomebrew + "/jag_ball.j64", bool waitAtBoot = true)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        testing::internal::CaptureStderr();
        app.host.overrideOption("corvane_gdb_stub", "enabled");
        app.host.overrideOption("corvane_gdb_wait", waitAtBoot ? "enabled" : "disabled");
        app.host.overrideOption("corvane_gdb_port", std::to_string(port));
        // Bounds a hold that a fault leaves without a client's answer.
        app.host.overrideOption("corvane_gdb_halt_timeout", "60");
        app.host.probeOptions();
        testing::internal::GetCapturedStderr();
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, cart));
    }

    // gdb-multiarch in batch mode on the stub running `commands` after
    // connecting, in the background, killed when it outlives 90 seconds.
    std::unique_ptr<toolrun::Background> GdbSession(const std::vector<std::string> &commands)
    {
        std::vector<std::string> args = {"-k", "5", "90", gdb, "-nx", "-batch"};
        std::vector<std::string> all = {"set confirm off", "set architecture m68k", "set endian big",
                                        "set remotetimeout 5", "target remote 127.0.0.1:" + std::to_string(port)};
        all.insert(all.end(), commands.begin(), commands.end());
        for (const std::string &c : all) {
            args.push_back("-ex");
            args.push_back(c);
        }
        return std::make_unique<toolrun::Background>("/usr/bin/timeout", args, Path("gdb-out.txt"),
                                                     Path("gdb-err.txt"));
    }

    // A gdb command that waits until the file exists (at most 30 s).
    static std::string WaitForFile(const std::string &file)
    {
        return "shell for i in $(seq 600); do [ -e '" + file + "' ] && break; sleep 0.05; done";
    }

    std::string GdbPrinted()
    {
        std::ifstream out(Path("gdb-out.txt")), err(Path("gdb-err.txt"));
        return std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>()) +
               std::string((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    }

    // One turn of the program's interface: the debugger's sync, the core's
    // notices, one drawn frame; the text it drew.
    std::string Turn(ImGuiHarness &ui, cx::App &app)
    {
        app.syncDebug();
        app.takeCoreMessages();
        return drawUiFrameText(ui, app);
    }

    // Turns until `done` holds for the drawn text; the last text. Bounded
    // only so that a fault cannot hang the suite.
    std::string TurnUntil(ImGuiHarness &ui, cx::App &app, const std::function<bool(const std::string &)> &done)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            text = Turn(ui, app);
            if (done(text))
                return text;
            std::this_thread::sleep_for(5ms);
        }
        return text;
    }

    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

    // The 68000 tab shows registers read from the core, at pc.
    static bool RegistersAt(uint32_t pc)
    {
        const cx::CpuTabState &tab = cx::cpuWindow().tabs[0];
        return cx::cpuWindow().open && tab.regsValid && tab.regs.pc == pc;
    }

    std::string gdb;
    int port = 0;
};

TEST_F(GdbHoldRealCore, TheBarWaitsForADebuggerAndShowsEveryStopGdbCausesWithRegisters)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Open(app));
    // Attached while the game loaded: the halt before its first instruction
    // reaches the interface, whoever runs first after the load.
    EXPECT_TRUE(app.debug.core.attached()) << "the GDB host attaches during the load";

    bounded::Thread frame("the frame gdb holds", [&] { app.emu.advance(1); });
    ImGuiHarness ui(1280.0f, 800.0f);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string waiting = "Waiting for a debugger on " + address;
    // The load queued the notice: it is the newest once taken.
    app.takeCoreMessages();
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text, waiting + " -- the game starts when it continues")
        << "a notice says what the black picture waits for";
    std::string text = TurnUntil(ui, app, [&](const std::string &t) { return Has(t, waiting + " 68000"); });
    EXPECT_TRUE(Has(text, waiting + " 68000 at $802000 (break)")) << text;
    EXPECT_FALSE(Has(text, "HALTED by gdb")) << text;

    // gdb attaches, runs to the third instruction and steps once, waiting
    // for a file of the test's after each stop so that the stop can be seen.
    const std::string first = Path("seen-breakpoint"), second = Path("seen-step");
    const auto waitFor = [](const std::string &file) {
        return "shell for i in $(seq 600); do [ -e '" + file + "' ] && break; sleep 0.05; done";
    };
    std::vector<std::string> args = {"-k", "5", "90", gdb, "-nx", "-batch"};
    for (const std::string &c :
         {std::string("set confirm off"), std::string("set architecture m68k"), std::string("set endian big"),
          "target remote " + address, std::string("x/3i $pc"), std::string("break *$_"), std::string("continue"),
          waitFor(first), std::string("stepi"), waitFor(second), std::string("detach")}) {
        args.push_back("-ex");
        args.push_back(c);
    }
    toolrun::Background client("/usr/bin/timeout", args, Path("gdb-out.txt"), Path("gdb-err.txt"));

    text = TurnUntil(ui, app, [&](const std::string &t) { return Has(t, "$802008") && RegistersAt(0x802008); });
    EXPECT_TRUE(Has(text, "HALTED by gdb 68000 at $802008 (breakpoint)")) << text;
    EXPECT_FALSE(Has(text, "Waiting for a debugger")) << text;
    EXPECT_FALSE(Has(text, "Reading registers...")) << text;
    EXPECT_TRUE(RegistersAt(0x802008)) << "the CPU debugger shows the 68000 at gdb's breakpoint";
    std::ofstream(first).put('\n');

    text = TurnUntil(ui, app, [&](const std::string &t) { return Has(t, "$80200E") && RegistersAt(0x80200E); });
    EXPECT_TRUE(Has(text, "HALTED by gdb 68000 at $80200E (step)")) << text;
    EXPECT_FALSE(Has(text, "Reading registers...")) << text;
    EXPECT_TRUE(RegistersAt(0x80200E)) << "and after gdb's step";
    std::ofstream(second).put('\n');

    EXPECT_EQ(client.waitExit(60), 0);
    frame.join();
    text = TurnUntil(ui, app, [&](const std::string &t) { return !Has(t, "HALTED"); });
    EXPECT_FALSE(Has(text, "HALTED")) << "gdb detached: the game runs on\n" << text;
    std::ifstream out(Path("gdb-out.txt"));
    const std::string printed((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Has(printed, "Breakpoint 1, 0x00802008 in ?? ()")) << printed;
    EXPECT_TRUE(Has(printed, "0x0080200e in ?? ()")) << printed;
    app.stopEmuThread();
    app.shutdown();
}

// poly_engine sleeps after STOP #$2700 and runs with the stub, no wait at
// start: gdb's attach halts it at once, the bar says it is gdb's halt of a
// sleeping 68000, and Continue in the program lets the game go on with a
// notice that gdb still believes it halted. gdb's next command, a stepi,
// sees the game running: it comes back after a field, and gdb detaches.
TEST_F(GdbHoldRealCore, ContinueFromTheProgramWhileGdbHoldsTheGameSaysSoAndGdbGoesOn)
{
    REQUIRE_HOMEBREW("poly_engine.j64");
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Open(app, kHomebrew + "/poly_engine.j64", false));
    // Frames are asked for on a thread of their own until the test stops
    // them, at its end or at an early return: each wait for a frame gives
    // up once stopped, and the thread's end is waited for within a limit.
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> advanced{0};
    bounded::Thread frames("the thread asking for frames", [&] {
        while (!stop.load())
            if (app.emu.advance(1, [&] { return stop.load(); }))
                advanced.fetch_add(1);
    });
    struct StopAtEnd
    {
        std::atomic<bool> &stop;
        ~StopAtEnd() { stop.store(true); }
    } stopAtEnd{stop};
    ImGuiHarness ui(1280.0f, 800.0f);
    const std::string continued = Path("continued");
    auto client = GdbSession({WaitForFile(continued), "stepi", "print/x $pc", "detach"});

    std::string text = TurnUntil(ui, app, [&](const std::string &t) { return Has(t, "HALTED by gdb 68000"); });
    EXPECT_TRUE(Has(text, "HALTED by gdb 68000 at $80203E (break)")) << text;
    EXPECT_TRUE(Has(text, "The 68000 sleeps after STOP #$2700; halted between instructions")) << text;
    ASSERT_TRUE(app.debug.foreignHalt);

    // The halt's own notice leaves as this one comes: count the notices
    // ever added.
    const uint64_t notices = app.toastCount;
    clickUiItem(ui, app, "Continue  F9");
    text = TurnUntil(ui, app, [&](const std::string &t) { return !Has(t, "HALTED"); });
    EXPECT_FALSE(Has(text, "HALTED")) << "the game runs\n" << text;
    ASSERT_GT(app.toastCount, notices);
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text, cx::kGdbStillHaltedText);

    std::ofstream(continued).put('\n');
    EXPECT_EQ(client->waitExit(60), 0) << GdbPrinted();
    const std::string printed = GdbPrinted();
    EXPECT_TRUE(Has(printed, "68000 still sleeps after STOP: no interrupt woke it in a field")) << printed;
    EXPECT_TRUE(Has(printed, "$1 = 0x80203e")) << printed;
    EXPECT_FALSE(Has(printed, "Ignoring packet error")) << printed;
    text = TurnUntil(ui, app, [&](const std::string &t) { return !Has(t, "HALTED"); });
    EXPECT_FALSE(Has(text, "HALTED")) << "gdb detached: the game runs on\n" << text;
    const uint64_t frame = advanced.load();
    TurnUntil(ui, app, [&](const std::string &) { return advanced.load() > frame + 3; });
    EXPECT_GT(advanced.load(), frame + 3) << "frames go on";
    stop.store(true);
    frames.join();
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
