// LAN discovery and the wire-speed negotiation: beacons, the host table,
// hellos between the two ends of a TCP link, and the datagram formats.
#include "tests/support/jlink_fixture.h"

#include <string>

namespace linktest {
namespace {

std::vector<uint8_t> Beacon(int device, int port, const char *name)
{
    // The buffer is exactly the beacon size, and the encoder must fill all of it.
    std::vector<uint8_t> b(JLINK_DISC_BEACON_SIZE);
    EXPECT_EQ(JLinkDiscEncode(b.data(), b.size(), device, port, name), (size_t)JLINK_DISC_BEACON_SIZE);
    return b;
}

std::vector<uint8_t> Hello(uint32_t id)
{
    // A hello is encoded into a buffer of exactly its size, with the length checked.
    std::vector<uint8_t> h(JLINK_NEG_HELLO_SIZE);
    EXPECT_EQ(JLinkNegEncode(h.data(), h.size(), id), (size_t)JLINK_NEG_HELLO_SIZE);
    return h;
}

TEST(LinkFormats, BeaconLayoutAndRoundTrip)
{
    uint8_t b[64];
    // A 39-byte buffer is one byte short of a beacon, so nothing is written and 0 is returned.
    EXPECT_EQ(JLinkDiscEncode(b, 39, 0, 1, "x"), 0u);
    ASSERT_EQ(JLinkDiscEncode(b, sizeof b, 1, 0xA1B2, "jaguar-host"), 40u);
    // The layout is the four-letter magic, version 1, the device byte, the port high byte first,
    // then the name from offset 8.
    const uint8_t head[] = {'C', 'O', 'R', 'V', 1, 1, 0xA1, 0xB2, 'j', 'a'};
    EXPECT_EQ(memcmp(b, head, sizeof head), 0);
    // The name is NUL-terminated right after its 11 characters, and the last byte of the 40 is
    // always 0.
    EXPECT_EQ(b[8 + 11], 0);
    EXPECT_EQ(b[39], 0);
    int device = -1, port = -1;
    char name[32];
    ASSERT_EQ(JLinkDiscDecode(b, 40, &device, &port, name, sizeof name), 1);
    EXPECT_EQ(device, 1);
    EXPECT_EQ(port, 0xA1B2);
    EXPECT_STREQ(name, "jaguar-host");
    // Names: at most 31 characters on the wire and the caller's size.
    const std::string longName(40, 'n');
    JLinkDiscEncode(b, sizeof b, 0, 1, longName.c_str());
    EXPECT_EQ(b[39], 0);
    ASSERT_EQ(JLinkDiscDecode(b, 40, &device, &port, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), std::string(31, 'n'));
    char small[5];
    // Decoding cuts the name to the caller's buffer: 5 bytes hold four characters and the NUL.
    // Null outputs for device and port are accepted.
    ASSERT_EQ(JLinkDiscDecode(b, 40, nullptr, nullptr, small, sizeof small), 1);
    EXPECT_STREQ(small, "nnnn");
    // Any other device byte than 1 is the cable.
    b[5] = 2;
    JLinkDiscDecode(b, 40, &device, nullptr, nullptr, 0);
    EXPECT_EQ(device, 0);
}

TEST(LinkFormats, HelloLayoutAndRoundTrip)
{
    uint8_t h[16];
    EXPECT_EQ(JLinkNegEncode(h, 11, 1), 0u);
    // The layout is the magic, version 1, three zero bytes, then the id low byte first.
    ASSERT_EQ(JLinkNegEncode(h, sizeof h, 0x11223344), 12u);
    const uint8_t want[] = {'C', 'X', 'N', 'G', 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(memcmp(h, want, sizeof want), 0);
    uint32_t id = 0;
    ASSERT_EQ(JLinkNegDecode(h, 12, &id), 1);
    EXPECT_EQ(id, 0x11223344u);
}

struct Malformed
{
    const char *what;
    size_t length;
    int byte;  // index to spoil, or -1
};

TEST(LinkFormats, ShortAndForeignDatagramsAreRejected)
{
    // XOR with 0x20 flips the letter case of a magic byte and turns version 1 into 33. Either
    // change is enough for rejection, as is a length one short of the full size.
    const Malformed beacons[] = {{"short", 39, -1}, {"magic", 40, 0}, {"magic end", 40, 3}, {"version", 40, 4}};
    for (const Malformed &m : beacons) {
        auto b = Beacon(0, 42171, "h");
        if (m.byte >= 0)
            b[m.byte] ^= 0x20;
        EXPECT_EQ(JLinkDiscDecode(b.data(), m.length, nullptr, nullptr, nullptr, 0), 0) << m.what;
    }
    const Malformed hellos[] = {{"short", 11, -1}, {"magic", 12, 2}, {"version", 12, 4}};
    for (const Malformed &m : hellos) {
        auto h = Hello(7);
        if (m.byte >= 0)
            h[m.byte] ^= 0x20;
        EXPECT_EQ(JLinkNegDecode(h.data(), m.length, nullptr), 0) << m.what;
    }
    EXPECT_EQ(JLinkDiscDecode(nullptr, 40, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(JLinkNegDecode(nullptr, 12, nullptr), 0);
}

struct PortCase
{
    const char *value;  // none: unset
    int port;
};

TEST_F(LinkTest, DiscoveryPortFromTheEnvironment)
{
    // Unset, empty, zero, out-of-range, negative and non-numeric values all fall back to 42170.
    // Only 1..65535 is taken as given.
    const PortCase cases[] = {{nullptr, 42170}, {"", 42170},    {"0", 42170},   {"70000", 42170},
                              {"-5", 42170},    {"abc", 42170}, {"5000", 5000}, {"65535", 65535}};
    for (const PortCase &c : cases) {
        if (c.value)
            setenv("CX_DISC_PORT", c.value, 1);
        else
            unsetenv("CX_DISC_PORT");
        EXPECT_EQ(JLinkDiscPort(), c.port) << (c.value ? c.value : "unset");
    }
}

TEST_F(LinkTest, PeerTableKeyedByAddressAndPortHoldsEight)
{
    // An empty or null address is refused, and nothing is stored.
    EXPECT_EQ(JLinkDiscPeerSeen("", "x", 0, 1, 5), 0);
    EXPECT_EQ(JLinkDiscPeerSeen(nullptr, "x", 0, 1, 5), 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(JLinkDiscPeerSeen("192.168.1.9", "h", 0, 42171 + i, 1000), 1);
    // With eight entries the table is full. A new key is refused and returns 0, like a refresh.
    EXPECT_EQ(JLinkDiscPeerSeen("192.168.1.9", "h", 0, 50000, 1000), 0);  // a ninth
    EXPECT_EQ(JLinkDiscPeerCount(), 8);
    // The refresh returns 0 but updates the stored device and the time last seen, which is now
    // 6000.
    EXPECT_EQ(JLinkDiscPeerSeen("192.168.1.9", "h", 1, 42172, 6000), 0);  // refresh
    EXPECT_EQ(JLinkDiscPeerAt(1)->device, 1);
    EXPECT_EQ(JLinkDiscPeerAt(8), nullptr);
    EXPECT_EQ(JLinkDiscPeerAt(-1), nullptr);
    // Silent for more than 9999 ms: gone, order kept.
    EXPECT_EQ(JLinkDiscPeerExpire(10999), 0);
    EXPECT_EQ(JLinkDiscPeerExpire(11000), 1);
    ASSERT_EQ(JLinkDiscPeerCount(), 1);
    EXPECT_EQ(JLinkDiscPeerAt(0)->port, 42172);
    // Expiry frees slots, so the previously refused host now fits.
    EXPECT_EQ(JLinkDiscPeerSeen("192.168.1.9", "h", 0, 50000, 11000), 1);
}

TEST_F(LinkTest, StoredNamesKeepOnlyPrintableAscii)
{
    ASSERT_EQ(JLinkDiscPeerSeen("10.0.0.2", "a\x01\xC3\xA9z~", 0, 1, 1), 1);
    // Each byte outside printable ASCII becomes one '?'. Each of the two high bytes is replaced
    // separately, and '~' is kept.
    EXPECT_STREQ(JLinkDiscPeerAt(0)->name, "a???z~");
}

class LinkDiscovery : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The core reads its discovery port from CX_DISC_PORT, so the free port found here is the
        // one it will bind.
        discPort = FreePort(SOCK_DGRAM);
        setenv("CX_DISC_PORT", std::to_string(discPort).c_str(), 1);
        ASSERT_TRUE(udp.Bind());
    }
    // Lets the datagrams in flight arrive, then polls.
    int Poll(uint32_t nowMs)
    {
        RealSleepMs(10);
        return JLinkDiscPoll(nowMs);
    }

    int discPort = 0;
    TestUdp udp;
};

// JLinkDiscStart's first argument is 0 here, so the core beacons. The test socket shares the port
// because it is bound with address reuse.
TEST_F(LinkDiscovery, HostIgnoresItsOwnBeaconButListsOthers)
{
    // A test socket on the discovery port catches the core's first beacon.
    TestUdp catcher;
    ASSERT_TRUE(catcher.Bind(discPort, true));
    ASSERT_EQ(JLinkDiscStart(0, 0, 42171), 1);
    // Starting again with the same values still returns 1 and keeps the running socket.
    EXPECT_EQ(JLinkDiscStart(0, 0, 42171), 1);  // same values: kept
    // The first poll sends the first beacon, carrying device 0, the given port and a non-empty
    // host name.
    Poll(1000);
    RealSleepMs(10);
    auto caught = catcher.Receive();
    ASSERT_EQ(caught.size(), 1u);
    int device = -1, port = 0;
    char selfName[32];
    ASSERT_EQ(JLinkDiscDecode(caught[0].data(), caught[0].size(), &device, &port, selfName, sizeof selfName), 1);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(port, 42171);
    EXPECT_NE(selfName[0], 0);
    catcher.Close();

    // The next beacon is due after 1000 ms and comes back to the core itself.
    EXPECT_EQ(Poll(1999), 0);
    // The beacon due at 2000 loops back to the core's own socket. Its name and port match the
    // core's own, so it is not listed, and the poll reports no change.
    EXPECT_EQ(Poll(2000), 0);
    EXPECT_EQ(Poll(2001), 0);
    EXPECT_EQ(JLinkDiscPeerCount(), 0);

    // The same name on another port is another host.
    auto other = Beacon(1, 42172, selfName);
    ASSERT_TRUE(udp.SendTo(discPort, other.data(), other.size()));
    // The name matches but the port differs, so this is taken as another host and the poll returns
    // 1 for the change. The sender's address is stored.
    EXPECT_EQ(Poll(2002), 1);
    ASSERT_EQ(JLinkDiscPeerCount(), 1);
    EXPECT_STREQ(JLinkDiscPeerAt(0)->address, "127.0.0.1");
    EXPECT_EQ(JLinkDiscPeerAt(0)->port, 42172);
    EXPECT_EQ(JLinkDiscPeerAt(0)->device, 1);
}

TEST_F(LinkDiscovery, ListenOnlyFiltersNothingAndTwoPortsAreTwoHosts)
{
    // A first argument of 1 starts the core listening only. No beacons are sent, and its own
    // beacons are not filtered out.
    ASSERT_EQ(JLinkDiscStart(1, 0, 42171), 1);
    auto a = Beacon(0, 42171, "console");
    auto b = Beacon(0, 42173, "console");
    ASSERT_TRUE(udp.SendTo(discPort, a.data(), a.size()));
    ASSERT_TRUE(udp.SendTo(discPort, b.data(), b.size()));
    EXPECT_EQ(Poll(500), 1);
    EXPECT_EQ(JLinkDiscPeerCount(), 2);
    ASSERT_TRUE(udp.SendTo(discPort, a.data(), a.size()));
    // Beacon a is refreshed at 9000, and a poll that only refreshes returns 0.
    EXPECT_EQ(Poll(9000), 0);  // refreshes the first only
    // The second falls silent: 10 s after its beacon it goes, and the poll
    // says so.
    EXPECT_EQ(Poll(10499), 0);
    // Beacon b was seen at 500: at 10499 it is 9999 ms old, and at 10501 it is 10001 and is
    // dropped.
    EXPECT_EQ(Poll(10501), 1);
    ASSERT_EQ(JLinkDiscPeerCount(), 1);
    EXPECT_EQ(JLinkDiscPeerAt(0)->port, 42171);
    // A listening socket never beacons.
    EXPECT_TRUE(udp.Receive().empty());
}

TEST_F(LinkDiscovery, MalformedDatagramsGoToTheRawHandlerOnly)
{
    // The lambda captures nothing, so it records its results into static locals. They are cleared
    // first so that each run starts empty.
    static std::vector<size_t> rawLengths;
    static std::string rawAddr;
    rawLengths.clear();
    JLinkDiscSetRawHandler([](const uint8_t *, size_t length, const char *addr, int) {
        rawLengths.push_back(length);
        rawAddr = addr;
    });
    ASSERT_EQ(JLinkDiscStart(1, 0, 42171), 1);
    auto shortBeacon = Beacon(0, 42171, "x");
    ASSERT_TRUE(udp.SendTo(discPort, shortBeacon.data(), 39));
    auto badVersion = Beacon(0, 42171, "x");
    badVersion[4] = 2;
    ASSERT_TRUE(udp.SendTo(discPort, badVersion.data(), badVersion.size()));
    uint8_t big[600];
    memset(big, 'Z', sizeof big);
    ASSERT_TRUE(udp.SendTo(discPort, big, sizeof big));
    EXPECT_EQ(Poll(100), 0);
    EXPECT_EQ(JLinkDiscPeerCount(), 0);
    // Every datagram that fails beacon decoding goes to the handler and is not listed. The
    // 600-byte one arrives cut to 256 bytes.
    EXPECT_EQ(rawLengths, (std::vector<size_t>{39, 40, 256}));
    EXPECT_EQ(rawAddr, "127.0.0.1");
}

TEST_F(LinkDiscovery, BindFailureReturnsZeroAndLeavesTheLinkAlone)
{
    TestUdp holder;
    // The holder binds without address reuse, so the core cannot bind the same port.
    ASSERT_TRUE(holder.Bind(discPort));  // without address reuse: exclusive
    EXPECT_EQ(JLinkDiscStart(1, 0, 42171), 0);
    EXPECT_EQ(JLinkDiscActive(), 0);
    // When the start fails, polling and sending both return 0. Opening the link itself still
    // works.
    EXPECT_EQ(JLinkDiscPoll(1000), 0);
    const uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(JLinkDiscSendTo(data, sizeof data, "127.0.0.1", discPort), 0);
    EXPECT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
}

TEST_F(LinkDiscovery, SendToRejectsWhatItCannotSend)
{
    ASSERT_EQ(JLinkDiscStart(1, 0, 42171), 1);
    const uint8_t data[] = {1, 2, 3};
    // Sending is refused for zero length, null data, an empty host or a host that does not
    // resolve. Only a valid send returns 1.
    EXPECT_EQ(JLinkDiscSendTo(data, 0, "127.0.0.1", udp.Port()), 0);
    EXPECT_EQ(JLinkDiscSendTo(nullptr, 3, "127.0.0.1", udp.Port()), 0);
    EXPECT_EQ(JLinkDiscSendTo(data, 3, "", udp.Port()), 0);
    EXPECT_EQ(JLinkDiscSendTo(data, 3, "no..such..host", udp.Port()), 0);
    EXPECT_EQ(JLinkDiscSendTo(data, 3, "127.0.0.1", udp.Port()), 1);
    RealSleepMs(10);
    auto got = udp.Receive();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<uint8_t>{1, 2, 3}));
}

// Negotiation between the core and a test console over a real TCP link.
class LinkNegotiation : public LinkDiscovery
{
protected:
    void SetUp() override
    {
        LinkDiscovery::SetUp();
        // The core's TCP endpoint is set to a free local port, and the speed-up intent is switched
        // on for every negotiation test.
        tcpPort = FreePort(SOCK_STREAM);
        JLinkSetTCPEndpoint("127.0.0.1", tcpPort);
        UARTSetWireSpeedupIntent(1);
    }
    void OpenClient()
    {
        ASSERT_TRUE(OpenCoreClient(server, peer, tcpPort));
    }
    void OpenServer(TestTcp &first)
    {
        ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_SERVER), 1);
        Join(first);
    }
    void Join(TestTcp &c) { ASSERT_TRUE(JoinCoreServer(c, tcpPort)); }
    // One field: the link's start-of-field step, then 100 ms.
    void Field()
    {
        JLinkFrameTick();
        fakeNowUsec += 100000;
    }

