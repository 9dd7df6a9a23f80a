// The debugger's engine: breakpoints, halt requests and one watchpoint for
// the three processors (target 0 the 68000, 1 the GPU, 2 the DSP), the halt
// loop that holds the emulation thread while a GDB client or the front-end's
// host decides, and the per-target operations the GDB protocol calls.
// Everything here runs on the emulation thread and takes no locks.
#pragma once

#include "debug/cxdebug.h"

#include <stdint.h>

#define GDB_TARGETS 3
#define GDB_BREAK_SLOTS 64
#define GDB_PC_CACHE 256
#define GDB_PC_CACHE_EMPTY 0xFFFFFFFFu

// Halt reasons as the core numbers them.
enum
{
    GDB_REASON_BREAKPOINT = 0,
    GDB_REASON_WATCH = 1,
    GDB_REASON_STEP = 2,
    GDB_REASON_BREAK = 3,  // a requested halt at the next instruction
};

// What a halt of the 68000 adds about its sleep (bits of gdbHaltDetail).
enum
{
    GDB_DETAIL_ASLEEP = 1,      // it sleeps after STOP, halted between instructions
    GDB_DETAIL_SLEEP_STEP = 2,  // the halt ends a step begun while it slept
};

// Who set a breakpoint or a watch kind. A slot is freed, and a watch kind
// dropped, only when no owner holds it any more, so a GDB client leaving
// keeps the host's breakpoints and the host detaching keeps the client's.
enum
{
    GDB_OWNER_CLIENT = 1,  // the GDB client (protocol and monitor)
    GDB_OWNER_HOST = 2,    // the front-end, through the core debugger table
};

// Watch kinds: bit value 1 writes, 2 reads.
enum
{
    GDB_WATCH_WRITE = 1,
    GDB_WATCH_READ = 2,
};

struct GDBBreakBlock
{
    uint32_t addr[GDB_BREAK_SLOTS];
    uint32_t used[GDB_BREAK_SLOTS];    // 0 or 1
    uint32_t owners[GDB_BREAK_SLOTS];  // GDB_OWNER_* bits of a used slot
    uint32_t count;                    // slots in use
    // Addresses known to be breakpoints, at (pc >> 1) & 0xFF.
    uint32_t pcCache[GDB_PC_CACHE];
    uint32_t haltNextPending;  // halt before the next instruction
    uint32_t haltNextReason;   // and report this reason
    uint32_t haltNextOwner;    // GDB_OWNER_* that asked for it
};
extern GDBBreakBlock gdbBp[GDB_TARGETS];

// Per target: the slots in use, plus 1 while a halt at the next instruction
// is pending. A processor loop checks its breakpoints only while its counter
// is not 0.
extern int32_t gdbArmed68K;
extern int32_t gdbArmedGPU;
extern int32_t gdbArmedDSP;

// Halt state: the reason of each target's last positive check, and the
// target and reason of the halt in progress (-1 when none).
extern int gdbLastReason[GDB_TARGETS];
extern int gdbHaltedTarget;
extern int gdbHaltReason;
// GDB_DETAIL_* bits of the halt in progress (0 when none, or not the 68000).
extern int gdbHaltDetail;

// The watchpoint, on the 68000's bus accesses only. The kinds each owner
// holds are merged into gdbWatchKindMask.
extern bool gdbWatchArmed;
extern uint32_t gdbWatchAddr;
extern uint32_t gdbWatchLen;
extern uint32_t gdbWatchKindMask;
// The last access that hit the watchpoint since the last reset: its 24-bit
// address and kind (0 when none).
extern uint32_t gdbWatchHitAddr;
extern uint32_t gdbWatchHitKind;
// The watchpoint as the 68000's bus functions see it: they call
// GDBMemWatchHit only while bpmActive is set.
extern bool bpmActive;
extern uint32_t bpmAddress1;

extern bool gdbTablesReady;  // reset at least once since the stub was closed
extern bool gdbSocketOpen;   // the GDB stub is open, with or without a client
extern int gdbHaltTimeoutSeconds;  // 0: a halt waits for ever

