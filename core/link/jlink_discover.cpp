// LAN discovery: the UDP socket, beacons and the table of hosts heard.
#include "link/jlink_discover.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/byteorder.h"
#include "link/jlink.h"
#include "link/jlink_lan.h"

namespace {

// The module keeps a single discovery socket, and -1 means closed. Only JLinkDiscStart and
// JLinkDiscStop change it.
int discSock = -1;
int discListenOnly = 1;
int discDevice = 0;
int discLinkPort = 0;
// A value of 0 makes the next JLinkDiscPoll send a beacon at once.
uint32_t discLastBeacon = 0;  // 0: none yet
char discSelfName[32] = "jaguar";
char discBeaconHost[64] = "255.255.255.255";
JLinkDiscRawHandler discRawHandler = nullptr;
// The table is kept packed. Entries 0 to discPeerCount-1 are live and the slots after them are
// zeroed. JLinkDiscPeerSeen appends, and JLinkDiscPeerExpire compacts.
JLinkDiscPeer discPeers[JLINK_DISC_MAX_PEERS];
int discPeerCount = 0;

const uint32_t kBeaconPeriodMs = 1000;
const uint32_t kPeerExpiryMs = 9999;
const size_t kMaxDatagram = 256;

// LAN-supplied names end up as labels in the front-end: printable ASCII only.
void CopyPrintable(char *dst, size_t size, const char *src)
{
    size_t n = 0;
    // At most size-1 characters are copied and the result is always terminated. A character
    // outside 0x20..0x7E becomes '?' instead of ending the copy, so "ab\tc" gives "ab?c".
    for (; src && src[n] && n + 1 < size; n++)
        dst[n] = src[n] >= 0x20 && src[n] <= 0x7E ? src[n] : '?';
    dst[n] = '\0';
}

void ReadSelfName(void)
{
    char name[32];
    memset(name, 0, sizeof name);
    // gethostname gets 31 bytes and byte 31 is forced to '\0', because a truncated name need not
    // be terminated. A failure or an empty name falls back to "jaguar".
    if (gethostname(name, 31) != 0)
        name[0] = '\0';
    name[31] = '\0';
    CopyPrintable(discSelfName, sizeof discSelfName, name[0] ? name : "jaguar");
}

void SendBeacon(void)
{
    uint8_t beacon[JLINK_DISC_BEACON_SIZE];
    // The beacon is sent to discBeaconHost on the discovery port itself, so every instance bound
    // to that port hears it, including this one.
    JLinkDiscEncode(beacon, sizeof beacon, discDevice, discLinkPort, discSelfName);
    JLinkDiscSendTo(beacon, sizeof beacon, discBeaconHost, JLinkDiscPort());
}

}  // namespace

int JLinkDiscHandleDatagram(const uint8_t *buf, size_t n, const char *addr, int fromPort, uint32_t nowMs)
{
    if (!buf || !addr)
        return 0;
    int device = 0, port = 0;
    char name[32];
    // Any datagram that fails the beacon check goes to the raw handler when one is set. Otherwise
    // it is refused here.
    if (!JLinkDiscDecode(buf, n, &device, &port, name, sizeof name)) {
        // The handler says itself what it refuses.
        if (discRawHandler)
            discRawHandler(buf, n, addr, fromPort);
        else
            JLinkRefused(JLINK_REFUSE_DATAGRAM, "datagram of %zu bytes from %s:%d is no beacon -- ignored", n, addr,
                         fromPort);
        return 0;
    }
    // GetBE16 yields 0..65535, so this rejects only a beacon that names port 0, which nobody could
    // join.
    if (port < 1) {
        JLinkRefused(JLINK_REFUSE_DATAGRAM, "discovery beacon from %s:%d names link port 0 -- ignored", addr, fromPort);
        return 0;
    }
    // Only consoles of the local network are offered as hosts to join.
    struct in_addr from;
    // The source must parse as dotted IPv4. ntohl converts it to host order, which is what
    // JLinkPeerIsLocal takes.
    if (inet_pton(AF_INET, addr, &from) != 1 || !JLinkPeerIsLocal(ntohl(from.s_addr))) {
        JLinkRefused(JLINK_REFUSE_DATAGRAM, "discovery beacon from %s:%d: not on your local network -- ignored", addr,
                     fromPort);
        return 0;
    }
    char printable[32];
    CopyPrintable(printable, sizeof printable, name);
    // A beaconing socket hears its own broadcast.
    if (!discListenOnly && port == discLinkPort && strcmp(printable, discSelfName) == 0)
        return 0;
    // The result is 1 only when a new peer was added, not when a known one was refreshed.
    return JLinkDiscPeerSeen(addr, printable, device, port, nowMs);
}

