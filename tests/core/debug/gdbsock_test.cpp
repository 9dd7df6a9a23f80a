// The GDB stub's socket on 127.0.0.1: accepting one client at a time, a
// second client refused, a client leaving, the bounded send retry, and the lan mode's peer filter.
#include "tests/core/debug/gdb_stub_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t Ipv4(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

// The address SeamPeer reports for whatever connection the stub checks. The lan test sets it
// before each connect.
uint32_t refusedPeer = 0;
uint32_t SeamPeer(uint32_t) { return refusedPeer; }

// Adds up the milliseconds the stub asks its sleep hook to wait, so the test never waits in
// earnest. A total of 2000 is read as 2000 one-millisecond retries.
uint32_t sockSleeps = 0;
void CountSleep(uint32_t ms) { sockSleeps += ms; }

using GdbSockTest = gdbstubtest::GdbStubTest;

// The port a client connected from, as the stub sees it.
int LocalPort(const gdbclient::Client &c)
{
    // getsockname on the client's own socket gives its local port, which is the peer port the stub
    // logs. The function returns -1 if the call fails.
    sockaddr_in a = {};
    socklen_t len = sizeof a;
    return getsockname(c.fd, (sockaddr *)&a, &len) == 0 ? ntohs(a.sin_port) : -1;
}

}  // namespace

