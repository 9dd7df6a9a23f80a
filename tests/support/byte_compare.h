// Comparisons of byte strings too large to print (whole state files, read
// into strings): a failure tells their sizes and the first offset where they
// differ, never their bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace bytecmp {

// The offset of the first byte where the two differ (the shorter one's size
// when it begins the other); npos when they are equal.
inline size_t FirstDifference(const std::string &a, const std::string &b)
{
    const size_t common = std::min(a.size(), b.size());
    const auto at = std::mismatch(a.begin(), a.begin() + common, b.begin());
    const size_t offset = (size_t)(at.first - a.begin());
    return offset == common && a.size() == b.size() ? std::string::npos : offset;
}

//   EXPECT_TRUE(bytecmp::Same(written, expected)) << "what they are";
inline testing::AssertionResult Same(const std::string &a, const std::string &b)
{
    const size_t at = FirstDifference(a, b);
    if (at == std::string::npos)
        return testing::AssertionSuccess() << "the same " << a.size() << " bytes";
    return testing::AssertionFailure() << a.size() << " bytes against " << b.size() << ", the first difference at offset "
                                       << at;
}

inline testing::AssertionResult Differ(const std::string &a, const std::string &b)
{
    const testing::AssertionResult same = Same(a, b);
    return same ? testing::AssertionFailure() << same.message() : testing::AssertionSuccess() << same.message();
}

}  // namespace bytecmp
