// A test that runs itself again in a child process, for checks whose
// subject ends the process it runs in: the child (this test program started
// anew for the current test alone, marked by an environment variable) does
// what is checked, and the parent reads the child's output and its end.
#pragma once

#include "tests/support/env_var.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace childtest {

constexpr const char *kMark = "CX_CHILD_TEST";

// The mark's value in the child; nullptr in the parent.
inline const char *Mark()
{
    return getenv(kMark);
}

inline std::string SelfExe()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : std::string();
}

// Runs the current test again in a child whose mark is `value` (within
// toolrun::Run's limit).
inline toolrun::Output RunChild(const std::string &value)
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    ScopedEnvVar mark(kMark, value.c_str());
    return toolrun::Run(SelfExe(),
                        {"--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name()});
}

// The child's standard output and error, for failure messages.
inline std::string Printed(const toolrun::Output &run)
{
    std::string text;
    for (const std::string &line : run.lines)
        text += line + "\n";
    return text + run.ErrText();
}

}  // namespace childtest
