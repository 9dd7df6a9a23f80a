// Breakpoint blocks, halt requests, the watchpoint and the halt loop.
#include "debug/gdbtarget.h"

#include "chips/tom.h"
#include "debug/gdbhex.h"
#include "debug/gdbstub.h"
#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"
#include "machine/log.h"

#include <stdio.h>
#include <string.h>

GDBBreakBlock gdbBp[GDB_TARGETS];
int32_t gdbArmed68K = 0;
int32_t gdbArmedGPU = 0;
int32_t gdbArmedDSP = 0;

int gdbLastReason[GDB_TARGETS];
int gdbHaltedTarget = -1;
int gdbHaltReason = -1;
int gdbHaltDetail = 0;

bool gdbWatchArmed = false;
uint32_t gdbWatchAddr = 0;
uint32_t gdbWatchLen = 1;
uint32_t gdbWatchKindMask = 0;
uint32_t gdbWatchHitAddr = 0;
uint32_t gdbWatchHitKind = 0;
bool bpmActive = false;
uint32_t bpmAddress1 = 0;

bool gdbTablesReady = false;
bool gdbSocketOpen = false;
int gdbHaltTimeoutSeconds = 0;

static const cx_debug_host *gdbDbgHost = nullptr;
// The watch kinds of each owner (index 0 the client, 1 the host) and the
// address a watch hit reports as the 68000's halt pc.
static uint32_t gdbWatchOwnerKinds[2];
static uint32_t gdbWatchHaltPC = 0;

static int32_t *const kArmed[GDB_TARGETS] = {&gdbArmed68K, &gdbArmedGPU, &gdbArmedDSP};

// A step asked while the 68000 slept: the half-line count when it began
// and how many half-lines make the field it may run at most.
static bool sleepStepActive = false;
static uint32_t sleepStepStart = 0;
static uint32_t sleepStepLength = 0;

static inline uint32_t CacheIndex(uint32_t pc) { return (pc >> 1) & (GDB_PC_CACHE - 1); }

static inline uint32_t OwnerIndex(uint32_t owner) { return owner == GDB_OWNER_HOST ? 1 : 0; }

static void StoreArmed(int target)
{
    const GDBBreakBlock &b = gdbBp[target];
    *kArmed[target] = (int32_t)(b.count + (b.haltNextPending ? 1 : 0));
    // A sleeping 68000 reaches no instruction check: its slices look at a
    // pending halt instead, and only while there is one.
    if (target == 0)
        m68kStoppedHookOn = b.haltNextPending ? 1 : 0;
}

// Halt the target before its next instruction, reporting `reason`.
static void ArmHaltNext(int target, uint32_t reason, uint32_t owner)
{
    gdbBp[target].haltNextPending = 1;
    gdbBp[target].haltNextReason = reason;
    gdbBp[target].haltNextOwner = owner;
    if (target == 0)
        sleepStepActive = false;
    StoreArmed(target);
}

static void DropHaltNext(int target)
{
    gdbBp[target].haltNextPending = 0;
    if (target == 0)
        sleepStepActive = false;
    StoreArmed(target);
}

// The half-lines of one field as the machine counts them (VP + 1), or the
// video standard's when VP holds nothing a field could be.
static uint32_t FieldHalflines(void)
{
    const uint32_t n = (uint32_t)TOMGetVP() + 1;
    return n >= 2 && n <= 0x800 ? n : JaguarGetDefaultFieldHalflines();
}

// A step of the target. On a sleeping 68000 there is no next instruction
// until an interrupt wakes it: the step runs until then, or one field.
static void ArmStep(int target, uint32_t owner)
{
    ArmHaltNext(target, GDB_REASON_STEP, owner);
    if (target == 0 && m68k_is_stopped()) {
        sleepStepActive = true;
        sleepStepStart = tomHalflineCalls;
        sleepStepLength = FieldHalflines();
    }
}

static bool Listening(void) { return gdbSocketOpen || gdbDbgHost != nullptr; }

void GDBTargetResetState(void)
{
    for (int t = 0; t < GDB_TARGETS; t++) {
        GDBBreakBlock &b = gdbBp[t];
        b.count = 0;
        b.haltNextPending = 0;
        b.haltNextOwner = 0;
        memset(b.used, 0, sizeof b.used);
        memset(b.owners, 0, sizeof b.owners);
        for (uint32_t &c : b.pcCache)
            c = GDB_PC_CACHE_EMPTY;
        *kArmed[t] = 0;
    }
    m68kStoppedHookOn = 0;
    sleepStepActive = false;
    gdbWatchArmed = false;
    gdbWatchKindMask = 0;
    gdbWatchOwnerKinds[0] = gdbWatchOwnerKinds[1] = 0;
    gdbWatchHitKind = 0;
    bpmActive = false;
    gdbHaltedTarget = -1;
    gdbHaltDetail = 0;
    GDBSessionRestart(&gdbSession);
}

