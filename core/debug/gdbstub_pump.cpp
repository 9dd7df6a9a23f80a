// The GDB stub's receive pump, reply sending and stop replies.
#include "debug/gdbstub.h"

#include "debug/gdbhex.h"
#include "machine/log.h"

#include <stdio.h>
#include <string.h>

namespace {

// A whole advertised packet ("$", 4096 payload bytes, "#", two digits) plus
// acknowledgements and interrupt bytes around it always fit, whatever part
// of an earlier packet is still waiting.
const int kRxCapacity = 2 * GDB_PACKET_MAX + 64;
const int kReplyCapacity = GDB_PACKET_MAX;
const int kConsoleFramed = 2064;

uint8_t rxBuf[kRxCapacity];
int rxLen = 0;
// Bytes of an oversized packet still to drop: -1 up to its "#", then the
// checksum digits left.
int rxDiscard = 0;
bool clientWasPresent = false;
bool attachEventPending = false;

void SendRaw(const char *data, int length) { GDBSockSend(data, length); }

void SendReply(const char *payload, int length)
{
    static char framed[kReplyCapacity + 8];
    const int n = GDBEncodePacket(payload, length, framed, (int)sizeof framed);
    if (n > 0)
        GDBSockSend(framed, n);
}

void LogOversized(void)
{
    cx_log(RETRO_LOG_WARN, "[GDB] dropped a packet longer than %d bytes\n", GDB_PACKET_MAX);
}

// The client went: what it set goes, the session starts over.
void ClientGone(void)
{
    rxLen = 0;
    rxDiscard = 0;
    clientWasPresent = false;
    GDBTargetClientLeft();
    GDBStubReportState();
}

// An interrupt byte stops the running machine while the client waits for a
// stop, or while it still believes in a halt that ended without it: either
// way the halt it arms answers with a stop reply. A client that knows the
// machine halted has nothing to interrupt.
void Interrupt(void)
{
    if (GDBTargetHaltedTarget() >= 0 || !(gdbSession.stopOwed || gdbSession.clientHeld))
        return;
    GDBTargetHaltNextFor(GDB_OWNER_CLIENT, 0);
    if (gdbSession.clientHeld) {
        gdbSession.clientHeld = 0;
        gdbSession.stopOwed = 1;
        gdbSession.stopForQuery = 0;
    }
    gdbSession.stopSignal = 2;
}

// Skips what is left of an oversized packet from `pos`: the new position. A
// "$" ends it early: it starts the next packet.
int SkipDiscarded(int pos)
{
    while (pos < rxLen && rxDiscard && rxBuf[pos] != '$') {
        if (rxDiscard < 0)
            rxDiscard = rxBuf[pos] == '#' ? 2 : -1;
        else
            rxDiscard--;
        pos++;
    }
    if (pos < rxLen)
        rxDiscard = 0;
    return pos;
}

// A packet that cannot be taken is answered "-" while acknowledgements are
// on, so that the client sends again or gives up at once instead of waiting
// for its time-out.
void Refuse(void)
{
    if (!gdbSession.noAck)
        SendRaw("-", 1);
}

// Where the packet starting at `start` ends: the index after its two checksum
// characters; 0 when it is not complete yet; or, as a negative value, the
// index of a "$" that starts another packet before this one ended.
int PacketEnd(int start)
{
    for (int i = start + 1; i < rxLen; i++) {
        if (rxBuf[i] == '$')
            return -i;
        if (rxBuf[i] != '#')
            continue;
        for (int k = i + 1; k < i + 3; k++) {
            if (k >= rxLen)
                return 0;
            if (rxBuf[k] == '$')
                return -k;
        }
        return i + 3;
    }
    return 0;
}

// Answers one decoded packet. 1 when the client left.
int Dispatch(const char *payload, int length, int *resume, int *step)
{
    static char reply[kReplyCapacity];
    int r = 0, s = 0;
    const int n = GDBHandlePacket(&gdbSession, payload, length, reply, kReplyCapacity, &r, &s);
    if (n > 0)
        SendReply(reply, n);
    else if (!gdbSession.silent)
        SendRaw("$#00", 4);
    if (gdbSession.state != 0) {
        gdbSession.state = 0;
        GDBSockDropClient();
        ClientGone();
        cx_log(RETRO_LOG_INFO, "[GDB] client detached\n");
        return 1;
    }
    if (r) {
        *resume = 1;
        *step = s;
    }
    return 0;
}

// Takes the complete packets from the buffer, oldest first, and keeps a
// partial one for the next read. A "$" always starts a packet: one that
// arrives before the last one ended drops it. Stops after a resume request, so
// that what follows it is answered once the machine runs. 1 when the client
// left.
int TakePackets(int *resume, int *step)
{
    static char payload[GDB_PACKET_MAX];
    int pos = 0;
    while (pos < rxLen && !*resume) {
        pos = SkipDiscarded(pos);
        if (pos >= rxLen)
            break;
        if (rxBuf[pos] != '$') {
            if (rxBuf[pos] == 0x03)
                Interrupt();
            pos++;  // acknowledgements and stray bytes
            continue;
        }
        const int end = PacketEnd(pos);
        if (end < 0) {
            // An unfinished packet, dropped; one already too long is refused
            // as it would have been had its end arrived.
            if (-end - pos - 1 > GDB_PACKET_MAX) {
                LogOversized();
                Refuse();
            }
            pos = -end;
            continue;
        }
        if (end == 0) {
            if (rxLen - pos - 1 > GDB_PACKET_MAX) {
                LogOversized();
                Refuse();
                rxDiscard = -1;
                pos = rxLen;
            }
            break;
        }
        const int n = GDBDecodePacket(rxBuf + pos, end - pos, payload, (int)sizeof payload);
        pos = end;
        if (n == -3)
            LogOversized();
        if (n < 0) {
            Refuse();  // a wrong or unreadable checksum, or too long
            continue;
        }
        if (!gdbSession.noAck)
            SendRaw("+", 1);
        if (Dispatch(payload, n, resume, step))
            return 1;
    }
    if (pos > 0) {
        memmove(rxBuf, rxBuf + pos, (size_t)(rxLen - pos));
        rxLen -= pos;
    }
    return 0;
}

}  // namespace

