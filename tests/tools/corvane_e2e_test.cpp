// The program itself, started as a process: exit codes and the first lines
// of help, version, refusals and the native-menu dump. No window is needed.
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

toolrun::Output Corvane(const std::vector<std::string> &args)
{
    return toolrun::Run(CORVANE_EXE, args);
}

TEST(CorvaneProgram, HelpAndVersionExitZero)
{
    const toolrun::Output help = Corvane({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    ASSERT_GE(help.lines.size(), 3u);
    EXPECT_EQ(help.lines[0], "Corvane " CORVANE_VERSION " -- Atari Jaguar emulator");
    EXPECT_EQ(help.lines[2], std::string("usage: ") + CORVANE_EXE + " [options] [game.j64 | disc.cue | disc.chd ...]");
    EXPECT_TRUE(help.errLines.empty());

    const toolrun::Output version = Corvane({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.lines, std::vector<std::string>{"Corvane " CORVANE_VERSION});
}

TEST(CorvaneProgram, CommandLineErrorsExitTwo)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frames"}, "--frames needs an argument"},
        {{"--bogus"}, "unknown option --bogus (try --help)"},
        {{"--help", "--bogus"}, "unknown option --bogus (try --help)"},
        {{"--theme", "Dark"}, "--theme wants system, dark, light or custom:NAME, got 'Dark'"},
    };
    for (const Case &c : cases) {
        const toolrun::Output run = Corvane(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.lines.empty()) << c.message;
        EXPECT_EQ(run.errLines, std::vector<std::string>{c.message});
    }
}

TEST(CorvaneProgram, NativeMenuDumpSkipsWith77)
{
    const toolrun::Output run = Corvane({"--dump-native-menu"});
    EXPECT_EQ(run.exitCode, 77);
    EXPECT_EQ(run.lines,
              std::vector<std::string>{"native-menu: SKIP no native menu bar on this OS (the in-window menu is used)"});
}

TEST(CorvaneProgram, LauncherArgumentIsSkipped)
{
    const toolrun::Output run = Corvane({"-psn_0_123", "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{"Corvane " CORVANE_VERSION});
    EXPECT_TRUE(run.errLines.empty());
}

}  // namespace
