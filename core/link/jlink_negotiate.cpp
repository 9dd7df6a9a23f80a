// Wire-speed negotiation: the two ends of a one-to-one TCP link agree, by
// hellos on the discovery socket, to run the serial wire 4 times faster.
#include "link/jlink_internal.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>

#include "link/jlink_discover.h"
#include "link/jlink_tcp.h"
#include "link/uart.h"
#include "link/voicechat.h"

// The client sends the first hello at once and then one every 500 ms up to 8. It gives up 500 ms
// after the eighth, about 4 s after the first.
static const int kMaxHellos = 8;
static const uint32_t kHelloPeriodMs = 500;

static bool AutoDebug(void)
{
    const char *v = getenv("CX_NETLINK_AUTO_DEBUG");
    return v && *v;
}

static uint32_t SelfId(void)
{
    // The id is drawn once per process and then cached. A failed or short getrandom falls back to
    // clock time XOR a static address, mixed by xorshift.
    if (!jlinkNegSelfIdReady) {
        uint32_t id = 0;
        if (getrandom(&id, sizeof id, GRND_NONBLOCK) != (ssize_t)sizeof id) {
            static int anchor;
            id = (uint32_t)JLinkNowUsec() ^ (uint32_t)(uintptr_t)&anchor;
            id ^= id << 13;
            id ^= id >> 17;
            id ^= id << 5;
        }
        jlinkNegSelfId = id;
        jlinkNegSelfIdReady = 1;
    }
    return jlinkNegSelfId;
}

static void SendHello(const char *host, int port)
{
    uint8_t hello[JLINK_NEG_HELLO_SIZE];
    JLinkNegEncode(hello, sizeof hello, SelfId());
    JLinkDiscSendTo(hello, sizeof hello, host, port);
}

// Everything but the connection itself.
static bool EligibleApartFromConnection(void)
{
    return (jlinkMode == JLINK_MODE_TCP_SERVER || jlinkMode == JLINK_MODE_TCP_CLIENT) && JLinkDiscActive() &&
           UARTWireSpeedupIntent() && JLinkTCPPeerCount() == 1;
}

void JLinkWireSpeedStep(void)
{
    const char *forced = getenv("CX_FORCE_WIRE_SPEEDUP");
    // A forced factor above 1 sets the speed directly, capped at 4, and skips negotiation
    // entirely. "8" gives 4. "1" or "abc" leave normal negotiation running.
    if (forced && *forced) {
        const long factor = strtol(forced, nullptr, 10);
        if (factor > 1) {
            UARTSetWireSpeedupEffective(factor > JLINK_NEG_FACTOR ? JLINK_NEG_FACTOR : (uint32_t)factor);
            return;
        }
    }
    // The dispatcher is installed on every step, so hellos and voice reach it whenever discovery
    // is running.
    JLinkDiscSetRawHandler(JLinkDiscRawDispatch);
    const int connected = JLinkConnected();
    const bool eligibleRest = EligibleApartFromConnection();
    if (eligibleRest && connected) {
        // On a new connection, the old negotiation state is cleared and the wire drops to stock
        // speed, so both ends start at 1.
        if (!jlinkNegWasConnected) {
            jlinkNegConfirmed = jlinkNegAttempts = jlinkNegGaveUp = 0;
            UARTSetWireSpeedupEffective(1);
        }
        jlinkNegWasConnected = 1;
        // Only the client sends hellos. The server only answers them, in JLinkDiscRawDispatch.
        if (jlinkMode != JLINK_MODE_TCP_CLIENT || jlinkNegConfirmed || jlinkNegGaveUp)
            return;
        const uint32_t now = JLinkNowMs();
        const bool periodOver = (uint32_t)(now - jlinkNegLastSendMs) >= kHelloPeriodMs;
        if (jlinkNegAttempts == 0 || (jlinkNegAttempts < kMaxHellos && periodOver)) {
            SendHello(jlinkTCPHost, JLinkDiscPort());
            jlinkNegAttempts++;
            jlinkNegLastSendMs = now;
        } else if (jlinkNegAttempts >= kMaxHellos && periodOver) {
            jlinkNegGaveUp = 1;
            if (AutoDebug())
                fprintf(stderr, "jlink-auto: gave up after %d hellos, no reply -- staying at stock timing\n",
                        jlinkNegAttempts);
        }
        return;
    }
    // When the link is not eligible or not connected, leftover negotiation state is undone once.
    // The wire returns to stock speed instead of UART being reset on every field.
    if (jlinkNegConfirmed || jlinkNegAttempts || jlinkNegGaveUp) {
        if (AutoDebug())
            fprintf(stderr,
                    "jlink-auto: reconciled to stock (eligible=%d connected=%d) -- was confirmed=%d attempts=%d "
                    "gaveup=%d\n",
                    eligibleRest ? 1 : 0, connected, jlinkNegConfirmed, jlinkNegAttempts, jlinkNegGaveUp);
        jlinkNegConfirmed = jlinkNegAttempts = jlinkNegGaveUp = 0;
        UARTSetWireSpeedupEffective(1);
    }
    // Storing the connection state lets the next connect be seen as new.
    jlinkNegWasConnected = connected;
}

