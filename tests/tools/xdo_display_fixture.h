// A test that presses keys through an X display of its own (Xvfb) with
// xdotool; skips with a message when either is missing.
#pragma once

#include "tests/support/temp_dir.h"
#include "tests/tools/private_display.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

class XdoDisplayTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        xdotool = toolrun::FindOnPath("xdotool");
        if (xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed (scripts/deps.sh installs it)";
        // Found now: a test may run the program with a PATH of its own.
        timeout = toolrun::FindOnPath("timeout");
        ASSERT_FALSE(timeout.empty()) << "coreutils' timeout is not on PATH";
        display = std::make_unique<PrivateDisplay>();
        if (!display->error().empty())
            GTEST_SKIP() << display->error() << " (scripts/deps.sh installs xvfb)";
    }
    void TearDown() override
    {
        display.reset();
        TempDirTest::TearDown();
    }

    // xdotool, stopped after a minute: its --sync waits (for a window, for
    // the focus) have no end of their own. A run stopped so answers 124.
    toolrun::Output Xdo(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {"60", xdotool};
        argv.insert(argv.end(), args.begin(), args.end());
        toolrun::Output run = toolrun::Run(timeout, argv);
        if (run.exitCode == 124) {
            std::string said = "xdotool";
            for (const std::string &a : args)
                said += " " + a;
            printf("%s did not end within 60 s\n", said.c_str());
        }
        return run;
    }

    std::string xdotool;
    std::string timeout;
    std::unique_ptr<PrivateDisplay> display;
};
