// TV scripts run by the program itself: headless runs with their exit codes,
// FAIL lines and OK line (the failure scripts that load nothing run the
// program over the scripted core), TV mode driven by a key, the virtual pad
// and settings, the shared homebrew played with the pad, its in-game menu
// driven by keys, the homebrew started from a library folder in TV mode,
// Home continuing a closed game and opening Details and Achievements, the
// menu's Overlays, the Achievements section in the base and in the menu, the
// Library with its letter picker, Details, typed filter and in-menu launch,
// and scripts in a real window on a virtual X display whose screenshots of
// the base layer are read back: the top bar, and the Settings rail following
// the mouse at two window heights.
// Each run costs a program start, so every verb's and expectation's own
// failure text is checked in a headless App instead
// (tests/frontend/tv/tv_script_test.cpp).
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include "host/png_read.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneTvScript : public TempDirTest
{
protected:
    // Runs a script headless on a fresh data folder whose settings file
    // holds `settings`, settling for one 16 ms frame.
    toolrun::Output RunTvScript(const char *exe, const std::string &script, const std::string &settings = std::string())
    {
        const std::string data = Path("data" + std::to_string(runs));
        const std::string file = Path("script" + std::to_string(runs) + ".txt");
        ++runs;
        std::filesystem::create_directories(data);
        WriteFile(data + "/config.ini", settings);
        WriteFile(file, script);
        return toolrun::Run(exe, {"--headless", "--data-dir", data, "--tv-test-script", file, "--frames", "1"});
    }
    // A library folder with three copies of the shared homebrew.
    std::string GamesFolder()
    {
        const std::string games = Path("games");
        std::filesystem::create_directories(games);
        for (const char *name : {"ball_one.j64", "ball_two.j64", "ball_three.j64"})
            std::filesystem::copy_file(kHomebrew + "/jag_ball.j64", games + "/" + name);
        return games;
    }
    // A library folder with three named copies of the shared homebrew, which
    // the Library lists by their file names.
    std::string NamedGamesFolder()
    {
        const std::string games = Path("named");
        std::filesystem::create_directories(games);
        for (const char *name : {"Alpha Ball.j64", "Beta Ball.j64", "Soccer Ball.j64"})
            std::filesystem::copy_file(kHomebrew + "/jag_ball.j64", games + "/" + name);
        return games;
    }

    int runs = 0;
};

TEST_F(CorvaneTvScript, OneKeyLinePassesAfterTheSettlingTime)
{
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, "0 key tap Return\n");
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{"headless: OK (tv script: 1 line(s), 0 expect(s))"});
}

TEST_F(CorvaneTvScript, FailuresEndTheRunWithTheirLine)
{
    const struct {
        const char *script;
        const char *line;
    } cases[] = {
        {"# first\n\n12ms key tap Return\n", "headless: FAIL tv script: line 3: '12ms' is not a time in ms"},
        {"5 hintreset\n4 hintreset\n", "headless: FAIL tv script: line 2: time goes backwards"},
        {"0 hintreset\n7\n", "headless: FAIL tv script: line 2: no verb"},
        {"0 hintreset\n# a comment\n10 wait library\n20 hintreset\n", "headless: FAIL tv script line 3: wait is windowed only"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const toolrun::Output run = RunTvScript(testpaths::kScriptedExe, c.script);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.HasErr(c.line)) << run.ErrText();
        EXPECT_TRUE(run.lines.empty());
    }
    const toolrun::Output missing =
        toolrun::Run(testpaths::kScriptedExe, {"--headless", "--data-dir", Path("data-missing"), "--tv-test-script",
                                            Path("none.txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.HasErr("headless: FAIL tv script: cannot read " + Path("none.txt"))) << missing.ErrText();
}

TEST_F(CorvaneTvScript, TvModeByKeyPadAndSettings)
{
    const std::string script = "0 tvsetting manual\n"
                               "0 command tvmode\n"
                               "20 expect tv=1\n"
                               "20 expect tv-screen=home\n"
                               "20 expect tv-owns-input=1\n"
                               "40 pad tap rightshoulder\n"
                               "60 expect tv-screen=library\n"
                               "80 key tap Escape\n"
                               "100 expect tv-screen=home\n"
                               "120 tvsetting auto\n"
                               "120 expect tv-setting=auto\n"
                               "120 expect cfg=ui.tv_mode:absent\n"
                               "140 hintreset\n"
                               "140 expect toast-count=0\n"
                               "160 capture tvmenu\n"
                               "180 key tap F7\n"
                               "200 expect kb-bind=tvmenu:F7\n";
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script);
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{"headless: OK (tv script: 17 line(s), 9 expect(s))"});
}

TEST_F(CorvaneTvScript, TheHomebrewRunsAndThePadReachesIt)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string script = "0 load " + kHomebrew + "/jag_ball.j64\n"
                               "0 expect loaded=1\n"
                               "0 expect paused=0\n"
                               "0 expect core-input=0\n"
                               "100 pad down a\n"
                               "100 expect core-input=1\n";
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script);
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{"headless: OK (tv script: 6 line(s), 4 expect(s))"});
    EXPECT_FALSE(std::filesystem::exists(Path("data0/saves0"))) << "the load's empty save folder stayed";
}

