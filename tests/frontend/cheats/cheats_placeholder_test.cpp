// The IPS identity of a patched cartridge, and of a file that is not there.
#include "cheats/ips.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Ips, IdentityPrefixesTheHash)
{
    EXPECT_EQ(cx::ips::identity("ab12"), "IPS-ab12");
    EXPECT_EQ(cx::ips::identity(""), "IPS-");
    std::vector<uint8_t> bytes = {1, 2};
    EXPECT_EQ(cx::ips::replacedIdentity("/no/such.j64", bytes), "");
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
