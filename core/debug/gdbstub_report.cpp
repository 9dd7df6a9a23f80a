// What the front-end hears of the GDB stub: whether a debugger can attach,
// is attached, or the stub is closed, and the address it listens on.
#include "debug/gdbstub.h"

#include "libretro/cx_frontend_ext.h"

#include <stdio.h>

void GDBStubReportState(void)
{
    int32_t state = CX_GDB_STUB_CLOSED;
    char where[32] = "";
    const int port = GDBSockBoundPort();
    if (gdbSocketOpen) {
        state = GDBSockHasClient() ? CX_GDB_STUB_CLIENT : CX_GDB_STUB_LISTENING;
        snprintf(where, sizeof where, "%s:%d", GDBSockGetBindMode() == 1 ? "0.0.0.0" : "127.0.0.1", port);
    }
    CXExtEmit(CX_EVENT_GDB_STUB, state, (uint32_t)port, 0, 0, where);
}