// Empty caches from the start, so that a check never matches a slot that was
// never set.
static const bool kTablesCleared = (GDBTargetResetState(), true);

void GDBTargetEnsureTables(void)
{
    if (gdbTablesReady)
        return;
    GDBTargetResetState();
    gdbTablesReady = true;
}

// ---------------------------------------------------------------------------
// Breakpoints

int GDBCheckPC(int target, uint32_t pc)
{
    if (target < 0 || target >= GDB_TARGETS)
        return 0;
    GDBBreakBlock &b = gdbBp[target];
    if (b.haltNextPending) {
        b.haltNextPending = 0;
        gdbLastReason[target] = (int)b.haltNextReason;
        StoreArmed(target);
        return 1;
    }
    uint32_t &cached = b.pcCache[CacheIndex(pc)];
    if (cached == pc) {
        gdbLastReason[target] = GDB_REASON_BREAKPOINT;
        return 1;
    }
    // Only the used slots can match: stop once all of them were seen.
    for (uint32_t i = 0, seen = 0; i < GDB_BREAK_SLOTS && seen < b.count; i++) {
        if (!b.used[i])
            continue;
        seen++;
        if (b.addr[i] == pc) {
            cached = pc;
            gdbLastReason[target] = GDB_REASON_BREAKPOINT;
            return 1;
        }
    }
    return 0;
}

int GDBTargetBreakSetFor(uint32_t owner, uint32_t target, uint32_t address)
{
    if (target >= GDB_TARGETS)
        return -1;
    GDBTargetEnsureTables();
    GDBBreakBlock &b = gdbBp[target];
    int freeSlot = -1;
    for (int i = 0; i < GDB_BREAK_SLOTS; i++) {
        if (b.used[i] && b.addr[i] == address) {
            b.owners[i] |= owner;
            return 0;
        }
        if (!b.used[i] && freeSlot < 0)
            freeSlot = i;
    }
    if (freeSlot < 0)
        return -2;
    b.addr[freeSlot] = address;
    b.used[freeSlot] = 1;
    b.owners[freeSlot] = owner;
    b.count++;
    StoreArmed((int)target);
    return 0;
}

static void FreeSlot(int target, int slot)
{
    GDBBreakBlock &b = gdbBp[target];
    uint32_t &cached = b.pcCache[CacheIndex(b.addr[slot])];
    if (cached == b.addr[slot])
        cached = GDB_PC_CACHE_EMPTY;
    b.used[slot] = 0;
    b.owners[slot] = 0;
    b.count--;
    StoreArmed(target);
}

int GDBTargetBreakClearFor(uint32_t owner, uint32_t target, uint32_t address)
{
    if (target >= GDB_TARGETS)
        return -1;
    GDBBreakBlock &b = gdbBp[target];
    for (int i = 0; i < GDB_BREAK_SLOTS; i++) {
        if (!b.used[i] || b.addr[i] != address)
            continue;
        b.owners[i] &= ~owner;
        if (b.owners[i] == 0)
            FreeSlot((int)target, i);
        break;
    }
    return 0;
}

bool GDBTargetBreakHeldBy(uint32_t owner, uint32_t target, uint32_t address)
{
    if (target >= GDB_TARGETS)
        return false;
    const GDBBreakBlock &b = gdbBp[target];
    for (int i = 0; i < GDB_BREAK_SLOTS; i++)
        if (b.used[i] && b.addr[i] == address)
            return (b.owners[i] & owner) != 0;
    return false;
}

int GDBTargetBreakSet(uint32_t target, uint32_t address)
{
    return GDBTargetBreakSetFor(GDB_OWNER_HOST, target, address);
}

int GDBTargetBreakClear(uint32_t target, uint32_t address)
{
    if (target < GDB_TARGETS)
        GDBTargetEnsureTables();
    return GDBTargetBreakClearFor(GDB_OWNER_HOST, target, address);
}

void GDBTargetHaltNextFor(uint32_t owner, int target)
{
    if (target < 0 || target >= GDB_TARGETS)
        return;
    GDBTargetEnsureTables();
    ArmHaltNext(target, GDB_REASON_BREAK, owner);
}

void GDBTargetStepFor(uint32_t owner, int target)
{
    if (target < 0 || target >= GDB_TARGETS)
        return;
    GDBTargetEnsureTables();
    ArmStep(target, owner);
}