int JLinkDiscPort(void)
{
    // end != v only requires some leading digits, so "8000x" gives 8000. "abc", "0" or "70000"
    // give the default.
    const char *v = getenv("CX_DISC_PORT");
    if (v && *v) {
        char *end = nullptr;
        const long port = strtol(v, &end, 10);
        if (end != v && port >= 1 && port <= 65535)
            return (int)port;
    }
    return JLINK_DISC_DEFAULT_PORT;
}

void JLinkDiscSetBeaconHost(const char *host)
{
    // A host longer than 63 characters is cut off by snprintf.
    snprintf(discBeaconHost, sizeof discBeaconHost, "%s", host && *host ? host : "255.255.255.255");
}

void JLinkDiscStop(void)
{
    if (discSock >= 0)
        close(discSock);
    discSock = -1;
}

int JLinkDiscActive(void) { return discSock >= 0; }

int JLinkDiscStart(int listenOnly, int device, int linkPort)
{
    // Both flags are normalised to 0/1, so a call with 2 matches a stored 1 and does not force a
    // reopen.
    listenOnly = listenOnly ? 1 : 0;
    device = device ? 1 : 0;
    // When the settings are identical and the socket is open, the socket and the peer table are
    // kept. Any difference closes the socket, clears the table and binds again.
    if (discSock >= 0 && listenOnly == discListenOnly && device == discDevice && linkPort == discLinkPort)
        return 1;
    JLinkDiscStop();
    JLinkDiscPeersReset();
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    int one = 1;
    struct sockaddr_in at;
    memset(&at, 0, sizeof at);
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons((uint16_t)JLinkDiscPort());
    const int flags = fcntl(fd, F_GETFL, 0);
    // SO_BROADCAST is needed to send to the broadcast address. Non-blocking mode lets
    // JLinkDiscPoll read until recvfrom would block. If any step fails, fd is closed and discovery
    // stays stopped, because the old socket was already closed above.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        bind(fd, (struct sockaddr *)&at, sizeof at) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return 0;
    }
    discSock = fd;
    discListenOnly = listenOnly;
    discDevice = device;
    discLinkPort = linkPort;
    // Setting this to 0 makes the first poll after a start send a beacon immediately.
    discLastBeacon = 0;
    ReadSelfName();
    return 1;
}

int JLinkDiscPoll(uint32_t nowMs)
{
    if (discSock < 0)
        return 0;
    // The unsigned difference survives wraparound of the millisecond clock. For example, last =
    // 0xFFFFFF00 and now = 0x000002E8 give 1000, so a beacon is sent.
    if (!discListenOnly && (discLastBeacon == 0 || (uint32_t)(nowMs - discLastBeacon) >= kBeaconPeriodMs)) {
        SendBeacon();
        discLastBeacon = nowMs;
    }
    int changed = 0;
    // A datagram longer than 256 bytes is truncated to 256, which still fits a 40-byte beacon.
    uint8_t buf[kMaxDatagram];
    // The handler may close the socket (it never should, but then stop).
    while (discSock >= 0) {
        struct sockaddr_in from;
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(discSock, buf, sizeof buf, 0, (struct sockaddr *)&from, &len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;  // would block, or an error to be ignored
        }
        // Sources that are not IPv4 are skipped without being handled.
        if (len < sizeof(struct sockaddr_in) || from.sin_family != AF_INET)
            continue;
        char addr[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, addr, sizeof addr);
        changed |= JLinkDiscHandleDatagram(buf, (size_t)n, addr, ntohs(from.sin_port), nowMs);
    }
    // Expiry runs on every poll, even when no datagram arrived.
    changed |= JLinkDiscPeerExpire(nowMs);
    return changed;
}

int JLinkDiscPeerCount(void) { return discPeerCount; }

const struct JLinkDiscPeer *JLinkDiscPeerAt(int index)
{
    // Expiry shifts entries down, so the pointer names a slot, not a particular peer, after the
    // table changes.
    return index >= 0 && index < discPeerCount ? &discPeers[index] : nullptr;
}

void JLinkDiscPeersReset(void)
{
    memset(discPeers, 0, sizeof discPeers);
    discPeerCount = 0;
}

int JLinkDiscPeerSeen(const char *addr, const char *name, int device, int port, uint32_t nowMs)
{
    if (!addr || !*addr)
        return 0;
    for (int i = 0; i < discPeerCount; i++) {
        JLinkDiscPeer &p = discPeers[i];
        // Peers are keyed on address and port only. A known peer refreshes its time and device but
        // keeps the name it was first listed with.
        if (p.port == port && strcmp(p.address, addr) == 0) {
            p.lastSeenMs = nowMs;
            p.device = device ? 1 : 0;
            return 0;
        }
    }
    // When the table is full, a new host is ignored until expiry frees a slot.
    if (discPeerCount >= JLINK_DISC_MAX_PEERS)
        return 0;
    JLinkDiscPeer &p = discPeers[discPeerCount++];
    memset(&p, 0, sizeof p);
    CopyPrintable(p.name, sizeof p.name, name ? name : "");
    snprintf(p.address, sizeof p.address, "%s", addr);
    p.device = device ? 1 : 0;
    p.port = port;
    p.lastSeenMs = nowMs;
    return 1;
}