// Only a connected TCP peer may change the session's timing or reach the
// voice chat (another LAN host must not take over its destination).
static bool FromTCPPeer(const char *addr)
{
    struct in_addr src;
    // s_addr stays in network order for JLinkTCPHasPeerAddr.
    return addr && inet_pton(AF_INET, addr, &src) == 1 && JLinkTCPHasPeerAddr(src.s_addr);
}

void JLinkDiscRawDispatch(const uint8_t *bytes, size_t length, const char *addr, int port)
{
    if (!addr)
        addr = "";
    // Only "CXVC" voice datagrams and "CXNG" hellos are accepted. Anything else is refused.
    if (!bytes || length < 4 || bytes[0] != 'C' || bytes[1] != 'X' ||
        !((bytes[2] == 'V' && bytes[3] == 'C') || (bytes[2] == 'N' && bytes[3] == 'G'))) {
        JLinkRefused(JLINK_REFUSE_DATAGRAM, "datagram of %zu bytes from %s:%d is of no known kind -- ignored", length,
                     addr, port);
        return;
    }
    if (bytes[2] == 'V' && bytes[3] == 'C') {
        if (FromTCPPeer(addr))
            VoiceChatOnRaw(bytes, (uint32_t)(length > UINT32_MAX ? UINT32_MAX : length), addr);
        else
            JLinkRefused(JLINK_REFUSE_VOICE, "voice datagram from %s:%d, which is not the link's peer -- ignored", addr,
                         port);
        return;
    }
    uint32_t id = 0;
    if (!JLinkNegDecode(bytes, length, &id)) {
        JLinkRefused(JLINK_REFUSE_DATAGRAM, "malformed wire-speed hello of %zu bytes from %s:%d -- ignored", length,
                     addr, port);
        return;
    }
    // Each end draws its own id, so a matching id means our own hello came back.
    if (id == SelfId())  // our own broadcast
        return;
    const bool tcpLink = jlinkMode == JLINK_MODE_TCP_SERVER || jlinkMode == JLINK_MODE_TCP_CLIENT;
    // These are the same conditions as EligibleApartFromConnection, plus the hello must come from
    // the TCP peer.
    if (!tcpLink || !JLinkDiscActive() || !UARTWireSpeedupIntent() || JLinkTCPPeerCount() != 1 ||
        !FromTCPPeer(addr)) {
        JLinkRefused(JLINK_REFUSE_DATAGRAM,
                     "wire-speed hello from %s:%d not taken: this end has no one-to-one TCP link with that host "
                     "and the faster wire on",
                     addr, port);
        return;
    }
    // Only the server answers again. If the client answered too, each confirmed end would keep
    // echoing the other forever.
    if (jlinkNegConfirmed) {
        // The peer is still asking: our earlier answer was lost. Answer again
        // so both ends run at the same speed.
        if (jlinkMode == JLINK_MODE_TCP_SERVER)
            SendHello(addr, port);
        return;
    }
    // This forms a full exchange. The server confirms on the client's hello and answers. The
    // client confirms on that answer and sends one more hello. The server, already confirmed,
    // answers that hello. The client, already confirmed, stays silent.
    jlinkNegConfirmed = 1;
    UARTSetWireSpeedupEffective(JLINK_NEG_FACTOR);
    if (AutoDebug())
        fprintf(stderr, "jlink-auto: confirmed with %s:%d (peerId=%08x)\n", addr, port, id);
    SendHello(addr, port);
}
