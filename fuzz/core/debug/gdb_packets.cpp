// What a GDB client writes to the stub's socket: packets, acknowledgements,
// interrupt bytes and noise, through the real receive pump and packet
// handler of a loaded machine, over a loopback connection. The stub stays
// open for the process; each input starts with fresh targets and session,
// and a new connection when the last input's client was dropped.
#include "debug/gdbstub.h"
#include "fuzz/fuzz_machine.h"
#include "tests/support/gdb_client.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    fuzzutil::LoadedMachine();
    static gdbclient::Client client;
    static const int port = [] {
        if (GDBSockOpen(0) != 0)
            abort();
        return GDBSockBoundPort();
    }();
    GDBTargetOpen();
    if (!GDBSockHasClient() && !client.Connect(port))
        abort();
    // The input goes out in two writes split at a point it chooses, so
    // partial packets are carried over between pumps.
    const size_t split = size ? data[0] % (size + 1) : 0;
    const std::string bytes((const char *)data, size);
    bool gone = false;
    for (const std::string &part : {bytes.substr(0, split), bytes.substr(split)}) {
        if (gone || (!part.empty() && !client.Send(part)))
            break;
        // Each resume request ends a pass early: enough passes for them.
        for (int i = 0; i < 16 && !gone; i++) {
            int resume = 0, step = 0;
            gone = GDBPumpOnce(&resume, &step) != 0;
        }
        client.ReadAvailable();
    }
    for (int t = 0; t < GDB_TARGETS; t++)
        if (gdbBp[t].count > GDB_BREAK_SLOTS)
            abort();
    if (gdbSession.noAck > 1 || gdbSession.state != 0)
        abort();
    if (gone)
        client.Close();
    GDBTargetClose();
    return 0;
}
