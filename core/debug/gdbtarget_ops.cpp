// The GDB protocol's operations on each target: registers, memory and
// breakpoints.
#include "debug/gdbtarget.h"

#include "chips/dsp.h"
#include "chips/gpu.h"
#include "debug/debug_memory.h"
#include "debug/gdbhex.h"
#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"

namespace {

const int kRegs68K = 18;   // D0-D7, A0-A7, SR, PC
const int kRegsRisc = 34;  // R0-R31, PC, FLAGS

// Register index of the 68000 core for the n-th value of a register packet.
int Index68K(int n) { return n < 16 ? n : n == 16 ? 17 : 16; }

struct RiscAccess
{
    uint32_t (*getReg)(uint32_t);
    void (*setReg)(uint32_t, uint32_t);
    uint32_t (*getPC)(void);
    void (*setPC)(uint32_t);
    uint32_t (*getFlags)(void);
    void (*setFlags)(uint32_t);
};
const RiscAccess kGpu = {GPUGetReg, GPUSetReg, GPUGetPC, GPUSetPC, GPUGetFlags, GPUSetFlags};
const RiscAccess kDsp = {DSPGetReg, DSPSetReg, DSPGetPC, DSPSetPC, DSPGetFlags, DSPSetFlags};

uint32_t RiscValue(const RiscAccess &r, int n)
{
    return n < 32 ? r.getReg((uint32_t)n) : n == 32 ? r.getPC() : r.getFlags();
}

void SetRiscValue(const RiscAccess &r, int n, uint32_t v)
{
    if (n < 32)
        r.setReg((uint32_t)n, v);
    else if (n == 32)
        r.setPC(v);
    else
        r.setFlags(v);
}

// `n` register values as 8 hex digits each, from get(i): the length, or -1
// when they do not fit.
template <class Get> int ReadValues(char *out, int capacity, int n, Get get)
{
    if (!out || capacity < n * 8)
        return -1;
    for (int i = 0; i < n; i++)
        GDBPutHex(out + 8 * i, get(i), 8);
    return n * 8;
}

// Parses `n` values of 8 hex digits and hands each to set(i, value) as soon
// as it is read: 0, or -1 at a short text or a bad digit.
template <class Set> int WriteValues(const char *hex, int length, int n, Set set)
{
    if (!hex || length < n * 8)
        return -1;
    for (int i = 0; i < n; i++) {
        uint32_t v;
        if (GDBParseHexU32(hex + 8 * i, 8, &v) < 0)
            return -1;
        set(i, v);
    }
    return 0;
}

int ReadRisc(const RiscAccess &r, char *out, int capacity)
{
    return ReadValues(out, capacity, kRegsRisc, [&](int n) { return RiscValue(r, n); });
}

int WriteRisc(const RiscAccess &r, const char *hex, int length)
{
    return WriteValues(hex, length, kRegsRisc, [&](int n, uint32_t v) { SetRiscValue(r, n, v); });
}

// Types 0 and 1 are breakpoints on every target.
bool IsBreakpoint(int type) { return type == 0 || type == 1; }

// A breakpoint of the client. The 68000's, the GPU's and the DSP's
// instructions are all whole 16-bit words at even addresses: one at an odd
// address would never be reached, and is refused.
int InsertBreakpoint(uint32_t target, uint32_t address)
{
    if (address & 1)
        return GDB_BREAK_MISALIGNED;
    return GDBTargetBreakSetFor(GDB_OWNER_CLIENT, target, address);
}

int InsertRiscBreak(uint32_t target, int type, uint32_t address)
{
    return IsBreakpoint(type) ? InsertBreakpoint(target, address) : -1;
}

int RemoveRiscBreak(uint32_t target, int type, uint32_t address)
{
    return IsBreakpoint(type) ? GDBTargetBreakClearFor(GDB_OWNER_CLIENT, target, address) : -1;
}

// The watch kind bits of the watchpoint types 2 (write), 3 (read), 4 (access).
uint32_t WatchKindOf(int type) { return type == 2 ? GDB_WATCH_WRITE : type == 3 ? GDB_WATCH_READ : 3; }

}  // namespace

// ---------------------------------------------------------------------------
// Registers

int GDBReadRegs68K(void *user, char *out, int capacity)
{
    (void)user;
    return ReadValues(out, capacity, kRegs68K, [](int n) { return m68k_get_reg(nullptr, Index68K(n)); });
}

int GDBWriteRegs68K(void *user, const char *hex, int length)
{
    (void)user;
    return WriteValues(hex, length, kRegs68K, [](int n, uint32_t v) { m68k_set_reg(Index68K(n), v); });
}

