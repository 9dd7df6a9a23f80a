/*
 * Reads a fixed count of hex digits into a 32-bit value, most significant first, and fails at the
 * first character HexDigitValue rejects.
 */
#include "debug/gdbhex.h"

#include "common/hex_digit.h"

int GDBParseHexU32(const char *text, uint32_t digits, uint32_t *out)
{
    if (!text || digits < 1 || digits > 8)
        return -1;
    uint32_t v = 0;
    for (uint32_t i = 0; i < digits; i++) {
        const int d = HexDigitValue(text[i]);
        if (d < 0)
            return -1;
        v = (v << 4) | (uint32_t)d;
    }
    if (out)
        *out = v;
    return (int)digits;
}
