// Link cable over TCP: the core as hub server or as client, with test
// consoles on loopback sockets; silent peers that give their seats to
// waiting consoles.
#include "tests/support/jlink_fixture.h"

#include <algorithm>
#include <memory>

namespace linktest {
namespace {

class LinkTcp : public LinkTest
{
protected:
    // Opens the core's server on a free port.
    void OpenServer()
    {
        port = FreePort(SOCK_STREAM);
        JLinkSetTCPEndpoint("127.0.0.1", port);
        ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_SERVER), 1);
    }
    // Connects a test console and waits until the core took it.
    void Join(TestTcp &c, int rcvbuf = 0) { ASSERT_TRUE(JoinCoreServer(c, port, rcvbuf)); }
    int port = 0;
};

// Everything the test console receives up to and including `marker`, a byte
// sent after whatever the test expects it not to get: the connection keeps
// order, so a byte sent before the marker would be here too.
std::vector<uint8_t> ReadThroughMarker(TestTcp &c, uint8_t marker)
{
    std::vector<uint8_t> got;
    Eventually([&] {
        const std::vector<uint8_t> more = c.ReadAvailable();
        got.insert(got.end(), more.begin(), more.end());
        return std::find(got.begin(), got.end(), marker) != got.end();
    });
    return got;
}

// The first byte the core takes after the console in the last seat sends
// `marker`: the marker itself unless a console seated meanwhile sent one
// before. The core reads its seats from the first, so a console put in any
// seat freed for it is read before the last seat.
uint8_t FirstByteAfterMarker(TestTcp &seated, uint8_t marker)
{
    uint8_t got = 0;
    if (!seated.Send({marker}) || !CoreReceives(&got))
        return 0;
    return got;
}

TEST_F(LinkTcp, ServerRelaysEveryByteToTheOtherPeers)
{
    OpenServer();
    TestTcp a, b;
    Join(a);
    Join(b);
    EXPECT_EQ(JLinkConnected(), 1);

    ASSERT_TRUE(a.Send({0x41}));
    uint8_t got = 0;
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x41);
    EXPECT_EQ(b.ReadN(1), (std::vector<uint8_t>{0x41}));

    // The core's own byte goes to both; the sender gets nothing before it,
    // so its byte was never echoed back.
    JLinkSendByte(0x5A);
    EXPECT_EQ(ReadThroughMarker(a, 0x5A), (std::vector<uint8_t>{0x5A})) << "never echoed to its sender";
    EXPECT_EQ(b.ReadN(1), (std::vector<uint8_t>{0x5A}));
}

TEST_F(LinkTcp, EighthClientWaitsUntilASlotFrees)
{
    OpenServer();
    std::vector<std::unique_ptr<TestTcp>> clients;
    for (int i = 0; i < 7; i++) {
        clients.push_back(std::make_unique<TestTcp>());
        Join(*clients.back());
    }
    TestTcp eighth;
    ASSERT_TRUE(eighth.Connect(port));  // completes in the listen backlog
    ASSERT_TRUE(eighth.Send({0x88}));
    EXPECT_EQ(FirstByteAfterMarker(*clients[6], 0x66), 0x66) << "the eighth was not seated";
    EXPECT_EQ(JLinkTCPPeerCount(), 7);
    EXPECT_EQ(JLinkRxPending(), 0u);

    clients[0]->Close();
    uint8_t got = 0;
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x88);
    EXPECT_EQ(JLinkTCPPeerCount(), 7);
}

// What reading the test console's socket dry ends with: 0 when the core
// closed the connection, -1 (would block) while it is open. Bytes relayed to
// it on the way are dropped.
ssize_t ReadToTheEnd(TestTcp &c)
{
    uint8_t bytes[256];
    ssize_t n;
    while ((n = recv(c.fd, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
    }
    return n;
}

// Whether the core closed the test console's connection, polling the link
// meanwhile.
bool ClosedByCore(TestTcp &c)
{
    return Eventually([&c] {
        JLinkPoll();
        return ReadToTheEnd(c) == 0;
    });
}

TEST_F(LinkTcp, ASilentPeerGivesItsSeatToAWaitingConsoleOnlyAfterItsGraceTime)
{
    OpenServer();
    const uint32_t refusedBefore = JLinkRefusedCount(JLINK_REFUSE_IDLE);
    std::vector<std::unique_ptr<TestTcp>> seated;
    for (int i = 0; i < 7; i++) {
        seated.push_back(std::make_unique<TestTcp>());
        Join(*seated.back());
        fakeNowUsec += 1000;  // each joins a millisecond after the one before
    }
    // Silence alone closes nobody, however long it lasts.
    fakeNowUsec += 60000000;
    for (int i = 0; i < 20; i++)
        JLinkPoll();
    EXPECT_EQ(JLinkTCPPeerCount(), 7);
    // The first speaks: seated longest, it is no longer the one silent
    // longest; the other six are long silent.
    ASSERT_TRUE(seated[0]->Send({0x30}));
    uint8_t got = 0;
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x30);

    TestTcp waiting;
    ASSERT_TRUE(waiting.Connect(port));  // completes in the listen backlog
    ASSERT_TRUE(waiting.Send({0x99}));
    ASSERT_TRUE(ClosedByCore(*seated[1])) << "the peer silent longest";
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x99) << "the waiting console took its seat";
    EXPECT_LT(ReadToTheEnd(*seated[0]), 0) << "the peer that spoke kept its seat";
    EXPECT_EQ(JLinkTCPPeerCount(), 7);
    EXPECT_EQ(JLinkRefusedCount(JLINK_REFUSE_IDLE), refusedBefore + 1);

    // A console that comes now waits: the first and the newcomer spoke
    // within the grace time, the others are silent but only one goes per
    // waiting console, the next silent longest.
    TestTcp next;
    ASSERT_TRUE(next.Connect(port));
    ASSERT_TRUE(ClosedByCore(*seated[2]));
    for (int i : {0, 3, 4, 5, 6})
        EXPECT_LT(ReadToTheEnd(*seated[i]), 0) << "seat " << i << " kept";
    EXPECT_EQ(JLinkTCPPeerCount(), 7);
}

