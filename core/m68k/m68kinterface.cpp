// The 68000 driver: reset, the time-slice loop with interrupt sampling,
// interrupt request lines, register access by index and the state block.
#include "m68k/m68kinterface.h"

#include <stdlib.h>
#include <string.h>

#include "m68k/readcpu.h"

M68KRegs regs;

cpuop_func cpuFunctionTable[65536];
int32_t initialCycles;
int32_t IRQLevelToHandle;
int32_t checkForIRQToHandle;
int32_t m68kInterruptsServiced;
int32_t emulation_initialized;
int32_t OpcodeFamily;
int32_t CurrentInstrCycles;
int32_t BusCyclePenalty;

// The decoded table is the same for every power-on: a shutdown puts it aside
// and the next power-on takes it back rather than decoding the templates
// again (the larger part of loading content).
static struct instr *table68kKept = nullptr;

void m68k_pulse_reset(void)
{
    if (!emulation_initialized) {
        if (!table68k && table68kKept) {
            table68k = table68kKept;
            table68kKept = nullptr;
        }
        if (!table68k) {
            read_table68k();
            do_merges();
        }
        BuildCPUFunctionTable();
        emulation_initialized = 1;
    }

    m68kInterruptsServiced = 0;
    regs.specialFlags = 0;
    regs.sliceRemaining = 0;
    regs.irqMask = 7;
    regs.supervisorBit = 1;
    regs.haltedByStop = 0;

    regs.reg[15] = m68k_read_memory_32(0);
    regs.pc = m68k_read_memory_32(4);
    M68KPrefetchFlush();
}

// A new level is taken when it rises to 7 (level 7 is edge-triggered and
// ignores the mask) or when it is above the mask.
static inline bool newLevelTaken(int32_t oldLevel, int32_t level)
{
    return (level == 7 && oldLevel != 7) || level > regs.irqMask;
}

uint64_t m68kInstructionCount = 0;
uint8_t m68kPollSkipAllowed = 0;
uint32_t m68kPollEffects = 0;
uint32_t m68kPollSkipFires = 0, m68kPollSkipIters = 0;
uint64_t m68kPollSkipInstructions = 0;

namespace {

// The loop under probe: its head, and the state at its last close.
struct PollProbe
{
    uint8_t stage;  // 0 none, 1 state taken
    uint8_t misses;
    uint32_t head;
    M68KRegs regs;
    uint32_t effects;
    uint64_t count;
    uint32_t historyPtr;
};
PollProbe pollProbe;

bool SameMachineState(const M68KRegs &a, const M68KRegs &b)
{
    return !memcmp(a.reg, b.reg, sizeof a.reg) && a.userSp == b.userSp && a.superSp == b.superSp &&
           a.srImage == b.srImage && a.supervisorBit == b.supervisorBit && a.haltedByStop == b.haltedByStop &&
           a.irqMask == b.irqMask && a.irqLevel == b.irqLevel && a.cFlag == b.cFlag && a.zFlag == b.zFlag &&
           a.nFlag == b.nFlag && a.vFlag == b.vFlag && a.xFlag == b.xFlag && a.pc == b.pc &&
           a.specialFlags == b.specialFlags && a.irqCyclesOwed == b.irqCyclesOwed;
}

// After a backward transfer to `head`. Skips whole iterations of a loop that
// came back to the same state with no effect, leaving between one and two
// iterations of the slice to the interpreter.
void PollOffer(uint32_t head)
{
    PollProbe &p = pollProbe;
    if (regs.specialFlags || checkForIRQToHandle || regs.irqCyclesOwed) {
        p.stage = 0;
        return;
    }
    if (p.stage && p.head == head) {
        if (p.effects == m68kPollEffects && SameMachineState(p.regs, regs)) {
            const int32_t d = p.regs.sliceRemaining - regs.sliceRemaining;
            const uint64_t n = m68kInstructionCount - p.count;
            if (d > 0 && n > 0 && n <= M68K_PC_HISTORY) {
                const int32_t k = regs.sliceRemaining / d - 1;
                if (k > 0) {
                    // The PC history goes on with the loop's own PCs, the
                    // last n entries written.
                    uint32_t pattern[M68K_PC_HISTORY];
                    for (uint32_t j = 0; j < n; j++)
                        pattern[j] = pcQueue[(pcQPtr - n + j) & (M68K_PC_HISTORY - 1)];
                    const uint64_t total = n * (uint64_t)k;
                    const uint64_t from = total > M68K_PC_HISTORY ? total - M68K_PC_HISTORY : 0;
                    for (uint64_t i = from; i < total; i++)
                        pcQueue[(pcQPtr + i) & (M68K_PC_HISTORY - 1)] = pattern[i % n];
                    pcQPtr = (uint32_t)((pcQPtr + total) & (M68K_PC_HISTORY - 1));
                    m68kInstructionCount += total;
                    regs.sliceRemaining -= k * d;
                    m68kPollSkipFires++;
                    m68kPollSkipIters += (uint32_t)k;
                    m68kPollSkipInstructions += total;
                }
                p.stage = 0;
                return;
            }
        }
        if (++p.misses >= 4) {  // a busy loop: leave it for the rest of the slice
            p.stage = 0;
            p.head = head;
            return;
        }
    } else if (p.misses >= 4 && p.head == head) {
        return;
    } else {
        p.misses = 0;
    }
    p.stage = 1;
    p.head = head;
    p.regs = regs;
    p.effects = m68kPollEffects;
    p.count = m68kInstructionCount;
}

}  // namespace

