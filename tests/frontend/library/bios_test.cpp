#include "library/bios.h"

#include <gtest/gtest.h>

namespace {

TEST(BiosRoles, Labels)
{
    const struct {
        int32_t role;
        const char *label;
    } cases[] = {{1, "Cart boot ROM"}, {2, "CD BIOS"}, {0, ""}, {3, ""}, {-1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::bios::roleLabel(c.role), c.label) << c.role;
}

}  // namespace
