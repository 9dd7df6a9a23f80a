// The program prints Player 1's controls cheat sheet after the load
// (--print-controls): with a fresh data folder, the keyboard's built-in
// bindings for the standard joypad, exactly the input tests' golden text,
// before the run's HASH line. On a real X display (Xvfb with Mesa's software
// OpenGL) the controls overlay and the keypad opened by --show-window appear
// in the program's own screenshots over the game.
#include "tests/frontend/input/cheatsheet_golden.h"
#include "tests/support/env_var.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

class CorvaneControlsSheet : public TempDirTest
{
};

}  // namespace

TEST_F(CorvaneControlsSheet, PrintControlsGivesTheKeyboardSheetOfTheStandardJoypad)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    bool found = false;
    const std::string golden = cheatsheetGolden("keyboard_joypad.txt", found);
    ASSERT_TRUE(found) << "golden text missing: keyboard_joypad.txt";
    const toolrun::Output run = toolrun::Run(
        testpaths::kCorvaneExe, {"--headless", "--data-dir", Path("data"), "--print-controls", kHomebrew + "/jag_ball.j64"});
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();

    std::vector<std::string> sheet;
    for (const std::string &line : run.lines) {
        if (line.rfind("HASH ", 0) == 0)
            break;
        sheet.push_back(line);
    }
    EXPECT_EQ(sheet, toolrun::SplitLines(golden));
    EXPECT_EQ(run.Starting("HASH ").size(), 1u);
    EXPECT_TRUE(run.Has("headless: OK (1 load(s))"));
}

TEST_F(CorvaneControlsSheet, TheOverlayAndTheKeypadDrawOverTheGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run the tests under xvfb-run";
    ScopedEnvVar audio("SDL_AUDIO_DRIVER", "dummy");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    auto shoot = [&](const std::string &name, const std::string &settings, const std::vector<std::string> &extra) {
        std::filesystem::create_directories(Path(name));
        WriteFile(Path(name) + "/config.ini", settings);
        std::vector<std::string> args = {"--data-dir", Path(name), "--screenshot", Path(name + ".png"), cart,
                                         "--screenshot-emu-frames", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        return toolrun::Run(testpaths::kCorvaneExe, args);
    };
    // Each window opened at start-up (not the automatic showing, whose 8
    // seconds a slow sanitizer build can outlast before the shot).
    const toolrun::Output overlay = shoot("overlay", "", {"--show-window", "controls"});
    const toolrun::Output keypad = shoot("keypad", "", {"--show-window", "keypad"});
    ASSERT_EQ(overlay.exitCode, 0) << overlay.ErrText();
    ASSERT_EQ(keypad.exitCode, 0) << keypad.ErrText();
    Screenshot base, withOverlay, withKeypad;
    ASSERT_TRUE(ReadScreenshot(Path("overlay.png"), withOverlay));
    ASSERT_TRUE(ReadScreenshot(Path("keypad.png"), withKeypad));
    // The plain game's picture serves only the comparison, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the other
    // two runs take its paths.
    if (!sanpass::RunsRepeats())
        return;
    const toolrun::Output plain = shoot("plain", "", {});
    ASSERT_EQ(plain.exitCode, 0) << plain.ErrText();
    ASSERT_TRUE(ReadScreenshot(Path("plain.png"), base));
    for (const Screenshot *shot : {&withOverlay, &withKeypad}) {
        ASSERT_EQ(shot->width, base.width);
        ASSERT_EQ(shot->height, base.height);
    }
    ASSERT_GT(base.width, 400u);
    ASSERT_GT(base.height, 300u);

    auto differing = [&](const Screenshot &shot, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t *p = shot.At(x, y), *q = base.At(x, y);
                n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
            }
        return n;
    };
    const uint32_t w = base.width, h = base.height;
    // The overlay hangs from the top centre, below the menu bar.
    EXPECT_GT(differing(withOverlay, w / 2 - 100, 40, w / 2 + 100, 120), 4000u);
    // The keypad sits at the bottom right corner.
    EXPECT_GT(differing(withKeypad, w - 120, h - 120, w - 30, h - 50), 2000u);
    // The left edge, away from the notices, is the game's alone.
    for (const Screenshot *shot : {&withOverlay, &withKeypad})
        EXPECT_EQ(differing(*shot, 0, h / 3, 60, 2 * h / 3), 0u);
}
