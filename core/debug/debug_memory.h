// The debugger's writes into the console's memory: which bus addresses it may
// write, and its byte write.
#pragma once

#include <stdint.h>

// Flags of a debugger write: bit value 1 allows the register spaces, 2 (with
// 1) also the control registers that start or redirect a processor, the
// object list or the DAC.
enum
{
    CXDBG_POKE_REGISTERS = 1,
    CXDBG_POKE_CONTROL = 2,
};

// Whether the debugger may write the byte at `address` (24 bits) under
// `flags`: 0 allowed, -1 unmapped, -2 a register write not allowed (BUTCH
// always), -3 read-only ROM (cartridge, boot ROM).
int CXDbgPokeRule(uint32_t address, uint32_t flags);

// One byte written as the debugger (requester 9): the 68000's prefetch is
// told first when the byte lies within 16 bytes of its PC, so instruction
// words it already fetched still run as they would on the console.
void CXDbgWriteByte(uint32_t address, uint8_t value);