void GDBTargetHaltNext(int target) { GDBTargetHaltNextFor(GDB_OWNER_HOST, target); }

void GDBTargetArmWaitAtBoot(void)
{
    GDBTargetEnsureTables();
    ArmHaltNext(0, GDB_REASON_BREAK, GDB_OWNER_HOST);
}

// ---------------------------------------------------------------------------
// The watchpoint

static void ApplyWatchKinds(void)
{
    gdbWatchKindMask = gdbWatchOwnerKinds[0] | gdbWatchOwnerKinds[1];
    gdbWatchArmed = gdbWatchKindMask != 0;
    bpmActive = gdbWatchArmed;
}

int GDBTargetWatchMerge(uint32_t owner, uint32_t address, uint32_t length, uint32_t kind)
{
    GDBTargetEnsureTables();
    if (gdbWatchArmed && gdbWatchAddr != address)
        return -2;
    gdbWatchOwnerKinds[OwnerIndex(owner)] |= kind & (GDB_WATCH_WRITE | GDB_WATCH_READ);
    gdbWatchAddr = address;
    gdbWatchLen = length;
    bpmAddress1 = address;
    ApplyWatchKinds();
    return 0;
}

void GDBTargetWatchDrop(uint32_t owner, uint32_t kind)
{
    gdbWatchOwnerKinds[OwnerIndex(owner)] &= ~kind;
    ApplyWatchKinds();
}

int GDBTargetWatchSet(uint32_t address, uint32_t length, uint32_t kind)
{
    if ((kind & 3) == 0 || length == 0 || address > 0xFFFFFF || length > 0x1000000 - address)
        return -1;
    return GDBTargetWatchMerge(GDB_OWNER_HOST, address, length, kind);
}

void GDBTargetWatchClear(void) { GDBTargetWatchDrop(GDB_OWNER_HOST, 3); }

