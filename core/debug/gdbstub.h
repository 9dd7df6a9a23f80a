// Debugger services used by the machine: the debug targets (breakpoints,
// halts, the watchpoint), the GDB remote stub with its socket, and the
// debugger table handed to the front-end.
#pragma once

#include "debug/cxdebug.h"
#include "debug/gdbsock.h"
#include "debug/gdbtarget.h"

#include <stdint.h>

extern bool gdb_stub_enabled;
extern bool gdb_stub_socket_open;
extern bool gdb_stub_wait_at_boot;
extern int32_t gdb_stub_port;   // default 2345

// Largest packet payload the stub takes and advertises (PacketSize=1000).
#define GDB_PACKET_MAX 4096

// The protocol session: the operations of each target, acknowledgement mode,
// detach state, the console output function, the thread ids and whether the
// client waits for a stop reply.
typedef int (*GDBOutputFn)(void *user, const char *data, int length);
struct GDBSession
{
    const GDBTargetOps *ops[GDB_TARGETS];
    void *user[GDB_TARGETS];
    uint32_t noAck;  // 1 after QStartNoAckMode
    uint32_t state;  // 0 normal, 1 detach requested, 2 kill requested
    GDBOutputFn output;
    void *outputUser;
    int gThread;  // general thread: 1 the 68000, 2 the GPU, 3 the DSP
    int cThread;  // continue thread
    // A stop reply is owed: the client resumed, stepped or asked "?" while
    // the machine ran, and waits for the next halt. Halts send the client
    // nothing otherwise.
    uint32_t stopOwed;
    int stopSignal;  // of that reply: 5, or 2 after an interrupt byte
    // The reply owed answers "?": the client reads it as the answer to its
    // query, so no console text may come before it.
    uint32_t stopForQuery;
    uint32_t silent; // the last packet handled wants no reply at all
    // The client was told the machine halted (a stop reply, or "S05") and
    // has not resumed it since. Once that halt ended without it (the
    // front-end let the game go on, or the halt timed out) the client still
    // believes the machine halted: its interrupt byte is then answered as
    // after its own continue.
    uint32_t clientHeld;
};
extern GDBSession gdbSession;
void GDBSessionInit(GDBSession *session, const GDBTargetOps *ops0, void *user0);
void GDBSessionSetTargetOps(GDBSession *session, uint32_t target, const GDBTargetOps *ops, void *user);
// Back to the state of a fresh connection: thread ids 1, acknowledgements
// on, no detach pending, no stop reply owed.
void GDBSessionRestart(GDBSession *session);

// Packet framing: "$payload#cc" with cc the payload's byte sum in hex.
int GDBChecksum(const char *data, int length);
// The framed length (length + 4), or -1 when dstCapacity is short.
int GDBEncodePacket(const char *payload, int length, char *dst, int dstCapacity);
// The payload's length; -1 malformed or incomplete, -2 checksum mismatch,
// -3 payload longer than dstCapacity.
int GDBDecodePacket(const uint8_t *src, int srcLength, char *dst, int dstCapacity);
// Run-length decoding ("x*c" repeats x c - 29 more times): the expanded
// length, or -1.
int GDBExpandRLE(const uint8_t *src, int length, char *dst, int capacity);

// Answers one packet into `reply`: the reply's length (0 the empty reply,
// unless session->silent says no reply at all). `resume` and `step` are set
// to 1 when the packet asks to continue or to step.
int GDBHandlePacket(GDBSession *session, const char *payload, int length, char *reply, int replyCapacity,
                    int *resume, int *step);

// One pass of the protocol: accepts a client (refusing a second one),
// receives and answers what it sent. 1 when the client went away during the
// call; `resume` and `step` report the last resume request handled. A detach
// or kill drops the client and puts the session's `state` back to 0 before
// the call returns.
int GDBPumpOnce(int *resume, int *step);
// Frames one console packet and sends it to the client: the socket's result,
// or -1 when it does not fit.
int GDBSendFramed(void *user, const char *data, int length);
// Called at a halt: the console message of a GPU or DSP halt and the stop
// reply, when the client waits for one.
void GDBStubHaltNotice(int target, int reason, uint32_t pc);
// Tells the front-end whether the stub is closed, listens with no client or
// serves one, and where it listens; called at each of those changes.
void GDBStubReportState(void);
// Forgets received bytes and the client seen by the last pump.
void GDBStubResetReceive(void);
// 1 once after a GDB client attached.
int GDBSockHasClientAttachEvent(void);

// The target descriptions, built once.
const char *GDBTarget68KXML(int *length);
