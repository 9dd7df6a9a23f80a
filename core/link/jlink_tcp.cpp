// Link cable over TCP. All sockets are non-blocking; every send passes
// MSG_NOSIGNAL so a peer that resets the connection cannot end the process.
#include "link/jlink_tcp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/jlink.h"
#include "link/jlink_lan.h"

namespace {

// One seat; fd -1 means the seat is free. pending is a ring of bytes that send would not take:
// head is the oldest, and count is how many are queued, at most JLINK_TCP_PENDING.
struct TCPPeer
{
    int fd;
    uint8_t pending[JLINK_TCP_PENDING];
    uint32_t head, count;
    uint32_t addr;     // IPv4, network order
    uint32_t heardMs;  // link clock: when it was seated or last sent a byte
};

// A client uses only slot 0; a server uses every slot as a seat of the hub.
TCPPeer tcpPeers[JLINK_TCP_SLOTS];
// When set, maps each accepted peer's host-order address before the local-network check.
JLinkPeerAddrFn tcpPeerSeam = nullptr;
bool tcpPeersReady = false;
int tcpListen = -1;
int tcpIsServer = 0, tcpIsClient = 0, tcpConnecting = 0;
// Polls left before the client's next connect attempt.
int tcpRetryTimer = 0;
int tcpAddrValid = 0;
struct sockaddr_in tcpAddr;
char tcpHost[128] = "127.0.0.1";
int tcpPort = 0;
uint32_t tcpAttempts = 0;

// Polls to wait before reconnecting after a drop, and the longer wait used after the host failed
// to resolve.
const int kRetryPolls = 30;
const int kResolveRetryPolls = 300;
// The wire carries no greeting and no keep-alive, and a console in a menu
// may stay silent for as long as it likes, so silence alone never costs a
// peer its seat. Only when every seat is taken and another console waits to
// be seated does a peer silent for this long give its seat up: a handful of
// connections that never speak then cannot keep real consoles out.
const uint32_t kIdleGraceMs = 5000;

// Marks every slot free, once. The query functions return 0 until this has run through
// JLinkTCPPoll or JLinkTCPClose.
void tcpPeersInit(void)
{
    if (tcpPeersReady)
        return;
    for (TCPPeer &p : tcpPeers) {
        p.fd = -1;
        p.head = p.count = 0;
        p.addr = 0;
        p.heardMs = 0;
    }
    tcpPeersReady = true;
}

// EINTR is treated like would-block, so the byte is queued or retried later instead of dropping
// the peer.
bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

void NoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool NonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// For the client's slot, a drop also schedules a reconnect after kRetryPolls and clears the
// resolved address, so the host is looked up again on the next attempt.
void DropPeer(int slot)
{
    TCPPeer &p = tcpPeers[slot];
    if (p.fd >= 0)
        close(p.fd);
    p.fd = -1;
    p.head = p.count = 0;
    p.addr = 0;
    p.heardMs = 0;
    if (tcpIsClient && slot == 0) {
        tcpConnecting = 0;
        tcpRetryTimer = kRetryPolls;
        tcpAddrValid = 0;
    }
}

// When the ring is full, the byte is discarded without notice.
void Queue(TCPPeer &p, uint8_t byte)
{
    if (p.count >= JLINK_TCP_PENDING)
        return;
    // Example: with 1024 slots, head 1020 and count 6, the byte goes to index (1020 + 6) % 1024 =
    // 2.
    p.pending[(p.head + p.count) % JLINK_TCP_PENDING] = byte;
    p.count++;
}

// Sends queued bytes one at a time, oldest first. On would-block it stops and keeps the rest. Any
// other result, including send returning 0, drops the peer together with its queue.
void Flush(int slot)
{
    TCPPeer &p = tcpPeers[slot];
    while (p.count > 0) {
        const ssize_t n = send(p.fd, &p.pending[p.head], 1, MSG_NOSIGNAL);
        if (n == 1) {
            p.head = (p.head + 1) % JLINK_TCP_PENDING;
            p.count--;
            continue;
        }
        if (n < 0 && WouldBlock(errno))
            return;
        DropPeer(slot);
        return;
    }
}

void SendToSlot(int slot, uint8_t byte)
{
    TCPPeer &p = tcpPeers[slot];
    // With bytes already queued, the new byte must go behind them to keep the order, so it is
    // queued and the queue flushed instead of sent directly.
    if (p.count > 0) {
        Queue(p, byte);
        Flush(slot);
        return;
    }
    const ssize_t n = send(p.fd, &byte, 1, MSG_NOSIGNAL);
    if (n == 1)
        return;
    if (n < 0 && WouldBlock(errno))
        Queue(p, byte);
    else
        DropPeer(slot);
}

// The client's slot does not carry bytes while its connect is in progress.
bool SlotLive(int slot) { return tcpPeers[slot].fd >= 0 && !(tcpIsClient && slot == 0 && tcpConnecting); }

bool Resolve(void)
{
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // Tries the host as a numeric IPv4 address first, then through name lookup.
    hints.ai_flags = AI_NUMERICHOST;
    struct addrinfo *res = nullptr;
    if (getaddrinfo(tcpHost, nullptr, &hints, &res) != 0) {
        res = nullptr;
        hints.ai_flags = 0;
        if (getaddrinfo(tcpHost, nullptr, &hints, &res) != 0)
            res = nullptr;
    }
    memset(&tcpAddr, 0, sizeof tcpAddr);
    tcpAddr.sin_family = AF_INET;
    if (!res) {
        // When both lookups fail, "localhost" still resolves to the loopback address.
        if (strcmp(tcpHost, "localhost") != 0)
            return false;
        tcpAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    bool found = false;
    // The first IPv4 result is used.
    for (struct addrinfo *ai = res; ai && !found; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr && ai->ai_addrlen >= sizeof(struct sockaddr_in)) {
            memcpy(&tcpAddr, ai->ai_addr, sizeof tcpAddr);
            found = true;
        }
    }
    freeaddrinfo(res);
    return found;
}

void ConnectAttempt(void)
{
    // Counts every attempt, including those that fail to resolve.
    tcpAttempts++;
    if (!tcpAddrValid) {
        if (!Resolve()) {
            tcpRetryTimer = kResolveRetryPolls;
            return;
        }
        tcpAddrValid = 1;
    }
    TCPPeer &p = tcpPeers[0];
    p.fd = socket(AF_INET, SOCK_STREAM, 0);
    // If socket() fails, the retry timer stays at 0, so the next poll tries again.
    if (p.fd < 0)
        return;
    p.head = p.count = 0;
    // The address is kept for JLinkTCPSolePeerAddr and JLinkTCPHasPeerAddr.
    p.addr = tcpAddr.sin_addr.s_addr;
    struct sockaddr_in to = tcpAddr;
    to.sin_port = htons((uint16_t)tcpPort);
    // A connect that succeeds at once is ready immediately. A non-blocking connect that returns
    // EINPROGRESS is finished by CompleteConnect in later polls.
    if (NonBlocking(p.fd) && connect(p.fd, (struct sockaddr *)&to, sizeof to) == 0) {
        NoDelay(p.fd);
        return;
    }
    if (errno == EINPROGRESS) {
        tcpConnecting = 1;
        return;
    }
    // Any other outcome closes the socket and, through DropPeer, schedules a retry.
    DropPeer(0);
}

void CompleteConnect(void)
{
    TCPPeer &p = tcpPeers[0];
    struct pollfd pfd = {p.fd, POLLOUT, 0};
    // A zero-timeout poll: while the connect is still pending it returns with nothing changed, and
    // the next JLinkTCPPoll checks again.
    if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & (POLLOUT | POLLERR | POLLHUP)))
        return;
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR holds the connect's result. A nonzero value means it failed, and DropPeer schedules
    // the next attempt.
    if (getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        DropPeer(0);
        return;
    }
    tcpConnecting = 0;
    NoDelay(p.fd);
}