    int tcpPort = 0;
    TestListener server;
    TestTcp peer;
};

TEST_F(LinkNegotiation, ClientWhoseHostNeverAnswersSendsEightHellosAndStaysStock)
{
    TestUdp host;  // stands on the discovery port: hellos to 127.0.0.1 land here
    ASSERT_TRUE(host.Bind(discPort, true));
    OpenClient();
    ASSERT_EQ(JLinkDiscStart(1, 0, tcpPort), 1);
    std::vector<uint64_t> sentAt;
    uint32_t id = 0;
    for (int field = 0; field < 80; field++) {
        // The time is taken before the field, so each hello is dated by the field that sent it.
        const uint64_t now = fakeNowUsec;
        Field();
        RealSleepMs(1);
        for (auto &d : host.Receive()) {
            ASSERT_EQ(JLinkNegDecode(d.data(), d.size(), &id), 1);
            sentAt.push_back(now);
        }
    }
    // Over 80 fields of 100 ms, hellos go out every 500 ms, once every five fields, and they stop
    // after eight.
    ASSERT_EQ(sentAt.size(), 8u);
    for (size_t i = 1; i < sentAt.size(); i++)
        EXPECT_EQ(sentAt[i] - sentAt[i - 1], 500000u) << i;
    EXPECT_EQ(UARTWireSpeedup(), 1u);

    // The own hello coming back changes nothing; the host's answer would.
    auto own = Hello(id);
    // A hello carrying the core's own id is not taken as the host's answer.
    JLinkDiscRawDispatch(own.data(), own.size(), "127.0.0.1", discPort);
    EXPECT_EQ(UARTWireSpeedup(), 1u);
}

