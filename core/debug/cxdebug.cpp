// The debugger table: memory, registers and disassembly for the front-end,
// one attached host with the breakpoints and watchpoint it set, and the
// capture features of the Object Processor, the blitter and texture packs.
// Emulation thread only; no locks.
#include "debug/cxdebug.h"

#include "blitter/blitter.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/op.h"
#include "chips/texreplace.h"
#include "chips/tom.h"
#include "chips/tom_colour.h"
#include "debug/debug_memory.h"
#include "debug/gdbtarget.h"
#include "debug/risc_disasm.h"
#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"

#include <string.h>

// Its address goes to the blitter's launch log in CXDbgBlitEnable, which is how each logged launch
// gets its frame; CXDebugSetLoaded and CXDebugReset set it back to 0.
uint32_t cxDebugFrame = 0;

namespace {

// The rows run in rising bus order and are served by index through CXDbgRegion. The cartridge row
// ends at 0x800000 + 0x5FFF00 = 0xDFFF00, exactly where BUTCH begins. Bus addresses between rows,
// such as 0x200000 to 0x7FFFFF, have no row.
const cx_debug_region kRegions[] = {
    {"DRAM", 0x000000, 0x200000, CX_DEBUG_REGION_RAM, 0},
    {"Cartridge", 0x800000, 0x5FFF00, CX_DEBUG_REGION_ROM, 0},
    {"BUTCH", 0xDFFF00, 0x100, CX_DEBUG_REGION_REGISTERS | CX_DEBUG_REGION_NEVER_WRITABLE, 0},
    {"BIOS", 0xE00000, 0x20000, CX_DEBUG_REGION_ROM, 0},
    {"TOM regs", 0xF00000, 0x400, CX_DEBUG_REGION_REGISTERS, 0},
    {"CLUT", 0xF00400, 0x400, CX_DEBUG_REGION_RAM, 0},
    {"TOM LBUF", 0xF00800, 0x1800, CX_DEBUG_REGION_RAM, 0},
    {"GPU/blitter regs", 0xF02000, 0x1000, CX_DEBUG_REGION_REGISTERS, 0},
    {"GPU RAM", 0xF03000, 0x1000, CX_DEBUG_REGION_RAM, 0},
    {"JERRY regs", 0xF10000, 0xB000, CX_DEBUG_REGION_REGISTERS, 0},
    {"DSP RAM", 0xF1B000, 0x2000, CX_DEBUG_REGION_RAM, 0},
};
// 11 rows, so region indices 0 to 10 are answered and anything higher returns 0.
const uint32_t kRegionCount = sizeof kRegions / sizeof kRegions[0];

// The 24-bit bus; RangeInBus keeps every peek and poke below it.
const uint32_t kBusEnd = 0x1000000;
// Same as the DRAM row's size; ranges ending at or below it take the direct memcpy path in
// CXDbgPeek.
const uint32_t kMainRamEnd = 0x200000;
// The S bit of the 68000 status register; it decides which stack pointer A7 currently holds.
const uint32_t kSrSupervisor = 0x2000;

// One breakpoint this table entered in the debug targets on the host's behalf.
struct MirrorSlot
{
    bool used;
    uint32_t address;
};

bool loaded = false;
bool attached = false;
cx_debug_host host;  // the attached host's record, copied
// The breakpoints the host set, per target, so that detaching removes
// exactly those.
MirrorSlot mirror[GDB_TARGETS][GDB_BREAK_SLOTS];
bool watchOwned = false;  // the watchpoint was set through watch_set
// The core's own host record, registered with the debug targets while a
// host is attached: its pump forwards to the host's.
cx_debug_host ownHost;
bool ownHostBuilt = false;

// Written as a subtraction so that address + count cannot wrap in 32 bits. Example: address
// 0xFFFFF0 passes with a count of 0x10 and is refused with 0x11. A count of 0 is refused.
bool RangeInBus(uint32_t address, uint32_t count)
{
    return count > 0 && address < kBusEnd && count <= kBusEnd - address;
}

void ClearMirror(void) { memset(mirror, 0, sizeof mirror); }

// Linear search over one target's slots; callers check target < GDB_TARGETS first.
MirrorSlot *FindMirrored(uint32_t target, uint32_t address)
{
    for (MirrorSlot &s : mirror[target])
        if (s.used && s.address == address)
            return &s;
    return nullptr;
}

// Removes only the watchpoint and breakpoints this table set, then forgets the host. It also
// unregisters ownHost, so the debug targets stop calling CXDbgPump.
void Detach(void)
{
    if (watchOwned)
        GDBTargetWatchClear();
    watchOwned = false;
    for (uint32_t t = 0; t < GDB_TARGETS; t++)
        for (MirrorSlot &s : mirror[t])
            if (s.used) {
                GDBTargetBreakClear(t, s.address);
                s.used = false;
            }
    memset(&host, 0, sizeof host);
    attached = false;
    GDBTargetSetDebugHost(nullptr);
}

// The GPU and DSP share one register model, so get_regs and set_reg serve targets 1 and 2 through
// one path.
struct RiscBanks
{
    uint32_t *bank0, *bank1;
    uint32_t (*getPC)(void);
    void (*setPC)(uint32_t);
    uint32_t (*getFlags)(void);
    void (*setFlags)(uint32_t);
    uint32_t (*getControl)(void);
};
const RiscBanks kGpu = {gpu_reg_bank_0, gpu_reg_bank_1, GPUGetPC, GPUSetPC, GPUGetFlags, GPUSetFlags, GPUGetControl};
const RiscBanks kDsp = {dsp_reg_bank_0, dsp_reg_bank_1, DSPGetPC, DSPSetPC, DSPGetFlags, DSPSetFlags, DSPGetControl};

bool Supervisor(void) { return (m68k_get_reg(nullptr, 17) & kSrSupervisor) != 0; }

// ---------------------------------------------------------------------------
// Table slots

int CXDbgRegion(uint32_t index, cx_debug_region *out)
{
    if (index >= kRegionCount || !out)
        return 0;
    *out = kRegions[index];
    return 1;
}

// The checks run in order: no game gives -4 before bad arguments give -1.
int CXDbgPeek(uint32_t address, uint8_t *out, uint32_t count)
{
    if (!loaded)
        return -4;
    if (!out || !RangeInBus(address, count))
        return -1;
    // Main RAM in one block: view windows read up to 64 KiB a frame.
    if (address + count <= kMainRamEnd) {
        memcpy(out, jaguarMainRAM + address, count);
        return (int)count;
    }
    for (uint32_t i = 0; i < count; i++)
        out[i] = JaguarReadByte(address + i, WHO_DEBUGGER);
    return (int)count;
}

int CXDbgPoke(uint32_t address, const uint8_t *bytes, uint32_t count, uint32_t flags)
{
    if (!loaded)
        return -4;
    if (!RangeInBus(address, count))
        return -1;
    // Every byte is checked before any is written: a refusal writes nothing.
    for (uint32_t i = 0; i < count; i++) {
        const int rule = CXDbgPokeRule(address + i, flags);
        if (rule < 0)
            return rule;
    }
    // The rules are checked before the data pointer, so a refused range reports the rule's code
    // even when bytes is null.
    if (!bytes)
        return -1;
    CXDbgWriteRange(address, bytes, count);
    return (int)count;
}

int CXDbgGetRegs(int target, cx_debug_regs *out)
{
    if (!loaded || !out)
        return 0;
    // Zeroing first leaves the other processor kind's fields at 0, as the record promises.
    memset(out, 0, sizeof *out);
    if (target == 0) {
        for (int i = 0; i < 8; i++) {
            out->d[i] = m68k_get_reg(nullptr, i);
            out->a[i] = m68k_get_reg(nullptr, 8 + i);
        }
        out->pc = m68k_get_reg(nullptr, 16);
        out->sr = m68k_get_reg(nullptr, 17);
        // A7 (reg[15]) is the active stack pointer, and the inactive one is kept apart. Example:
        // SR 0x2700 is supervisor, so ssp is reg[15] and usp is regs.userSp.
        const bool super = (out->sr & kSrSupervisor) != 0;
        out->usp = super ? regs.userSp : regs.reg[15];
        out->ssp = super ? regs.reg[15] : regs.superSp;
        return 1;
    }
    if (target != 1 && target != 2)
        return 0;
    const RiscBanks &r = target == 1 ? kGpu : kDsp;
    memcpy(out->bank0, r.bank0, sizeof out->bank0);
    memcpy(out->bank1, r.bank1, sizeof out->bank1);
    out->riscPc = r.getPC();
    out->riscFlags = r.getFlags();
    out->riscCtrl = r.getControl();
    // Example: flags 0x4000 give 1, while 0x4008 gives 0 because IMASK is set.
    out->bank1Active = (out->riscFlags & 0x4000) && !(out->riscFlags & 0x8) ? 1 : 0;
    return 1;
}

int CXDbgSetReg(int target, int index, uint32_t value)
{
    if (!loaded || index < 0)
        return 0;
    if (target == 0) {
        // Indices 0 to 17 map straight onto the core's register numbers (D, A, PC, SR). Indices 18
        // and 19 write whichever slot holds that stack pointer under the current S bit.
        if (index <= 17) {
            m68k_set_reg(index, value);
        } else if (index == 18) {  // the user stack pointer
            (Supervisor() ? regs.userSp : regs.reg[15]) = value;
        } else if (index == 19) {  // the supervisor stack pointer
            (Supervisor() ? regs.reg[15] : regs.superSp) = value;
        } else {
            return 0;
        }
        return 1;
    }
    if (target != 1 && target != 2)
        return 0;
    const RiscBanks &r = target == 1 ? kGpu : kDsp;
    // Negative indices were refused above. Index 40, for example, writes bank1[8].
    if (index < 32)
        r.bank0[index] = value;
    else if (index < 64)
        r.bank1[index - 32] = value;
    else if (index == 64)
        r.setPC(value);
    else if (index == 65)
        r.setFlags(value);
    else
        return 0;
    return 1;
}

int CXDbgDisasmRisc(int target, uint32_t address, char *text, int capacity, uint32_t *bytes)
{
    if (!loaded)
        return 0;
    // The address is cut to 24 bits like every bus address here.
    return GDBDisasmRisc(target, address & 0xFFFFFF, text, capacity, bytes);
}

int CXDbgAttach(const cx_debug_host *h)
{
    // A larger host record passes the size check, but only sizeof(cx_debug_host) bytes are copied.
    // A second attach is refused until the first is detached.
    if (!loaded || !h || attached || h->size < sizeof(cx_debug_host) || !h->pump)
        return 0;
    memcpy(&host, h, sizeof host);
    if (!ownHostBuilt) {
        // Built once. Its user is null because CXDbgPump takes the host's user from the copy.
        ownHost = cx_debug_host{sizeof(cx_debug_host), 0, nullptr, CXDbgPump};
        ownHostBuilt = true;
    }
    GDBTargetEnsureTables();
    attached = true;
    GDBTargetSetDebugHost(&ownHost);
    return 1;
}

void CXDbgDetachIface(void)
{
    if (attached)
        Detach();
}

// A mirrored breakpoint the debug targets no longer hold (their tables were
// reset under the host) is entered again, so that it fires as reported.
int CXDbgBreakSet(uint32_t target, uint32_t address)
{
    if (!attached || target >= GDB_TARGETS)
        return 0;
    // An address already mirrored is not given a second slot.
    MirrorSlot *slot = FindMirrored(target, address);
    if (slot) {
        // The host still holds it, so nothing needs entering again.
        if (GDBTargetBreakHeldBy(GDB_OWNER_HOST, target, address))
            return 1;
        if (GDBTargetBreakSet(target, address) == 0)
            return 1;
        // The breakpoint could not be entered again, so the slot is freed to keep the mirror
        // matching the targets.
        slot->used = false;
        return 0;
    }
    for (MirrorSlot &s : mirror[target]) {
        if (s.used)
            continue;
        // The breakpoint is entered before the slot is taken, so a refusal leaves the mirror
        // unchanged. When every slot is used, the function returns 0.
        if (GDBTargetBreakSet(target, address) != 0)
            return 0;
        s = MirrorSlot{true, address};
        return 1;
    }
    return 0;
}

int CXDbgBreakClear(uint32_t target, uint32_t address)
{
    // Works without a host and returns 1 even when nothing matched. Only mirrored breakpoints are
    // cleared, so those set any other way stay.
    if (target >= GDB_TARGETS)
        return 0;
    if (MirrorSlot *slot = FindMirrored(target, address)) {
        slot->used = false;
        GDBTargetBreakClear(target, address);
    }
    return 1;
}

void CXDbgHaltNext(int target)
{
    if (attached)
        GDBTargetHaltNext(target);
}

int CXDbgHaltedTarget(void) { return GDBTargetHaltedTarget(); }

void CXDbgOpArm(void)
{
    if (loaded)
        OPDbgSnapArm();
}

int CXDbgOpGet(cx_debug_op_obj *out, int max, uint32_t *halfline)
{
    if (!loaded)
        return -1;
    return OPDbgSnapGet(out, max, halfline);
}

// Indexes the table with the low 16 bits of the value and drops its top byte.
uint32_t CXDbgCryToRgb(uint32_t cry) { return CRY16ToRGB32[cry & 0xFFFF] & 0xFFFFFF; }

void CXDbgBlitEnable(int on) { BlitterDbgLogEnable(on, &cxDebugFrame); }
uint32_t CXDbgBlitHead(void) { return BlitterDbgLogHead(); }
int CXDbgBlitGet(uint32_t sequence, cx_debug_blit *out) { return BlitterDbgLogGet(sequence, out); }

int CXDbgTexReload(void)
{
    if (!loaded)
        return 0;
    TexReplaceReload();
    // Reports whether replacement is enabled after the reload, not whether the reload found
    // anything.
    return texReplaceEnabled ? 1 : 0;
}

uint32_t CXDbgFrame(void) { return cxDebugFrame; }

int CXDbgHaltReason(void)
{
    const int reason = GDBTargetHaltReason();
    // A reason without a halted target counts as no halt. Any reason not named below reports as a
    // breakpoint.
    if (reason < 0 || GDBTargetHaltedTarget() < 0)
        return 0;
    switch (reason) {
    case GDB_REASON_STEP: return CX_DEBUG_HALT_STEP;
    case GDB_REASON_BREAK: return CX_DEBUG_HALT_BREAK;
    case GDB_REASON_WATCH: return CX_DEBUG_HALT_WATCH;
    default: return CX_DEBUG_HALT_BREAKPOINT;
    }
}

int CXDbgHaltDetail(void)
{
    // Details exist only while the 68000 (target 0) is halted.
    if (GDBTargetHaltedTarget() != 0)
        return 0;
    const int detail = GDBTargetHaltDetail();
    return (detail & GDB_DETAIL_ASLEEP ? CX_DEBUG_DETAIL_ASLEEP : 0) |
           (detail & GDB_DETAIL_SLEEP_STEP ? CX_DEBUG_DETAIL_SLEEP_STEP : 0);
}

int CXDbgWatchSet(uint32_t address, uint32_t length, uint32_t kind)
{
    // Only bits 0 and 1 of kind count, and a kind without either is refused.
    if (!attached || (kind & 3) == 0)
        return 0;
    if (watchOwned)
        GDBTargetWatchClear();
    // One watchpoint at a time. Ownership is dropped before the new set, so a failed set leaves
    // none owned.
    watchOwned = false;
    if (GDBTargetWatchSet(address, length, kind & 3) != 0)
        return 0;
    watchOwned = true;
    return 1;
}

void CXDbgWatchClear(void)
{
    // A watchpoint not set through watch_set is left in place.
    if (watchOwned)
        GDBTargetWatchClear();
    watchOwned = false;
}

int CXDbgVideoMode(void)
{
    if (!loaded)
        return -4;
    return TOMGetVMODE();
}

// Positional initialisation: the order must match cx_debug_iface field by field, since the
// header's layout checks cover offsets but not which function sits in which slot.
const cx_debug_iface kTable = {
    sizeof(cx_debug_iface), CX_DEBUG_IFACE_VERSION,
    CXDbgRegion,      CXDbgPeek,        CXDbgPoke,       CXDbgGetRegs,   CXDbgSetReg,    CXDbgDisasmRisc,
    CXDbgAttach,      CXDbgDetachIface, CXDbgBreakSet,   CXDbgBreakClear, CXDbgHaltNext, CXDbgHaltedTarget,
    CXDbgOpArm,       CXDbgOpGet,       CXDbgCryToRgb,   CXDbgBlitEnable, CXDbgBlitHead, CXDbgBlitGet,
    CXDbgTexReload,   CXDbgFrame,       CXDbgHaltReason, CXDbgWatchSet,  CXDbgWatchClear, CXDbgVideoMode,
    CXDbgHaltDetail,
};

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

const cx_debug_iface *CXDebugIface(void) { return &kTable; }

void CXDebugSetLoaded(int isLoaded)
{
    cxDebugFrame = 0;
    loaded = isLoaded != 0;
}

void CXDebugReset(void)
{
    memset(&host, 0, sizeof host);
    attached = false;
    loaded = false;
    // Unlike Detach, the mirror is emptied without clearing the breakpoints in the targets.
    ClearMirror();
    watchOwned = false;
    cxDebugFrame = 0;
    GDBTargetSetDebugHost(nullptr);
    OPDbgSnapReset();
    BlitterDbgLogReset();
}

int CXDebugAttached(void) { return attached ? 1 : 0; }

int CXDbgPump(void *user, int target, uint32_t pc)
{
    (void)user;
    // Without a host the halt loop is told to resume (1).
    if (!attached || !host.pump)
        return 1;
    const int r = host.pump(host.user, target, pc);
    // A 3 from the host detaches after the host's call returns. The 3 is passed on, so the halt
    // loop also resumes.
    if (r == 3)
        Detach();
    return r;
}
