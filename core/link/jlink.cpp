// Link cable core: mode, device, receive ring, send and receive paths and
// the transports' pumping.
#include "link/jlink_internal.h"

#include <stdio.h>
#include <string.h>

#include "common/byteorder.h"
#include "link/jlink_netpacket.h"
#include "link/jlink_tcp.h"
#include "link/uart.h"
#include "link/voicemodem.h"

// The mode stays OFF until JLinkOpen succeeds, and JLinkClose sets it back.
int jlinkMode = JLINK_MODE_OFF;
int jlinkDevice = JLINK_DEVICE_CABLE;
// A circular buffer: jlinkHead is the oldest byte, and the next write goes to (head + count) %
// 256. For example, head 250 with count 10 writes at index 4.
uint8_t jlinkRing[JLINK_RING_SIZE];
uint32_t jlinkHead = 0, jlinkCount = 0;
uint32_t jlinkTxTotal = 0, jlinkRxTotal = 0;
char jlinkTCPHost[128] = "127.0.0.1";
int jlinkTCPPort = JLINK_DEFAULT_PORT;

// Transmit records the send time and sets jlinkSamplePending. The next received byte clears it, so
// each send yields at most one reply-time sample.
uint64_t jlinkLastTxUsec = 0;
int jlinkSamplePending = 0, jlinkAwaitingReply = 0, jlinkInAwait = 0;
int64_t jlinkReplyEwmaUsec = 0;
int32_t jlinkReplyTimeoutUsec = 4000;
int jlinkWaitEnabled = 1;
int32_t jlinkWaitBudgetUsec = 0, jlinkFrameBudgetUsec = 0;
int jlinkNoBudgetNoted = 0;

uint32_t jlinkNegSelfId = 0;
int jlinkNegSelfIdReady = 0, jlinkNegWasConnected = 0, jlinkNegConfirmed = 0, jlinkNegAttempts = 0,
    jlinkNegGaveUp = 0;
uint32_t jlinkNegLastSendMs = 0;
int jlinkDiscChanged = 0;

// Hops longer than 50 ms are kept out of the average, and in the statistics sum they count as 50
// ms.
static const int32_t kMaxHopUsec = 50000;

int JLinkMode(void) { return jlinkMode; }
int JLinkDevice(void) { return jlinkDevice; }

const char *JLinkModeName(int mode)
{
    switch (mode) {
    case JLINK_MODE_OFF: return "disabled";
    case JLINK_MODE_LOOPBACK: return "loopback";
    case JLINK_MODE_TCP_SERVER: return "tcp_server";
    case JLINK_MODE_TCP_CLIENT: return "tcp_client";
    case JLINK_MODE_NETPACKET: return "netpacket";
    }
    return "unknown";
}

void JLinkSetDevice(int device)
{
    // The voice modem is reset only when the device actually changes.
    if (device == jlinkDevice)
        return;
    jlinkDevice = device;
    VMReset();
}

int JLinkConnected(void)
{
    switch (jlinkMode) {
    case JLINK_MODE_LOOPBACK: return 1;
    case JLINK_MODE_TCP_SERVER:
    case JLINK_MODE_TCP_CLIENT: return JLinkTCPConnected();
    case JLINK_MODE_NETPACKET: return JLinkNPActive();
    }
    return 0;
}

void JLinkSetTCPEndpoint(const char *host, int port)
{
    if (host && *host)
        snprintf(jlinkTCPHost, sizeof jlinkTCPHost, "%s", host);
    if (port >= 1 && port <= 65535)
        jlinkTCPPort = port;
}

const char *JLinkGetTCPHost(void) { return jlinkTCPHost; }
int JLinkGetTCPPort(void) { return jlinkTCPPort; }
void JLinkSetWaitEnabled(int on) { jlinkWaitEnabled = on ? 1 : 0; }