uint8_t m68kStoppedHookOn = 0;

namespace {

// The hook of a sleeping 68000's slice, out of line and called last, so
// that neither path of m68k_execute grows for it.
__attribute__((noinline)) int32_t SleepingSliceHook(int32_t budget)
{
    M68KStoppedHook();
    return budget;
}

}  // namespace

int32_t m68k_execute(int32_t budget)
{
    if (regs.haltedByStop) {
        regs.sliceRemaining = 0;
        regs.irqCyclesOwed = 0;
        if (m68kStoppedHookOn)
            return SleepingSliceHook(budget);
        return budget;
    }

    initialCycles = budget;
    regs.sliceRemaining = budget - regs.irqCyclesOwed;
    regs.irqCyclesOwed = 0;
    const bool pollSkip = m68kPollSkipAllowed != 0;
    pollProbe.stage = 0;
    pollProbe.misses = 0;

    do {
        int32_t cycles;

        if (regs.specialFlags & M68K_SPCFLAG_DEBUG_HALT) {
            int32_t ran = initialCycles - regs.sliceRemaining;
            regs.sliceRemaining = 0;
            regs.irqCyclesOwed = 0;
            return ran;
        }

        if (checkForIRQToHandle) {
            checkForIRQToHandle = 0;
            int32_t oldLevel = regs.irqLevel;
            regs.irqLevel = IRQLevelToHandle;
            if (newLevelTaken(oldLevel, regs.irqLevel))
                m68ki_exception_interrupt(regs.irqLevel);
        } else if (regs.irqMask < regs.irqLevel && TOMIRQRequestActive()) {
            m68ki_exception_interrupt(regs.irqLevel);
        }

        M68KInstructionHook();
        m68kInstructionCount++;

        const uint32_t pc = regs.pc;
        if (regs.specialFlags & M68K_SPCFLAG_PREFETCH) {
            cycles = M68KPrefetchDispatch();
        } else {
            uint32_t opcode = m68k_read_memory_16(regs.pc) & 0xFFFF;
            cycles = cpuFunctionTable[opcode](opcode);
        }

        regs.sliceRemaining -= cycles;
        if (pollSkip && regs.pc <= pc && regs.sliceRemaining > 0)
            PollOffer(regs.pc);
    } while (regs.sliceRemaining > 0);

    regs.sliceRemaining -= regs.irqCyclesOwed;
    regs.irqCyclesOwed = 0;
    return initialCycles - regs.sliceRemaining;
}

void m68k_set_irq(int32_t level)
{
    if (!regs.haltedByStop) {
        IRQLevelToHandle = level;
        checkForIRQToHandle = 1;
        return;
    }

    int32_t oldLevel = regs.irqLevel;
    regs.irqLevel = level;
    if (newLevelTaken(oldLevel, level))
        m68ki_exception_interrupt(level);
}

