// Debugger services used by the machine: the debug targets (breakpoints,
// halts, the watchpoint), the GDB remote stub with its socket, and the
// debugger table handed to the front-end.
#pragma once

#include "debug/cxdebug.h"
#include "debug/gdbtarget.h"

#include <stdint.h>

extern bool gdb_stub_enabled;
extern bool gdb_stub_socket_open;
extern bool gdb_stub_wait_at_boot;
extern int32_t gdb_stub_port;   // default 2345

// Placeholder control and recorder of the stub's socket: new client
// attachments GDBSockHasClientAttachEvent reports (one per call), and the
// service polls made.
extern uint32_t gdbClientAttachPending;
extern uint32_t gdbServicePollCalls;

// The protocol session: the operations of each target, acknowledgement mode,
// detach state, the console output function and the thread ids.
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
};
extern GDBSession gdbSession;
void GDBSessionInit(GDBSession *session, const GDBTargetOps *ops0, void *user0);
void GDBSessionSetTargetOps(GDBSession *session, uint32_t target, const GDBTargetOps *ops, void *user);
// Back to the state of a fresh connection: thread ids 1, acknowledgements
// on, no detach pending.
void GDBSessionRestart(GDBSession *session);

// One pass of the protocol: 1 when the client went away during the call;
// `resume` and `step` report the last resume request handled. Placeholder
// until the protocol exists: no client, nothing received.
int GDBPumpOnce(int *resume, int *step);
// Frames one packet and sends it to the client: the socket's result, or -1.
// Placeholder until the protocol exists: nothing is sent.
int GDBSendFramed(void *user, const char *data, int length);

int GDBSockHasClientAttachEvent(void);
void GDBSockSetBindMode(int mode);
int GDBSockGetBindMode(void);
int GDBSockOpen(int port);
void GDBSockClose(void);
