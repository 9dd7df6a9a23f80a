// The program prints Player 1's controls cheat sheet after the load
// (--print-controls): with a fresh data folder, the keyboard's built-in
// bindings for the standard joypad, exactly the input tests' golden text,
// before the run's HASH line.
#include "tests/frontend/input/cheatsheet_golden.h"
#include "tests/support/homebrew.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        CORVANE_EXE, {"--headless", "--data-dir", Path("data"), "--print-controls", kHomebrew + "/jag_ball.j64"});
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
