// One line of GPU or DSP disassembly, as the debugger table and the GDB
// monitor show it: "$ADDRESS: WORD  mnemonic      operands".
#pragma once

#include <stddef.h>
#include <stdint.h>

extern const char *const GDBDisasmGPUMnemonics[64];
extern const char *const GDBDisasmDSPMnemonics[64];

// The text of a 5-bit jump condition: "T", words such as "NZ" or "NZ NC"
// joined by blanks, or "cc16" for a code that names no flag.
void GDBDisasmCC(uint32_t cc, char *out, size_t capacity);

// Formats the instruction `word` at `address` (and for a movei its 32-bit
// immediate) of target 1 (GPU) or 2 (DSP) into at most capacity - 1
// characters; returns the instruction's length in bytes (6 or 2).
uint32_t GDBDisasmRiscFormat(int target, uint32_t address, uint16_t word, uint32_t immediate, char *text,
                             size_t capacity);

// Reads the instruction at `address` as that processor sees memory
// (requester 9) and formats it; the text keeps at most capacity - 2
// characters. 1, or 0 when `text` is missing, `capacity` is below 2 or the
// target is not 1 or 2. `bytes`, when given, receives the length.
int GDBDisasmRisc(int target, uint32_t address, char *text, int capacity, uint32_t *bytes);
