// A test that presses keys through an X display of its own (Xvfb) with
// xdotool; skips with a message when either is missing.
#pragma once

#include "tests/support/temp_dir.h"
#include "tests/tools/private_display.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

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
        display = std::make_unique<PrivateDisplay>();
        if (!display->error().empty())
            GTEST_SKIP() << display->error() << " (scripts/deps.sh installs xvfb)";
    }
    void TearDown() override
    {
        display.reset();
        TempDirTest::TearDown();
    }

    toolrun::Output Xdo(const std::vector<std::string> &args) { return toolrun::Run(xdotool, args); }

    std::string xdotool;
    std::unique_ptr<PrivateDisplay> display;
};