// Called by the processor loops and the 68000's bus functions.
// Whether the target must halt before the instruction at pc.
int GDBCheckPC(int target, uint32_t pc);
// Halts the target before the instruction at pc while anything listens; a
// reason of 0 stands for the reason the last positive check recorded.
void GDBHalt(int target, int reason, uint32_t pc);
// Checks one 68000 bus access (size 1, 2 or 4) against the watchpoint. A hit
// records the access and halts the 68000 before its next instruction, so the
// access and the rest of the instruction complete first. 1 on a hit.
int GDBMemWatchHit(uint32_t address, uint32_t size, int isWrite);
// Called by the machine at the start of each 68000 slice while the 68000
// sleeps after STOP and a halt at its next instruction is pending: such a
// halt cannot wait for an instruction boundary that only an interrupt
// brings. A break halts at once at pc (the instruction after STOP), the
// stopped state kept; a step begun asleep halts once an interrupt woke the
// 68000 (at its handler, through the instruction check) or a whole field
// has passed.
void GDBTargetSleepingSlice(uint32_t pc);

// Called by the core's libretro functions.
void GDBTargetOpen(void);
void GDBTargetClose(void);
void GDBTargetServicePoll(void);
void GDBTargetArmWaitAtBoot(void);
void GDBTargetSetHaltTimeout(int seconds);

// Called by the core debugger table; the breakpoint and watch functions
// without an owner act for the host.
void GDBTargetSetDebugHost(const cx_debug_host *host);
const cx_debug_host *GDBTargetGetDebugHost(void);
void GDBTargetEnsureTables(void);
// 0 set (or already set), -1 target above 2, -2 all 64 slots used.
int GDBTargetBreakSet(uint32_t target, uint32_t address);
// 0 (also when there is no such breakpoint), -1 target above 2.
int GDBTargetBreakClear(uint32_t target, uint32_t address);
void GDBTargetHaltNext(int target);
// 0 set, -1 bad arguments, -2 armed at a different address.
int GDBTargetWatchSet(uint32_t address, uint32_t length, uint32_t kind);
void GDBTargetWatchClear(void);
int GDBTargetHaltedTarget(void);
int GDBTargetHaltReason(void);
int GDBTargetHaltDetail(void);

// The same for a given owner.
int GDBTargetBreakSetFor(uint32_t owner, uint32_t target, uint32_t address);
int GDBTargetBreakClearFor(uint32_t owner, uint32_t target, uint32_t address);
// A halt of the target at its next instruction (reason break) or a step
// (reason step) asked for by the owner. A step asked while the 68000 sleeps
// runs until an interrupt wakes it or for at most one field.
void GDBTargetHaltNextFor(uint32_t owner, int target);
void GDBTargetStepFor(uint32_t owner, int target);
// Whether the owner holds a breakpoint at (target, address).
bool GDBTargetBreakHeldBy(uint32_t owner, uint32_t target, uint32_t address);
// Merges `kind` (bits 1, 2) into the owner's kinds at `address` with
// `length`: 0, or -2 when armed at a different address. No argument checks.
int GDBTargetWatchMerge(uint32_t owner, uint32_t address, uint32_t length, uint32_t kind);
// Removes `kind` bits from the owner's watch kinds; disarms when none is left.
void GDBTargetWatchDrop(uint32_t owner, uint32_t kind);
// Clears every breakpoint and watch kind the owner holds; what other owners
// hold stays.
void GDBTargetDropOwner(uint32_t owner);
// The watch kinds (GDB_WATCH_* bits) the owner holds.
uint32_t GDBTargetWatchKindsOf(uint32_t owner);
// A GDB client left: its breakpoints, watch kinds and pending halts or steps
// go, the protocol session starts over.
void GDBTargetClientLeft(void);
// Everything back to the start: no breakpoint, no pending halt, no watch.
void GDBTargetResetState(void);

