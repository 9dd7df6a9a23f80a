// The Neuro agent's page of the Settings window and its badge over the game
// view, on a headless App with the scripted core in a Dear ImGui context
// without a renderer: which address the remote warning checks, the page's
// items and texts, the switch written at once, and where and when the badge
// is drawn in the overlay palette's colours.
#include "desktop/desktop.h"
#include "desktop/theme.h"
#include "desktop/ui_hooks.h"
#include "integrations/neuro.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/env_var.h"
#include "tests/support/imgui_harness.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class NeuroPage : public CoreHostTest
{
protected:
    // The app runs headless, with its data folder inside the test's temporary directory.
    void Start(cx::App &app) { StartHeadlessApp(app, Path("data")); }

    // Two frames of the Settings window on its Neuro tab; the text of the last.
    static std::string DrawPage(ImGuiHarness &ui, cx::App &app)
    {
        app.settingsWindowOpen = true;
        app.settingsRequestedPage = "Neuro";
        drawUiFrame(ui, app);
        return drawUiFrameText(ui, app);
    }
};

TEST_F(NeuroPage, TheRemoteWarningChecksTheTypedTextThenTheOptionThenTheSetting)
{
    ScopedEnvVar env("NEURO_SDK_WS_URL", "ws://10.0.0.9:8000");
    cx::App app;
    Start(app);
    // With neither the config nor the --neuro address set and the flag false, the environment
    // variable's address is returned.
    EXPECT_EQ(cx::neuroRemoteCheckUrl(app, false, "typed"), "ws://10.0.0.9:8000") << "the environment's default";
    app.config.set("neuro.url", "ws://127.0.0.1:8000");
    EXPECT_EQ(cx::neuroRemoteCheckUrl(app, false, "typed"), "ws://127.0.0.1:8000");
    app.neuroCliUrl = "ws://192.168.1.4:8000";
    EXPECT_EQ(cx::neuroRemoteCheckUrl(app, false, "typed"), "ws://192.168.1.4:8000");
    EXPECT_EQ(cx::neuroRemoteCheckUrl(app, true, "typed"), "typed");
    // The app is shut down explicitly before it goes out of scope.
    app.shutdown();
}

TEST_F(NeuroPage, ItemsTextsAndTheSwitch)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280.0f, 1024.0f);
    std::string text = DrawPage(ui, app);
    for (const char *label : {"Connect to Neuro", "Server", "Ask for the next move when the last one is done",
                              "Pause between moves (s)"})
        EXPECT_NE(ui.find(label), nullptr) << label;
    // By default the connection switch is off and asking for the next move is on.
    EXPECT_FALSE(ui.find("Connect to Neuro")->checked());
    EXPECT_TRUE(ui.find("Ask for the next move when the last one is done")->checked());
    EXPECT_NE(text.find("or any AI that speaks the Neuro game API, play"), std::string::npos) << text;
    EXPECT_NE(text.find("A ws:// address; press Enter or click away to use it."), std::string::npos);
    EXPECT_NE(text.find("Status: Off"), std::string::npos) << text;
    EXPECT_EQ(text.find("On for this run"), std::string::npos);
    EXPECT_EQ(text.find("This server is not on this machine"), std::string::npos) << "localhost is this machine";
    EXPECT_EQ(text.find("Game profile:"), std::string::npos) << "not connected";

    clickUiItem(ui, app, "Connect to Neuro");
    // Clicking writes neuro.enabled to the config straight away, with no separate save step.
    EXPECT_TRUE(app.config.getBool("neuro.enabled", false)) << "written at once";

    app.config.set("neuro.url", "ws://10.1.2.3:8000");
    app.neuroCliUrl = "ws://127.0.0.1:9";
    text = DrawPage(ui, app);
    EXPECT_NE(text.find("On for this run (--neuro); these settings take over next time."), std::string::npos);
    // The local --neuro address overrides the remote saved one, so no warning appears even though
    // a remote address is stored.
    EXPECT_EQ(text.find("This server is not on this machine"), std::string::npos) << "the option's address is used";
    app.neuroCliUrl.clear();
    text = DrawPage(ui, app);
    // Once the option is cleared, the page falls back to the remote saved address and warns about
    // it.
    EXPECT_NE(text.find("This server is not on this machine, and ws:// is not encrypted"), std::string::npos) << text;

    // Connected: the counters and what she presses.
    app.neuro.settings.enabled = true;
    app.neuro.link.connected = true;
    app.neuro.link.actionsReceived = 3;
    app.neuro.link.forcesSent = 2;
    app.neuro.link.forcePending = true;
    app.neuro.link.lastAction = "nudge";
    text = DrawPage(ui, app);
    EXPECT_NE(text.find("Game profile: none (controller actions only)"), std::string::npos) << text;
    EXPECT_NE(text.find("Actions received: 3, moves asked for: 2 (waiting for her)"), std::string::npos) << text;
    EXPECT_NE(text.find("Last: nudge"), std::string::npos);
    EXPECT_NE(text.find("Pressing: nothing"), std::string::npos);
    app.neuro.link.connected = false;
    app.neuro.settings.enabled = false;
    app.shutdown();
}