TEST_F(LinkNegotiation, ClientConfirmsOnTheHostsHelloAndAnswersIt)
{
    TestUdp host;
    ASSERT_TRUE(host.Bind(discPort, true));
    OpenClient();
    ASSERT_EQ(JLinkDiscStart(1, 0, tcpPort), 1);
    Field();
    RealSleepMs(5);
    EXPECT_EQ(host.Receive().size(), 1u);
    auto answer = Hello(0xC0FFEE);
    // Only the TCP peer's address may change the timing.
    JLinkDiscRawDispatch(answer.data(), answer.size(), "10.1.2.3", discPort);
    EXPECT_EQ(UARTWireSpeedup(), 1u);
    JLinkDiscRawDispatch(answer.data(), answer.size(), "127.0.0.1", discPort);
    // The host's hello from the peer's address confirms at once: the speed-up becomes 4 and the
    // client answers once.
    EXPECT_EQ(UARTWireSpeedup(), 4u);
    RealSleepMs(5);
    EXPECT_EQ(host.Receive().size(), 1u);  // the reply
    for (int i = 0; i < 20; i++)
        Field();
    RealSleepMs(5);
    EXPECT_TRUE(host.Receive().empty());  // confirmed: no more hellos
    EXPECT_EQ(UARTWireSpeedup(), 4u);

    // The link drops: back to stock at the next field.
    peer.Close();
    // The speed-up stays at 4 until the next field after the link is seen to be down.
    ASSERT_TRUE(LinkBecomes(false));
    Field();
    EXPECT_EQ(UARTWireSpeedup(), 1u);
}