TEST_F(LinkTcp, AWaitingConsoleDoesNotTakeTheSeatOfAPeerSilentForLessThanTheGraceTime)
{
    OpenServer();
    std::vector<std::unique_ptr<TestTcp>> seated;
    for (int i = 0; i < 7; i++) {
        seated.push_back(std::make_unique<TestTcp>());
        Join(*seated.back());
    }
    TestTcp waiting;
    ASSERT_TRUE(waiting.Connect(port));
    ASSERT_TRUE(waiting.Send({0x77}));
    fakeNowUsec += 4999000;
    EXPECT_EQ(FirstByteAfterMarker(*seated[6], 0x66), 0x66) << "still waiting 1 ms before the grace time ends";
    EXPECT_EQ(JLinkRxPending(), 0u);
    fakeNowUsec += 1000;
    uint8_t got = 0;
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x77);
    EXPECT_TRUE(ClosedByCore(*seated[0]));
}

TEST_F(LinkTcp, ClientClosingFreesItsSlotAndTheServerStaysUp)
{
    OpenServer();
    TestTcp a, b;
    Join(a);
    Join(b);
    a.Close();
    ASSERT_TRUE(Eventually([] {
        JLinkPoll();
        return JLinkTCPPeerCount() == 1;
    }));
    TestTcp c;
    Join(c);
    ASSERT_TRUE(c.Send({0x43}));
    uint8_t got = 0;
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x43);
    EXPECT_EQ(b.ReadN(1), (std::vector<uint8_t>{0x43}));
}

TEST_F(LinkTcp, PeerResettingMidSendDoesNotEndTheProcess)
{
    OpenServer();
    TestTcp a, b;
    Join(a);
    Join(b);
    JLinkSendByte(0x01);
    a.Reset();
    RealSleepMs(20);
    // Sending into the reset connection fails (a broken pipe, without the
    // signal that would end the process); the peer is dropped.
    for (int i = 0; i < 2000 && JLinkTCPPeerCount() > 1; i++)
        JLinkSendByte((uint8_t)i);
    EXPECT_EQ(JLinkTCPPeerCount(), 1);
    EXPECT_FALSE(b.ReadN(2).empty());
    EXPECT_EQ(JLinkConnected(), 1);
}

TEST_F(LinkTcp, StalledPeerGetsAtMost1024QueuedBytesAndOthersAreUnaffected)
{
    OpenServer();
    TestTcp stalled, reader;
    Join(stalled, 2048);  // slot 0
    Join(reader);         // slot 1
    // Send until the stalled peer's kernel buffers are full and its queue
    // holds 1024 bytes, then 5000 more that it must lose.
    int total = 0, afterFull = 0;
    std::vector<uint8_t> seen;
    while (afterFull < 5000 && total < 3000000) {
        JLinkSendByte((uint8_t)(total % 251));
        total++;
        if (JLinkTCPPendingBytes(0) == 1024u)
            afterFull++;
        if (total % 1000 == 0) {
            auto more = reader.ReadAvailable();
            seen.insert(seen.end(), more.begin(), more.end());
        }
    }
    EXPECT_EQ(JLinkTCPPendingBytes(0), 1024u);
    // The reader missed nothing.
    ASSERT_TRUE(Eventually([&] {
        JLinkTCPPoll();
        auto more = reader.ReadAvailable();
        seen.insert(seen.end(), more.begin(), more.end());
        return seen.size() >= (size_t)total;
    }));
    ASSERT_EQ(seen.size(), (size_t)total);
    for (int i = 0; i < total; i++)
        ASSERT_EQ(seen[i], (uint8_t)(i % 251)) << i;
    EXPECT_EQ(JLinkTCPPendingBytes(1), 0u);
    // Once the stalled peer reads again, its queue drains.
    size_t stalledGot = 0;
    ASSERT_TRUE(Eventually([&] {
        stalledGot += stalled.ReadAvailable().size();
        JLinkTCPPoll();
        return JLinkTCPPendingBytes(0) == 0;
    }));
    stalledGot += stalled.ReadN(1, 100).size();
    EXPECT_LT(stalledGot, (size_t)total);
    EXPECT_EQ(JLinkTCPPeerCount(), 2);
}

