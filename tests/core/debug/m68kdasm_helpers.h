// Instruction words through the 68000 disassembler's raw entry point, for
// the disassembler's tests.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "debug/cx_m68kdasm.h"

namespace dasm_test {

// The words in memory order, big-endian.
inline std::vector<uint8_t> DasmBytes(const std::vector<uint16_t> &words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(uint8_t(w >> 8));
        bytes.push_back(uint8_t(w));
    }
    return bytes;
}

// The text of the instruction at the start of `words`, its length in `length`.
inline std::string DasmRaw(const std::vector<uint16_t> &words, uint32_t address, uint32_t *length,
                           uint32_t cpuType = CX_DASM_CPU_68000)
{
    const std::vector<uint8_t> bytes = DasmBytes(words);
    char out[CX_DASM_TEXT_SIZE] = "";
    *length = cx_dasm_m68k_disassemble_raw(out, address, bytes.data(), nullptr, cpuType, bytes.size());
    return out;
}

}  // namespace dasm_test