void m68k_set_irq2(int32_t level)
{
    int32_t oldLevel = regs.irqLevel;
    regs.irqLevel = level;
    if (newLevelTaken(oldLevel, level))
        m68ki_exception_interrupt(level);
}

uint32_t m68k_get_reg(void *context, int32_t index)
{
    (void)context;
    if (index >= 0 && index < 16)
        return regs.reg[index];
    switch (index) {
    case 16:
        return regs.pc;
    case 17:
        MakeSR();
        return regs.srImage;
    case 18:
        return regs.reg[15];
    default:
        return 0;
    }
}

void m68k_set_reg(int32_t index, uint32_t value)
{
    if (index >= 0 && index < 16) {
        regs.reg[index] = value;
        return;
    }
    switch (index) {
    case 16:
        regs.pc = value;
        M68KPrefetchFlush();
        break;
    case 17:
        regs.srImage = uint16_t(value);
        MakeFromSR();
        break;
    case 18:
        regs.reg[15] = value;
        break;
    default:
        break;
    }
}

int32_t m68k_cycles_run(void) { return initialCycles - regs.sliceRemaining; }

int32_t m68k_cycles_remaining(void) { return 0; }

void m68k_modify_timeslice(int32_t cycles) { regs.sliceRemaining = cycles; }

void m68k_end_timeslice(void)
{
    initialCycles = regs.sliceRemaining;
    regs.sliceRemaining = 0;
}

int m68k_is_stopped(void) { return regs.haltedByStop ? 1 : 0; }

int m68k_is_valid_instruction(uint32_t opcode)
{
    return cpuFunctionTable[opcode & 0xFFFF] != IllegalOpcode ? 1 : 0;
}

int32_t m68k_diag_interrupt_count(void) { return m68kInterruptsServiced; }

void M68KDebugHalt(void) { regs.specialFlags |= M68K_SPCFLAG_DEBUG_HALT; }

void M68KDebugResume(void) { regs.specialFlags &= ~M68K_SPCFLAG_DEBUG_HALT; }

void m68k_done(void)
{
    if (table68k) {
        free(table68kKept);
        table68kKept = table68k;
        table68k = nullptr;
    }
    emulation_initialized = 0;
}

// ---- State block ----------------------------------------------------------

#define M68K_STATE_SIZE 148u

#define PF_ADDR_MASK 0x00FFFFFFu
#define PF_AT_PC 0x40000000u
#define PF_AT_PC2 0x80000000u

static void put32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

static uint32_t get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t M68KStateSave(uint8_t *buffer)
{
    for (int i = 0; i < 16; i++)
        put32(buffer + i * 4, regs.reg[i]);
    put32(buffer + 64, regs.userSp);
    put32(buffer + 68, regs.superSp);
    buffer[72] = uint8_t(regs.srImage);
    buffer[73] = uint8_t(regs.srImage >> 8);
    buffer[74] = regs.supervisorBit;
    buffer[75] = regs.haltedByStop;
    put32(buffer + 76, uint32_t(regs.irqMask));
    put32(buffer + 80, uint32_t(regs.irqLevel));
    put32(buffer + 84, regs.cFlag);
    put32(buffer + 88, regs.zFlag);
    put32(buffer + 92, regs.nFlag);
    put32(buffer + 96, regs.vFlag);
    put32(buffer + 100, regs.xFlag);
    put32(buffer + 104, regs.pc);
    put32(buffer + 108, regs.specialFlags);

    // Only the stale words the next instruction would still see: the one at
    // pc, and the one at pc+2 when it is kept or was already fetched.
    uint32_t pfAddr = 0, pfWords = 0;
    int32_t count = pfCount;
    if (count < 0)
        count = 0;
    if (count > M68K_PREFETCH_ENTRIES)
        count = M68K_PREFETCH_ENTRIES;
    for (int32_t i = 0; i < count; i++) {
        const M68KPrefetchEntry &e = pfEntry[i];
        if (e.address == regs.pc) {
            pfAddr |= PF_AT_PC;
            pfWords |= uint32_t(e.staleWord) << 16;
        } else if (e.address == regs.pc + 2 && (e.state == 2 || e.writeClass == 1)) {
            pfAddr |= PF_AT_PC2;
            pfWords |= e.staleWord;
        }
    }
    if (pfAddr)
        pfAddr |= regs.pc & PF_ADDR_MASK;
    put32(buffer + 112, pfAddr);
    put32(buffer + 116, pfWords);

    put32(buffer + 120, uint32_t(regs.sliceRemaining));
    put32(buffer + 124, uint32_t(regs.irqCyclesOwed));
    put32(buffer + 128, 0xFFFFFFFFu);
    put32(buffer + 132, 0xFFFFFFFFu);
    put32(buffer + 136, uint32_t(initialCycles));
    put32(buffer + 140, uint32_t(checkForIRQToHandle));
    put32(buffer + 144, uint32_t(IRQLevelToHandle));
    return M68K_STATE_SIZE;
}

