// Flat 68000 binaries assembled at build time (tests/CMakeLists.txt,
// corvane_m68k_test_program) and loaded into the test bus.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/core/m68k/testbus.h"
#include "tests/support/test_paths.h"

namespace m68ktest {

inline std::string programPath(const char *name) { return std::string(testpaths::kM68kPrograms) + "/" + name + ".bin"; }

// Reads the program; empty when it was not built.
inline std::vector<uint8_t> readProgram(const char *name)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(programPath(name).c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

inline void loadProgram(const std::vector<uint8_t> &bytes, uint32_t at)
{
    for (size_t i = 0; i < bytes.size(); i++)
        testbus::poke8(at + uint32_t(i), bytes[i]);
}

// Skips the calling test when the program is missing.
#define M68K_LOAD_PROGRAM_OR_SKIP(var, name)                                                                      \
    const std::vector<uint8_t> var = ::m68ktest::readProgram(name);                                              \
    if (var.empty())                                                                                             \
        GTEST_SKIP() << "68000 test program " << ::m68ktest::programPath(name)                                   \
                     << " was not built (needs m68k-linux-gnu-as and m68k-linux-gnu-objcopy at configure time)"

} // namespace m68ktest
