// BTST, BCHG, BCLR and BSET in their dynamic and static forms, and MOVEP,
// run through the installed handler set and the unchecked one.
#include "tests/core/m68k/instr_case.h"

using namespace m68ktest;
using namespace m68ktest::instr_case;

namespace {

// Each InstrCase gives, in order: a label, the instruction words, the registers and memory to
// load, the flags going in, the cycle count, how far pc moves, the registers and memory expected
// afterwards, and the flags expected out. Registers are given by index, with 8-15 the address
// registers.
class BitsTest : public InstrTest, public ::testing::WithParamInterface<InstrCase> {};

TEST_P(BitsTest, Operation) { check(GetParam()); }

// The dynamic bit number is taken modulo 32 on a data register and modulo 8 in memory, so D1 = 33
// tests bit 1 of D0 and D1 = 9 sets bit 1 of a byte. The static word is masked the same way, so
// 0xFF1F gives bit 31. Of the flags, only Z changes, set when the tested bit was clear. MOVEP
// moves one byte to every second address and leaves the 0xEE bytes between untouched. Cases are
// named by index because their labels contain characters gtest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitsTest,
    ::testing::Values(
        InstrCase{ "BTST D1,D0 with D1 = 33 tests bit 1 (set)", { 0x0300 }, { { 1, 33 }, { 0, 0x00000002 } }, {},
                   X | N | Z | V | C, 6, 2, {}, {}, X | N | V | C },
        InstrCase{ "BTST D1,D0 with D1 = 33 tests bit 1 (clear)", { 0x0300 }, { { 1, 33 }, { 0, 0xFFFFFFFD } }, {}, 0,
                   6, 2, {}, {}, Z },
        InstrCase{ "BSET D1,(A0) with D1 = 9 sets bit 1", { 0x03D0 }, { { 1, 9 }, { 8, 0x3000 } },
                   { { 0x3000, 1, 0x00 } }, 0, 12, 2, {}, { { 0x3000, 1, 0x02 } }, Z },
        InstrCase{ "BCHG #7,(A7)+ adds 2 to A7", { 0x085F, 0x0007 }, {}, { { 0x8000, 1, 0x80 } }, Z, 16, 4,
                   { { 15, 0x8002 } }, { { 0x8000, 1, 0x00 } }, 0 },
        InstrCase{ "BCHG #7,(A6)+ adds 1 to A6", { 0x085E, 0x0007 }, { { 14, 0x3000 } }, { { 0x3000, 1, 0x00 } }, 0,
                   16, 4, { { 14, 0x3001 } }, { { 0x3000, 1, 0x80 } }, Z },
        InstrCase{ "BCLR #20,D0 returns 14", { 0x0880, 0x0014 }, { { 0, 0xFFFFFFFF } }, {}, Z, 14, 4,
                   { { 0, 0xFFEFFFFF } }, {}, 0 },
        InstrCase{ "BCLR #3,D0 returns 12", { 0x0880, 0x0003 }, { { 0, 0 } }, {}, 0, 12, 4, {}, {}, Z },
        InstrCase{ "BCLR D1,D0 with D1 = 48 is bit 16, returns 10", { 0x0380 }, { { 1, 48 }, { 0, 0x00010001 } }, {},
                   0, 10, 2, { { 0, 0x00000001 } }, {}, 0 },
        InstrCase{ "BCLR D1,D0 with D1 = 3 returns 8", { 0x0380 }, { { 1, 3 }, { 0, 0xFFFFFFFF } }, {}, Z, 8, 2,
                   { { 0, 0xFFFFFFF7 } }, {}, 0 },
        InstrCase{ "BCLR D1,D0 with D1 = 20 returns 10", { 0x0380 }, { { 1, 20 }, { 0, 0 } }, {}, 0, 10, 2, {}, {}, Z },
        InstrCase{ "BSET #7,(A7)+ adds 2 to A7", { 0x08DF, 0x0007 }, {}, { { 0x8000, 1, 0x01 } }, 0, 16, 4,
                   { { 15, 0x8002 } }, { { 0x8000, 1, 0x81 } }, Z },
        InstrCase{ "BSET #7,(A6)+ adds 1 to A6", { 0x08DE, 0x0007 }, { { 14, 0x3000 } }, { { 0x3000, 1, 0x80 } }, Z,
                   16, 4, { { 14, 0x3001 } }, { { 0x3000, 1, 0x80 } }, 0 },
        InstrCase{ "BTST #3,#$08 clears Z, advances pc by 6 and returns 12", { 0x083C, 0x0003, 0x0008 }, {}, {}, Z, 12,
                   6, {}, {}, 0 },
        InstrCase{ "BCLR D1,D0 with D1 = 15 returns 8", { 0x0380 }, { { 1, 15 }, { 0, 0x00008000 } }, {}, 0, 8, 2,
                   { { 0, 0 } }, {}, 0 },
        InstrCase{ "BSET #31,D2 (static register form at the maximum)", { 0x08C2, 0xFF1F }, { { 2, 0 } }, {}, N, 12, 4,
                   { { 2, 0x80000000 } }, {}, N | Z },
        InstrCase{ "BCHG D3,D4 with bit 0 (register form at the maximum)", { 0x0744 }, { { 3, 0 }, { 4, 1 } }, {}, 0, 8,
                   2, { { 4, 0 } }, {}, 0 },
        InstrCase{ "BTST #0,#1 clears Z and advances pc by 6", { 0x083C, 0x0000, 0xAA01 }, {}, {}, Z, 12, 6, {}, {}, 0 },
        InstrCase{ "BTST D5,#imm reads the byte at pc + 3", { 0x0B3C, 0x0080 }, { { 5, 15 } }, {}, 0, 8, 4, {}, {}, 0 },
        InstrCase{ "BSET D0,(d16,PC) rewrites the PC-relative byte", { 0x01FA, 0x0010 }, { { 0, 4 } },
                   { { 0x2012, 1, 0x01 } }, 0, 16, 4, {}, { { 0x2012, 1, 0x11 } }, Z },
        InstrCase{ "BCLR #1,(d8,PC,A0.L)", { 0x08BB, 0x0001, 0x8804 }, { { 8, 0x1004 } }, { { 0x300C, 1, 0x03 } }, 0, 22,
                   6, {}, { { 0x300C, 1, 0x01 } }, 0 },
        InstrCase{ "BCHG D1,(A0) at an odd address never faults", { 0x0350 }, { { 1, 8 }, { 8, 0x3001 } },
                   { { 0x3001, 1, 0xFE } }, 0, 12, 2, {}, { { 0x3001, 1, 0xFF } }, Z },
        InstrCase{ "BSET #9,-(A7) takes the byte 2 below A7, bit 1", { 0x08E7, 0x0009 }, {}, { { 0x7FFE, 1, 0x00 } },
                   0, 18, 4, { { 15, 0x7FFE } }, { { 0x7FFE, 1, 0x02 } }, Z },
        InstrCase{ "BTST #2,(xxx).L", { 0x0839, 0x0002, 0x0000, 0x3001 }, {}, { { 0x3001, 1, 0x04 } }, Z, 20, 8, {}, {},
                   0 },
        InstrCase{ "MOVEP.L D0,(0,A0) writes A0, +2, +4, +6 only", { 0x01C8, 0x0000 },
                   { { 0, 0x11223344 }, { 8, 0x3000 } }, { { 0x3000, 4, 0xEEEEEEEE }, { 0x3004, 4, 0xEEEEEEEE } }, Z, 24,
                   4, {}, { { 0x3000, 4, 0x11EE22EE }, { 0x3004, 4, 0x33EE44EE } }, Z },
        InstrCase{ "MOVEP.W (1,A0),D0 reads the odd bytes, keeps D0's upper word", { 0x0108, 0x0001 },
                   { { 0, 0xCAFEBABE }, { 8, 0x3000 } }, { { 0x3000, 4, 0xEE12EE34 } }, 0, 16, 4, { { 0, 0xCAFE1234 } },
                   {}, 0 },
        InstrCase{ "MOVEP.L (-1,A1),D7 from an odd address", { 0x0F49, 0xFFFF }, { { 9, 0x3002 } },
                   { { 0x3000, 4, 0xEE01EE02 }, { 0x3004, 4, 0xEE03EE04 } }, 0, 24, 4, { { 7, 0x01020304 } }, {}, 0 },
        InstrCase{ "MOVEP.W D6,(2,A7)", { 0x0D8F, 0x0002 }, { { 6, 0x0000ABCD } }, { { 0x8002, 4, 0 } }, 0, 16, 4, {},
                   { { 0x8002, 4, 0xAB00CD00 } }, 0 }),
    [](const ::testing::TestParamInfo<InstrCase> &i) { return "case" + std::to_string(i.index); });

