// The GDB stub's socket over POSIX sockets.
#include "debug/gdbsock.h"

#include "machine/log.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

// With the default 1 ms sleep, a send gives up after about two seconds without progress.
const int kSendRetries = 2000;

// 1 binds every interface and anything else the loopback address; it is read when the socket opens
// and by the refusal filter.
int bindMode = 0;
int listenFd = -1;
int clientFd = -1;
int boundPort = 0;
// The attached client's address and port (host byte order), for the log line
// that refuses another.
uint32_t clientIp = 0;
uint16_t clientPort = 0;
// When set, it replaces each accepted peer address before the local-network filter sees it.
GDBSockPeerFn peerSeam = nullptr;

void SystemSleepMs(uint32_t ms)
{
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}
GDBSockSleepFn sleepFn = SystemSleepMs;

// Leaves fd at -1, so a later close or check finds no socket.
void CloseFd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

void GDBSockSetBindMode(int mode) { bindMode = mode == 1 ? 1 : 0; }
int GDBSockGetBindMode(void) { return bindMode; }
int GDBSockBoundPort(void) { return listenFd >= 0 ? boundPort : 0; }
void GDBSockSetPeerSeam(GDBSockPeerFn peer) { peerSeam = peer; }
void GDBSockSetSleep(GDBSockSleepFn sleepMs) { sleepFn = sleepMs ? sleepMs : SystemSleepMs; }

bool GDBSockPeerIsLocal(uint32_t ip)
{
    return (ip >> 24) == 10 || (ip >> 24) == 127 || (ip >> 20) == 0xAC1 || (ip >> 16) == 0xC0A8 ||
           (ip >> 16) == 0xA9FE;
}

int GDBSockOpen(int port)
{
    // A second open keeps the existing socket, even when it asks for another port or bind mode.
    if (listenFd >= 0)
        return 0;
    if (port < 0 || port > 65535)
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    // SO_REUSEADDR lets the port be bound again while an earlier connection on it lingers in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(bindMode == 1 ? INADDR_ANY : INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // getsockname reads back the port the system chose when port is 0.
    if (bind(fd, (sockaddr *)&a, sizeof a) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, (sockaddr *)&a, &len) != 0) {
        close(fd);
        return -1;
    }
    // Non-blocking, so the accept in GDBSockPoll returns at once when no one is waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    listenFd = fd;
    boundPort = ntohs(a.sin_port);
    return 0;
}

void GDBSockClose(void)
{
    CloseFd(clientFd);
    CloseFd(listenFd);
    boundPort = 0;
}

namespace {

#define IPV4_FORMAT "%u.%u.%u.%u"
#define IPV4_OCTETS(ip) (ip) >> 24, ((ip) >> 16) & 255, ((ip) >> 8) & 255, (ip)&255

// Whether the attached client has closed its end or its connection failed:
// the next receive then ends it, and a client waiting behind it is its
// successor rather than a second client.
bool ClientHungUp(void)
{
    pollfd p = {clientFd, POLLRDHUP, 0};
    // A timeout of 0 makes this a check, never a wait.
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// A waiting connection: its socket with the peer's address and port, or -1.
int AcceptWaiting(uint32_t &ip, uint16_t &port)
{
    sockaddr_in peer = {};
    socklen_t len = sizeof peer;
    // The client socket is non-blocking too, so recv and send return EAGAIN rather than stall the
    // emulation thread.
    const int fd = accept4(listenFd, (sockaddr *)&peer, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    ip = ntohl(peer.sin_addr.s_addr);
    port = ntohs(peer.sin_port);
    if (peerSeam)
        ip = peerSeam(ip);
    return fd;
}

bool RefusedAsRemote(int fd, uint32_t ip)
{
    // Only lan mode filters, and when it refuses, this function closes fd itself.
    if (bindMode != 1 || GDBSockPeerIsLocal(ip))
        return false;
    close(fd);
    cx_log(RETRO_LOG_WARN,
           "[GDB] REFUSED connection from " IPV4_FORMAT " -- not a private/link-local address. "
           "corvane_gdb_bind=lan accepts only RFC1918, link-local and loopback peers.\n",
           IPV4_OCTETS(ip));
    return true;
}

// One client at a time: a connection made while a client is attached is
// closed at once, so that its debugger is told instead of waiting on a
// connection nobody serves.
void RefuseNewcomers(void)
{
    // Connections waiting behind a departing client stay queued, so the first poll after its recv
    // fails accepts one of them as the new client.
    if (ClientHungUp())
        return;
    uint32_t ip;
    uint16_t port;
    // Drains every waiting connection and closes each one, whether remote or local.
    for (int fd; (fd = AcceptWaiting(ip, port)) >= 0;) {
        if (RefusedAsRemote(fd, ip))
            continue;
        close(fd);
        cx_log(RETRO_LOG_WARN,
               "[GDB] REFUSED connection from " IPV4_FORMAT ":%u -- the GDB client at " IPV4_FORMAT
               ":%u is attached; one client at a time\n",
               IPV4_OCTETS(ip), port, IPV4_OCTETS(clientIp), clientPort);
    }
}

}  // namespace

int GDBSockPoll(void)
{
    if (listenFd < 0)
        return 0;
    // With a client attached, newcomers are turned away and the result stays 1.
    if (clientFd >= 0) {
        RefuseNewcomers();
        return 1;
    }
    uint32_t ip;
    uint16_t peerPort;
    const int fd = AcceptWaiting(ip, peerPort);
    if (fd < 0)
        return 0;
    if (RefusedAsRemote(fd, ip))
        return 0;
    if (bindMode == 1) {
        cx_log(RETRO_LOG_WARN,
               "[GDB] client " IPV4_FORMAT " attached from the network: it can read and write emulated memory and "
               "control execution\n",
               IPV4_OCTETS(ip));
    }
    int one = 1;
    // TCP_NODELAY sends each small packet at once instead of holding it to merge with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    clientFd = fd;
    clientIp = ip;
    clientPort = peerPort;
    return 1;
}

int GDBSockRecv(char *buffer, int capacity)
{
    if (clientFd < 0 || !buffer || capacity <= 0)
        return 0;
    for (;;) {
        const ssize_t n = recv(clientFd, buffer, (size_t)capacity, 0);
        if (n > 0)
            return (int)n;
        // EINTR retries and EAGAIN means nothing is waiting; a return of 0 (the peer closed) or
        // any other error ends the client.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        CloseFd(clientFd);
        return -1;
    }
}

int GDBSockSend(const char *data, int length)
{
    if (clientFd < 0)
        return -1;
    if (length <= 0)
        return 0;
    int sent = 0, blocked = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
        const ssize_t n = send(clientFd, data + sent, (size_t)(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += (int)n;
            blocked = 0;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // blocked counts EAGAIN results in a row and resets on any progress, so the 2001st
            // consecutive one fails after 2000 sleeps and leaves the client open.
            if (blocked++ >= kSendRetries)
                return -1;
            sleepFn(1);
            continue;
        }
        // Other errors also fail without closing the client.
        return -1;
    }
    return length;
}

int GDBSockHasClient(void) { return clientFd >= 0; }
void GDBSockDropClient(void) { CloseFd(clientFd); }