void JLinkClose(void)
{
    // Every link field returns to its starting value, except the device, the TCP endpoint, the
    // wait setting and the discovery flag, which survive a close.
    JLinkTCPClose();
    VMReset();
    jlinkMode = JLINK_MODE_OFF;
    jlinkHead = jlinkCount = 0;
    memset(jlinkRing, 0, sizeof jlinkRing);
    jlinkTxTotal = jlinkRxTotal = 0;
    jlinkLastTxUsec = 0;
    jlinkSamplePending = jlinkAwaitingReply = jlinkInAwait = 0;
    jlinkReplyEwmaUsec = 0;
    jlinkReplyTimeoutUsec = 4000;
    jlinkWaitBudgetUsec = jlinkFrameBudgetUsec = 0;
    jlinkNoBudgetNoted = 0;
    JLinkResetTiming();
    JLinkResetStats();
    jlinkNegSelfId = 0;
    jlinkNegSelfIdReady = jlinkNegWasConnected = jlinkNegConfirmed = jlinkNegAttempts = jlinkNegGaveUp = 0;
    jlinkNegLastSendMs = 0;
    UARTSetWireSpeedupEffective(1);
}

int JLinkOpen(int mode)
{
    // The link is OFF after this call, so a TCP mode that fails to open leaves it off.
    JLinkClose();
    switch (mode) {
    case JLINK_MODE_LOOPBACK:
    case JLINK_MODE_NETPACKET: jlinkMode = mode; return 1;
    case JLINK_MODE_TCP_SERVER:
    case JLINK_MODE_TCP_CLIENT:
        if (!JLinkTCPOpen(mode == JLINK_MODE_TCP_SERVER, jlinkTCPHost, jlinkTCPPort))
            return 0;
        jlinkMode = mode;
        return 1;
    }
    return 0;
}

int JLinkPendingForConsole(void)
{
    return jlinkDevice == JLINK_DEVICE_VOICEMODEM ? VMConsoleRxPending() > 0 : jlinkCount > 0;
}

void JLinkRingPush(uint8_t byte)
{
    // A byte arriving at a full ring is dropped before any counter changes.
    if (jlinkCount >= JLINK_RING_SIZE)
        return;
    jlinkRing[(jlinkHead + jlinkCount) % JLINK_RING_SIZE] = byte;
    jlinkCount++;
    if (jlinkSamplePending) {
        const int64_t hop = (int64_t)(JLinkNowUsec() - jlinkLastTxUsec);
        if (hop >= 0 && hop <= kMaxHopUsec)
            jlinkReplyEwmaUsec += (hop - jlinkReplyEwmaUsec) / 8;
        jlinkStatHops++;
        jlinkStatHopUsec += hop < 0 ? 0 : hop > kMaxHopUsec ? kMaxHopUsec : hop;
        // A reply that arrives outside an await counts as slipped.
        if (!jlinkInAwait)
            jlinkStatSlipped++;
        jlinkSamplePending = 0;
    }
    jlinkRxTotal++;
    jlinkAwaitingReply = 0;
    jlinkIdleBackoff = 0;
    jlinkIdleSkip = 0;
    // With the voice modem the ring is drained into the modem at once. The console then reads
    // through VMConsoleRecv, not from this ring.
    if (jlinkDevice == JLINK_DEVICE_VOICEMODEM) {
        while (jlinkCount > 0) {
            const uint8_t b = jlinkRing[jlinkHead];
            jlinkHead = (jlinkHead + 1) % JLINK_RING_SIZE;
            jlinkCount--;
            VMWireInput(b);
        }
    }
}

void JLinkNPDeliver(const uint8_t *bytes, size_t length)
{
    if (!bytes)
        return;
    size_t i = 0;
    // Stopping at a full ring here, rather than relying on JLinkRingPush dropping bytes, lets the
    // number of lost bytes be reported.
    for (; i < length && jlinkCount < JLINK_RING_SIZE; i++)
        JLinkRingPush(bytes[i]);
    // A packet is all the peer sends of these bytes: past a full ring they
    // are gone, and the log says how many.
    if (i < length)
        JLinkRefused(JLINK_REFUSE_OVERFLOW, "receive ring full: %zu link bytes of a netplay packet dropped", length - i);
}