// The published bit-manipulation times over every destination mode, with
// BCHG and BSET on a register at their maximum and BCLR by the bit number.
TEST_F(InstrTest, BitCyclesPerDestinationMode)
{
    // One row per destination mode. modeReg is the mode and register field in octal, ext holds the
    // extension words that follow, and dyn and sta hold the cycle counts in BTST, BCHG, BCLR, BSET
    // order. The Dn row uses bit 3, so BCLR gets its below-16 count. A 0 marks a form that must
    // decode as illegal, as BCHG, BCLR and BSET do with an immediate destination.
    const struct {
        const char *name;
        uint16_t modeReg;
        std::vector<uint16_t> ext;
        int dyn[4], sta[4];  // BTST, BCHG, BCLR, BSET; 0 = no such form
    } modes[] = {
        { "Dn (bit 3)", 000, {}, { 6, 8, 8, 8 }, { 10, 12, 12, 12 } },
        { "(An)", 020, {}, { 8, 12, 12, 12 }, { 12, 16, 16, 16 } },
        { "(An)+", 030, {}, { 8, 12, 12, 12 }, { 12, 16, 16, 16 } },
        { "-(An)", 040, {}, { 10, 14, 14, 14 }, { 14, 18, 18, 18 } },
        { "(d16,An)", 050, { 0x10 }, { 12, 16, 16, 16 }, { 16, 20, 20, 20 } },
        { "(d8,An,Xn)", 060, { 0x10 }, { 14, 18, 18, 18 }, { 18, 22, 22, 22 } },
        { "(xxx).W", 070, { 0x3000 }, { 12, 16, 16, 16 }, { 16, 20, 20, 20 } },
        { "(xxx).L", 071, { 0, 0x3000 }, { 16, 20, 20, 20 }, { 20, 24, 24, 24 } },
        { "(d16,PC)", 072, { 0x10 }, { 12, 16, 16, 16 }, { 16, 20, 20, 20 } },
        { "(d8,PC,Xn)", 073, { 0x10 }, { 14, 18, 18, 18 }, { 18, 22, 22, 22 } },
        { "#imm", 074, { 0x0001 }, { 8, 0, 0, 0 }, { 12, 0, 0, 0 } },
    };
    // Every mode, operation and form runs through both handler tables.
    for (HandlerTable table : kBothTables) {
        SCOPED_TRACE(tableName(table));
        for (const auto &m : modes) {
            for (int op = 0; op < 4; op++) {
                for (bool isStatic : { false, true }) {
                    const int want = isStatic ? m.sta[op] : m.dyn[op];
                    // op << 6 puts the operation in bits 7-6. For example, static BSET on (A2) is
                    // 0x0800 | 0xC0 | 020 | 2 = 0x08D2. Modes 070 and up keep their register field
                    // as given, because that field picks the absolute, PC-relative or immediate
                    // variant.
                    const uint16_t opcode = uint16_t((isStatic ? 0x0800 : 0x0300) | op << 6 | m.modeReg |
                                                     (m.modeReg < 070 ? 2 : 0));  // D1 or #3; A2 / D2
                    SCOPED_TRACE(testing::Message() << std::hex << opcode << " " << m.name);
                    // A form with no count must have no handler in this table.
                    if (!want) {
                        EXPECT_EQ(tableOf(table)[opcode], IllegalOpcode);
                        continue;
                    }
                    SetUp();
                    // D1 = 3 makes the dynamic bit number match the static #3, and A2 = 0x3000
                    // gives the address modes their base.
                    regs.reg[1] = 3;
                    regs.reg[10] = 0x3000;
                    std::vector<uint16_t> words = { opcode };
                    // The static form's bit-number word comes first, then the destination's
                    // extension words.
                    if (isStatic)
                        words.push_back(3);
                    words.insert(words.end(), m.ext.begin(), m.ext.end());
                    for (size_t i = 0; i < words.size(); i++)
                        testbus::poke16(kPc + 2 * uint32_t(i), words[i]);
                    // The returned count and CurrentInstrCycles must both match the row.
                    EXPECT_EQ(tableOf(table)[opcode](opcode), want);
                    EXPECT_EQ(CurrentInstrCycles, want);
                    // The four operations take consecutive family numbers starting at 21, in BTST,
                    // BCHG, BCLR, BSET order.
                    EXPECT_EQ(OpcodeFamily, 21 + op);
                    // pc must step past the opcode and every extension word, 2 bytes each.
                    EXPECT_EQ(regs.pc, kPc + 2 * uint32_t(words.size()));
                }
            }
        }
    }
}