// Builds a script one step at a time, each step 20 ms after the one before,
// and counts its lines and expectations for the OK line.
struct MenuScript {
    std::string text;
    int time = 0;
    int lines = 0;
    int expects = 0;

    MenuScript &operator()(const std::string &line)
    {
        time += 20;
        text += std::to_string(time) + " " + line + "\n";
        ++lines;
        expects += line.rfind("expect ", 0) == 0;
        return *this;
    }
    std::string Ok() const
    {
        return "headless: OK (tv script: " + std::to_string(lines) + " line(s), " + std::to_string(expects) +
               " expect(s))";
    }
};

// The TV-menu key bound to F7 first, then the homebrew loaded.
MenuScript MenuScriptStart()
{
    MenuScript script;
    script("tvsetting manual")("capture tvmenu")("key tap F7")("expect kb-bind=tvmenu:F7");
    script("load " + kHomebrew + "/jag_ball.j64")("expect loaded=1");
    return script;
}

TEST_F(CorvaneTvScript, TheInGameMenuSavesAsksBeforeResetAndClosesTheGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    MenuScript script = MenuScriptStart();
    script("key tap F7")("expect menu-open=1")("expect menu-page=root")("expect tv-focus=Resume");
    script("expect paused=1")("expect menu-owns-input=1");
    script("key tap Down")("key tap Return")("expect menu-page=save")("expect tv-focus=Slot 0");
    script("key tap Return")("expect menu-page=root")("expect tv-focus=Save state")("expect menu-slot=none");
    // Save state, Load state, Library, Achievements, Overlays, Settings,
    // Controls, Enter TV mode, Reset.
    for (int i = 0; i < 8; i++)
        script("key tap Down");
    script("expect tv-focus=Reset")("key tap Return")("expect menu-page=confirm-reset")("expect tv-focus=No");
    script("key tap Escape")("expect menu-page=root")("expect tv-focus=Reset");
    script("key tap Down")("expect tv-focus=Close game")("key tap Down")("expect tv-focus=Close game");
    script("key tap Return")("expect menu-page=confirm-close")("key tap Up")("expect tv-focus=Yes");
    script("key tap Return")("expect loaded=0")("expect menu-open=0");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text);
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
}

TEST_F(CorvaneTvScript, InHardcoreTheMenuOpensOverTheRunningGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    MenuScript script = MenuScriptStart();
    script("hardcore-pause deny")("key tap F7")("expect menu-open=1")("expect paused=0");
    script("expect menu-owns-input=1");
    for (int i = 0; i < 5; i++)
        script("key tap Down");
    script("expect tv-focus=Overlays")("key tap Return")("expect menu-slot=overlays");
    script("key tap Escape")("expect menu-slot=none")("expect tv-focus=Overlays")("expect menu-open=1");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text);
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
}

TEST_F(CorvaneTvScript, TvModeOverALibraryFolderStartsOneOfItsGames)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string games = GamesFolder();
    const std::string script = "0 command tvmode\n"
                               "20 expect tv=1\n"
                               "20 expect tv-screen=home\n"
                               "40 load " + games + "/ball_two.j64\n"
                               "40 expect loaded=1\n";
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script, "library.dir.0=" + games + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{"headless: OK (tv script: 5 line(s), 3 expect(s))"});
}

