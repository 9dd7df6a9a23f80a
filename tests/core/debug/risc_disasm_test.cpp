// GPU and DSP disassembly lines: one row per operand form, each written as
// the instruction set decodes that form, and the line read from memory.
#include "debug/risc_disasm.h"

#include "chips/dsp.h"
#include "chips/gpu.h"
#include "tests/support/jrisc.h"
#include "tests/support/machine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One disassembly case: the word jrisc::Word builds from op, s and d, decoded for one target, and
// the text expected after the address and word columns.
struct DisasmRow
{
    const char *rule;  // the decoding rule the row shows
    // 1 for the GPU and 2 for the DSP, as the rows named for one chip and the reads from
    // GPU_RAM_BASE and DSP_RAM_BASE use them. The same op can decode differently per target: op 62
    // is sat24 with 1 and illegal with 2.
    int target;
    uint32_t op, s, d;
    const char *mnemonic, *operands;
};

// Quick fields are 5 bits: s 16 in cmpq reads as -16, and addq or shlq with s 0 mean 32. For shlq,
// s 8 shows as #24 because it shifts by 32 - 8. A jr offset counts words from the next
// instruction: s 31 is -1, so $F03000 + 2 - 2 = $F03000, and s 15 gives $F03002 + 30 = $F03020.
// The d field of jump and jr is the condition.
const DisasmRow kDisasmRows[] = {
    {"two registers, source first", 1, 0, 1, 2, "add", " r1, r2"},
    {"quick value 0 means 32", 1, 2, 0, 3, "addq", " #32, r3"},
    {"quick value", 1, 7, 5, 3, "subqt", " #5, r3"},
    {"moveq loads n itself", 1, 35, 0, 3, "moveq", " #0, r3"},
    {"moveq is not sign-extended", 2, 35, 31, 3, "moveq", " #31, r3"},
    {"cmpq is signed", 1, 31, 16, 3, "cmpq", " #-16, r3"},
    {"cmpq positive", 2, 31, 15, 3, "cmpq", " #15, r3"},
    {"shlq shifts by 32 - n", 1, 24, 8, 3, "shlq", " #24, r3"},
    {"shlq with n 0 shifts by 32", 1, 24, 0, 3, "shlq", " #32, r3"},
    {"shrq shifts by q", 1, 25, 0, 3, "shrq", " #32, r3"},
    {"sharq shifts by q", 2, 27, 4, 3, "sharq", " #4, r3"},
    {"rorq rotates by q", 1, 29, 0, 3, "rorq", " #32, r3"},
    {"btst takes a bit number", 1, 13, 7, 3, "btst", " #7, r3"},
    {"bset bit 0", 1, 14, 0, 3, "bset", " #0, r3"},
    {"bclr bit 31", 2, 15, 31, 3, "bclr", " #31, r3"},
    {"neg has one operand", 1, 8, 9, 3, "neg", " r3"},
    {"not has one operand", 2, 12, 9, 3, "not", " r3"},
    {"abs has one operand", 1, 22, 9, 3, "abs", " r3"},
    {"resmac writes rd only", 1, 19, 0, 3, "resmac", " r3"},
    {"GPU sat8", 1, 32, 0, 3, "sat8", " r3"},
    {"GPU sat24", 1, 62, 0, 3, "sat24", " r3"},
    {"move pc writes rd", 1, 51, 0, 3, "move pc", " r3"},
    {"nop has no operand", 1, 57, 0, 0, "nop", ""},
    {"DSP illegal has no operand", 2, 62, 0, 0, "illegal", ""},
    {"load from (rs)", 1, 41, 1, 2, "load", " (r1), r2"},
    {"GPU loadp", 1, 42, 1, 2, "loadp", " (r1), r2"},
    {"(r14+n) with n 0 means 32", 1, 43, 0, 2, "load(r14+n)", " (r14+32), r2"},
    {"(r15+n)", 2, 44, 3, 2, "load(r15+n)", " (r15+3), r2"},
    {"(r14+rn)", 1, 58, 5, 2, "load(r14+rn)", " (r14+r5), r2"},
    {"store of rd to (rs)", 1, 47, 1, 2, "store", " r2, (r1)"},
    {"storeb", 2, 45, 1, 2, "storeb", " r2, (r1)"},
    {"GPU storep", 1, 48, 1, 2, "storep", " r2, (r1)"},
    {"store to (r14+n)", 1, 49, 2, 6, "store(r14+n)", " r6, (r14+2)"},
    {"store to (r15+rn)", 2, 61, 7, 6, "store(r15+rn)", " r6, (r15+r7)"},
    {"jump always", 1, 52, 4, 0, "jump", " T, (r4)"},
    {"jump on zero", 2, 52, 4, 2, "jump", " Z, (r4)"},
    {"jr back one word", 1, 53, 31, 1, "jr", " NZ, -1 -> $F03000"},
    {"jr forward", 1, 53, 15, 8, "jr", " C, +15 -> $F03020"},
    {"mmult", 1, 54, 1, 2, "mmult", " r1, r2"},
    {"GPU pack", 1, 63, 0, 3, "pack", " r3"},
    {"GPU unpack", 1, 63, 1, 3, "unpack", " r3"},
    {"DSP subqmod is quick", 2, 32, 0, 3, "subqmod", " #32, r3"},
    {"DSP addqmod is quick", 2, 63, 2, 3, "addqmod", " #2, r3"},
    {"DSP sat16s", 2, 33, 0, 3, "sat16s", " r3"},
    {"DSP sat32s", 2, 42, 0, 3, "sat32s", " r3"},
    {"DSP mirror", 2, 48, 0, 3, "mirror", " r3"},
};