// The memory forms read the byte, then write it back: the installed set after
// pc moved on, the unchecked set with pc still on the instruction. The static
// form's bit-number word comes before the destination's words.
TEST_F(InstrTest, BitChangeAccessOrder)
{
    for (HandlerTable table : kBothTables) {
        SCOPED_TRACE(tableName(table));
        SetUp();
        testbus::pokeWords(kPc, { 0x0868, 0x0100, 0x0010 });  // BCHG #$100 (bit 0),(16,A0)
        regs.reg[8] = 0x3000;
        // The bit-number word 0x0100 names bit 0, because a memory destination uses only bits 2-0.
        // BCHG therefore turns 0x40 into 0x41.
        testbus::poke8(0x3010, 0x40);
        // Turns on the bus log that expectAccesses compares against.
        testbus::recording = true;
        EXPECT_EQ(tableOf(table)[0x0868](0x0868), 20);
        // Each entry is the address, size, write flag, value and pc seen at that access. Both
        // extension words are fetched, at kPc + 2 and kPc + 4, before the byte at A0 + 16 = 0x3010
        // is read.
        expectAccesses({
            { kPc + 2, 2, false, 0x0100, kPc },
            { kPc + 4, 2, false, 0x0010, kPc },
            { 0x3010, 1, false, 0x40, kPc },
            { 0x3010, 1, true, 0x41, table == HandlerTable::Installed ? kPc + 6 : kPc },
        });
    }
}

} // namespace