// Closes the running game through the TV menu bound to F7: "Close game",
// the last row, then Yes.
void CloseThroughTheMenu(MenuScript &script)
{
    script("key tap F7")("expect menu-open=1");
    // Past the end of the root page: the focus stays on the last row.
    for (int i = 0; i < 12; i++)
        script("key tap Down");
    script("expect tv-focus=Close game")("key tap Return")("expect menu-page=confirm-close");
    script("key tap Up")("expect tv-focus=Yes")("key tap Return")("expect loaded=0")("expect menu-open=0");
}

TEST_F(CorvaneTvScript, HomeContinuesAClosedGameAndOpensDetailsAndAchievements)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string games = GamesFolder();
    MenuScript script;
    script("tvsetting manual")("capture tvmenu")("key tap F7")("expect kb-bind=tvmenu:F7");
    // Nothing to continue yet: Home shows its message and A starts nothing.
    script("command tvmode")("expect tv=1")("expect tv-screen=home");
    script("pad tap a")("expect loaded=0")("expect tv-screen=home");
    script("load " + games + "/ball_two.j64")("expect loaded=1");
    CloseThroughTheMenu(script);
    // The same Home screen, now with "Continue playing": A plays the game.
    script("expect tv=1")("expect tv-screen=home");
    script("pad tap a")("expect loaded=1");
    CloseThroughTheMenu(script);
    script("pad tap start")("expect tv-screen=details");
    script("key tap Escape")("expect tv-screen=home");
    script("pad tap y")("expect tv-screen=achievements");
    script("key tap Escape")("expect tv-screen=home");
    // Play, the first row of Details.
    script("pad tap start")("expect tv-screen=details")("pad tap a")("expect loaded=1");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text, "library.dir.0=" + games + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
}

TEST_F(CorvaneTvScript, OverlaysInTheMenuSwitchTheFrameRateAndTheControlsOverlayLeavesTheMenu)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    MenuScript script = MenuScriptStart();
    script("key tap F7")("expect menu-open=1");
    // Resume, Save state, Load state, Library, Achievements, Overlays.
    for (int i = 0; i < 5; i++)
        script("key tap Down");
    script("expect tv-focus=Overlays")("key tap Return")("expect menu-slot=overlays");
    // Show FPS, Keypad overlay, Controls overlay.
    script("key tap Return")("expect cfg=ui.show_fps:1")("expect menu-open=1");
    script("key tap Down")("key tap Down")("key tap Return")("expect menu-open=0")("expect loaded=1");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text);
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
}

TEST_F(CorvaneTvScript, AchievementsShowInTheBaseAndInTheMenuAndStartNothing)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    MenuScript script;
    script("tvsetting manual")("capture tvmenu")("key tap F7")("expect kb-bind=tvmenu:F7");
    script("command tvmode")("expect tv-screen=home");
    script("pad tap rightshoulder")("pad tap rightshoulder")("expect tv-screen=achievements");
    script("pad tap dpdown")("pad tap a")("expect tv-screen=achievements")("expect loaded=0");
    script("key tap Escape")("expect tv-screen=home");
    script("load " + kHomebrew + "/jag_ball.j64")("expect loaded=1");
    script("key tap F7")("expect menu-open=1");
    // Resume, Save state, Load state, Library, Achievements.
    for (int i = 0; i < 4; i++)
        script("key tap Down");
    script("expect tv-focus=Achievements")("key tap Return")("expect menu-slot=achievements");
    script("key tap Return")("expect loaded=1")("expect menu-slot=achievements");
    script("key tap Escape")("expect menu-slot=none")("expect tv-focus=Achievements");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text);
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
}

TEST_F(CorvaneTvScript, TheLibraryOpensItsPickerAndDetailsAndBackspaceLeavesIt)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string games = NamedGamesFolder();
    MenuScript script;
    script("tvsetting manual")("command tvmode")("expect tv=1")("expect tv-screen=home");
    script("pad tap rightshoulder")("expect tv-screen=library");
    script("pad tap y")("expect tv-screen=letters")("key tap Escape")("expect tv-screen=library");
    script("pad tap start")("expect tv-screen=details")("key tap Escape")("expect tv-screen=library");
    script("key tap Backspace")("expect tv-screen=home")("expect tv=1");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text, "library.dir.0=" + games + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
}

