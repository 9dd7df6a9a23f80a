// Prefetch emulation: instruction words near pc that were overwritten after
// the processor had already fetched them. This file holds the entry storage,
// the flush and interim forms of the snoop and the dispatch; nothing records
// entries yet, so only a state load can create them (state 2, kept).
#include "m68kinterface.h"

#include <string.h>

M68KPrefetchEntry pfEntry[M68K_PREFETCH_ENTRIES];
int32_t pfCount;

// Interim: writes near pc are not recorded yet.
void M68KPrefetchSnoop(uint32_t address, uint32_t size)
{
    (void)address;
    (void)size;
}

void M68KPrefetchFlush(void)
{
    // No entry is ever swapped in (state 3) outside a dispatched instruction
    // while the dispatch below does not swap, so there is no live word to put
    // back here yet.
    memset(pfEntry, 0, sizeof pfEntry);
    pfCount = 0;
    regs.specialFlags &= ~M68K_SPCFLAG_PREFETCH;
}

// Interim: drops the pending entries (which only a state load can create) and
// runs the instruction from memory as the normal path does.
int32_t M68KPrefetchDispatch(void)
{
    M68KPrefetchFlush();
    uint32_t opcode = m68k_read_memory_16(regs.pc) & 0xFFFF;
    return cpuFunctionTable[opcode](opcode);
}
