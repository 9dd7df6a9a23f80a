// Tests of the system credential store, which is chosen once per process:
// each runs in this test program started again, inside a private session bus
// whose keyring daemon keeps its files in a temporary home, or with no bus
// at all. The child runs the checks; the parent reads its verdict.
#pragma once

#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/child_test.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class KeyringChildTest : public TempDirTest
{
protected:
    static constexpr const char *kChildMark = "CX_SECRET_STORE_CHILD";

    static bool InChild() { return getenv(kChildMark) != nullptr; }

    static bool OnPath(const std::string &program)
    {
        return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Runs the current test in a child, through the program and arguments
    // given before it (empty: directly).
    void RunChild(std::vector<std::string> launcher)
    {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string home = Path("home");
        std::filesystem::create_directories(home + "/run");
        std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
        ScopedEnvVar mark(kChildMark, "1");
        ScopedEnvVar homeVar("HOME", home.c_str());
        ScopedEnvVar dataVar("XDG_DATA_HOME", (home + "/data").c_str());
        ScopedEnvVar runtime("XDG_RUNTIME_DIR", (home + "/run").c_str());
        ScopedEnvVar bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
        const std::string filter =
            "--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name();
        std::string program = childtest::SelfExe();
        std::vector<std::string> args = {filter};
        if (!launcher.empty()) {
            program = launcher[0];
            args.assign(launcher.begin() + 1, launcher.end());
            args.push_back(childtest::SelfExe());
            args.push_back(filter);
        }
        const toolrun::Output out = toolrun::Run(program, args);
        std::string text;
        for (const std::string &l : out.lines)
            text += l + "\n";
        EXPECT_EQ(out.exitCode, 0) << text << out.ErrText();
        EXPECT_TRUE(out.Has("[  PASSED  ] 1 test.")) << text << out.ErrText();
    }

    // In the parent: runs the current test again inside a private session bus
    // with a throwaway unlocked keyring; skips the test when the machine lacks
    // the programs for it.
    void RunInKeyring()
    {
        if (!OnPath("dbus-run-session") || !OnPath("gnome-keyring-daemon"))
            GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is missing (packages dbus, gnome-keyring)";
        // The daemon makes its login keyring with a throwaway password and
        // takes it as the default one; it ends with the private bus. Without
        // a display a prompt fails at once instead of waiting for a person.
        const std::string script =
            "mkdir -p \"$XDG_DATA_HOME/keyrings\" && "
            "printf login > \"$XDG_DATA_HOME/keyrings/default\" && "
            "printf throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
            "exec \"$0\" \"$1\"";
        ScopedEnvVar noDisplay("DISPLAY", nullptr);
        ScopedEnvVar noWayland("WAYLAND_DISPLAY", nullptr);
        RunChild({"timeout", "120", "dbus-run-session", "--", "sh", "-c", script});
    }
};
