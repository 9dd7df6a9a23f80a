// The tests' shared answer to "does the sanitizer pass run this process?"
// (tests/support/sanitizer_pass.h) against the build's own knowledge: a
// wrong yes would leave comparisons out of the normal pass, a wrong no would
// make the sanitizer pass repeat runs it need not.
#include "tests/support/sanitizer_pass.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

TEST(SanitizerPass, TheRuntimeIsFoundExactlyInTheSanitizerBuild)
{
    EXPECT_EQ(sanpass::Active(), testpaths::kSanitizerBuild);
    EXPECT_EQ(sanpass::RunsRepeats(), !testpaths::kSanitizerBuild);
}
