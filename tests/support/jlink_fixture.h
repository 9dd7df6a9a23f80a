// Link cable tests: a fake link clock, loopback test sockets standing in for
// the other consoles, and a fixture that leaves the link closed and the
// clock restored. Every socket is on 127.0.0.1 with a port the kernel chose,
// and every wait is bounded.
#pragma once

#include "link/jlink.h"
#include "link/jlink_discover.h"
#include "link/jlink_tcp.h"
#include "link/uart.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace linktest {

// The fake clock starts far from 0 (0 means "none" to the link) and moves
// only when a test or a wait's sleep moves it.
inline uint64_t fakeNowUsec = 0;
inline uint64_t fakeSleptUsec = 0;
inline uint64_t FakeNow(void) { return fakeNowUsec; }
inline void FakeSleep(uint32_t usec)
{
    fakeNowUsec += usec;
    fakeSleptUsec += usec;
}

inline void RealSleepMs(int ms)
{
    struct timespec ts = {0, (long)ms * 1000000};
    nanosleep(&ts, nullptr);
}

// Polls `pred` for up to timeoutMs of real time.
template <typename Pred>
bool Eventually(Pred pred, int timeoutMs = 2000)
{
    for (int i = 0; i < timeoutMs; i++) {
        if (pred())
            return true;
        RealSleepMs(1);
    }
    return pred();
}

inline sockaddr_in Loopback(int port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    return a;
}

