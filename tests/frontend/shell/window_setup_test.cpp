// The numbers a windowed start-up works from, without a display: window
// size, forced density, title, interface scale, the start-up screen's
// animation and --show-window.
#include "desktop/desktop.h"
#include "shell/app.h"
#include "shell/startup_screen.h"
#include "shell/window_setup.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Requests of 0 and 1 force nothing and give 0, 2 to 4 pass through, and anything larger, up to
// the largest uint32_t, is held to 4.
TEST(WindowSetup, ForcedDensityIsTwoToFour)
{
    const struct {
        uint32_t requested;
        uint32_t density;
    } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {9, 4}, {0xFFFFFFFFu, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::forcedPixelDensity(c.requested), c.density) << c.requested;
}

// The 320 x 240 floor applies before the density multiplies: 100 x 100 at density 4 gives 1280 x
// 960, not 400 x 400. Negative and zero sizes also take the floor, and 2000000000 at density 4
// ends at 65536 per side, so the product must not wrap in int32_t.
TEST(WindowSetup, WindowSizeHasAFloorAndGrowsWithTheDensity)
{
    const struct {
        int32_t w, h;
        uint32_t density;
        int32_t wantW, wantH;
    } cases[] = {
        {960, 760, 0, 960, 760},     {100, 100, 0, 320, 240},      {-5, 0, 0, 320, 240},
        {960, 760, 2, 1920, 1520},   {400, 300, 4, 1600, 1200},    {100, 100, 4, 1280, 960},
        {2000000000, 2000000000, 4, 65536, 65536},
    };
    for (const auto &c : cases) {
        int32_t w = 0, h = 0;
        cx::initialWindowSize(c.w, c.h, c.density, w, h);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " at " << c.density;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " at " << c.density;
    }
}

// The size plus the frame (kWindowFrameWidth, kWindowFrameHeight) must fit the usable area, and
// only the side that overflows shrinks: 960 x 760 in 1280 x 770 keeps 960 wide and becomes 770
// minus the frame height tall. The 320 x 240 floor still wins over a 200 x 100 area, and a zero or
// negative area leaves the size as given.
TEST(WindowSetup, TheWindowWithItsFrameFitsTheUsableArea)
{
    const struct {
        int32_t w, h, usableW, usableH, wantW, wantH;
    } cases[] = {
        // The first size on a 1280 x 800 screen with a 30-line panel.
        {960, 760, 1280, 770, 960, 770 - cx::kWindowFrameHeight},
        {960, 760, 1920, 1050, 960, 760},
        {3000, 2000, 1920, 1050, 1920 - cx::kWindowFrameWidth, 1050 - cx::kWindowFrameHeight},
        // Never below the smallest window, and an unknown area changes nothing.
        {960, 760, 200, 100, 320, 240},
        {960, 760, 0, -1, 960, 760},
    };
    for (const auto &c : cases) {
        // fitToUsableArea changes the caller's variables in place, so they start as the requested
        // size.
        int32_t w = c.w, h = c.h;
        cx::fitToUsableArea(w, h, c.usableW, c.usableH);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " in " << c.usableW << "x" << c.usableH;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " in " << c.usableW << "x" << c.usableH;
    }
}

// Instance 1 gets the bare name; from instance 2 on, the number follows in brackets.
TEST(WindowSetup, TitleNamesInstancesFromTwo)
{
    EXPECT_EQ(cx::windowTitle(1), "Corvane");
    EXPECT_EQ(cx::windowTitle(2), "Corvane [Instance 2]");
    EXPECT_EQ(cx::windowTitle(16), "Corvane [Instance 16]");
}

