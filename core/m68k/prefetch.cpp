// Prefetch emulation. The 68000 holds the opcode of the instruction it starts
// and the word after it before it executes anything, so a store into those
// words does not change what runs next. The interpreter reads its words from
// memory, so it records stores near pc (the snoop) and, while records exist,
// runs each instruction with the stale words put back into main RAM for the
// length of one handler call (the dispatch).
//
// Entry fields: `liveWord` is the word's current value, parked while the
// stale word is swapped in (called newWord elsewhere); `writeClass` is
// pf_class_two at the time of the store (called fetchClass elsewhere).
//
// Main RAM is read and patched directly: the swaps cost no bus time and are
// not seen by the snoop.
#include "m68k/m68kinterface.h"

#include <string.h>

M68KPrefetchEntry pfEntry[M68K_PREFETCH_ENTRIES];
int32_t pfCount;

uint32_t pcQueue[M68K_PC_HISTORY];
uint32_t pcQPtr;

namespace {

constexpr uint32_t kRamLastWord = 0x1FFFFE;

enum : uint8_t { kFree = 0, kRecorded = 1, kKept = 2, kSwapped = 3 };

// Families whose store into the word after the next opcode comes before
// the processor fetches that word.
constexpr int32_t kFamilyMovepToMemory = 28;
constexpr int32_t kFamilyMove = 30;
constexpr int32_t kFamilyMovemToMemory = 38;
constexpr int32_t kFamilyLink = 47;
constexpr int32_t kFamilyPea = 57;

inline uint16_t ramWord(uint32_t a) { return uint16_t(jaguarMainRAM[a] << 8 | jaguarMainRAM[a + 1]); }

inline void setRamWord(uint32_t a, uint16_t v)
{
    jaguarMainRAM[a] = uint8_t(v >> 8);
    jaguarMainRAM[a + 1] = uint8_t(v);
}

inline void updateFlag()
{
    if (pfCount != 0)
        regs.specialFlags |= M68K_SPCFLAG_PREFETCH;
    else
        regs.specialFlags &= ~M68K_SPCFLAG_PREFETCH;
}

// The table is only ever filled by the snoop, which stops at the limit; a
// damaged count must still never index past it.
inline int32_t liveCount()
{
    if (pfCount < 0)
        pfCount = 0;
    else if (pfCount > M68K_PREFETCH_ENTRIES)
        pfCount = M68K_PREFETCH_ENTRIES;
    return pfCount;
}

// Removes entry i by moving the last live entry into its slot.
inline void removeEntry(int32_t i)
{
    const int32_t last = pfCount - 1;
    if (i != last)
        pfEntry[i] = pfEntry[last];
    memset(&pfEntry[last], 0, sizeof pfEntry[last]);
    pfCount = last;
}

} // namespace

// 1 when the executing instruction's store near the next instruction lands
// after the word following the next opcode was fetched, 0 when before.
int pf_class_two(void)
{
    switch (OpcodeFamily) {
    case kFamilyMovepToMemory:
    case kFamilyMovemToMemory:
    case kFamilyLink:
        return 0;
    case kFamilyMove:
    case kFamilyPea: {
        const uint32_t pc = pcQueue[(pcQPtr - 1) & (M68K_PC_HISTORY - 1)];
        if (pc > kRamLastWord)
            return 1;
        const uint16_t opcode = ramWord(pc);
        if (OpcodeFamily == kFamilyMove)
            return (opcode & 0x01C0) == 0x0100 ? 1 : 0;  // destination -(An)
        return (opcode & 0x0038) == 0x0010 ? 1 : 0;      // PEA (An)
    }
    default:
        return 1;
    }
}

