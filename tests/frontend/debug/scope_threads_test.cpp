// The Audio scope's tap on a second thread standing for the emulation
// thread (the core host's batch callback, as retro_run calls it) while this
// thread draws the window, opening and closing it, and freezes and empties
// the ring through the close hook. Run under ThreadSanitizer too.
#include "debug/debug_session.h"
#include "debug/scope.h"
#include "debug/scope_ui.h"
#include "host/core_host.h"

#include "tests/support/bounded_wait.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(ScopeThreads, TheTapRunsOnTheEmulationThreadWhileTheWindowDraws)
{
    cx::scopeWindow() = cx::ScopeWindowState();
    cx::scopeRing().setActive(false);
    cx::scopeRing().clear();
    cx::CoreHost &host = cx::CoreHost::instance();
    cx::DebugSession session;
    cx::scopeToolInit(session, host);
    ImGuiHarness ui;

    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    bounded::Thread emulation("the emulation thread's audio batches", [&] {
        std::vector<int16_t> field(800 * 2);
        int16_t value = 0;
        while (!stop.load()) {
            for (int16_t &s : field)
                s = value++;
            cx::CoreHost::audioBatchCb(field.data(), 800);
            batches.fetch_add(1);
            std::this_thread::yield();
        }
    });

    // The loop ends as soon as both sides did enough work; the bound of a
    // minute only stops a run that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool sawSound = false;
    int frames = 0;
    for (; std::chrono::steady_clock::now() < deadline && (frames < 200 || batches.load() < 400 || !sawSound);
         ++frames) {
        if (frames % 50 == 0)
            cx::scopeWindow().open = !cx::scopeWindow().open;
        if (frames % 170 == 0)
            cx::scopeWindow().frozen = !cx::scopeWindow().frozen;
        if (frames % 333 == 0)
            session.closeAllTools("closed");
        ui.frame([] { cx::scopeToolDraw(); });
        sawSound = sawSound || cx::scopeWindow().frames > 0;
    }
    stop.store(true);
    emulation.join();
    EXPECT_TRUE(sawSound) << "the window drew the tap's frames";
    EXPECT_GE(batches.load(), 400);

    // With the emulation thread gone, the newest frames are whole batches.
    cx::scopeWindow().open = false;
    cx::scopeWindow().frozen = false;
    ui.frame([] { cx::scopeToolDraw(); });
    cx::scopeWindow().open = true;
    ui.frame([] { cx::scopeToolDraw(); });
    std::vector<int16_t> field(800 * 2);
    for (size_t i = 0; i < field.size(); ++i)
        field[i] = (int16_t)i;
    cx::CoreHost::audioBatchCb(field.data(), 800);
    ui.frame([] { cx::scopeToolDraw(); });
    ASSERT_EQ(cx::scopeWindow().frames, 800u);
    EXPECT_EQ(cx::scopeWindow().picture, field);

    host.audioTap = nullptr;
    cx::scopeWindow() = cx::ScopeWindowState();
    cx::scopeRing().setActive(false);
    cx::scopeRing().clear();
}

}  // namespace
