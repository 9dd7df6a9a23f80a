// Debugger services used by the machine: watchpoints, breakpoints, halts, the
// GDB remote stub's socket and the debugger table handed to the front-end.
#pragma once

#include <stdint.h>

extern bool bpmActive;          // a memory watchpoint is armed
extern int32_t gdbArmed68K;     // 68000 breakpoints are armed
extern int32_t gdbArmedGPU;     // GPU breakpoints or a GPU halt request are armed
extern int32_t gdbArmedDSP;     // DSP breakpoints or a DSP halt request are armed
extern bool gdb_stub_enabled;
extern bool gdb_stub_socket_open;
extern bool gdb_stub_wait_at_boot;
extern int32_t gdb_stub_port;   // default 2345
extern uint32_t cxDebugFrame;   // fields run, counted by retro_run

// Placeholder recorder of watchpoint checks, read by tests.
struct GDBMemWatchCall
{
    uint32_t address;
    uint32_t size;
    int isWrite;
};
#define GDB_MEMWATCH_LOG_SIZE 16
extern GDBMemWatchCall gdbMemWatchLog[GDB_MEMWATCH_LOG_SIZE];
extern uint32_t gdbMemWatchCalls;

// Placeholder recorder and control of breakpoint checks, read and set by
// tests: checks per target (0-2), a pc per target at which the check asks for
// a halt (0xFFFFFFFF: none), and the halts performed.
extern uint32_t gdbCheckPCCalls[3];
extern uint32_t gdbPlaceholderBreakPC[3];
extern uint32_t gdbHaltCalls;
extern int gdbLastHaltTarget;
extern uint32_t gdbLastHaltPC;

// Placeholder control and recorder of the stub's socket: new client
// attachments GDBSockHasClientAttachEvent reports (one per call), and the
// service polls made.
extern uint32_t gdbClientAttachPending;
extern uint32_t gdbServicePollCalls;

int GDBMemWatchHit(uint32_t address, uint32_t size, int isWrite);
// target 0 68000, 1 GPU, 2 DSP: non-zero when that processor must halt
// before the instruction at pc.
int GDBCheckPC(int target, uint32_t pc);
// Halts the target at pc until the debugger lets the emulation go on.
void GDBHalt(int target, int reason, uint32_t pc);
void GDBTargetServicePoll(void);
int GDBSockHasClientAttachEvent(void);
void GDBSockSetBindMode(int mode);
int GDBSockGetBindMode(void);
int GDBSockOpen(int port);
void GDBSockClose(void);
void GDBTargetOpen(void);
void GDBTargetClose(void);
void GDBTargetArmWaitAtBoot(void);
void GDBTargetSetHaltTimeout(uint32_t seconds);

// The debugger table handed to the front-end (private command $25604). A
// placeholder until the debugger exists: version 0 offers no operations.
struct CXDebugTable
{
    uint32_t version;
    uint32_t size;  // bytes of the table
};
const void *CXDebugIface(void);
void CXDebugSetLoaded(int loaded);
void CXDebugReset(void);
// The debugger's byte write into the 68000's space.
void CXDbgPoke(uint32_t address, uint8_t value);
