// Where Debian's m68k-linux-gnu-objdump (package binutils-m68k-linux-gnu) is,
// for the tests that hold 68000 decoding against it; "" when it is missing.
#pragma once

#include <stdint.h>
#include <unistd.h>

#include <string>

inline std::string FindM68kObjdump()
{
    const char *candidates[] = { "/usr/bin/m68k-linux-gnu-objdump", "/usr/local/bin/m68k-linux-gnu-objdump" };
    for (const char *c : candidates)
        if (access(c, X_OK) == 0)
            return c;
    return "";
}

// Whether a 16-bit opcode word is in the class a pattern names: 16 bits from
// bit 15, each 0, 1 or . for either; blanks are ignored ("0100 1010 ..00 1...").
inline bool OpcodePatternMatches(const char *pattern, uint32_t word)
{
    int bit = 15;
    for (const char *p = pattern; *p; p++) {
        if (*p == ' ')
            continue;
        const uint32_t b = (word >> bit) & 1;
        if ((*p == '0' && b) || (*p == '1' && !b))
            return false;
        bit--;
    }
    return true;
}