// With every seat taken and a console waiting in the listen backlog, frees
// the seat of the peer silent longest if it has been silent for the grace
// time; the slot freed, or JLINK_TCP_SLOTS when none is.
int FreeSilentSeat(void)
{
    // With no console waiting in the listen backlog, no seat is freed, however long its peer has
    // been silent.
    struct pollfd waiting = {tcpListen, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
        return JLINK_TCP_SLOTS;
    const uint32_t now = JLinkNowMs();
    int silent = JLINK_TCP_SLOTS;
    uint32_t longest = 0;
    for (int i = 0; i < JLINK_TCP_SLOTS; i++) {
        // Unsigned subtraction keeps the silence right across a wrap of the millisecond clock.
        const uint32_t quiet = now - tcpPeers[i].heardMs;
        // Among seated peers silent for at least kIdleGraceMs, picks the one silent longest. For
        // example, with silences of 6 s and 9 s the 9 s peer is picked.
        if (tcpPeers[i].fd >= 0 && quiet >= kIdleGraceMs && (silent == JLINK_TCP_SLOTS || quiet > longest)) {
            silent = i;
            longest = quiet;
        }
    }
    if (silent == JLINK_TCP_SLOTS)
        return silent;
    // The address is read before DropPeer clears it, so the log line can show it.
    const uint32_t ip = ntohl(tcpPeers[silent].addr);
    DropPeer(silent);
    JLinkRefused(JLINK_REFUSE_IDLE,
                 "closed the link peer %u.%u.%u.%u: silent for %u s while another console waited for a seat",
                 ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255, longest / 1000);
    return silent;
}

void AcceptPeers(void)
{
    // Accepts until the backlog is empty or no seat can be freed. A refused peer takes no seat, so
    // the loop goes on to the next one.
    for (;;) {
        int slot = 0;
        while (slot < JLINK_TCP_SLOTS && tcpPeers[slot].fd >= 0)
            slot++;
        if (slot == JLINK_TCP_SLOTS)
            slot = FreeSilentSeat();
        if (slot == JLINK_TCP_SLOTS)
            return;
        struct sockaddr_in from;
        socklen_t len = sizeof from;
        // accept4 with SOCK_NONBLOCK makes the new socket non-blocking in the same call.
        const int fd = accept4(tcpListen, (struct sockaddr *)&from, &len, SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // A non-IPv4 source becomes address 0 before the seam and the local-network check.
        uint32_t ip = from.sin_family == AF_INET ? ntohl(from.sin_addr.s_addr) : 0;
        if (tcpPeerSeam)
            ip = tcpPeerSeam(ip);
        // A host seats consoles of its own network only; anyone else is
        // closed before a byte of theirs is read.
        if (!JLinkPeerIsLocal(ip)) {
            close(fd);
            JLinkRefused(JLINK_REFUSE_PEER,
                         "refused a link peer from %u.%u.%u.%u: not on your local network (play over the Internet "
                         "or a VPN is not supported)",
                         ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
            continue;
        }
        NoDelay(fd);
        TCPPeer &p = tcpPeers[slot];
        p.fd = fd;
        p.head = p.count = 0;
        // The address is stored back in network order, the order JLinkTCPHasPeerAddr compares
        // against.
        p.addr = htonl(ip);
        // The silence clock starts at seating, so a new peer gets the full grace time before it
        // can lose its seat.
        p.heardMs = JLinkNowMs();
    }
}

bool OpenServer(int port)
{
    tcpListen = socket(AF_INET, SOCK_STREAM, 0);
    if (tcpListen < 0)
        return false;
    int one = 1;
    struct sockaddr_in at;
    memset(&at, 0, sizeof at);
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons((uint16_t)port);
    // SO_REUSEADDR lets the port be bound again soon after an earlier listener closed. The backlog
    // length equals the slot count.
    if (setsockopt(tcpListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        bind(tcpListen, (struct sockaddr *)&at, sizeof at) != 0 || listen(tcpListen, JLINK_TCP_SLOTS) != 0 ||
        !NonBlocking(tcpListen)) {
        close(tcpListen);
        tcpListen = -1;
        return false;
    }
    return true;
}

}  // namespace

void JLinkTCPSetPeerSeam(JLinkPeerAddrFn peer) { tcpPeerSeam = peer; }

void JLinkTCPClose(void)
{
    // Initializes the slots first, so closing works even before any poll.
    tcpPeersInit();
    for (TCPPeer &p : tcpPeers) {
        if (p.fd >= 0)
            close(p.fd);
        p.fd = -1;
        p.head = p.count = 0;
        p.addr = 0;
        p.heardMs = 0;
    }
    if (tcpListen >= 0)
        close(tcpListen);
    tcpListen = -1;
    tcpIsServer = tcpIsClient = tcpConnecting = 0;
    tcpRetryTimer = 0;
    tcpAddrValid = 0;
}

int JLinkTCPOpen(int server, const char *host, int port)
{
    // Opening always closes first, so a reopen drops every peer and the listener.
    JLinkTCPClose();
    tcpAttempts = 0;
    if (port < 1 || port > 65535)
        return 0;
    tcpPort = port;
    if (server) {
        if (!OpenServer(port))
            return 0;
        tcpIsServer = 1;
        return 1;
    }
    if (!host || !*host)
        host = "127.0.0.1";
    // The host name is truncated to fit the 128-byte buffer.
    snprintf(tcpHost, sizeof tcpHost, "%s", host);
    tcpIsClient = 1;
    ConnectAttempt();
    return 1;
}

int JLinkTCPConnected(void)
{
    if (!tcpPeersReady)
        return 0;
    // A client counts as connected only once its connect has completed.
    if (tcpIsClient)
        return tcpPeers[0].fd >= 0 && !tcpConnecting;
    return tcpIsServer && JLinkTCPPeerCount() > 0;
}

int JLinkTCPPeerCount(void)
{
    if (!tcpPeersReady)
        return 0;
    // A client's count is therefore 0 or 1.
    if (tcpIsClient)
        return JLinkTCPConnected();
    int n = 0;
    for (const TCPPeer &p : tcpPeers)
        n += p.fd >= 0;
    return n;
}

int JLinkTCPSolePeerAddr(uint32_t *addrOut)
{
    if (JLinkTCPPeerCount() != 1)
        return 0;
    for (int i = 0; i < JLINK_TCP_SLOTS; i++) {
        if (SlotLive(i)) {
            if (addrOut)
                *addrOut = tcpPeers[i].addr;
            return 1;
        }
    }
    return 0;
}

int JLinkTCPHasPeerAddr(uint32_t addr)
{
    // Address 0 never matches, since free slots also hold 0.
    if (!tcpPeersReady || addr == 0)
        return 0;
    for (int i = 0; i < JLINK_TCP_SLOTS; i++)
        if (SlotLive(i) && tcpPeers[i].addr == addr)
            return 1;
    return 0;
}

void JLinkTCPSend(uint8_t byte)
{
    if (!tcpPeersReady)
        return;
    for (int i = 0; i < JLINK_TCP_SLOTS; i++)
        if (SlotLive(i))
            SendToSlot(i, byte);
}

// Reads at most one byte per call, scanning from slot 0, so a lower slot with steady traffic is
// always read first.
int JLinkTCPRecv(uint8_t *out)
{
    if (!tcpPeersReady)
        return 0;
    for (int i = 0; i < JLINK_TCP_SLOTS; i++) {
        if (!SlotLive(i))
            continue;
        uint8_t byte;
        const ssize_t n = recv(tcpPeers[i].fd, &byte, 1, 0);
        if (n == 1) {
            // Only the server marks the sender as heard, for FreeSilentSeat. It relays the byte to
            // every other seated peer but not back to the sender, and also returns it to the local
            // console.
            if (tcpIsServer) {
                tcpPeers[i].heardMs = JLinkNowMs();
                for (int j = 0; j < JLINK_TCP_SLOTS; j++)
                    if (j != i && tcpPeers[j].fd >= 0)
                        SendToSlot(j, byte);
            }
            if (out)
                *out = byte;
            return 1;
        }
        // recv returning 0 is an orderly close. Any error other than would-block also drops the
        // peer, and the scan moves on to the next slot.
        if (n == 0 || !WouldBlock(errno))
            DropPeer(i);
    }
    return 0;
}

void JLinkTCPPoll(void)
{
    tcpPeersInit();
    // A disconnected client counts down tcpRetryTimer polls, then tries again.
    if (tcpIsClient && tcpPeers[0].fd < 0) {
        if (tcpRetryTimer > 0)
            tcpRetryTimer--;
        else
            ConnectAttempt();
    }
    if (tcpIsServer && tcpListen >= 0)
        AcceptPeers();
    if (tcpIsClient && tcpConnecting && tcpPeers[0].fd >= 0)
        CompleteConnect();
    // Each poll flushes queued bytes, so a peer that blocked earlier receives them once its socket
    // drains.
    for (int i = 0; i < JLINK_TCP_SLOTS; i++)
        if (SlotLive(i) && tcpPeers[i].count > 0)
            Flush(i);
}

int JLinkTCPAvailable(void) { return 1; }

uint32_t JLinkTCPConnectAttempts(void) { return tcpAttempts; }

uint32_t JLinkTCPPendingBytes(int slot)
{
    if (!tcpPeersReady || slot < 0 || slot >= JLINK_TCP_SLOTS)
        return 0;
    return tcpPeers[slot].count;
}
