// Runs a call where folders cannot be written: their owner's write bit is
// taken away for the call, which runs where permission bits bind root too
// (RunWithoutPermissionOverride), and given back after it.
#pragma once

#include "tests/support/no_permission_override.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// What the call wrote to the standard error (the log); the test fails when
// the call could not run.
inline std::string LogInUnwritableFolders(const std::vector<std::string> &folders, const std::function<void()> &call)
{
    namespace fs = std::filesystem;
    for (const std::string &folder : folders)
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    std::string log;
    const std::string why = RunWithoutPermissionOverride(
        [&] {
            testing::internal::CaptureStderr();
            call();
            log = testing::internal::GetCapturedStderr();
        },
        SDL_CleanupTLS);
    for (const std::string &folder : folders)
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(why, "") << "the call did not run";
    return log;
}