// A --ui-scale of 0.5 or more is used as given, whatever the display; below 0.5 it is ignored and
// the saved value counts. The saved value is held to 0.5..4, then multiplied by the display scale
// over the pixel density: 1.5 x 2 / 1 = 3, 1.5 x 2 / 2 = 1.5. A display of 0.4 leaves 1.0 at 1.0,
// and zeros from SDL change nothing.
TEST(WindowSetup, InterfaceScale)
{
    // A saved scale that is NaN, which the table expects to come out at the lower bound 0.5.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float cli, saved, display, density, want;
    } cases[] = {
        {0.3f, 1.0f, 1.0f, 1.0f, 1.0f},  // --ui-scale below 0.5
        {0.5f, 1.0f, 1.0f, 1.0f, 0.5f},
        {2.5f, 1.0f, 3.0f, 1.0f, 2.5f},  // --ui-scale wins over the display
        {0.0f, 10.0f, 1.0f, 1.0f, 4.0f}, // ui.scale held to 4
        {0.0f, 0.2f, 1.0f, 1.0f, 0.5f},  // ... and to 0.5
        {0.0f, nan, 1.0f, 1.0f, 0.5f},
        {0.0f, 1.5f, 2.0f, 1.0f, 3.0f},  // display scale 2
        {0.0f, 1.5f, 2.0f, 2.0f, 1.5f},  // over pixel density 2
        {0.0f, 1.0f, 0.4f, 1.0f, 1.0f},  // below 0.5 after the display
        {0.0f, 1.0f, 0.0f, 0.0f, 1.0f},  // SDL could not say
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(cx::chooseInterfaceScale(c.cli, c.saved, c.display, c.density), c.want)
            << c.cli << " " << c.saved << " " << c.display << " " << c.density;
}

// The scale is the height over 760, held to 0.6..1.5: 380 gives 0.5 and is raised to 0.6, 570
// gives 0.75, and 3040 gives 4 and is cut to 1.5.
TEST(StartupScreen, ScaleFollowsTheHeightWithinItsRange)
{
    EXPECT_FLOAT_EQ(cx::startupScale(760.0f), 1.0f);
    EXPECT_FLOAT_EQ(cx::startupScale(380.0f), 0.6f);
    EXPECT_FLOAT_EQ(cx::startupScale(570.0f), 0.75f);
    EXPECT_FLOAT_EQ(cx::startupScale(3040.0f), 1.5f);
}

TEST(StartupScreen, BarsPulseOutOfPhase)
{
    // g = 0.5 sin(3t - 0.7i) + 0.5; red 190 + 55g, green 35 + 25g, blue 54.
    for (int bar = 0; bar < 3; ++bar)
        for (double t : {0.0, 0.25, 1.0, 2.7}) {
            // g stays in 0..1, so red runs from 190 to 245 and green from 35 to 60; each bar lags
            // the one before by 0.7 radians.
            const double g = 0.5 * std::sin(3.0 * t - 0.7 * bar) + 0.5;
            EXPECT_EQ(cx::startupBarColour(bar, t), IM_COL32((int)(190 + 55 * g), (int)(35 + 25 * g), 54, 255))
                << bar << " at " << t;
        }
    // At t = 0 bar 0 has sin 0 = 0 and g = 0.5, so red is 217.5 and green 47.5, which the
    // conversion to int truncates to 217 and 47.
    EXPECT_EQ(cx::startupBarColour(0, 0.0), IM_COL32(217, 47, 54, 255));
    EXPECT_NE(cx::startupBarColour(0, 0.5), cx::startupBarColour(1, 0.5));
}

// The end moves at 150 per second from -100 and wraps every 1.6 seconds: 0.8 s gives -100 + 120 =
// 20, and 2.0 s is 0.4 s into the next cycle, so -100 + 60 = -40.
TEST(StartupScreen, HighlightRunsOncePerCycle)
{
    EXPECT_FLOAT_EQ(cx::startupHighlightEnd(0.0), -100.0f);
    EXPECT_FLOAT_EQ(cx::startupHighlightEnd(0.8), 20.0f);
    // Checked within 1e-3 because the wrap at exactly one cycle goes through floating-point
    // arithmetic; the value must still land at the start, not near the top.
    EXPECT_NEAR(cx::startupHighlightEnd(1.6), -100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cx::startupHighlightEnd(2.0), -40.0f);
    // Just before the wrap the end is 139.85, still below 140, the top of its travel.
    EXPECT_LT(cx::startupHighlightEnd(1.599), 140.0f);
}