TEST(RiscDisasmTest, OperandsAsTheInstructionSetDecodesThem)
{
    for (const DisasmRow &r : kDisasmRows) {
        SCOPED_TRACE(r.rule);
        char text[128];
        const uint16_t word = jrisc::Word(r.op, r.s, r.d);
        // Every row is a single 16-bit word, so the formatter reports 2 bytes consumed.
        EXPECT_EQ(GDBDisasmRiscFormat(r.target, 0xF03000, word, 0, text, sizeof text), 2u);
        char expected[128];
        snprintf(expected, sizeof expected, "$F03000: %04X  %-14s%s", word, r.mnemonic, r.operands);
        std::string line = expected;
        // The mnemonic column is padded to 14 characters, and rows without operands such as nop
        // leave that padding at the end, so it is trimmed before comparing.
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_EQ(std::string(text), line);
    }
}

TEST(RiscDisasmTest, LineLayout)
{
    char text[128];
    // The same columns at another address: the hex word, two spaces, then the mnemonic padded to
    // 14.
    GDBDisasmRiscFormat(2, 0xF1B0A2, jrisc::Word(35, 7, 12), 0, text, sizeof text);
    EXPECT_STREQ(text, "$F1B0A2: 8CEC  moveq          #7, r12");
    // movei takes its 32-bit value from the fourth argument and reports 6 bytes: the opcode word
    // plus two words of value.
    EXPECT_EQ(GDBDisasmRiscFormat(1, 0xF03010, jrisc::Word(38, 0, 5), 0x12345678, text, sizeof text), 6u);
    EXPECT_STREQ(text, "$F03010: 9805  movei          #$12345678, r5");
    // A capacity of 12 leaves 11 characters and the terminator, which cuts the word column in
    // half.
    GDBDisasmRiscFormat(1, 0xF03010, jrisc::Word(57, 0, 0), 0, text, 12);
    EXPECT_STREQ(text, "$F03010: E4") << "cut to the capacity";
}

TEST(RiscDisasmTest, ConditionTexts)
{
    // Bits 1 and 2 print NZ and Z. Bits 4 and 8 print NC and C, or NN and N when bit 16 is also
    // set, so 31 reads NZ Z NN N. Bit 16 with neither 4 nor 8 has no name and prints as cc16.
    const std::pair<uint32_t, const char *> rows[] = {
        {0, "T"},  {1, "NZ"},   {2, "Z"},       {4, "NC"},    {8, "C"},           {20, "NN"},
        {24, "N"}, {5, "NZ NC"}, {25, "NZ N"}, {16, "cc16"}, {31, "NZ Z NN N"}, {3, "NZ Z"},
    };
    for (const auto &[cc, text] : rows) {
        char out[16];
        GDBDisasmCC(cc, out, sizeof out);
        EXPECT_STREQ(out, text) << cc;
    }
}

class RiscDisasmReadTest : public machinetest::MachineTest
{
};

TEST_F(RiscDisasmReadTest, ReadsTheInstructionAsTheProcessorSeesMemory)
{
    // Assembled for the address it is written to, GPU_RAM_BASE + 0x20 through gpu_ram_8 + 0x20, so
    // the reader finds the bytes where the listing says they are.
    jrisc::Program gpu(GPU_RAM_BASE + 0x20);
    gpu.movei(0xCAFEF00D, 9).nop();
    gpu.writeTo(gpu_ram_8 + 0x20);
    char text[64];
    uint32_t bytes = 0;
    // 1 means a line was made. The 32-bit value is read from the bytes after the opcode, giving 6
    // bytes, so the next instruction starts at 0x26.
    ASSERT_EQ(GDBDisasmRisc(1, GPU_RAM_BASE + 0x20, text, sizeof text, &bytes), 1);
    EXPECT_STREQ(text, "$F03020: 9809  movei          #$CAFEF00D, r9");
    EXPECT_EQ(bytes, 6u);
    ASSERT_EQ(GDBDisasmRisc(1, GPU_RAM_BASE + 0x26, text, sizeof text, &bytes), 1);
    EXPECT_STREQ(text, "$F03026: E400  nop");
    EXPECT_EQ(bytes, 2u);

    jrisc::Program dsp(DSP_RAM_BASE + 0x10);
    dsp.op(62, 0, 0);
    dsp.writeTo(dsp_ram_8 + 0x10);
    // With capacity 10 the line stops at 8 characters, two less than the capacity, where the
    // formatter above kept capacity - 1. A null byte count is accepted.
    ASSERT_EQ(GDBDisasmRisc(2, DSP_RAM_BASE + 0x10, text, 10, nullptr), 1);
    EXPECT_STREQ(text, "$F1B010:") << "at most capacity - 2 characters";

    // 0 for targets other than 1 and 2, for a capacity of 1 and for a null buffer.
    EXPECT_EQ(GDBDisasmRisc(0, GPU_RAM_BASE, text, sizeof text, &bytes), 0);
    EXPECT_EQ(GDBDisasmRisc(3, GPU_RAM_BASE, text, sizeof text, &bytes), 0);
    EXPECT_EQ(GDBDisasmRisc(1, GPU_RAM_BASE, text, 1, &bytes), 0);
    EXPECT_EQ(GDBDisasmRisc(1, GPU_RAM_BASE, nullptr, 64, &bytes), 0);
}

}  // namespace
