// Hexadecimal text of the GDB remote protocol: values as lower-case digits,
// most significant first; read back in either case.
#pragma once

#include <stdint.h>

// Writes the low `digits` nibbles of `value` (most significant first) into
// `out`, without a terminator.
static inline void GDBPutHex(char *out, uint32_t value, int digits)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = digits - 1; i >= 0; i--, value >>= 4)
        out[i] = kDigits[value & 15];
}

// Reads `digits` (1-8) hex digits of `text` into `out`: `digits`, or -1 when
// `digits` is out of range or a character is not a hex digit.
int GDBParseHexU32(const char *text, uint32_t digits, uint32_t *out);