TEST_F(CorvaneTvScript, TypedLettersFilterTheLibraryButEndAPadStartedTvModeAtHome)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string games = NamedGamesFolder();
    MenuScript script;
    script("tvsetting auto")("expect tv=0")("pad tap a")("expect tv=1")("expect tv-screen=home");
    script("pad tap rightshoulder")("expect tv-screen=library");
    // The filter takes the letters: TV mode stays on.
    script("key tap b")("key tap a")("expect tv=1")("expect tv-screen=library");
    // Two Backspaces empty the filter; the third one is Back.
    script("key tap Backspace")("key tap Backspace")("expect tv-screen=library");
    script("key tap Backspace")("expect tv-screen=home")("expect tv=1");
    // Home takes no letters: a printable key ends the pad's TV mode.
    script("key tap b")("expect tv=0");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text, "library.dir.0=" + games + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
}

TEST_F(CorvaneTvScript, TheMenusLibraryConfirmsBeforeStartingAnotherGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string games = NamedGamesFolder();
    MenuScript script;
    script("tvsetting manual")("capture tvmenu")("key tap F7")("expect kb-bind=tvmenu:F7");
    // The first game starts from the Library of the base.
    script("command tvmode")("pad tap rightshoulder")("expect tv-screen=library");
    script("pad tap a")("expect loaded=1");
    script("key tap F7")("expect menu-open=1");
    // Resume, Save state, Load state, Library.
    for (int i = 0; i < 3; i++)
        script("key tap Down");
    script("expect tv-focus=Library")("key tap Return")("expect menu-slot=library");
    script("key tap Right")("key tap Return")("expect menu-page=confirm-launch")("expect tv-focus=No");
    script("key tap Escape")("expect menu-slot=library")("expect menu-open=1");
    script("key tap Return")("expect menu-page=confirm-launch")("key tap Up")("expect tv-focus=Yes");
    script("key tap Return")("expect menu-open=0")("expect loaded=1");
    const toolrun::Output run = RunTvScript(testpaths::kCorvaneExe, script.text, "library.dir.0=" + games + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_EQ(run.lines, std::vector<std::string>{script.Ok()}) << run.ErrText();
    // The second tile's game is the one running now: the newest recent file.
    const std::string config = ReadFile(Path("data0/config.ini"));
    EXPECT_NE(config.find("recent.0=" + games + "/Beta Ball.j64\n"), std::string::npos) << config;
    EXPECT_NE(config.find("recent.1=" + games + "/Alpha Ball.j64\n"), std::string::npos) << config;
}

class CorvaneTvScriptWindow : public DisplayRunTest
{
};

TEST_F(CorvaneTvScriptWindow, TheBaseLayerReplacesTheDesktopWithItsTopBar)
{
    const std::string data = Path("data");
    std::filesystem::create_directories(data);
    WriteFile(data + "/config.ini", "ui.home_library=0\n");
    const std::string desk = Path("desk.png");
    const std::string tv = Path("tv.png");
    WriteFile(Path("script.txt"), "0 shot " + desk +
                                      "\n"
                                      "300 frobnicate\n"
                                      "300 command tvmode\n"
                                      "600 shot " +
                                      tv + "\n900 quit\n");
    const toolrun::Output run =
        toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", data, "--theme", "dark", "--tv-test-script", Path("script.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.HasErr("tv script: shot " + desk)) << run.ErrText();
    EXPECT_TRUE(run.HasErr("tv script: shot " + tv)) << run.ErrText();
    EXPECT_TRUE(run.HasErr("tv: FAIL tv script line 2: unknown verb 'frobnicate'")) << run.ErrText();

    Screenshot shots[2];
    const std::string paths[2] = {desk, tv};
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(cx::readPngRgba(paths[i], rgba, width, height)) << paths[i];
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        shots[i].width = (uint32_t)width;
        shots[i].height = (uint32_t)height;
        shots[i].channels = 4;
        shots[i].rows = std::move(rgba);
    }
    ASSERT_EQ(shots[0].width, shots[1].width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    // The top bar of TV mode on the 1080-line grid: from 54 to 110 lines,
    // its accent mark a 22-line square 96 columns in, 17 lines down the bar.
    const float s = (float)shots[1].height / 1080.0f;
    const ShotArea bar{0, (uint32_t)(54.0f * s), shots[1].width, (uint32_t)(110.0f * s)};
    EXPECT_GT(DifferingPixels(shots[0], shots[1], bar, 8), 200u);
    const uint32_t markX = (uint32_t)((96.0f + 11.0f) * s);
    const uint32_t markY = (uint32_t)((54.0f + 17.0f + 11.0f) * s);
    const uint8_t *mark = shots[1].At(markX, markY);
    EXPECT_TRUE(NearRgb(mark, 120, 170, 255, 12)) << RgbText(mark);
}

