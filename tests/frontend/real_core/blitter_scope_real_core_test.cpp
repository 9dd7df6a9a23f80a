// The Blitter log and the Audio scope against the real core on a headless
// App: blit_copy's launch (tests/support/programs/blit_copy.s at the
// cartridge's entry) logged once with its registers and the engine the
// option chose, the window opened after the load and before the first
// frame; and poly_engine's DSP music reaching the scope's ring through the
// core host's tap.
#include "debug/blitter_ui.h"
#include "debug/scope.h"
#include "debug/scope_ui.h"
#include "machine/settings.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/content_helpers.h"
#include "tests/support/homebrew.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class BlitterScopeRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        Forget();
        TempDirTest::TearDown();
    }
    // The windows closed and the host put back idle.
    static void Forget()
    {
        cx::blitterWindow() = cx::BlitterWindowState();
        cx::scopeWindow() = cx::ScopeWindowState();
        cx::scopeRing().setActive(false);
        cx::scopeRing().clear();
        unwireRealCoreHost();
    }
    void Open(cx::App &app, const std::string &path)
    {
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, path));
        ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
    }
    // A game frame, then a window frame of both tools, the views refreshed
    // as the live tick refreshes them.
    static void Frames(cx::App &app, ImGuiHarness &ui, int n)
    {
        for (int i = 0; i < n; ++i) {
            app.runHeadlessFrames(1);
            app.debug.viewSerial.fetch_add(1);
            ui.frame([] {
                cx::blitterToolDraw();
                cx::scopeToolDraw();
            });
        }
    }
};

TEST_F(BlitterScopeRealCore, TheBlitCopyLaunchIsLoggedOnceWithItsWordsAndItsEngine)
{
    const std::vector<uint8_t> program = content_test::M68kProgram("blit_copy");
    if (program.empty())
        GTEST_SKIP() << "68000 test program blit_copy was not built (needs m68k-linux-gnu-as and "
                        "m68k-linux-gnu-objcopy at configure time)";
    std::vector<uint8_t> image = content_test::CartImage();
    std::copy(program.begin(), program.end(), image.begin() + (content_test::kCartEntry - 0x800000));
    WriteFile(Path("blit.j64"), std::string(image.begin(), image.end()));

    for (const char *fast : {"disabled", "enabled"}) {
        SCOPED_TRACE(fast);
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        app.host.overrideOption("corvane_usefastblitter", fast);
        ASSERT_NO_FATAL_FAILURE(Open(app, Path("blit.j64")));
        const uint32_t engine = cxs.fastBlitter ? 0u : 1u;
        EXPECT_EQ(engine, std::string(fast) == "enabled" ? 0u : 1u) << "the option reached the core";

        // Opened after the load, before the first frame: the first draw
        // switches the log on.
        cx::DebugTool *tool = app.debug.findTool("blitter");
        ASSERT_NE(tool, nullptr);
        tool->toggle();
        ImGuiHarness ui;
        ui.frame([] { cx::blitterToolDraw(); });
        ASSERT_TRUE(cx::blitterWindow().logOn);
        Frames(app, ui, 8);

        const cx::BlitLog &log = cx::blitterWindow().log;
        ASSERT_EQ(log.records.size(), 1u) << "one launch";
        EXPECT_EQ(log.lost, 0u);
        const cx_debug_blit &b = log.records.front();
        EXPECT_EQ(b.seq, 0u);
        EXPECT_EQ(b.cmd, 0x01800601u);
        EXPECT_EQ(b.count, 0x00F00140u);
        EXPECT_EQ(b.a1Base, 0x140000u);
        EXPECT_EQ(b.a1Flags, 0x00004220u);
        EXPECT_EQ(b.a1Pixel, 0u);
        EXPECT_EQ(b.a1Step, 0x0001FEC0u);
        EXPECT_EQ(b.a2Base, 0x100000u);
        EXPECT_EQ(b.a2Flags, 0x00004220u);
        EXPECT_EQ(b.a2Pixel, 0u);
        EXPECT_EQ(b.a2Step, 0x0001FEC0u);
        EXPECT_EQ(b.engine, engine);
        EXPECT_EQ(cx::blitText(b).engine, engine ? "accurate" : "fast");

        tool->toggle();
        Frames(app, ui, 1);
        EXPECT_FALSE(cx::blitterWindow().logOn);
        app.shutdown();
        Forget();
    }
}

TEST_F(BlitterScopeRealCore, PolyEnginesMusicReachesTheScope)
{
    REQUIRE_HOMEBREW("poly_engine.j64");
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    ASSERT_NO_FATAL_FAILURE(Open(app, kHomebrew + "/poly_engine.j64"));
    cx::DebugTool *tool = app.debug.findTool("scope");
    ASSERT_NE(tool, nullptr);
    tool->toggle();
    ImGuiHarness ui;
    bool heard = false;
    std::vector<int16_t> frames;
    // The music starts within a few seconds; the bound is generous.
    for (int field = 0; field < 1200 && !heard; field += 50) {
        Frames(app, ui, 50);
        if (field < 300)
            continue;
        cx::scopeRing().newest(cx::ScopeRing::kFrames, frames);
        heard = std::any_of(frames.begin(), frames.end(), [](int16_t s) { return s != 0; });
    }
    EXPECT_GE(cx::scopeRing().total(), 300u * 800u) << "every field's sound went through the tap";
    EXPECT_TRUE(heard) << "the ring holds only silence";
    EXPECT_GT(cx::scopeWindow().frames, 0u);
    app.shutdown();
}

}  // namespace