int GDBPumpOnce(int *resume, int *step)
{
    int r = 0, s = 0;
    const int present = GDBSockPoll();
    if (present && !clientWasPresent) {
        rxLen = 0;
        rxDiscard = 0;
        GDBSessionRestart(&gdbSession);
        attachEventPending = true;
        cx_log(RETRO_LOG_INFO, "[GDB] client attached\n");
        GDBStubReportState();
    }
    clientWasPresent = present != 0;
    int gone = 0;
    while (present) {
        if ((gone = TakePackets(&r, &s)) != 0 || r)
            break;
        const int n = GDBSockRecv((char *)rxBuf + rxLen, kRxCapacity - rxLen);
        if (n < 0) {
            ClientGone();
            cx_log(RETRO_LOG_INFO, "[GDB] client disconnected without detaching\n");
            gone = 1;
            break;
        }
        if (n == 0)
            break;
        rxLen += n;
    }
    if (resume)
        *resume = r;
    if (step)
        *step = s;
    return gone;
}

int GDBSendFramed(void *user, const char *data, int length)
{
    (void)user;
    char framed[kConsoleFramed];
    const int n = GDBEncodePacket(data, length, framed, (int)sizeof framed);
    return n < 0 ? -1 : GDBSockSend(framed, n);
}

namespace {

// One console packet ("O" and the text in hex) to the client.
void SendConsole(const char *text, int n)
{
    char packet[240];
    packet[0] = 'O';
    int len = 1;
    for (int i = 0; i < n && len + 2 < (int)sizeof packet; i++, len += 2)
        GDBPutHex(packet + len, (uint8_t)text[i], 2);
    GDBSendFramed(nullptr, packet, len);
}

// What the client cannot see in the registers: where a GPU or DSP halt is,
// and why a 68000 that sleeps after STOP did not move. Empty when nothing.
int HaltConsoleText(int target, uint32_t pc, char *text, int capacity)
{
    if (target == 1 || target == 2) {
        const bool gpu = target == 1;
        return snprintf(text, (size_t)capacity, "%s halted at $%06X -- see monitor regs %s\n", gpu ? "GPU" : "DSP", pc,
                        gpu ? "gpu" : "dsp");
    }
    const int detail = GDBTargetHaltDetail();
    if (target != 0 || detail == 0)
        return 0;
    if (!(detail & GDB_DETAIL_SLEEP_STEP))
        return snprintf(text, (size_t)capacity, "68000 sleeps after STOP: halted between instructions\n");
    if (detail & GDB_DETAIL_ASLEEP)
        return snprintf(text, (size_t)capacity, "68000 still sleeps after STOP: no interrupt woke it in a field\n");
    return snprintf(text, (size_t)capacity, "68000 woke for an interrupt: halted at its handler $%06X\n", pc);
}

}  // namespace

void GDBStubHaltNotice(int target, int reason, uint32_t pc)
{
    if (!gdbSession.stopOwed)
        return;
    gdbSession.stopOwed = 0;
    if (!gdbSession.stopForQuery) {
        char text[96];
        const int n = HaltConsoleText(target, pc, text, (int)sizeof text);
        if (n > 0)
            SendConsole(text, n < (int)sizeof text ? n : (int)sizeof text - 1);
    }
    gdbSession.stopForQuery = 0;
    char reply[48];
    const uint32_t clientKinds = GDBTargetWatchKindsOf(GDB_OWNER_CLIENT);
    int len;
    if (target == 0 && reason == GDB_REASON_WATCH && (clientKinds & gdbWatchHitKind)) {
        const char *kind = clientKinds == 3 ? "awatch" : gdbWatchHitKind == GDB_WATCH_READ ? "rwatch" : "watch";
        len = snprintf(reply, sizeof reply, "T%02x%s:%x;thread:1;", gdbSession.stopSignal, kind,
                       (unsigned)gdbWatchHitAddr);
    } else {
        len = snprintf(reply, sizeof reply, "T%02xthread:1;", gdbSession.stopSignal);
    }
    GDBSendFramed(nullptr, reply, len);
    gdbSession.stopSignal = 5;
    gdbSession.clientHeld = 1;
}

void GDBStubResetReceive(void)
{
    rxLen = 0;
    rxDiscard = 0;
    clientWasPresent = false;
    attachEventPending = false;
}

int GDBSockHasClientAttachEvent(void)
{
    if (!attachEventPending)
        return 0;
    attachEventPending = false;
    return 1;
}
