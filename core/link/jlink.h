// Link cable: the link mode, the device on the serial port, the receive ring
// the UART takes bytes from, the send path of every byte it shifts out, and
// the latency hiding that lets a field wait, within a budget, for the peer's
// reply.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Link modes.
enum
{
    JLINK_MODE_OFF = 0,
    JLINK_MODE_LOOPBACK = 1,
    JLINK_MODE_TCP_SERVER = 2,
    JLINK_MODE_TCP_CLIENT = 3,
    JLINK_MODE_NETPACKET = 4,
};

// Serial-port devices.
enum
{
    JLINK_DEVICE_CABLE = 0,
    JLINK_DEVICE_VOICEMODEM = 1,
};

#define JLINK_RING_SIZE 256
#define JLINK_STATE_SIZE 264
#define JLINK_DEFAULT_PORT 42171

// Closes first; 1 when the mode is open. A TCP mode that cannot open leaves
// the link off.
int JLinkOpen(int mode);
void JLinkClose(void);
int JLinkMode(void);
int JLinkDevice(void);
void JLinkSetDevice(int device);
// "disabled", "loopback", "tcp_server", "tcp_client", "netpacket" or
// "unknown".
const char *JLinkModeName(int mode);
int JLinkConnected(void);
// Takes a non-empty host (at most 127 characters) and a port of 1..65535;
// anything else keeps the previous value.
void JLinkSetTCPEndpoint(const char *host, int port);
const char *JLinkGetTCPHost(void);
int JLinkGetTCPPort(void);
void JLinkSetWaitEnabled(int on);

// The UART's transmit path.
void JLinkSendByte(uint8_t byte);
// The Voice Modem's transmit path to its peer.
void JLinkWireSendByte(uint8_t byte);
// The oldest received byte; 0 when none.
int JLinkRecvByte(uint8_t *out);
uint32_t JLinkRxPending(void);
// Receive path of one byte (a full ring drops it).
void JLinkRingPush(uint8_t byte);
// Receive path of a netplay data packet.
void JLinkNPDeliver(const uint8_t *bytes, size_t length);

// The UART's transmitter ran empty.
void JLinkTxBurstEnd(void);
// Once per field: flushes and drains the transport.
void JLinkPoll(void);
// From the UART's status polling.
void JLinkPump(void);
// Waits up to limitUsec for a received byte: 1 one arrived, 0 timed out,
// -1 the link is down.
int JLinkWaitFor(int32_t limitUsec);
// The waits a status read of the UART triggers.
void JLinkAwaitReply(void);
void JLinkAwaitIdle(void);

// Start-of-field bookkeeping (first link call of every field).
void JLinkFrameTick(void);
// End-of-field bookkeeping with the field rate; returns the rate.
double JLinkFrameEnd(double rateHz);

// At most every 5 s while connected: one statistics line into buf; 1 when
// written.
int JLinkStatsPoll(char *buf, size_t size);
void JLinkStatsLast(uint32_t *hopsPerSec, uint32_t *hopX100, uint32_t *slipped, uint32_t *timeouts);
uint32_t JLinkTxTotal(void);
uint32_t JLinkRxTotal(void);
// Returns and clears the discovered-hosts-changed flag.
int JLinkDiscConsumeChanged(void);

// The ring's save-state block: u32 head, u32 count, 256 bytes.
size_t JLinkStateSave(uint8_t *buf);
size_t JLinkStateLoad(const uint8_t *buf);

// The latency-hiding figures of the moment, for diagnostics.
struct JLinkTiming
{
    int64_t replyEwmaUsec;
    int32_t replyTimeoutUsec;
    int32_t waitBudgetUsec;
    int32_t frameBudgetUsec;
    int32_t framePeriodUsec;
    int64_t emuEwmaUsec;
    int32_t slotExtraUsec;
    int32_t slotFloorUsec;
    int32_t idleSkip;
    int32_t idleBackoff;
};
void JLinkGetTiming(struct JLinkTiming *out);

// Clock: microseconds of a monotonic clock and a sleep (waits sleep at most
// 1 ms at a time). Tests may install their own (none restores the system's).
typedef uint64_t (*JLinkClockFn)(void);
typedef void (*JLinkSleepFn)(uint32_t usec);
void JLinkSetClock(JLinkClockFn nowUsec, JLinkSleepFn sleepUsec);
uint64_t JLinkNowUsec(void);
void JLinkSleepUsec(uint32_t usec);
// Milliseconds of that clock, wrapping at 32 bits.
uint32_t JLinkNowMs(void);
// The same, with 0 (which stands for "never" in stored times) read as 1.
uint32_t JLinkNowMsNonZero(void);
// A non-zero 32-bit id that differs between processes (hello and voice
// sender ids).
uint32_t JLinkDrawId(void);

// Network input the link refuses, by where it came from.
enum
{
    JLINK_REFUSE_NETPACKET,  // a netplay packet
    JLINK_REFUSE_DATAGRAM,   // a UDP datagram on the discovery port
    JLINK_REFUSE_VOICE,      // a voice packet
    JLINK_REFUSE_OVERFLOW,   // link bytes beyond the receive ring
    JLINK_REFUSE_PEER,       // a TCP peer from outside the local network
    JLINK_REFUSE_IDLE,       // a silent TCP peer whose seat a waiting console took
    JLINK_REFUSE_KINDS
};
// Logs a refusal ("[link] " and the text) at most once per kind every 5 s;
// the ones held back are counted into the next line.
void JLinkRefused(int kind, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Refusals of a kind since the start or the last reset.
uint32_t JLinkRefusedCount(int kind);
void JLinkRefusedReset(void);
