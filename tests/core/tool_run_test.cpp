// The tests' runs of programs (tests/tools/tool_run.h): the two streams
// apart, the end a run had, and a run past its limit killed with whatever
// it started, failing the test instead of hanging it.
#include "tests/support/bounded_wait.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(ToolRun, ARunGivesItsStreamsApartAndHowItEnded)
{
    const toolrun::Output said = toolrun::Run("sh", {"-c", "echo out; echo 'two words' >&2; echo more; exit 3"});
    EXPECT_EQ(said.exitCode, 3);
    EXPECT_EQ(said.signal, 0);
    EXPECT_EQ(said.lines, (std::vector<std::string>{"out", "more"}));
    EXPECT_EQ(said.errLines, (std::vector<std::string>{"two words"}));

    const toolrun::Output killed = toolrun::Run("sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(killed.exitCode, -1);
    EXPECT_EQ(killed.signal, SIGTERM);

    EXPECT_EQ(toolrun::Run("corvane-no-such-tool", {}).exitCode, 127) << "as a shell answers";
}

// The tool starts a second sleeper, of two minutes (longer than the check
// below waits for its end), and ends by itself after 30 s: the check's own
// bound, should the limit not hold.
TEST(ToolRun, ARunPastItsLimitIsKilledWithWhatItStartedAndFailsTheTest)
{
    toolrun::Output run;
    EXPECT_NONFATAL_FAILURE(run = toolrun::Run("sh", {"-c", "sleep 120 & echo $!; exec sleep 30"}, 200ms),
                            "waited 200 ms for the end of sh -c sleep 120 & echo $!; exec sleep 30 in vain; killed it");
    EXPECT_EQ(run.exitCode, -1);
    ASSERT_EQ(run.lines.size(), 1u) << "the sleeper it started";
    // Killed too: soon gone, or a zombie until its new parent reaps it.
    const std::string statPath = "/proc/" + run.lines[0] + "/stat";
    EXPECT_TRUE(bounded::Until([&] {
        std::ifstream stat(statPath);
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    })) << "the sleeper the tool started still runs";
}

}  // namespace