static void addLoadedEntry(uint32_t address, uint16_t staleWord)
{
    M68KPrefetchEntry &e = pfEntry[pfCount++];
    e.address = address;
    e.staleWord = staleWord;
    e.liveWord = 0;
    e.state = 2;
    e.writeClass = 0;
    e.rewritten = 0;
}

#define M68K_STATE_MAX_CYCLES 0x100000  // more than one field of 68000 cycles

static int32_t clampCycles(int32_t v, int32_t lo)
{
    return v < lo ? lo : v > M68K_STATE_MAX_CYCLES ? M68K_STATE_MAX_CYCLES : v;
}

uint32_t M68KStateLoad(const uint8_t *buffer)
{
    for (int i = 0; i < 16; i++)
        regs.reg[i] = get32(buffer + i * 4);
    regs.userSp = get32(buffer + 64);
    regs.superSp = get32(buffer + 68);
    regs.srImage = uint16_t(buffer[72] | buffer[73] << 8);
    // Levels, the mask and the flags are normalised so a damaged block cannot
    // feed an out-of-range level to interrupt entry or stray bits into SR.
    regs.supervisorBit = buffer[74] ? 1 : 0;
    regs.haltedByStop = buffer[75] ? 1 : 0;
    regs.irqMask = int32_t(get32(buffer + 76) & 7);
    regs.irqLevel = int32_t(get32(buffer + 80) & 7);
    regs.cFlag = get32(buffer + 84) ? 1 : 0;
    regs.zFlag = get32(buffer + 88) ? 1 : 0;
    regs.nFlag = get32(buffer + 92) ? 1 : 0;
    regs.vFlag = get32(buffer + 96) ? 1 : 0;
    regs.xFlag = get32(buffer + 100) ? 1 : 0;
    regs.pc = get32(buffer + 104);
    regs.specialFlags = get32(buffer + 108);
    uint32_t pfAddr = get32(buffer + 112);
    uint32_t pfWords = get32(buffer + 116);
    // Cycle counts stay within a field's worth: a damaged count of billions
    // would keep the next slice running for minutes.
    regs.sliceRemaining = clampCycles(int32_t(get32(buffer + 120)), -M68K_STATE_MAX_CYCLES);
    regs.irqCyclesOwed = clampCycles(int32_t(get32(buffer + 124)), 0);
    initialCycles = clampCycles(int32_t(get32(buffer + 136)), -M68K_STATE_MAX_CYCLES);
    checkForIRQToHandle = int32_t(get32(buffer + 140));
    IRQLevelToHandle = int32_t(get32(buffer + 144) & 7);

    memset(pfEntry, 0, sizeof pfEntry);
    pfCount = 0;
    uint32_t a = pfAddr & PF_ADDR_MASK;
    if (pfAddr & PF_AT_PC)
        addLoadedEntry(a, uint16_t(pfWords >> 16));
    if (pfAddr & PF_AT_PC2)
        addLoadedEntry(a + 2, uint16_t(pfWords));

    if (pfCount)
        regs.specialFlags |= M68K_SPCFLAG_PREFETCH;
    else
        regs.specialFlags &= ~M68K_SPCFLAG_PREFETCH;
    return M68K_STATE_SIZE;
}
