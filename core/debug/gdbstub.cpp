// Stand-in: no debugger is attached and no socket is opened until the debugger
// is emulated; pokes already behave like processor writes.
#include "debug/gdbstub.h"

#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"

bool bpmActive = false;
int32_t gdbArmed68K = 0;
int32_t gdbArmedGPU = 0;
int32_t gdbArmedDSP = 0;
bool gdb_stub_enabled = false;
bool gdb_stub_socket_open = false;
bool gdb_stub_wait_at_boot = false;
int32_t gdb_stub_port = 2345;
uint32_t cxDebugFrame = 0;

GDBMemWatchCall gdbMemWatchLog[GDB_MEMWATCH_LOG_SIZE];
uint32_t gdbMemWatchCalls = 0;
uint32_t gdbClientAttachPending = 0;
uint32_t gdbServicePollCalls = 0;

static int gdbBindMode = 0;

int GDBMemWatchHit(uint32_t address, uint32_t size, int isWrite)
{
    // placeholder: records the check, never halts
    gdbMemWatchLog[gdbMemWatchCalls % GDB_MEMWATCH_LOG_SIZE] = {address, size, isWrite};
    gdbMemWatchCalls++;
    return 0;
}

uint32_t gdbCheckPCCalls[3];
uint32_t gdbPlaceholderBreakPC[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
uint32_t gdbHaltCalls = 0;
int gdbLastHaltTarget = -1;
uint32_t gdbLastHaltPC = 0;

int GDBCheckPC(int target, uint32_t pc)
{
    if (target < 0 || target > 2)
        return 0;
    gdbCheckPCCalls[target]++;
    return pc == gdbPlaceholderBreakPC[target];
}

// placeholder: nothing is attached, so the emulation goes on at once
void GDBHalt(int target, int reason, uint32_t pc)
{
    gdbHaltCalls++;
    gdbLastHaltTarget = target;
    gdbLastHaltPC = pc;
}

void GDBTargetServicePoll(void) { gdbServicePollCalls++; }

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
void GDBTargetOpen(void) {}
void GDBTargetClose(void) {}
void GDBTargetArmWaitAtBoot(void) {}
void GDBTargetSetHaltTimeout(uint32_t seconds) {}

static const CXDebugTable cxDebugTable = {0, sizeof(CXDebugTable)};
const void *CXDebugIface(void) { return &cxDebugTable; }
void CXDebugSetLoaded(int loaded) {}
void CXDebugReset(void) {}

void CXDbgPoke(uint32_t address, uint8_t value)
{
    uint32_t p = address & 0xFFFFFF;
    int64_t pc = regs.pc;
    if (p <= 0x1FFFFF && (int64_t)p >= pc - 16 && (int64_t)p <= pc + 15)
        M68KPrefetchSnoop(p, 1);
    JaguarWriteByte(p, value, WHO_DEBUGGER);
}
