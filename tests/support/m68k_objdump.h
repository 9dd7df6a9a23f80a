// Where Debian's m68k-linux-gnu-objdump (package binutils-m68k-linux-gnu) is,
// for the tests that hold 68000 decoding against it; "" when it is missing.
#pragma once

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
