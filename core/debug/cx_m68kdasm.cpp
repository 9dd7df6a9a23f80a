// The debugger's entry point into the 68000 disassembler and the memory
// readers of its non-raw entry points.
#include "debug/cx_m68kdasm.h"

#include <string.h>

int cx_m68k_disasm(const uint8_t *bytes, uint32_t pc, char *text, int textLen, size_t byteCount)
{
    if (!text || textLen <= 0)
        return 2;
    char line[CX_DASM_TEXT_SIZE];
    const uint32_t length = cx_dasm_m68k_disassemble_raw(line, pc & 0xFFFFFF, bytes, nullptr, CX_DASM_CPU_68000, byteCount);
    const size_t kept = strnlen(line, size_t(textLen) - 1);
    memcpy(text, line, kept);
    text[kept] = 0;
    // The debugger's listing walks code in steps of at most 10 bytes, the
    // longest plain 68000 instruction; a longer one (full-format operands,
    // up to 22 bytes) is reported as 2 and keeps its whole text.
    return length >= 2 && length <= 10 ? int(length) : 2;
}

uint32_t cx_dasm_read_8(uint32_t address)
{
    (void)address;
    return 0;
}

uint32_t cx_dasm_read_16(uint32_t address)
{
    (void)address;
    return 0;
}

uint32_t cx_dasm_read_32(uint32_t address)
{
    (void)address;
    return 0;
}
