// The debugger's writes into the console's memory: which bus addresses it may
// write, and its byte write.
#pragma once

#include "debug/cxdebug.h"  // the write flags CX_DEBUG_POKE_*

#include <stdint.h>

// Whether the debugger may write the byte at `address` (24 bits) under
// `flags` (CX_DEBUG_POKE_*): 0 allowed, -1 unmapped, -2 a register write not
// allowed (BUTCH always), -3 read-only ROM (cartridge, boot ROM).
int CXDbgPokeRule(uint32_t address, uint32_t flags);

// One byte written as the debugger (requester 9): the 68000's prefetch is
// told first when the byte lies within 16 bytes of its PC, so instruction
// words it already fetched still run as they would on the console.
void CXDbgWriteByte(uint32_t address, uint8_t value);

// Writes `count` bytes from `address` upward as a debugger poke does, after
// its checks: register spaces take an even address with two bytes left as one
// big-endian word, everything else goes byte by byte (CXDbgWriteByte).
void CXDbgWriteRange(uint32_t address, const uint8_t *bytes, uint32_t count);

// The bus writes CXDbgWriteRange ends in (CXDbgWriteByte, and a word write as
// requester 9); tests swap them to see the access sizes.
extern void (*cxDbgByteWriter)(uint32_t address, uint8_t value);
extern void (*cxDbgWordWriter)(uint32_t address, uint16_t value);
