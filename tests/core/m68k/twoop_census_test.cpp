// The two-operand families of lines 8, 9, B, C and D (ADD, SUB, CMP, AND, OR,
// EOR with their A, X and M forms) and EXG all run generated handlers: per
// family and per line.
#include <map>

#include "tests/core/m68k/handler_fixture.h"

using namespace m68ktest;

namespace {

class TwoOperandCensus : public HandlerTest {};

TEST_F(TwoOperandCensus, EveryGroupHasItsRealHandler)
{
    // Groups of each family in lines 8 to D (the immediate and quick forms of
    // lines 0 and 5 are other handlers).
    const std::map<int, int> families = {
        { i_OR, 54 }, { i_AND, 54 }, { i_EOR, 24 }, { i_SUB, 56 }, { i_SUBA, 24 }, { i_SUBX, 6 },
        { i_ADD, 56 }, { i_ADDA, 24 }, { i_ADDX, 6 }, { i_CMP, 35 }, { i_CMPA, 24 }, { i_CMPM, 3 },
        { i_EXG, 3 },
    };
    // Line 8: OR (DIVU, DIVS, SBCD are the rest of its 78); line C: AND and EXG
    // (MULU, MULS, ABCD the rest of its 81); lines 9, B and D entirely.
    const std::map<uint32_t, int> lines = { { 0x8, 54 }, { 0x9, 86 }, { 0xB, 86 }, { 0xC, 57 }, { 0xD, 86 } };

    std::map<int, int> perFamily;
    std::map<uint32_t, int> perLine;
    for (int row = 0; op_smalltbl_5_ff[row].handler; row++) {
        const uint32_t op = op_smalltbl_5_ff[row].opcode;
        const uint32_t line = op >> 12;
        const int mnemonic = table68k[op].mnemonic;
        if (line < 8 || line > 0xD || !families.count(mnemonic))
            continue;
        SCOPED_TRACE(lookuptab[mnemonic].name);
        expectGeneratedHandler(op);
        perFamily[mnemonic]++;
        perLine[line]++;
    }
    for (const auto &[mnemonic, n] : families)
        EXPECT_EQ(perFamily[mnemonic], n) << lookuptab[mnemonic].name;
    for (const auto &[line, n] : lines)
        EXPECT_EQ(perLine[line], n) << "line " << std::hex << line;
}

} // namespace
