// The shared homebrew of ../shared/testdata/homebrew, and the skip of a test
// whose file is missing there. Needs CORVANE_TESTDATA defined by the build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline const std::string kHomebrew = std::string(CORVANE_TESTDATA) + "/homebrew";

#define REQUIRE_HOMEBREW(name)                                                                                 \
    do {                                                                                                       \
        if (!std::filesystem::exists(kHomebrew + "/" + (name)))                                                \
            GTEST_SKIP() << "test data missing: " << kHomebrew << "/" << (name) << " (../shared/testdata)";     \
    } while (0)
