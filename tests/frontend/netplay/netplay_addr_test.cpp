// This machine's addresses as a partner would use them: the ranking and
// filtering over an interface list, and the system's own answers.
#include "netplay/netplay.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cx::InterfaceAddress;
using cx::Netplay;

uint32_t v4(int a, int b, int c, int d) { return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)c << 8 | (uint32_t)d; }

const uint32_t kUpFlags = IFF_UP | IFF_RUNNING;

std::vector<std::string> addressesOf(const std::vector<cx::LanAddress> &list)
{
    std::vector<std::string> out;
    for (const cx::LanAddress &a : list)
        out.push_back(a.adapter + " " + a.address);
    return out;
}

TEST(NetplayLanAddresses, LoopbackAndLinkLocalAloneGiveNothing)
{
    EXPECT_TRUE(Netplay::rankLanAddresses({{"lo", kUpFlags | IFF_LOOPBACK, v4(127, 0, 0, 1)},
                                           {"eth0", kUpFlags, v4(169, 254, 3, 4)},
                                           {"eth1", kUpFlags, v4(127, 0, 0, 2)},
                                           {"eth2", kUpFlags, v4(0, 1, 2, 3)}})
                    .empty());
}

TEST(NetplayLanAddresses, PrivateAddressesComeFirstInTheSystemsOrder)
{
    const std::vector<InterfaceAddress> list = {
        {"wan", kUpFlags, v4(203, 0, 113, 5)},   {"eth0", kUpFlags, v4(192, 168, 1, 20)},
        {"a", kUpFlags, v4(172, 15, 0, 1)},      {"b", kUpFlags, v4(172, 16, 0, 1)},
        {"c", kUpFlags, v4(172, 31, 9, 9)},      {"d", kUpFlags, v4(172, 32, 0, 1)},
        {"wifi", kUpFlags, v4(10, 0, 0, 7)},
    };
    EXPECT_EQ(addressesOf(Netplay::rankLanAddresses(list)),
              (std::vector<std::string>{"eth0 192.168.1.20", "b 172.16.0.1", "c 172.31.9.9", "wifi 10.0.0.7",
                                        "wan 203.0.113.5", "a 172.15.0.1", "d 172.32.0.1"}));
}

TEST(NetplayLanAddresses, DownOrLoopbackInterfacesContributeNothing)
{
    EXPECT_EQ(addressesOf(Netplay::rankLanAddresses({{"down", IFF_RUNNING, v4(192, 168, 0, 2)},
                                                     {"lo9", kUpFlags | IFF_LOOPBACK, v4(10, 9, 9, 9)},
                                                     {"eth0", kUpFlags, v4(10, 1, 1, 1)},
                                                     {"eth0", kUpFlags, v4(10, 1, 1, 2)}})),
              (std::vector<std::string>{"eth0 10.1.1.1", "eth0 10.1.1.2"}));
}

TEST(NetplayLanAddresses, TheSystemsListAndNameAreUsable)
{
    // Whatever this machine's network, no listed address is loopback or
    // link-local and each is dotted decimal.
    for (const cx::LanAddress &a : Netplay::lanAddresses()) {
        unsigned b[4] = {};
        ASSERT_EQ(sscanf(a.address.c_str(), "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]), 4) << a.address;
        EXPECT_NE(b[0], 127u);
        EXPECT_FALSE(b[0] == 169 && b[1] == 254);
        EXPECT_LE(a.adapter.size(), 255u);
    }
    char expected[256] = {};
    const std::string name = Netplay::machineName();
    if (gethostname(expected, 255) == 0)
        EXPECT_EQ(name, expected);
    else
        EXPECT_EQ(name, "");
}

}  // namespace