TEST_F(LinkTcp, ServerPortInUseLeavesTheLinkOff)
{
    TestListener other;
    const int busy = FreePort(SOCK_STREAM);
    ASSERT_TRUE(other.Listen(busy));
    JLinkSetTCPEndpoint("127.0.0.1", busy);
    EXPECT_EQ(JLinkOpen(JLINK_MODE_TCP_SERVER), 0);
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
    EXPECT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
}

TEST_F(LinkTcp, ClientStartedFirstConnectsOnceTheServerListensRetryingEvery30Polls)
{
    const int serverPort = FreePort(SOCK_STREAM);
    JLinkSetTCPEndpoint("127.0.0.1", serverPort);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_CLIENT), 1);
    EXPECT_EQ(JLinkTCPConnectAttempts(), 1u);
    // Polls from one attempt to the next: 30 of waiting plus the one that
    // tries (plus one when the refusal shows only at the next poll).
    auto pollsToNextAttempt = [] {
        const uint32_t before = JLinkTCPConnectAttempts();
        int polls = 0;
        while (JLinkTCPConnectAttempts() == before && polls < 100) {
            RealSleepMs(1);
            JLinkPoll();
            polls++;
        }
        return polls;
    };
    pollsToNextAttempt();
    const int gap = pollsToNextAttempt();
    EXPECT_GE(gap, 31);
    EXPECT_LE(gap, 32);
    EXPECT_EQ(JLinkConnected(), 0);

    TestListener server;
    ASSERT_TRUE(server.Listen(serverPort));
    TestTcp peer;
    ASSERT_TRUE(server.Accept(peer));
    ASSERT_TRUE(LinkBecomes(true));
    JLinkSendByte(0x99);
    EXPECT_EQ(peer.ReadN(1), (std::vector<uint8_t>{0x99}));
}

TEST_F(LinkTcp, UnresolvableHostRetriesOnlyEvery300Polls)
{
    // Empty labels fail inside the resolver, without asking the network.
    JLinkSetTCPEndpoint("no..such..host", FreePort(SOCK_STREAM));
    ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_CLIENT), 1);
    EXPECT_EQ(JLinkTCPConnectAttempts(), 1u);
    for (int i = 0; i < 300; i++)
        JLinkTCPPoll();
    EXPECT_EQ(JLinkTCPConnectAttempts(), 1u);
    JLinkTCPPoll();
    EXPECT_EQ(JLinkTCPConnectAttempts(), 2u);
    EXPECT_EQ(JLinkConnected(), 0);
}

TEST_F(LinkTcp, LocalhostConnectsToTheLoopbackAddress)
{
    TestListener server;
    TestTcp peer;
    ASSERT_TRUE(OpenCoreClient(server, peer, FreePort(SOCK_STREAM), "localhost"));
    uint32_t addr = 0;
    ASSERT_EQ(JLinkTCPSolePeerAddr(&addr), 1);
    EXPECT_EQ(addr, htonl(INADDR_LOOPBACK));
}

TEST_F(LinkTcp, ClientReconnectsAfterTheServerDropsIt)
{
    TestListener server;
    TestTcp first;
    ASSERT_TRUE(OpenCoreClient(server, first, FreePort(SOCK_STREAM)));
    first.Reset();
    ASSERT_TRUE(LinkBecomes(false));
    TestTcp second;
    ASSERT_TRUE(server.Accept(second));
    ASSERT_TRUE(second.Send({0x21}));
    uint8_t got = 0;
    ASSERT_TRUE(CoreReceives(&got));
    EXPECT_EQ(got, 0x21);
}

TEST_F(LinkTcp, ClosedTransportIgnoresTraffic)
{
    JLinkTCPClose();
    JLinkTCPSend(0x01);
    uint8_t b;
    EXPECT_EQ(JLinkTCPRecv(&b), 0);
    EXPECT_EQ(JLinkTCPConnected(), 0);
    EXPECT_EQ(JLinkTCPPeerCount(), 0);
    EXPECT_EQ(JLinkTCPSolePeerAddr(nullptr), 0);
    EXPECT_EQ(JLinkTCPPendingBytes(-1), 0u);
    EXPECT_EQ(JLinkTCPPendingBytes(7), 0u);
    EXPECT_EQ(JLinkTCPOpen(1, nullptr, 0), 0);
    EXPECT_EQ(JLinkTCPOpen(0, nullptr, 70000), 0);
}

}  // namespace
}  // namespace linktest