// Each name must set exactly its one App flag and leave settings closed; the table reaches each
// flag through a function returning a reference, to which a capture-less lambda converts.
TEST(StartWindows, ShowWindowNames)
{
    const struct {
        const char *name;
        bool &(*flag)(cx::App &app);
    } flags[] = {
        {"states", [](cx::App &a) -> bool & { return a.statesWindowOpen; }},
        {"about", [](cx::App &a) -> bool & { return a.aboutOpen; }},
        {"cheats", [](cx::App &a) -> bool & { return a.cheatsOpen; }},
        {"login", [](cx::App &a) -> bool & { return a.achievements.signInWindowOpen; }},
        {"achievements", [](cx::App &a) -> bool & { return a.achievements.listWindowOpen; }},
        {"keypad", [](cx::App &a) -> bool & { return a.input.keypadOverlay.open; }},
        {"netplay", [](cx::App &a) -> bool & { return a.netplayOpen; }},
        {"theme-editor", [](cx::App &a) -> bool & { return a.showThemeEditor; }},
        {"controls", [](cx::App &a) -> bool & { return a.input.overlayState.shown; }},
        {"startup", [](cx::App &a) -> bool & { return a.startupScreenOnly; }},
    };
    for (const auto &c : flags) {
        // A fresh App for each name, so a flag set by an earlier name cannot carry over.
        cx::App app;
        app.openStartWindow(c.name);
        EXPECT_TRUE(c.flag(app)) << c.name;
        EXPECT_FALSE(app.settingsWindowOpen) << c.name;
    }
    // Exact names only; the library windows wait for their services.
    for (const char *name : {"State", "states2", "library", "server-library", "nosuch"}) {
        // A different case, a suffix or an unknown name opens none of the flags above, nor the
        // library or the server library.
        cx::App app;
        app.openStartWindow(name);
        for (const auto &c : flags)
            EXPECT_FALSE(c.flag(app)) << name << " opened " << c.name;
        EXPECT_FALSE(app.library.visible) << name;
        EXPECT_FALSE(app.servers.showServerLibrary) << name;
    }
}

// The name is "settings", an optional "-" with a tab word, and an optional ":" with the search.
// The tab word matches by its start ("biosXYZ" gives BIOS), an unknown one opens the window with
// no tab, the search keeps any further colons, and an 80-character search is cut to 63.
TEST(StartWindows, SettingsTabAndSearch)
{
    const struct {
        std::string name;
        const char *tab;
        std::string search;
    } cases[] = {
        {"settings", "", ""},
        {"settings-video", "Video", ""},
        {"settings-input:pad", "Input", "pad"},
        {"settings-audio", "Audio", ""},
        {"settings-storage", "Storage", ""},
        {"settings-interface", "Interface", ""},
        {"settings-discord", "Discord", ""},
        {"settings-neuro", "Neuro", ""},
        {"settings-biosXYZ", "BIOS", ""},
        {"settings:a:b", "", "a:b"},
        {"settings-nosuch", "", ""},
        {"settings:" + std::string(80, 'x'), "", std::string(63, 'x')},
    };
    for (const auto &c : cases) {
        cx::App app;
        app.openStartWindow(c.name);
        // The window opens at that tab with the search in its filter.
        EXPECT_TRUE(app.settingsWindowOpen) << c.name;
        EXPECT_EQ(app.settingsRequestedPage, c.tab) << c.name;
        EXPECT_EQ(std::string(app.optionFilter), c.search) << c.name;
    }
}

}  // namespace
