// The Cheat scanner window against the real core: a cartridge whose code
// adds 1 to the long at $1234 in a loop is searched at 4 bytes with
// "Unknown initial value" and narrowed twice with "Increased" while it runs;
// $001234 stays a candidate and its value rises. Once with the game's frames
// run between the window's frames on the test's thread, once with the
// emulation thread running frames all the time.
#include "debug/debug_session.h"
#include "debug/scanner_ui.h"
#include "debug/scanner_window.h"
#include "shell/app.h"

#include "tests/frontend/real_core/debug_real_core_fixture.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/content_helpers.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint32_t kCounter = 0x1234;

// At $802000: addq.l #1,($1234).w, then a branch back to it.
std::vector<uint8_t> CounterCart()
{
    std::vector<uint8_t> image = content_test::CartImage();
    content_test::PutBE16(image, 0x2000, 0x52B8);
    content_test::PutBE16(image, 0x2002, kCounter);
    content_test::PutBE16(image, 0x2004, 0x60FA);
    return image;
}

cx::ScannerWindowState &W()
{
    return cx::scannerWindow();
}

// Clicks the window's button, drawing each frame with frame(); false when
// the button is missing or greyed.
bool ClickScanner(ImGuiHarness &ui, const std::string &label, const std::function<void()> &frame)
{
    frame(); // the layout as the test's choices left it
    const ImGuiHarness::Item *item = ui.find(label);
    if (!item || item->disabled())
        return false;
    ui.clickAt(item->rect.GetCenter(), frame);
    return true;
}

// "New search" with Unknown at 4 bytes, then "Increased" twice; between
// scans wait() lets the game run. Each scan's value at $1234 is recorded.
void SearchTheCounter(ImGuiHarness &ui, const std::function<void()> &frame,
                      const std::function<bool(const std::function<bool()> &)> &until,
                      const std::function<void()> &gameRuns)
{
    W().open = true;
    ASSERT_TRUE(until([] { return W().slot != 0; }));
    W().widthIndex = 2;
    W().mode = (int)cx::ScanMode::Unknown;
    ASSERT_TRUE(ClickScanner(ui, "New search", frame));
    ASSERT_TRUE(until([] { return !W().waiting; })) << "the whole RAM was read after the press";
    ASSERT_EQ(W().message, "");
    ASSERT_EQ(W().scan.history().size(), 1u);
    EXPECT_TRUE(W().scan.isCandidate(kCounter));
    int64_t last = W().scan.previous(kCounter);

    W().mode = (int)cx::ScanMode::Increased;
    for (int round = 0; round < 2; ++round) {
        gameRuns();
        ASSERT_TRUE(until([&] { return ui.find("Next scan") && !ui.find("Next scan")->disabled(); }));
        ASSERT_TRUE(ClickScanner(ui, "Next scan", frame));
        ASSERT_TRUE(until([] { return !W().waiting; })) << round;
        ASSERT_EQ(W().message, "") << round;
        ASSERT_EQ(W().scans, 2u + (size_t)round);
        EXPECT_TRUE(W().scan.isCandidate(kCounter)) << round;
        const int64_t now = W().scan.previous(kCounter);
        EXPECT_GT(now, last) << "round " << round << ": the counter rose";
        last = now;
        EXPECT_GE(W().scan.count(), 1u);
        EXPECT_LT(W().scan.count(), 0x200000u - 3) << "Increased left out what did not rise";
    }
}

class ScannerRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        cx::scanOnClose(W(), app.debug, "closed");
        W() = cx::ScannerWindowState();
        app.shutdown();
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    cx::App app;
};

TEST_F(ScannerRealCore, IncreasedKeepsTheCounterTheGameAddsTo)
{
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    const std::vector<uint8_t> image = CounterCart();
    WriteFile(Path("game.j64"), std::string(image.begin(), image.end()));
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, Path("game.j64")));
    ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
    app.debug.syncCore();
    app.debug.setContentLoaded(true);

    ImGuiHarness ui;
    // A game frame, then a window frame.
    const std::function<void()> frame = [&] {
        app.runHeadlessFrames(1);
        ui.frame([&] { cx::drawScanner(app.debug, app.cheats, app.host); });
    };
    const auto until = [&](const std::function<bool()> &done) {
        for (int i = 0; i < 200; ++i) {
            frame();
            if (done())
                return true;
        }
        return false;
    };
    const auto gameRuns = [&] {
        for (int i = 0; i < 3; ++i)
            frame();
    };
    SearchTheCounter(ui, frame, until, gameRuns);
}

class ScannerRealCoreThreads : public DebugRealCoreThreadsTest
{
protected:
    void TearDown() override
    {
        stop.store(true);
        if (runner.joinable())
            runner.join();
        cx::scanOnClose(W(), app.debug, "closed");
        W() = cx::ScannerWindowState();
        app.stopEmuThread();
        app.shutdown();
        DebugRealCoreThreadsTest::TearDown();
    }

    cx::App app;
    std::atomic<bool> stop{false};
    bounded::Thread runner;
};

TEST_F(ScannerRealCoreThreads, IncreasedKeepsTheCounterWhileTheGameRuns)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(app, CounterCart()));
    // The emulation thread runs frames while the window draws here.
    runner = bounded::Thread("the game's frames", [this] {
        while (!stop.load())
            if (!app.emu.advance(1))
                std::this_thread::yield();
    });

    ImGuiHarness ui;
    const std::function<void()> frame = [&] {
        ui.frame([&] { cx::drawScanner(app.debug, app.cheats, app.host); });
    };
    // Polls frame by frame; bounded only so that a fault cannot hang the suite.
    const auto until = [&](const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // Frames the game ran after the RAM of the last scan was read.
    const auto gameRuns = [&] {
        const uint64_t seen = app.framesSinceOpen.load();
        EXPECT_TRUE(until([&] { return app.framesSinceOpen.load() >= seen + 2; }));
    };
    SearchTheCounter(ui, frame, until, gameRuns);
    stop.store(true);
    runner.join();
}

}  // namespace
