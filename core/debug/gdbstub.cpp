// Stand-in: the GDB protocol and its socket come later; until then no client
// ever attaches and nothing is sent. The debug targets are real.
#include "debug/gdbstub.h"

#include <string.h>

bool gdb_stub_enabled = false;
bool gdb_stub_socket_open = false;
bool gdb_stub_wait_at_boot = false;
int32_t gdb_stub_port = 2345;

uint32_t gdbClientAttachPending = 0;
uint32_t gdbServicePollCalls = 0;

GDBSession gdbSession;

static int gdbBindMode = 0;

void GDBSessionInit(GDBSession *session, const GDBTargetOps *ops0, void *user0)
{
    memset(session, 0, sizeof *session);
    session->ops[0] = ops0;
    session->user[0] = user0;
    session->gThread = session->cThread = 1;
}

void GDBSessionSetTargetOps(GDBSession *session, uint32_t target, const GDBTargetOps *ops, void *user)
{
    if (target >= GDB_TARGETS)
        return;
    session->ops[target] = ops;
    session->user[target] = user;
}

void GDBSessionRestart(GDBSession *session)
{
    session->gThread = session->cThread = 1;
    session->noAck = 0;
    session->state = 0;
}

int GDBPumpOnce(int *resume, int *step)
{
    (void)resume;
    (void)step;
    return 0;
}

int GDBSendFramed(void *user, const char *data, int length)
{
    (void)user;
    (void)data;
    (void)length;
    return -1;
}

int GDBSockHasClientAttachEvent(void)
{
    if (!gdbClientAttachPending)
        return 0;
    gdbClientAttachPending--;
    return 1;
}
void GDBSockSetBindMode(int mode) { gdbBindMode = mode == 1 ? 1 : 0; }
int GDBSockGetBindMode(void) { return gdbBindMode; }
int GDBSockOpen(int port) { return -1; }
void GDBSockClose(void) {}