TEST_F(LinkNegotiation, HostConfirmsTheFirstHelloOfItsOnlyPeerAndAnswers)
{
    TestTcp client;
    OpenServer(client);
    ASSERT_EQ(JLinkDiscStart(0, 0, tcpPort), 1);
    Field();
    auto hello = Hello(0x1234);
    ASSERT_TRUE(udp.SendTo(discPort, hello.data(), hello.size()));
    RealSleepMs(10);
    // The hello is handled during the field step. The host confirms and sends one reply carrying
    // an id of its own.
    Field();
    EXPECT_EQ(UARTWireSpeedup(), 4u);
    RealSleepMs(10);
    auto replies = udp.Receive();
    ASSERT_EQ(replies.size(), 1u);
    uint32_t hostId = 0;
    ASSERT_EQ(JLinkNegDecode(replies[0].data(), replies[0].size(), &hostId), 1);
    EXPECT_NE(hostId, 0x1234u);
    // A repeated hello (our answer lost on the way) is answered again.
    ASSERT_TRUE(udp.SendTo(discPort, hello.data(), hello.size()));
    RealSleepMs(10);
    Field();
    RealSleepMs(10);
    EXPECT_EQ(udp.Receive().size(), 1u);

    // A second console joins: the pair falls back to stock timing.
    TestTcp second;
    Join(second);
    // With two consoles connected, the next field puts the speed-up back to 1. Later hellos do not
    // confirm again while both are there.
    Field();
    EXPECT_EQ(UARTWireSpeedup(), 1u);
    ASSERT_TRUE(udp.SendTo(discPort, hello.data(), hello.size()));
    RealSleepMs(10);
    Field();
    EXPECT_EQ(UARTWireSpeedup(), 1u);
}