void M68KPrefetchSnoop(uint32_t address, uint32_t size)
{
    // Words of the store that lie in main RAM within pc - 16 ... pc + 15.
    const int64_t pc = regs.pc;
    int64_t first = int64_t(address & ~1u);
    const int64_t end = int64_t(address) + int64_t(size);  // exclusive
    int64_t lo = pc - 16;
    if (lo < 0)
        lo = 0;
    lo = (lo + 1) & ~int64_t(1);
    int64_t hi = pc + 15;
    if (hi > kRamLastWord)
        hi = kRamLastWord;
    if (first < lo)
        first = lo;

    int writeClass = -1;
    int32_t count = liveCount();
    for (int64_t w = first; w < end && w <= hi; w += 2) {
        const uint32_t a = uint32_t(w);
        int32_t i = 0;
        while (i < count && pfEntry[i].address != a)
            i++;
        if (i < count) {
            M68KPrefetchEntry &e = pfEntry[i];
            if (e.state == kSwapped) {
                e.rewritten = 1;
            } else {
                if (writeClass < 0)
                    writeClass = pf_class_two();
                e.state = kRecorded;
                e.writeClass = uint8_t(writeClass);
            }
            continue;
        }
        if (count == M68K_PREFETCH_ENTRIES)
            continue;  // table full: this store simply takes effect
        if (writeClass < 0)
            writeClass = pf_class_two();
        M68KPrefetchEntry &e = pfEntry[count++];
        e.address = a;
        e.staleWord = ramWord(a);  // the store has not happened yet
        e.liveWord = 0;
        e.state = kRecorded;
        e.writeClass = uint8_t(writeClass);
        e.rewritten = 0;
        pfCount = count;
    }
    updateFlag();
}

int32_t M68KPrefetchDispatch(void)
{
    const uint32_t pc = regs.pc;

    // Keep what the processor still holds: the word at pc, and the word
    // after it when it was already held or had been fetched before the store.
    // (An address outside main RAM can only come from a damaged state block;
    // it is dropped rather than patched.)
    liveCount();
    for (int32_t i = 0; i < pfCount;) {
        M68KPrefetchEntry &e = pfEntry[i];
        const bool held = e.address == pc || (e.address == pc + 2 && (e.state == kKept || e.writeClass != 0));
        if (held && e.address <= kRamLastWord) {
            e.state = kKept;
            i++;
        } else {
            removeEntry(i);
        }
    }
    updateFlag();

    for (int32_t i = 0; i < pfCount; i++) {
        M68KPrefetchEntry &e = pfEntry[i];
        e.liveWord = ramWord(e.address);
        e.rewritten = 0;
        e.state = kSwapped;
        setRamWord(e.address, e.staleWord);
    }

    const uint32_t opcode = m68k_read_memory_16(pc) & 0xFFFF;
    const int32_t cycles = cpuFunctionTable[opcode](opcode);

    // Settle. An exception inside the handler has flushed everything already.
    liveCount();
    if (pfCount != 0) {
        const int c = pf_class_two();
        for (int32_t i = 0; i < pfCount;) {
            M68KPrefetchEntry &e = pfEntry[i];
            if (e.state != kSwapped) {
                i++;  // recorded during this instruction
            } else if (e.rewritten) {
                e.state = kRecorded;  // memory keeps the handler's value
                e.writeClass = uint8_t(c);
                e.rewritten = 0;
                i++;
            } else {
                setRamWord(e.address, e.liveWord);
                if (e.address == pc + 2 && regs.pc == pc + 2) {
                    e.state = kKept;  // a one-word instruction: the stale word is the next opcode
                    i++;
                } else {
                    removeEntry(i);
                }
            }
        }
    }
    updateFlag();
    return cycles;
}

void M68KPrefetchFlush(void)
{
    const int32_t count = liveCount();
    for (int32_t i = 0; i < count; i++) {
        const M68KPrefetchEntry &e = pfEntry[i];
        if (e.state == kSwapped && !e.rewritten)
            setRamWord(e.address, e.liveWord);
    }
    memset(pfEntry, 0, sizeof pfEntry);
    pfCount = 0;
    regs.specialFlags &= ~M68K_SPCFLAG_PREFETCH;
}
