// This machine's addresses as a partner would use them: the ranking and
// filtering over an interface list, and the system's own answers.
#include "netplay/netplay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using cx::InterfaceAddress;
using cx::Netplay;

// Packs four octets into a host-order value, most significant first; v4(192, 168, 1, 20) is
// 0xC0A80114.
uint32_t v4(int a, int b, int c, int d) { return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)c << 8 | (uint32_t)d; }

// An interface needs both flags; the "down" case below has only IFF_RUNNING and is dropped.
const uint32_t kUpFlags = IFF_UP | IFF_RUNNING;

// Each result is joined as "adapter address" so a whole ranked list compares in one expectation.
std::vector<std::string> addressesOf(const std::vector<cx::LanAddress> &list)
{
    std::vector<std::string> out;
    for (const cx::LanAddress &a : list)
        out.push_back(a.adapter + " " + a.address);
    return out;
}

TEST(NetplayLanAddresses, LoopbackAndLinkLocalAloneGiveNothing)
{
    // Dropped here: the loopback flag, 169.254 link-local, 127 on a non-loopback adapter, and 0.x.
    EXPECT_TRUE(Netplay::rankLanAddresses({{"lo", kUpFlags | IFF_LOOPBACK, v4(127, 0, 0, 1)},
                                           {"eth0", kUpFlags, v4(169, 254, 3, 4)},
                                           {"eth1", kUpFlags, v4(127, 0, 0, 2)},
                                           {"eth2", kUpFlags, v4(0, 1, 2, 3)}})
                    .empty());
}

TEST(NetplayLanAddresses, PrivateAddressesComeFirstInTheSystemsOrder)
{
    // 172.15 and 172.32 sit just outside 172.16/12, so they rank with the public wan address. Each
    // group keeps the input order.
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
    // Two addresses on one adapter are both kept, in input order.
    EXPECT_EQ(addressesOf(Netplay::rankLanAddresses({{"down", IFF_RUNNING, v4(192, 168, 0, 2)},
                                                     {"lo9", kUpFlags | IFF_LOOPBACK, v4(10, 9, 9, 9)},
                                                     {"eth0", kUpFlags, v4(10, 1, 1, 1)},
                                                     {"eth0", kUpFlags, v4(10, 1, 1, 2)}})),
              (std::vector<std::string>{"eth0 10.1.1.1", "eth0 10.1.1.2"}));
}

TEST(NetplayLanAddresses, TheSystemsAddressesAreThisMachinesOwn)
{
    const std::vector<cx::LanAddress> addresses = Netplay::lanAddresses();
    if (addresses.empty())
        GTEST_SKIP() << "this machine has no IPv4 address but loopback and link-local ones";
    for (const cx::LanAddress &a : addresses) {
        SCOPED_TRACE(a.adapter + " " + a.address);
        unsigned b[4] = {};
        char rest = 0;
        // The trailing %c catches any text after the fourth number, so a result of 4 means the
        // address is a bare dotted quad.
        ASSERT_EQ(sscanf(a.address.c_str(), "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &rest), 4);
        EXPECT_NE(b[0], 127u);
        EXPECT_FALSE(b[0] == 169 && b[1] == 254);
        EXPECT_FALSE(a.adapter.empty());
        EXPECT_LE(a.adapter.size(), 255u);
        // A partner can reach it: only an address of this machine takes a bind.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, a.address.c_str(), &at.sin_addr), 1);
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0) << strerror(errno);
        close(fd);
    }
}

TEST(NetplayLanAddresses, TheMachinesNameIsTheKernelsHostName)
{
    // The test is skipped where /proc is not mounted or the file cannot be read.
    std::ifstream in("/proc/sys/kernel/hostname");
    std::string kernel;
    if (!std::getline(in, kernel))
        GTEST_SKIP() << "/proc/sys/kernel/hostname cannot be read here";
    EXPECT_EQ(Netplay::machineName(), kernel);
}

}  // namespace