int GDBMemWatchHit(uint32_t address, uint32_t size, int isWrite)
{
    const uint32_t kind = isWrite ? GDB_WATCH_WRITE : GDB_WATCH_READ;
    if (!gdbWatchArmed || !(gdbWatchKindMask & kind))
        return 0;
    const uint64_t a = address & 0xFFFFFF;
    const uint64_t w = gdbWatchAddr & 0xFFFFFF;
    if (!(a < w + gdbWatchLen && w < a + size))
        return 0;
    gdbWatchHitAddr = (uint32_t)a;
    gdbWatchHitKind = kind;
    if (Listening()) {
        gdbWatchHaltPC = gdbWatchAddr;
        ArmHaltNext(0, GDB_REASON_WATCH, GDB_OWNER_HOST);
    } else {
        DropHaltNext(0);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Owners

void GDBTargetDropOwner(uint32_t owner)
{
    for (int t = 0; t < GDB_TARGETS; t++) {
        GDBBreakBlock &b = gdbBp[t];
        for (int i = 0; i < GDB_BREAK_SLOTS; i++) {
            if (!b.used[i])
                continue;
            b.owners[i] &= ~owner;
            if (b.owners[i] == 0)
                FreeSlot(t, i);
        }
    }
    GDBTargetWatchDrop(owner, 3);
}

uint32_t GDBTargetWatchKindsOf(uint32_t owner) { return gdbWatchOwnerKinds[OwnerIndex(owner)]; }

void GDBTargetClientLeft(void)
{
    GDBTargetDropOwner(GDB_OWNER_CLIENT);
    // A halt or step the client asked for and no longer waits for would
    // hold the game for nobody.
    for (int t = 0; t < GDB_TARGETS; t++)
        if (gdbBp[t].haltNextPending && gdbBp[t].haltNextOwner == GDB_OWNER_CLIENT)
            DropHaltNext(t);
    GDBSessionRestart(&gdbSession);
}

// ---------------------------------------------------------------------------
// Halts

void GDBHalt(int target, int reason, uint32_t pc)
{
    if (target < 0 || target >= GDB_TARGETS)
        return;
    if (!Listening()) {
        DropHaltNext(target);
        return;
    }
    if (reason == 0)
        reason = gdbLastReason[target];
    if (target == 0 && reason == GDB_REASON_WATCH)
        pc = gdbWatchHaltPC;
    int detail = 0;
    if (target == 0) {
        detail = (m68k_is_stopped() ? GDB_DETAIL_ASLEEP : 0) | (sleepStepActive ? GDB_DETAIL_SLEEP_STEP : 0);
        sleepStepActive = false;
    }
    gdbHaltedTarget = target;
    gdbHaltReason = reason;
    gdbHaltDetail = detail;
    const uint32_t start = GDBTargetNowSeconds();
    cx_log(RETRO_LOG_INFO, "[GDB] halt: target=%d reason=%d pc=$%06X%s\n", target, reason, pc,
           detail & GDB_DETAIL_ASLEEP ? " (the 68000 sleeps after STOP)" : "");
    if (gdbSocketOpen)
        GDBStubHaltNotice(target, reason, pc);

    bool step = false;
    uint32_t stepOwner = GDB_OWNER_HOST;
    for (;;) {
        if (gdbSocketOpen) {
            int resume = 0, stepAsked = 0;
            if (GDBPumpOnce(&resume, &stepAsked))
                break;
            if (resume) {
                step = stepAsked != 0;
                stepOwner = GDB_OWNER_CLIENT;
                break;
            }
        }
        const cx_debug_host *host = gdbDbgHost;
        if (host && host->pump) {
            const int r = host->pump(host->user, target, pc);
            if (r == 2) {
                step = true;
                break;
            }
            if (r == 1 || r == 3)
                break;
        } else if (!gdbSocketOpen) {
            break;
        }
        if (gdbHaltTimeoutSeconds > 0 && GDBTargetNowSeconds() - start >= (uint32_t)gdbHaltTimeoutSeconds) {
            cx_log(RETRO_LOG_WARN,
                   "[GDB] halt-timeout (%ds) with no continue -- auto-resuming (breakpoints stay armed; expect this "
                   "to repeat if the same PC is hit again)\n",
                   gdbHaltTimeoutSeconds);
            break;
        }
        GDBTargetSleepMs(2);
    }
    gdbHaltedTarget = -1;
    gdbHaltReason = -1;
    gdbHaltDetail = 0;
    if (step)
        ArmStep(target, stepOwner);
}

void GDBTargetSleepingSlice(uint32_t pc)
{
    const GDBBreakBlock &b = gdbBp[0];
    if (!b.haltNextPending)
        return;
    // A step begun asleep waits a field for an interrupt; any other pending
    // halt (a break, or a step that ran the STOP itself) is due now.
    if (b.haltNextReason == GDB_REASON_STEP && sleepStepActive &&
        tomHalflineCalls - sleepStepStart < sleepStepLength)
        return;
    const int reason = (int)b.haltNextReason;
    gdbLastReason[0] = reason;
    gdbBp[0].haltNextPending = 0;
    StoreArmed(0);
    GDBHalt(0, reason, pc);
}

int GDBTargetHaltedTarget(void) { return gdbHaltedTarget; }
int GDBTargetHaltReason(void) { return gdbHaltReason; }
int GDBTargetHaltDetail(void) { return gdbHaltDetail; }

// ---------------------------------------------------------------------------
// Life cycle

void GDBTargetSetDebugHost(const cx_debug_host *host) { gdbDbgHost = host; }
const cx_debug_host *GDBTargetGetDebugHost(void) { return gdbDbgHost; }

void GDBTargetOpen(void)
{
    GDBSessionInit(&gdbSession, GDBJaguarOps(), nullptr);
    GDBSessionSetTargetOps(&gdbSession, 1, GDBGpuOps(), nullptr);
    GDBSessionSetTargetOps(&gdbSession, 2, GDBDspOps(), nullptr);
    gdbSession.output = GDBSendFramed;
    GDBTargetResetState();
    GDBStubResetReceive();
    gdbTablesReady = true;
    gdbSocketOpen = true;
    GDBStubReportState();
}

void GDBTargetClose(void)
{
    const bool wasOpen = gdbSocketOpen;
    GDBTargetResetState();
    GDBStubResetReceive();
    gdbHaltTimeoutSeconds = 0;
    gdbSocketOpen = false;
    gdbTablesReady = false;
    gdbHaltReason = -1;
    gdbDbgHost = nullptr;
    if (wasOpen)
        GDBStubReportState();
}

void GDBTargetServicePoll(void)
{
    // A continue asked while the machine runs means nothing: the client
    // waits for the next halt. A step (a client that still thinks the game
    // halted after the front-end let it go on) stops the 68000 again after
    // one instruction, or a field of sleep, so the client is answered.
    int resume = 0, step = 0;
    GDBPumpOnce(&resume, &step);
    if (resume && step && gdbHaltedTarget < 0)
        GDBTargetStepFor(GDB_OWNER_CLIENT, 0);
}

void GDBTargetSetHaltTimeout(int seconds) { gdbHaltTimeoutSeconds = seconds > 0 ? seconds : 0; }