// The halt loop's clock: whole seconds for the time-out and a sleep between
// passes. Tests replace them; NULL restores the system's.
typedef uint32_t (*GDBClockSecondsFn)(void);
typedef void (*GDBSleepMsFn)(uint32_t ms);
void GDBTargetSetClock(GDBClockSecondsFn nowSeconds, GDBSleepMsFn sleepMs);
uint32_t GDBTargetNowSeconds(void);
void GDBTargetSleepMs(uint32_t ms);

// The operations of one target as the GDB protocol calls them; `user` is
// always NULL here. Register values are 8 hex digits each.
struct GDBTargetOps
{
    int (*readRegs)(void *user, char *out, int capacity);
    int (*writeRegs)(void *user, const char *hex, int length);
    int (*readMem)(void *user, uint32_t address, int count, char *out, int capacity);
    int (*writeMem)(void *user, uint32_t address, int count, const char *hex, int hexLength);
    // type as GDB sends it: 0 software, 1 hardware breakpoint, 2 write,
    // 3 read, 4 access watchpoint; kind is the length. Insertion gives 0,
    // -1 for a type the target does not have, or another negative value
    // when it is refused.
    int (*insertBreak)(void *user, int type, uint32_t address, uint32_t kind);
    int (*removeBreak)(void *user, int type, uint32_t address, uint32_t kind);
    const char *(*targetXml)(void *user, int *length);
    int (*monitor)(void *user, const char *command, char *out, int capacity);
};
const GDBTargetOps *GDBJaguarOps(void);
const GDBTargetOps *GDBGpuOps(void);
const GDBTargetOps *GDBDspOps(void);

// 68000: D0-D7, A0-A7, SR, PC (144 characters). GPU and DSP: R0-R31 of the
// bank in use, PC, FLAGS (272 characters). Reads give the length or -1 when
// the capacity is short; writes give 0, or -1 at a short text or a bad digit
// (registers written before it keep their new values).
int GDBReadRegs68K(void *user, char *out, int capacity);
int GDBWriteRegs68K(void *user, const char *hex, int length);
int GDBReadRegsGPU(void *user, char *out, int capacity);
int GDBWriteRegsGPU(void *user, const char *hex, int length);
int GDBReadRegsDSP(void *user, char *out, int capacity);
int GDBWriteRegsDSP(void *user, const char *hex, int length);
// Bus bytes as the debugger (requester 9) reads and writes them, two hex
// digits a byte. A read gives 2 * count, or -1 for a count below 1, a range
// past $FFFFFF or a capacity short of 2 * count. A write gives 0, or -1: it
// is refused whole for such a range, a text not 2 * count digits long or a
// byte in unmapped space or in ROM; at a bad digit the bytes before it stay
// written.
int GDBReadMem68K(void *user, uint32_t address, int count, char *out, int capacity);
int GDBWriteMem68K(void *user, uint32_t address, int count, const char *hex, int hexLength);
// 0, -1 for a type the target does not have, -2 when the table is full or
// the watchpoint is armed at a different address, GDB_BREAK_MISALIGNED for
// a breakpoint at an odd address (no instruction starts there).
#define GDB_BREAK_MISALIGNED (-3)
int GDB68KInsertBreak(void *user, int type, uint32_t address, uint32_t kind);
int GDB68KRemoveBreak(void *user, int type, uint32_t address, uint32_t kind);
int GDBGpuInsertBreak(void *user, int type, uint32_t address, uint32_t kind);
int GDBGpuRemoveBreak(void *user, int type, uint32_t address, uint32_t kind);
int GDBDspInsertBreak(void *user, int type, uint32_t address, uint32_t kind);
int GDBDspRemoveBreak(void *user, int type, uint32_t address, uint32_t kind);
// A monitor command's text into `out`; its length.
int GDBMonitorCmd(void *user, const char *command, char *out, int capacity);
// The GPU's and DSP's target descriptions (the 68000's is the protocol's own).
const char *GDBGpuTargetXML(void *user, int *length);
const char *GDBDspTargetXML(void *user, int *length);