// The Settings section at a fixed window size with the dark theme: the mouse
// moved onto the second rail group (Sound) focuses it, and the screenshot
// shows that group's box filled with the dark palette's focus card colour
// (60, 64, 76) near its right end, clear of the label, while the first box
// there shows the background. The positions come from the layout on the
// 1080-line grid: the screen area from line 150, the rail from column 96,
// boxes 344 x 54 every 62 lines. The sanitizer pass runs the first height
// only: the second takes the same paths (tests/support/sanitizer_pass.h).
TEST_F(CorvaneTvScriptWindow, TheSettingsRailFollowsTheMouseAtTwoHeights)
{
    const struct {
        int width;
        int height;
    } windows[] = {{960, 760}, {1100, 600}};
    for (const auto &w : windows) {
        if (&w != windows && !sanpass::RunsRepeats())
            continue;
        SCOPED_TRACE(w.height);
        const std::string tag = std::to_string(w.height);
        const std::string data = Path("data" + tag);
        std::filesystem::create_directories(data);
        WriteFile(data + "/config.ini", "ui.home_library=0\nwindow.w=" + std::to_string(w.width) +
                                            "\nwindow.h=" + std::to_string(w.height) + "\n");
        const float s = (float)w.height / 1080.0f;
        const auto at = [s](float v) { return std::to_string((int)std::lround(v * s)); };
        const float boxRight = 96.0f + 344.0f;
        const float secondMiddle = 150.0f + 62.0f + 27.0f;
        const std::string shot = Path("settings" + tag + ".png");
        const std::string script = "0 command tvmode\n"
                                   "300 key tap Tab\n"
                                   "400 key tap Tab\n"
                                   "500 key tap Tab\n"
                                   "700 expect tv-screen=settings\n"
                                   "700 expect tv-group=picture\n"
                                   "800 mouse " + at(96.0f + 172.0f) + " " + at(secondMiddle) + "\n"
                                   "1000 expect tv-focus=Sound\n"
                                   "1000 expect tv-group=sound\n"
                                   "1000 shot " + shot + "\n"
                                   "1300 quit\n";
        WriteFile(Path("script" + tag + ".txt"), script);
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", data, "--theme", "dark",
                                                               "--tv-test-script", Path("script" + tag + ".txt")});
        ASSERT_EQ(run.exitCode, 0) << run.ErrText();
        EXPECT_TRUE(run.ErrStarting("tv: FAIL").empty()) << run.ErrText();
        ASSERT_TRUE(run.HasErr("tv script: shot " + shot)) << run.ErrText();

        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(cx::readPngRgba(shot, rgba, width, height)) << shot;
        ASSERT_EQ(height, w.height) << "the window keeps the configured size";
        const auto pixel = [&](float x, float y) {
            const int px = (int)(x * s), py = (int)(y * s);
            return &rgba[((size_t)py * (size_t)width + (size_t)px) * 4];
        };
        // 15 columns inside the box's right end: clear of the label (at most
        // 304 wide from column 20) and of the focus outline on the edge.
        const uint8_t *selected = pixel(boxRight - 15.0f, secondMiddle);
        const uint8_t *first = pixel(boxRight - 15.0f, secondMiddle - 62.0f);
        EXPECT_TRUE(NearRgb(selected, 60, 64, 76, 10)) << RgbText(selected);
        EXPECT_FALSE(NearRgb(first, 60, 64, 76, 10)) << RgbText(first);
    }
}

}  // namespace
