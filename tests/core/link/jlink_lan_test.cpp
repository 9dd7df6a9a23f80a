// A host seats consoles of its own network only: the local-network test,
// the server closing an outside peer before reading a byte of it, and
// discovery beacons from outside the network.
#include "tests/support/jlink_fixture.h"

#include "link/jlink_lan.h"

namespace linktest {
namespace {

uint32_t Ip(int a, int b, int c, int d) { return (uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)c << 8 | (uint32_t)d; }

// A documentation address standing for a peer somewhere on the Internet.
const uint32_t kOutsidePeer = 0xCB00710Fu; // 203.0.113.15
uint32_t OutsidePeer(uint32_t) { return kOutsidePeer; }

bool OwnNetsHold(uint32_t ip)
{
    JLinkNet nets[32];
    const int n = JLinkOwnNets(nets, 32);
    for (int i = 0; i < n; i++)
        if (nets[i].mask != 0 && (ip & nets[i].mask) == (nets[i].addr & nets[i].mask))
            return true;
    return false;
}

TEST(LinkLanFilter, PrivateRangesAndOwnSubnetsAreLocal)
{
    const JLinkNet own[] = {
        {Ip(203, 0, 113, 1), Ip(255, 255, 255, 0)},  // a public address on an own interface
        {Ip(100, 64, 0, 5), Ip(255, 192, 0, 0)},     // a carrier-grade NAT or VPN overlay
        {Ip(198, 51, 100, 1), 0},                    // a broken zero mask
    };
    struct Case {
        uint32_t ip;
        bool local;
    } cases[] = {
        {Ip(10, 1, 2, 3), true},
        {Ip(172, 16, 0, 0), true},
        {Ip(172, 31, 255, 255), true},
        {Ip(192, 168, 0, 1), true},
        {Ip(169, 254, 1, 1), true},
        {Ip(127, 0, 0, 1), true},
        {Ip(203, 0, 113, 77), true},
        {Ip(172, 32, 0, 0), false},
        {Ip(172, 15, 255, 255), false},
        {Ip(100, 64, 0, 1), false},
        {Ip(100, 127, 255, 254), false},
        {Ip(203, 0, 114, 1), false},
        {Ip(8, 8, 8, 8), false},
        {Ip(198, 51, 100, 9), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JLinkPeerOnLan(c.ip, own, 3), c.local) << std::hex << c.ip;
    EXPECT_FALSE(JLinkPeerOnLan(Ip(203, 0, 113, 77), nullptr, 0)) << "without the interface";
    EXPECT_TRUE(JLinkPeerIsLocal(Ip(127, 0, 0, 1)));
}

class LinkLanPeers : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        if (OwnNetsHold(kOutsidePeer))
            GTEST_SKIP() << "this machine has an interface on 203.0.113.0/24";
        JLinkRefusedReset();
    }
    void TearDown() override
    {
        JLinkTCPSetPeerSeam(nullptr);
        LinkTest::TearDown();
    }
};

TEST_F(LinkLanPeers, AnOutsidePeerIsClosedBeforeAnyByteReachesTheUart)
{
    const int port = FreePort(SOCK_STREAM);
    JLinkSetTCPEndpoint("127.0.0.1", port);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_SERVER), 1);
    JLinkTCPSetPeerSeam(OutsidePeer);

    TestTcp outsider;
    ASSERT_TRUE(outsider.Connect(port));
    ASSERT_TRUE(outsider.Send({0x41, 0x42}));
    ASSERT_TRUE(Eventually([] {
        JLinkPoll();
        return JLinkRefusedCount(JLINK_REFUSE_PEER) == 1;
    }));
    EXPECT_EQ(JLinkTCPPeerCount(), 0);
    EXPECT_EQ(JLinkConnected(), 0);
    EXPECT_EQ(JLinkRxPending(), 0);
    // The test side sees its connection closed.
    char byte = 0;
    EXPECT_TRUE(Eventually([&] { return recv(outsider.fd, &byte, 1, 0) == 0; }));

    // The same address from the local network takes its seat.
    JLinkTCPSetPeerSeam(nullptr);
    TestTcp neighbour;
    ASSERT_TRUE(JoinCoreServer(neighbour, port));
    ASSERT_TRUE(neighbour.Send({0x43}));
    uint8_t got = 0;
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x43);
    EXPECT_EQ(JLinkRefusedCount(JLINK_REFUSE_PEER), 1u);
}

TEST_F(LinkLanPeers, BeaconsFromOutsideAreIgnoredAndPeerNamesStayText)
{
    std::vector<uint8_t> beacon(JLINK_DISC_BEACON_SIZE);
    ASSERT_EQ(JLinkDiscEncode(beacon.data(), beacon.size(), 0, 42171, "%s%n"), (size_t)JLINK_DISC_BEACON_SIZE);
    EXPECT_EQ(JLinkDiscHandleDatagram(beacon.data(), beacon.size(), "203.0.113.15", 42170, 1000), 0);
    EXPECT_EQ(JLinkDiscHandleDatagram(beacon.data(), beacon.size(), "100.64.0.1", 42170, 1000), 0);
    EXPECT_EQ(JLinkDiscHandleDatagram(beacon.data(), beacon.size(), "not an address", 42170, 1000), 0);
    EXPECT_EQ(JLinkDiscPeerCount(), 0);
    EXPECT_EQ(JLinkRefusedCount(JLINK_REFUSE_DATAGRAM), 3u);

    EXPECT_EQ(JLinkDiscHandleDatagram(beacon.data(), beacon.size(), "192.168.1.9", 42170, 1000), 1);
    ASSERT_EQ(JLinkDiscPeerCount(), 1);
    EXPECT_STREQ(JLinkDiscPeerAt(0)->name, "%s%n");
    EXPECT_STREQ(JLinkDiscPeerAt(0)->address, "192.168.1.9");
}

}  // namespace
}  // namespace linktest