// The bounds and colours of what the badge drew for this area.
struct NeuroBadgeDrawn {
    // The bounds start far out of range, so the first vertex sets both corners. Callers check
    // vertices before trusting the bounds.
    ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    std::set<ImU32> colours;
    int vertices = 0;
};

NeuroBadgeDrawn DrawNeuroBadge(ImGuiHarness &ui, cx::App &app, float left, float top, float width, ImVec2 &textSize)
{
    NeuroBadgeDrawn drawn;
    ui.frame([&] {
        ImDrawList *list = ImGui::GetForegroundDrawList();
        // Only vertices added after this point are counted, so anything else already in the
        // foreground list is left out.
        const int before = list->VtxBuffer.Size;
        // The text size is handed back so the test can work out the expected position from the
        // current font.
        textSize = ImGui::CalcTextSize("AI plays P1");
        cx::drawNeuroMarker(app, list, left, top, width);
        for (int i = before; i < list->VtxBuffer.Size; ++i) {
            const ImDrawVert &v = list->VtxBuffer[i];
            drawn.min = ImVec2(std::min(drawn.min.x, v.pos.x), std::min(drawn.min.y, v.pos.y));
            drawn.max = ImVec2(std::max(drawn.max.x, v.pos.x), std::max(drawn.max.y, v.pos.y));
            drawn.colours.insert(v.col);
            ++drawn.vertices;
        }
    });
    return drawn;
}

TEST_F(NeuroPage, TheBadgeSitsTopRightInTheOverlayColoursOnlyWhileTheAiPlays)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    app.neuro.settings.enabled = true;
    app.neuro.link.connected = true;
    app.neuro.actions.gameRunning = true;
    ImVec2 size;
    const NeuroBadgeDrawn drawn = DrawNeuroBadge(ui, app, 100.0f, 50.0f, 400.0f, size);
    ASSERT_GT(drawn.vertices, 0);
    // With left 100, top 50 and width 400, the text starts at x = 500 - text width - 8 and y = 56.
    // The background reaches 4 px past the text on each side and 2 px above and below it.
    const float x = 100.0f + 400.0f - size.x - 8.0f, y = 50.0f + 6.0f;
    // Antialiased edges reach at most a pixel beyond the rectangle.
    EXPECT_NEAR(drawn.min.x, x - 4.0f, 1.0f);
    EXPECT_NEAR(drawn.min.y, y - 2.0f, 1.0f);
    EXPECT_NEAR(drawn.max.x, x + size.x + 4.0f, 1.0f);
    EXPECT_NEAR(drawn.max.y, y + size.y + 2.0f, 1.0f);
    // The palette values are pinned so that the colour checks below refer to known colours.
    EXPECT_EQ(cx::theme::overlay().fpsBg, cx::theme::rgba(0, 0, 0, 170));
    EXPECT_EQ(cx::theme::overlay().fpsText, cx::theme::rgba(255, 255, 0, 255));
    EXPECT_TRUE(drawn.colours.count(cx::theme::overlay().fpsBg));
    EXPECT_TRUE(drawn.colours.count(cx::theme::overlay().fpsText));

    // Any condition missing: nothing.
    bool *const conditions[] = {&app.neuro.settings.enabled, &app.neuro.link.connected,
                                &app.neuro.actions.gameRunning};
    // Each condition is cleared alone and then restored, which shows that each one is needed by
    // itself.
    for (bool *condition : conditions) {
        *condition = false;
        EXPECT_EQ(DrawNeuroBadge(ui, app, 100.0f, 50.0f, 400.0f, size).vertices, 0);
        *condition = true;
    }
    // Hardcore mode hides the badge even when all three conditions hold.
    app.neuro.settings.hardcore = true;
    EXPECT_EQ(DrawNeuroBadge(ui, app, 100.0f, 50.0f, 400.0f, size).vertices, 0);
    app.neuro.settings.hardcore = false;
    app.neuro.settings.enabled = false;
    app.neuro.link.connected = false;
    app.shutdown();
}

}  // namespace
