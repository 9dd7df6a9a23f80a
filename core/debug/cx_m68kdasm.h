// The 68000 disassembler: one instruction of machine code becomes one line of
// Motorola-style text ("move.w  ($10,A0), D1") and its length in bytes.
// All state is module-global and nothing is allocated: one caller at a time
// (the debugger calls it from the emulation thread only). These two files use
// no other part of the core, so test programs can compile them on their own.
#pragma once

#include <stddef.h>
#include <stdint.h>

// CPU types of the entry points: 1 68000, 2 68010, 3 68020 with 24-bit
// addresses, 4 68020, 5 and 6 68030, 7 to 9 68040; any other is refused.
#define CX_DASM_CPU_68000 1

// Characters the raw and plain entry points may write to `out`: the main
// text (at most 99 characters) followed by its comment (at most 127).
#define CX_DASM_TEXT_SIZE 256

// The debugger's entry point: disassembles the 68000 instruction at `pc`
// (taken AND 0xFFFFFF) from `bytes`, bytes[0] being the byte at `pc`.
// `byteCount` bytes may be read from `bytes`; the instruction's further bytes
// read as zero (and still count in its length). Writes the text to `text`,
// cut to textLen - 1 characters, and returns the length when it is 2 to 10,
// otherwise 2. A null `text` or a `textLen` of 0 or less returns 2 and writes
// nothing.
int cx_m68k_disasm(const uint8_t *bytes, uint32_t pc, char *text, int textLen, size_t byteCount);

// Disassembles the instruction at `pc` from `bytes` (bytes[0] is the byte at
// `pc`, `byteCount` of them readable, the rest read as zero) for the CPU type
// into `out` (CX_DASM_TEXT_SIZE characters) and returns its length in bytes.
// `extraBytes` is accepted and not used. An unknown CPU type returns 0 and
// leaves `out` untouched.
uint32_t cx_dasm_m68k_disassemble_raw(char *out, uint32_t pc, const uint8_t *bytes, const uint8_t *extraBytes,
                                      uint32_t cpuType, size_t byteCount);

// The same, reading memory through cx_dasm_read_8/16/32.
uint32_t cx_dasm_m68k_disassemble(char *out, uint32_t pc, uint32_t cpuType);

// The same into a module buffer of 112 characters that the next call
// overwrites; an unknown CPU type returns that buffer emptied.
const char *cx_dasm_m68ki_disassemble_quick(uint32_t pc, uint32_t cpuType);

// 1 when the form that decodes the low 16 bits of `word` is valid for the
// CPU type, else 0: undefined words, forms of a class later than the type's
// (CALLM and RTM exist on the 68020 only), the coprocessor forms and the
// 68040's PFLUSH on every type, and every word of an unknown CPU type.
int cx_dasm_m68k_is_valid_instruction(uint32_t word, uint32_t cpuType);

// Memory readers of the non-raw entry points. Nothing is mapped behind them
// here: they read 0, so every address disassembles as the words 0000 0000.
uint32_t cx_dasm_read_8(uint32_t address);
uint32_t cx_dasm_read_16(uint32_t address);
uint32_t cx_dasm_read_32(uint32_t address);
