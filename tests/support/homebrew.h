// The shared homebrew of ../shared/testdata/homebrew, and the skip of a test
// whose file is missing there. Needs testpaths::kTestData defined by the build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "tests/support/test_paths.h"

inline const std::string kHomebrew = std::string(testpaths::kTestData) + "/homebrew";

#define REQUIRE_HOMEBREW(name)                                                                                 \
    do {                                                                                                       \
        if (!std::filesystem::exists(kHomebrew + "/" + (name)))                                                \
            GTEST_SKIP() << "test data missing: " << kHomebrew << "/" << (name) << " (../shared/testdata)";     \
    } while (0)