int GDBReadRegsGPU(void *user, char *out, int capacity) { return (void)user, ReadRisc(kGpu, out, capacity); }
int GDBWriteRegsGPU(void *user, const char *hex, int length) { return (void)user, WriteRisc(kGpu, hex, length); }
int GDBReadRegsDSP(void *user, char *out, int capacity) { return (void)user, ReadRisc(kDsp, out, capacity); }
int GDBWriteRegsDSP(void *user, const char *hex, int length) { return (void)user, WriteRisc(kDsp, hex, length); }

// ---------------------------------------------------------------------------
// Memory

static bool RangeOk(uint32_t address, int count)
{
    return count > 0 && address <= 0xFFFFFF && (uint32_t)count <= 0x1000000 - address;
}

int GDBReadMem68K(void *user, uint32_t address, int count, char *out, int capacity)
{
    (void)user;
    if (!out || !RangeOk(address, count) || capacity / 2 < count)
        return -1;
    for (int i = 0; i < count; i++)
        GDBPutHex(out + 2 * i, JaguarReadByte(address + (uint32_t)i, WHO_DEBUGGER), 2);
    return 2 * count;
}

// Unmapped space and ROM refuse the whole write; the register spaces stay
// writable for the debugger.
int GDBWriteMem68K(void *user, uint32_t address, int count, const char *hex, int hexLength)
{
    (void)user;
    if (!hex || !RangeOk(address, count) || hexLength != 2 * count)
        return -1;
    for (int i = 0; i < count; i++) {
        const int rule = CXDbgPokeRule(address + (uint32_t)i, CX_DEBUG_POKE_REGISTERS | CX_DEBUG_POKE_CONTROL);
        if (rule == -1 || rule == -3)
            return -1;
    }
    for (int i = 0; i < count; i++) {
        uint32_t v;
        if (GDBParseHexU32(hex + 2 * i, 2, &v) < 0)
            return -1;
        CXDbgWriteByte(address + (uint32_t)i, (uint8_t)v);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Breakpoints and watchpoints

int GDB68KInsertBreak(void *user, int type, uint32_t address, uint32_t kind)
{
    (void)user;
    if (IsBreakpoint(type))
        return InsertBreakpoint(0, address);
    if (type < 2 || type > 4)
        return -1;
    return GDBTargetWatchMerge(GDB_OWNER_CLIENT, address, kind ? kind : 1, WatchKindOf(type));
}

int GDB68KRemoveBreak(void *user, int type, uint32_t address, uint32_t kind)
{
    (void)user;
    (void)kind;
    if (IsBreakpoint(type))
        return GDBTargetBreakClearFor(GDB_OWNER_CLIENT, 0, address);
    if (type < 2 || type > 4)
        return -1;
    if (gdbWatchArmed && gdbWatchAddr == address)
        GDBTargetWatchDrop(GDB_OWNER_CLIENT, WatchKindOf(type));
    return 0;
}

int GDBGpuInsertBreak(void *user, int type, uint32_t address, uint32_t kind)
{
    return (void)user, (void)kind, InsertRiscBreak(1, type, address);
}
int GDBGpuRemoveBreak(void *user, int type, uint32_t address, uint32_t kind)
{
    return (void)user, (void)kind, RemoveRiscBreak(1, type, address);
}
int GDBDspInsertBreak(void *user, int type, uint32_t address, uint32_t kind)
{
    return (void)user, (void)kind, InsertRiscBreak(2, type, address);
}
int GDBDspRemoveBreak(void *user, int type, uint32_t address, uint32_t kind)
{
    return (void)user, (void)kind, RemoveRiscBreak(2, type, address);
}

// ---------------------------------------------------------------------------
// The records

static const GDBTargetOps kJaguarOps = {
    GDBReadRegs68K, GDBWriteRegs68K, GDBReadMem68K, GDBWriteMem68K,
    GDB68KInsertBreak, GDB68KRemoveBreak, nullptr, GDBMonitorCmd,
};
static const GDBTargetOps kGpuOps = {
    GDBReadRegsGPU, GDBWriteRegsGPU, GDBReadMem68K, GDBWriteMem68K,
    GDBGpuInsertBreak, GDBGpuRemoveBreak, GDBGpuTargetXML, nullptr,
};
static const GDBTargetOps kDspOps = {
    GDBReadRegsDSP, GDBWriteRegsDSP, GDBReadMem68K, GDBWriteMem68K,
    GDBDspInsertBreak, GDBDspRemoveBreak, GDBDspTargetXML, nullptr,
};

const GDBTargetOps *GDBJaguarOps(void) { return &kJaguarOps; }
const GDBTargetOps *GDBGpuOps(void) { return &kGpuOps; }
const GDBTargetOps *GDBDspOps(void) { return &kDspOps; }
