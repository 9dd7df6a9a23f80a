// Comparisons of whole files (tests/support/byte_compare.h) say where the
// files differ and how large they are, never what they hold.
#include "tests/support/byte_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ByteCompare, AFailureTellsTheSizesAndTheFirstDifferenceNotTheBytes)
{
    const std::string state(1 << 20, 'S');
    std::string changed = state;
    changed[70000] = 'T';
    // (a, b, Same's failure or Differ's, as said)
    const struct
    {
        std::string a, b;
        bool same;
        std::string said;
    } rows[] = {
        {state, state, true, "the same 1048576 bytes"},
        {state, changed, false, "1048576 bytes against 1048576, the first difference at offset 70000"},
        {state, state.substr(0, 4096), false, "1048576 bytes against 4096, the first difference at offset 4096"},
        {"", "x", false, "0 bytes against 1, the first difference at offset 0"},
        {"", "", true, "the same 0 bytes"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.said);
        const testing::AssertionResult same = bytecmp::Same(row.a, row.b);
        const testing::AssertionResult differ = bytecmp::Differ(row.a, row.b);
        EXPECT_EQ((bool)same, row.same);
        EXPECT_EQ((bool)differ, !row.same);
        EXPECT_EQ(std::string(same.message()), row.said);
        EXPECT_EQ(std::string(differ.message()), row.said);
    }
}

}  // namespace