TEST(GdbSockFilterTest, LanPeersAreLocalNetworkAddressesOnly)
{
    const struct
    {
        uint32_t ip;
        bool local;
    } cases[] = {
        {Ipv4(10, 0, 0, 0), true},          {Ipv4(10, 255, 255, 255), true},  {Ipv4(9, 255, 255, 255), false},
        {Ipv4(11, 0, 0, 0), false},         {Ipv4(172, 16, 0, 0), true},      {Ipv4(172, 15, 255, 255), false},
        {Ipv4(172, 31, 255, 255), true},    {Ipv4(172, 32, 0, 0), false},     {Ipv4(192, 168, 0, 0), true},
        {Ipv4(192, 168, 255, 255), true},   {Ipv4(192, 167, 255, 255), false}, {Ipv4(192, 169, 0, 0), false},
        {Ipv4(169, 254, 0, 0), true},       {Ipv4(169, 254, 255, 255), true}, {Ipv4(169, 255, 0, 0), false},
        {Ipv4(169, 253, 255, 255), false},  {Ipv4(127, 0, 0, 1), true},       {Ipv4(127, 255, 255, 255), true},
        {Ipv4(100, 64, 0, 0), false},       {Ipv4(100, 127, 255, 255), false}, {Ipv4(8, 8, 8, 8), false},
        {Ipv4(0, 0, 0, 0), false},          {Ipv4(255, 255, 255, 255), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GDBSockPeerIsLocal(c.ip), c.local) << std::hex << c.ip;
}

// With no socket, poll and recv report nothing (0) and send fails (-1). Bind mode takes only 0 or
// 1, so it still reads 0 after 7. The mode is put back to 0 at the end so later tests bind on
// loopback.
TEST(GdbSockStateTest, ClosedSocketAnswersNothing)
{
    GDBSockClose();
    char buf[8];
    EXPECT_EQ(GDBSockPoll(), 0);
    EXPECT_EQ(GDBSockRecv(buf, sizeof buf), 0);
    EXPECT_EQ(GDBSockSend("x", 1), -1);
    EXPECT_EQ(GDBSockHasClient(), 0);
    EXPECT_EQ(GDBSockBoundPort(), 0);
    GDBSockSetBindMode(7);
    EXPECT_EQ(GDBSockGetBindMode(), 0);
    GDBSockSetBindMode(1);
    EXPECT_EQ(GDBSockGetBindMode(), 1);
    GDBSockSetBindMode(0);
}

TEST_F(GdbSockTest, OpenTwiceKeepsThePortAndABusyPortFails)
{
    // The fixture already opened the stub, so a second open succeeds and keeps the earlier port
    // instead of binding a new one.
    EXPECT_EQ(GDBSockOpen(0), 0);
    EXPECT_EQ(GDBSockBoundPort(), port) << "already open";
    // PortHolder occupies a port so that binding it fails. 70000 is outside the 16-bit port range.
    // The final open with port 0 leaves the stub open for the fixture to close.
    gdbclient::PortHolder held;
    ASSERT_TRUE(held.Hold(0));
    GDBSockClose();
    EXPECT_EQ(GDBSockOpen(held.port), -1);
    EXPECT_EQ(GDBSockOpen(70000), -1);
    EXPECT_EQ(GDBSockOpen(0), 0);
}

TEST_F(GdbSockTest, ASecondClientIsRefusedAtOnceAndTheFirstIsServedOn)
{
    gdbclient::Client second;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ(GDBSockPoll(), 1);
    ASSERT_TRUE(second.Connect(port));
    bool closed = false;
    // The first client keeps every poll at 1 while the refused one is closed; up to 2000 polls are
    // made before giving up.
    for (int i = 0; i < 2000 && !closed; i++) {
        EXPECT_EQ(GDBSockPoll(), 1);
        closed = second.ClosedByPeer(0);
    }
    EXPECT_TRUE(closed) << "refused, not left waiting";
    // The refusal line names the ports of both connections as the stub sees them, which LocalPort
    // reads from each client.
    const std::string refused = "[GDB] REFUSED connection from 127.0.0.1:" + std::to_string(LocalPort(second)) +
                                " -- the GDB client at 127.0.0.1:" + std::to_string(LocalPort(client)) +
                                " is attached; one client at a time\n";
    EXPECT_NE(fe.FindLog(refused.c_str(), RETRO_LOG_WARN), nullptr);

    char buf[16];
    ASSERT_TRUE(client.Send("a"));
    int got = 0;
    // Recv answers 0 until data arrives, so the loop retries at 1 ms steps for up to about two
    // seconds.
    for (int i = 0; i < 2000 && (got = GDBSockRecv(buf, sizeof buf)) == 0; i++)
        gdbclient::SleepMs(1);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(buf[0], 'a') << "the first client is served";
    EXPECT_EQ(GDBSockSend("hi", 2), 2);
    gdbclient::SleepMs(20);
    EXPECT_EQ(client.ReadAvailable(), "hi");

    client.Close();
    // A hang-up is reported once as -1. After that the stub holds no client, and recv answers 0
    // instead of -1.
    for (int i = 0; i < 2000 && (got = GDBSockRecv(buf, sizeof buf)) == 0; i++)
        gdbclient::SleepMs(1);
    EXPECT_EQ(got, -1) << "the end of the connection";
    EXPECT_EQ(GDBSockHasClient(), 0);
    EXPECT_EQ(GDBSockRecv(buf, sizeof buf), 0) << "no client";
    ASSERT_TRUE(second.Connect(port));
    EXPECT_EQ(GDBSockPoll(), 1) << "the slot is free again";
    // The stub closes the connection from its own side, which the client sees as closed by its
    // peer.
    GDBSockDropClient();
    EXPECT_TRUE(second.ClosedByPeer());
}

// A debugger started again connects while the stub has not yet read the end
// of the one before: the newcomer is that client's successor, not refused.
TEST_F(GdbSockTest, AClientWaitingBehindOneThatHungUpIsAcceptedAfterIt)
{
    // The second client connects and sends while the stub still holds the first one's unread end.
    // Poll keeps answering 1 until recv has returned -1 for the first connection; the next poll
    // then accepts the waiting client with its 'x' intact.
    gdbclient::Client next;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ(GDBSockPoll(), 1);
    client.Close();
    gdbclient::SleepMs(20);
    ASSERT_TRUE(next.Connect(port));
    ASSERT_TRUE(next.Send("x"));
    gdbclient::SleepMs(20);
    EXPECT_EQ(GDBSockPoll(), 1);
    char buf[16];
    EXPECT_EQ(GDBSockRecv(buf, sizeof buf), -1) << "the first connection ends";
    EXPECT_EQ(GDBSockPoll(), 1) << "the waiting client is accepted";
    EXPECT_FALSE(next.ClosedByPeer(0));
    int got = 0;
    for (int i = 0; i < 2000 && (got = GDBSockRecv(buf, sizeof buf)) == 0; i++)
        gdbclient::SleepMs(1);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(fe.CountLogs("[GDB] REFUSED"), 0u);
}

TEST_F(GdbSockTest, SendGivesUpAfter2000BlockedTriesWithoutClosing)
{
    // The client never reads, so the stub's sends eventually stop making progress.
    ASSERT_TRUE(client.Connect(port, 4096));
    ASSERT_EQ(GDBSockPoll(), 1);
    sockSleeps = 0;
    // The counting hook replaces the stub's sleep, so each blocked retry adds to sockSleeps
    // instead of waiting.
    GDBSockSetSleep(CountSleep);
    // The kernel grows the buffers and moves data between them for a while,
    // and each bit of progress starts the count again; once nothing moves,
    // a send gives up after exactly 2000 retries.
    const std::string big(1 << 20, 'x');
    bool exact = false;
    // Up to 200 sends of 1 MiB are tried. Every failed send must have slept at least 2000 ms, and
    // the loop stops at the first one that slept exactly 2000, which is once the buffers no longer
    // move any data.
    for (int i = 0; i < 200 && !exact; i++) {
        sockSleeps = 0;
        if (GDBSockSend(big.data(), (int)big.size()) == -1) {
            EXPECT_GE(sockSleeps, 2000u);
            exact = sockSleeps == 2000;
        }
    }
    EXPECT_TRUE(exact) << "a send that gave up after 2000 retries without progress";
    EXPECT_EQ(GDBSockHasClient(), 1) << "the client stays";
    // A zero-length send returns 0 even while the connection cannot take more bytes.
    EXPECT_EQ(GDBSockSend("", 0), 0);
}

TEST_F(GdbSockTest, LanModeRefusesAPeerOutsideTheLocalNetwork)
{
    // The stub is reopened in lan mode, which may give it a new port, so the fixture's port is
    // read again before connecting.
    GDBSockClose();
    GDBSockSetBindMode(1);
    ASSERT_EQ(GDBSockOpen(0), 0);
    port = GDBSockBoundPort();
    // From here the stub takes the peer address from SeamPeer, which makes loopback connections
    // look like remote ones.
    GDBSockSetPeerSeam(SeamPeer);

    refusedPeer = Ipv4(100, 64, 0, 1);
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Send(gdbclient::Frame("qC")));
    gdbclient::SleepMs(20);
    // A refused peer makes poll answer 0. Its queued qC packet is closed unread, and the listening
    // socket stays open.
    EXPECT_EQ(GDBSockPoll(), 0);
    EXPECT_TRUE(client.ClosedByPeer());
    EXPECT_EQ(client.ReadAvailable(), "") << "nothing was read or answered";
    EXPECT_NE(fe.FindLog("[GDB] REFUSED connection from 100.64.0.1 -- not a private/link-local address. "
                         "corvane_gdb_bind=lan accepts only RFC1918, link-local and loopback peers.\n",
                         RETRO_LOG_WARN),
              nullptr);

    refusedPeer = Ipv4(192, 168, 1, 20);
    ASSERT_TRUE(client.Connect(port));
    bool accepted = false;
    // Poll may not see the new connection at once, so it is retried every millisecond for up to
    // about two seconds.
    for (int i = 0; i < 2000 && !accepted; i++, gdbclient::SleepMs(1))
        accepted = GDBSockPoll() == 1;
    EXPECT_TRUE(accepted) << "the listening socket stays open";
    EXPECT_NE(fe.FindLog("[GDB] client 192.168.1.20 attached from the network: it can read and write emulated "
                         "memory and control execution\n",
                         RETRO_LOG_WARN),
              nullptr);
}