// A port the kernel just handed out for the socket type (and took back).
inline int FreePort(int type)
{
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && bind(fd, (sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (sockaddr *)&a, &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

inline void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// A TCP console on the test side.
struct TestTcp
{
    int fd = -1;
    ~TestTcp() { Close(); }

    // rcvbuf > 0 shrinks the receive buffer before connecting.
    bool Connect(int port, int rcvbuf = 0)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (rcvbuf > 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a = Loopback(port);
        if (connect(fd, (sockaddr *)&a, sizeof a) != 0)
            return false;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SetNonBlocking(fd);
        return true;
    }
    bool Send(const std::vector<uint8_t> &bytes)
    {
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size();
    }
    // Everything that is waiting now.
    std::vector<uint8_t> ReadAvailable()
    {
        std::vector<uint8_t> out;
        uint8_t buf[4096];
        for (;;) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    // Reads until `count` bytes came or the time is up.
    std::vector<uint8_t> ReadN(size_t count, int timeoutMs = 2000)
    {
        std::vector<uint8_t> out;
        Eventually(
            [&] {
                auto more = ReadAvailable();
                out.insert(out.end(), more.begin(), more.end());
                return out.size() >= count;
            },
            timeoutMs);
        return out;
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    // Closes with a reset instead of an orderly shutdown.
    void Reset()
    {
        linger l = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }
};

// A listening TCP console on the test side.
struct TestListener
{
    int fd = -1;
    ~TestListener() { Close(); }
    bool Listen(int port)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = Loopback(port);
        return bind(fd, (sockaddr *)&a, sizeof a) == 0 && listen(fd, 4) == 0;
    }
    // Waits for the core's connection (bounded).
    bool Accept(TestTcp &peer, int timeoutMs = 2000)
    {
        SetNonBlocking(fd);
        return Eventually(
            [&] {
                JLinkTCPPoll();
                peer.fd = accept(fd, nullptr, nullptr);
                if (peer.fd >= 0) {
                    SetNonBlocking(peer.fd);
                    return true;
                }
                return false;
            },
            timeoutMs);
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// A UDP socket on the test side. BindShared() takes 127.0.0.1 at a port the
// core's discovery socket also holds: datagrams addressed to 127.0.0.1 at
// that port then reach this more specific socket instead of the core's.
struct TestUdp
{
    int fd = -1;
    ~TestUdp() { Close(); }
    bool Bind(int port = 0, bool shared = false)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        int one = 1;
        if (shared)
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        SetNonBlocking(fd);
        sockaddr_in a = Loopback(port);
        return bind(fd, (sockaddr *)&a, sizeof a) == 0;
    }
    int Port() const
    {
        sockaddr_in a;
        socklen_t len = sizeof a;
        getsockname(fd, (sockaddr *)&a, &len);
        return ntohs(a.sin_port);
    }
    bool SendTo(int port, const void *data, size_t size)
    {
        sockaddr_in a = Loopback(port);
        return sendto(fd, data, size, 0, (sockaddr *)&a, sizeof a) == (ssize_t)size;
    }
    // Every datagram waiting now.
    std::vector<std::vector<uint8_t>> Receive()
    {
        std::vector<std::vector<uint8_t>> out;
        uint8_t buf[512];
        for (;;) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n < 0)
                break;
            out.emplace_back(buf, buf + n);
        }
        return out;
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// Polls the link until it is up (or down); bounded.
inline bool LinkBecomes(bool up)
{
    return Eventually([up] {
        JLinkPoll();
        return (JLinkConnected() != 0) == up;
    });
}

// Polls the link until a byte reached the core's ring and takes it.
inline bool CoreReceives(uint8_t *out)
{
    if (!Eventually([] {
            JLinkPoll();
            return JLinkRxPending() > 0;
        }))
        return false;
    return JLinkRecvByte(out) == 1;
}

// Opens the core as TCP client of a test server listening on `port` at
// `host`, and waits until both ends are connected.
inline bool OpenCoreClient(TestListener &server, TestTcp &peer, int port, const char *host = "127.0.0.1")
{
    if (!server.Listen(port))
        return false;
    JLinkSetTCPEndpoint(host, port);
    return JLinkOpen(JLINK_MODE_TCP_CLIENT) == 1 && server.Accept(peer) && LinkBecomes(true);
}

// Connects a test console to the core's server at `port` and waits until
// the core took it. rcvbuf > 0 shrinks the console's receive buffer.
inline bool JoinCoreServer(TestTcp &c, int port, int rcvbuf = 0)
{
    const int before = JLinkTCPPeerCount();
    return c.Connect(port, rcvbuf) && Eventually([before] {
               JLinkTCPPoll();
               return JLinkTCPPeerCount() == before + 1;
           });
}

// One hop: the core sends, the test console answers `usec` of link time
// later.
inline bool EchoHop(TestTcp &peer, int64_t usec)
{
    JLinkSendByte(0x31);
    if (peer.ReadN(1).empty())
        return false;
    fakeNowUsec += usec;
    uint8_t reply = 0;
    return peer.Send({0x32}) && CoreReceives(&reply);
}

// Leaves the link as a fresh process has it, on the fake clock.
class LinkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *v : {"CX_DISC_PORT", "CX_FORCE_WIRE_SPEEDUP", "CX_NETLINK_AUTO_DEBUG", "CX_NETLINK_WAIT_DEBUG"})
            unsetenv(v);
        fakeNowUsec = 1000000000ull;
        fakeSleptUsec = 0;
        JLinkSetClock(FakeNow, FakeSleep);
        // The field period outlives the link; back to the 16667 us default.
        JLinkOpen(JLINK_MODE_LOOPBACK);
        JLinkFrameTick();
        JLinkFrameEnd(1000000.0 / 16667.5);
        JLinkClose();
        JLinkSetDevice(JLINK_DEVICE_CABLE);
        JLinkSetWaitEnabled(1);
        JLinkSetTCPEndpoint("127.0.0.1", JLINK_DEFAULT_PORT);
        JLinkDiscStop();
        JLinkDiscPeersReset();
        JLinkDiscSetBeaconHost("127.0.0.1");
        JLinkDiscSetRawHandler(nullptr);
        UARTSetWireSpeedupIntent(0);
        JLinkDiscConsumeChanged();
    }
    void TearDown() override
    {
        JLinkClose();
        JLinkDiscStop();
        JLinkDiscPeersReset();
        JLinkDiscSetBeaconHost(nullptr);
        JLinkSetClock(nullptr, nullptr);
        for (const char *v : {"CX_DISC_PORT", "CX_FORCE_WIRE_SPEEDUP", "CX_NETLINK_AUTO_DEBUG"})
            unsetenv(v);
    }

    static JLinkTiming Timing()
    {
        JLinkTiming t;
        JLinkGetTiming(&t);
        return t;
    }
};

}  // namespace linktest
