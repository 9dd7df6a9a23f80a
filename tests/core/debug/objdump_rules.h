// Debian's m68k-linux-gnu-objdump as a second opinion on the 68000
// disassembler: its listing read instruction by instruction, and the
// deliberate differences between its spelling and ours, as rules that turn
// its text into the text we print.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace dasm_test {

// One instruction of objdump's listing.
struct ObjdumpInsn
{
    uint32_t address = 0;
    std::vector<uint8_t> bytes;  // the instruction's bytes, continuation lines included
    std::string text;            // mnemonic and operands as objdump prints them
};

// Runs objdump over a flat big-endian 68000 binary loaded at `base` and reads
// its listing; false (with `error` set) when it could not be run. A `stop`
// above `start` lists only the instructions that start in [start, stop).
bool objdumpListing(const std::string &objdump, const std::string &binary, uint32_t base,
                    std::vector<ObjdumpInsn> *out, std::string *error, uint32_t start = 0, uint32_t stop = 0);

// objdump's text rewritten into ours by the rules of objdump_rules.cpp.
std::string rewriteObjdump(const ObjdumpInsn &insn);

}  // namespace dasm_test
