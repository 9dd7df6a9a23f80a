// A program run whose leak checker crashed (tests/tools/checker_crash.h):
// the test that made it goes on with its checks, and its process fails once
// its tests have ended, for make test to run it again.
#include "tests/tools/checker_crash.h"
#include "tests/tools/child_test.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckerCrash, ARunWithoutAVerdictFailsTheTestProcessAfterItsCases)
{
    if (childtest::Mark()) {
        EXPECT_EQ(toolrun::NoVerdict("build/a-program", "the program's standard error\n"), 0)
            << "the test's own checks go on as for a run that ended with 0";
        return;
    }
    const toolrun::Output run = childtest::RunChild("no verdict");
    EXPECT_EQ(run.exitCode, 1) << childtest::Printed(run);
    EXPECT_TRUE(run.Has("[  PASSED  ] 1 test.")) << "its case passed\n" << childtest::Printed(run);
    EXPECT_TRUE(run.Has("build/a-program: the leak checker crashed at the program's exit (no verdict); its standard "
                        "error:"))
        << childtest::Printed(run);
    EXPECT_TRUE(run.Has("the program's standard error")) << childtest::Printed(run);
    EXPECT_EQ(run.lines.empty() ? "" : run.lines.back(),
              "[no verdict] 1 program run(s) ended in LeakSanitizer's own crash at their exit: this process fails")
        << childtest::Printed(run);
}

TEST(CheckerCrash, OnlyTheCheckersFatalErrorIsACrash)
{
    EXPECT_TRUE(toolrun::CheckerCrashed("Tracer caught signal 11\n==12==LeakSanitizer has encountered a fatal error.\n"));
    EXPECT_FALSE(toolrun::CheckerCrashed("==12==ERROR: LeakSanitizer: detected memory leaks\n"));
    EXPECT_FALSE(toolrun::CheckerCrashed(""));
}

}  // namespace
