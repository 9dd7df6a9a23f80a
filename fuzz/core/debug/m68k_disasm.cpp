// The 68000 disassembler over arbitrary code: every even offset through the
// debugger's entry point (with the bytes left, as few as none) and the raw
// entry point for every CPU type, checking lengths and text bounds.
#include "debug/cx_m68kdasm.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const uint32_t pc = size >= 4 ? uint32_t(data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3]) : 0;
    for (size_t at = 0; at < size; at += 2) {
        const size_t left = size - at;
        char text[64];
        const int textLen = int(left % sizeof text);
        memset(text, 0x55, sizeof text);
        const int length = cx_m68k_disasm(data + at, pc + uint32_t(at), text, textLen, left);
        if (length < 2 || length > 10 || (length & 1))
            abort();
        if (textLen > 0 && strnlen(text, size_t(textLen)) >= size_t(textLen))
            abort();
        if (textLen <= 0 && (text[0] != 0x55 || length != 2))
            abort();
        char out[CX_DASM_TEXT_SIZE];
        memset(out, 0x55, sizeof out);
        const uint32_t type = uint32_t(at / 2 % 11);  // 0 and 10 are refused
        const uint32_t raw = cx_dasm_m68k_disassemble_raw(out, pc + uint32_t(at), data + at, nullptr, type, left);
        if ((type >= 1 && type <= 9) != (raw != 0) || (raw && (raw < 2 || raw > 22 || (raw & 1))))
            abort();
        if (raw ? strnlen(out, sizeof out) >= sizeof out : out[0] != 0x55)
            abort();  // an unknown type leaves out untouched
    }
    return 0;
}