static void Transmit(uint8_t byte)
{
    if (jlinkMode == JLINK_MODE_OFF)
        return;
    jlinkTxTotal++;
    switch (jlinkMode) {
    // Loopback returns before the timing fields are set, so it never starts a reply wait or a hop
    // sample.
    case JLINK_MODE_LOOPBACK: JLinkRingPush(byte); return;
    case JLINK_MODE_NETPACKET: JLinkNPQueueByte(byte); break;
    case JLINK_MODE_TCP_SERVER:
    case JLINK_MODE_TCP_CLIENT: JLinkTCPSend(byte); break;
    default: return;
    }
    jlinkAwaitingReply = 1;
    jlinkSamplePending = 1;
    jlinkNoBudgetNoted = 0;
    jlinkLastTxUsec = JLinkNowUsec();
}

void JLinkSendByte(uint8_t byte)
{
    if (jlinkMode == JLINK_MODE_OFF)
        return;
    // The modem forwards its bytes to the peer through JLinkWireSendByte.
    if (jlinkDevice == JLINK_DEVICE_VOICEMODEM) {
        VMConsoleTx(byte);
        return;
    }
    Transmit(byte);
}

void JLinkWireSendByte(uint8_t byte) { Transmit(byte); }

int JLinkRecvByte(uint8_t *out)
{
    if (jlinkDevice == JLINK_DEVICE_VOICEMODEM)
        return VMConsoleRecv(out);
    if (jlinkCount == 0)
        return 0;
    const uint8_t b = jlinkRing[jlinkHead];
    jlinkHead = (jlinkHead + 1) % JLINK_RING_SIZE;
    jlinkCount--;
    // A null out consumes the byte without returning it.
    if (out)
        *out = b;
    return 1;
}

uint32_t JLinkRxPending(void)
{
    return jlinkDevice == JLINK_DEVICE_VOICEMODEM ? VMConsoleRxPending() : jlinkCount;
}

static void DrainTCP(void)
{
    JLinkTCPPoll();
    uint8_t b;
    // Once the ring is full, JLinkTCPRecv is no longer called, so the remaining bytes stay with
    // the transport for a later drain.
    while (jlinkCount < JLINK_RING_SIZE && JLinkTCPRecv(&b))
        JLinkRingPush(b);
}

void JLinkPoll(void)
{
    // Unlike JLinkPump, this only flushes NetPacket output and does not pump its receive side.
    if (jlinkMode == JLINK_MODE_NETPACKET)
        JLinkNPFlush();
    else if (jlinkMode == JLINK_MODE_TCP_SERVER || jlinkMode == JLINK_MODE_TCP_CLIENT)
        DrainTCP();
}

void JLinkPump(void)
{
    if (jlinkMode == JLINK_MODE_NETPACKET) {
        JLinkNPFlush();
        JLinkNPPumpReceive();
    } else if (jlinkMode == JLINK_MODE_TCP_SERVER || jlinkMode == JLINK_MODE_TCP_CLIENT) {
        DrainTCP();
    }
}

void JLinkTxBurstEnd(void)
{
    if (jlinkDevice == JLINK_DEVICE_VOICEMODEM)
        VMTxBurstEnd();
    JLinkPump();
}

uint32_t JLinkTxTotal(void) { return jlinkTxTotal; }
uint32_t JLinkRxTotal(void) { return jlinkRxTotal; }

int JLinkDiscConsumeChanged(void)
{
    const int changed = jlinkDiscChanged;
    jlinkDiscChanged = 0;
    return changed;
}

size_t JLinkStateSave(uint8_t *buf)
{
    PutLE32(buf, jlinkHead);
    PutLE32(buf + 4, jlinkCount);
    // 8 bytes of header plus the 256-byte ring make JLINK_STATE_SIZE.
    memcpy(buf + 8, jlinkRing, JLINK_RING_SIZE);
    return JLINK_STATE_SIZE;
}

size_t JLinkStateLoad(const uint8_t *buf)
{
    jlinkHead = GetLE32(buf);
    jlinkCount = GetLE32(buf + 4);
    // Head and count are clamped so that a damaged stream cannot make later ring accesses go past
    // the buffer.
    if (jlinkHead >= JLINK_RING_SIZE)
        jlinkHead = 0;
    if (jlinkCount > JLINK_RING_SIZE)
        jlinkCount = JLINK_RING_SIZE;
    memcpy(jlinkRing, buf + 8, JLINK_RING_SIZE);
    return JLINK_STATE_SIZE;
}