int JLinkDiscPeerExpire(uint32_t nowMs)
{
    int removed = 0;
    int kept = 0;
    for (int i = 0; i < discPeerCount; i++) {
        // The comparison is strict: a peer last heard at 1000 is kept at 10999 (difference 9999)
        // and removed at 11000.
        if ((uint32_t)(nowMs - discPeers[i].lastSeenMs) > kPeerExpiryMs) {
            removed = 1;
            continue;
        }
        // Live entries slide down in their original order.
        if (kept != i)
            discPeers[kept] = discPeers[i];
        kept++;
    }
    // The vacated slots at the end are zeroed to keep the packed-table rule.
    for (int i = kept; i < discPeerCount; i++)
        memset(&discPeers[i], 0, sizeof discPeers[i]);
    discPeerCount = kept;
    return removed;
}

int JLinkDiscSendTo(const uint8_t *bytes, size_t length, const char *host, int port)
{
    if (discSock < 0 || !bytes || length == 0 || !host || !*host || port < 1 || port > 65535)
        return 0;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo *res = nullptr;
    // The host may be a name or a dotted address. Only the first result is used.
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res)
        return 0;
    struct sockaddr_in to;
    memset(&to, 0, sizeof to);
    // The result is copied only when it is IPv4 and at least sockaddr_in long.
    const bool ok = res->ai_family == AF_INET && res->ai_addrlen >= sizeof to;
    if (ok)
        memcpy(&to, res->ai_addr, sizeof to);
    freeaddrinfo(res);
    if (!ok)
        return 0;
    to.sin_port = htons((uint16_t)port);
    // MSG_NOSIGNAL avoids SIGPIPE. On this non-blocking socket a send that would block returns 0,
    // just like a short send.
    return sendto(discSock, bytes, length, MSG_NOSIGNAL, (struct sockaddr *)&to, sizeof to) == (ssize_t)length;
}

void JLinkDiscSetRawHandler(JLinkDiscRawHandler handler) { discRawHandler = handler; }

size_t JLinkDiscEncode(uint8_t *buf, size_t size, int device, int port, const char *name)
{
    if (!buf || size < JLINK_DISC_BEACON_SIZE)
        return 0;
    // The beacon is zeroed first, so the 32-byte name field at 8..39 is padded with NULs. Copying
    // at most 31 bytes leaves at least one terminator.
    memset(buf, 0, JLINK_DISC_BEACON_SIZE);
    memcpy(buf, "CORV", 4);
    buf[4] = 1;
    buf[5] = device ? 1 : 0;
    SetBE16(buf + 6, (uint32_t)port);
    if (name)
        memcpy(buf + 8, name, strnlen(name, 31));
    return JLINK_DISC_BEACON_SIZE;
}

int JLinkDiscDecode(const uint8_t *buf, size_t length, int *device, int *port, char *name, size_t nameSize)
{
    if (!buf || length < JLINK_DISC_BEACON_SIZE || memcmp(buf, "CORV", 4) != 0 || buf[4] != 1)
        return 0;
    // Only a device byte of exactly 1 counts as the modem. Any other value reads as 0.
    if (device)
        *device = buf[5] == 1;
    if (port)
        *port = GetBE16(buf + 6);
    if (name && nameSize > 0) {
        size_t n = 0;
        // The copy stops at a NUL, at 31 bytes, or at nameSize-1, whichever comes first. The text
        // is not filtered here.
        while (n < 31 && n + 1 < nameSize && buf[8 + n])
            n++;
        memcpy(name, buf + 8, n);
        name[n] = '\0';
    }
    return 1;
}

size_t JLinkNegEncode(uint8_t *buf, size_t size, uint32_t id)
{
    if (!buf || size < JLINK_NEG_HELLO_SIZE)
        return 0;
    memcpy(buf, "CXNG", 4);
    buf[4] = 1;
    // The id at bytes 8..11 is little-endian, unlike the big-endian port in beacons.
    buf[5] = buf[6] = buf[7] = 0;
    PutLE32(buf + 8, id);
    return JLINK_NEG_HELLO_SIZE;
}

int JLinkNegDecode(const uint8_t *buf, size_t length, uint32_t *id)
{
    // The three padding bytes are not checked when decoding.
    if (!buf || length < JLINK_NEG_HELLO_SIZE || memcmp(buf, "CXNG", 4) != 0 || buf[4] != 1)
        return 0;
    if (id)
        *id = GetLE32(buf + 8);
    return 1;
}