TEST_F(LinkNegotiation, NothingIsConfirmedWithoutTheIntentOrTheSocket)
{
    TestTcp client;
    OpenServer(client);
    auto hello = Hello(0x1234);
    Field();
    // Discovery has not been started, so a valid hello confirms nothing.
    JLinkDiscRawDispatch(hello.data(), hello.size(), "127.0.0.1", discPort);
    EXPECT_EQ(UARTWireSpeedup(), 1u);  // discovery socket closed
    ASSERT_EQ(JLinkDiscStart(0, 0, tcpPort), 1);
    UARTSetWireSpeedupIntent(0);
    Field();
    // The socket is now running but the intent is off, and the hello is still refused.
    JLinkDiscRawDispatch(hello.data(), hello.size(), "127.0.0.1", discPort);
    EXPECT_EQ(UARTWireSpeedup(), 1u);
    // Short or foreign "CX" datagrams are ignored.
    UARTSetWireSpeedupIntent(1);
    Field();
    // A hello cut to 11 bytes, a "CX" datagram with a different magic and a bare "CX" are all
    // refused.
    JLinkDiscRawDispatch(hello.data(), 11, "127.0.0.1", discPort);
    JLinkDiscRawDispatch((const uint8_t *)"CXZZ1234", 8, "127.0.0.1", discPort);
    JLinkDiscRawDispatch((const uint8_t *)"CX", 2, "127.0.0.1", discPort);
    EXPECT_EQ(UARTWireSpeedup(), 1u);
    // With the intent back on and a valid hello, the speed-up becomes 4 at once, without waiting
    // for a field.
    JLinkDiscRawDispatch(hello.data(), hello.size(), "127.0.0.1", discPort);
    EXPECT_EQ(UARTWireSpeedup(), 4u);
}

struct ForceCase
{
    const char *value;
    uint32_t factor;
};

TEST_F(LinkNegotiation, ForcedWireSpeedupNeedsNoNegotiation)
{
    // The forced value is read at the field step. 9 is capped at 4, and 1 to 3 are taken as given.
    // Empty, zero and non-numeric values give 1. No hello is exchanged.
    const ForceCase cases[] = {{"9", 4}, {"3", 3}, {"2", 2}, {"1", 1}, {"", 1}, {"0", 1}, {"x", 1}};
    for (const ForceCase &c : cases) {
        // The speed-up is put back to 1 before each case, so the value checked comes from that
        // case's field.
        UARTSetWireSpeedupEffective(1);
        setenv("CX_FORCE_WIRE_SPEEDUP", c.value, 1);
        Field();
        EXPECT_EQ(UARTWireSpeedup(), c.factor) << "'" << c.value << "'";
    }
}

}  // namespace
}  // namespace linktest
