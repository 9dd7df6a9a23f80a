// ADDQ, SUBQ, Scc and DBcc (opcode line 5), run through both handler sets;
// the address errors through the installed set.
#include "tests/core/m68k/instr_case.h"

using namespace m68ktest;
using namespace m68ktest::instr_case;

namespace {

class QuickTest : public InstrTest, public ::testing::WithParamInterface<InstrCase> {};

// Each InstrCase from the list below is passed whole to check, so every row becomes its own test.
// Read off the rows, the fields are: description, opcode words, registers in as (index, value),
// memory in as (address, size, value), CCR in, cycles, pc change, registers out, memory out and
// CCR out. For example, DBF with displacement $FFF0 branches to pc + 2 - 16, which is written as a
// change of uint32_t(-14).
TEST_P(QuickTest, Operation) { check(GetParam()); }

// Names are case0, case1 and so on by position, so adding a row in the middle renames every later
// case. Two rows worth tracing: $556A - 8 is $5562, which is SUBQ.W #2,-(A2). In the indexed
// ADDQ.W, extension $1802 selects D1.L with d8 = 2, so the operand is at $3000 + $10 + 2 = $3012.
// The A7 cases start from the fixture's stack value, which goes from $8000 to $7FF8 for SUBQ.L #8.
// A byte (A7)+ steps A7 by 2, while A6 steps by 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuickTest,
    ::testing::Values(
        InstrCase{ "ADDQ.W #1,A0 carries into the upper word, no flags", { 0x5248 }, { { 8, 0x0000FFFF } }, {},
                   X | N | Z | V | C, 8, 2, { { 8, 0x00010000 } }, {}, X | N | Z | V | C },
        InstrCase{ "SUBQ.L #8,A7 on the whole register", { 0x518F }, {}, {}, 0, 8, 2, { { 15, 0x7FF8 } }, {}, 0 },
        InstrCase{ "SUBQ.W #1,A1 borrows from the upper word", { 0x5349 }, { { 9, 0x00010000 } }, {}, Z, 8, 2,
                   { { 9, 0x0000FFFF } }, {}, Z },
        InstrCase{ "$5000 is ADDQ.B #8,D0", { 0x5000 }, { { 0, 0x11111101 } }, {}, X | Z, 4, 2,
                   { { 0, 0x11111109 } }, {}, 0 },
        InstrCase{ "SUBQ.B #1,D0 on 0 gives $FF with C, X and N", { 0x5300 }, { { 0, 0xABCDEF00 } }, {}, Z | V, 4, 2,
                   { { 0, 0xABCDEFFF } }, {}, X | N | C },
        InstrCase{ "ADDQ.W #1 on $7FFF overflows", { 0x5240 }, { { 0, 0x00007FFF } }, {}, X | C, 4, 2,
                   { { 0, 0x00008000 } }, {}, N | V },
        InstrCase{ "ADDQ.L #1 on $7FFFFFFF overflows", { 0x5281 }, { { 1, 0x7FFFFFFF } }, {}, X | C | Z, 8, 2,
                   { { 1, 0x80000000 } }, {}, N | V },
        InstrCase{ "ADDQ.L #3,D7 carries out", { 0x5687 }, { { 7, 0xFFFFFFFE } }, {}, 0, 8, 2, { { 7, 0x00000001 } },
                   {}, X | C },
        InstrCase{ "ADDQ.L #1,(A0)+", { 0x5298 }, { { 8, 0x3000 } }, { { 0x3000, 4, 0x0000FFFF } }, 0, 20, 2,
                   { { 8, 0x3004 } }, { { 0x3000, 4, 0x00010000 } }, 0 },
        InstrCase{ "SUBQ.W #2,-(A2)", { 0x556A - 0x0008 }, { { 10, 0x3002 } }, { { 0x3000, 2, 0x0002 } }, X | N, 14,
                   2, { { 10, 0x3000 } }, { { 0x3000, 2, 0x0000 } }, Z },
        InstrCase{ "ADDQ.B #1,(A7)+ steps A7 by 2", { 0x521F }, {}, { { 0x8000, 1, 0x7F } }, 0, 12, 2,
                   { { 15, 0x8002 } }, { { 0x8000, 1, 0x80 } }, N | V },
        InstrCase{ "SUBQ.B #1,(A6)+ steps A6 by 1", { 0x531E }, { { 14, 0x3001 } }, { { 0x3001, 1, 0x01 } }, N, 12, 2,
                   { { 14, 0x3002 } }, { { 0x3001, 1, 0x00 } }, Z },
        InstrCase{ "ADDQ.W #4,(d8,A0,D1.L)", { 0x5870, 0x1802 }, { { 8, 0x3000 }, { 1, 0x00000010 } },
                   { { 0x3012, 2, 0xFFFE } }, 0, 18, 4, {}, { { 0x3012, 2, 0x0002 } }, X | C },
        InstrCase{ "SUBQ.L #1,(xxx).L", { 0x53B9, 0x0000, 0x3000 }, {}, { { 0x3000, 4, 0x80000000 } }, 0, 28, 6, {},
                   { { 0x3000, 4, 0x7FFFFFFF } }, V },
        InstrCase{ "ST D0 returns 6", { 0x50C0 }, { { 0, 0x12345600 } }, {}, 0, 6, 2, { { 0, 0x123456FF } }, {}, 0 },
        InstrCase{ "SF D0 returns 4", { 0x51C0 }, { { 0, 0x123456AA } }, {}, X | N | Z | V | C, 4, 2,
                   { { 0, 0x12345600 } }, {}, X | N | Z | V | C },
        InstrCase{ "SEQ D3 with Z set", { 0x57C3 }, { { 3, 0 } }, {}, Z, 6, 2, { { 3, 0xFF } }, {}, Z },
        InstrCase{ "SEQ (A0) with Z set writes $FF, 12", { 0x57D0 }, { { 8, 0x3001 } }, { { 0x3001, 1, 0x5A } }, Z,
                   12, 2, {}, { { 0x3001, 1, 0xFF } }, Z },
        InstrCase{ "SEQ (A0) with Z clear writes 0, 12", { 0x57D0 }, { { 8, 0x3001 } }, { { 0x3001, 1, 0x5A } }, 0,
                   12, 2, {}, { { 0x3001, 1, 0x00 } }, 0 },
        InstrCase{ "SNE (A7)+ steps A7 by 2", { 0x56DF }, {}, { { 0x8000, 1, 0x00 } }, 0, 12, 2, { { 15, 0x8002 } },
                   { { 0x8000, 1, 0xFF } }, 0 },
        InstrCase{ "SHI -(A1)", { 0x52E1 }, { { 9, 0x3001 } }, {}, 0, 14, 2, { { 9, 0x3000 } },
                   { { 0x3000, 1, 0xFF } }, 0 },
        InstrCase{ "SLS (16,A0)", { 0x53E8, 0x0010 }, { { 8, 0x3000 } }, {}, 0, 16, 4, {}, { { 0x3010, 1, 0x00 } },
                   0 },
        InstrCase{ "SGE (xxx).L", { 0x5CF9, 0x0000, 0x3000 }, {}, { { 0x3000, 1, 0x11 } }, N | V, 20, 6, {},
                   { { 0x3000, 1, 0xFF } }, N | V },
        InstrCase{ "SGE D1 with N = V = 1 is true", { 0x5CC1 }, { { 1, 0 } }, {}, N | V, 6, 2, { { 1, 0xFF } }, {},
                   N | V },
        InstrCase{ "SGT D1 with Z = 1 is false", { 0x5EC1 }, { { 1, 0xFF } }, {}, Z, 4, 2, { { 1, 0 } }, {}, Z },
        InstrCase{ "DBF with low word 0 expires: $FFFF, falls through, 14", { 0x51C8, 0x0010 },
                   { { 0, 0x12340000 } }, {}, 0, 14, 4, { { 0, 0x1234FFFF } }, {}, 0 },
        InstrCase{ "DBF with low word 1 branches, 10", { 0x51C8, 0xFFF0 }, { { 0, 0x00010001 } }, {}, 0, 10, uint32_t(-14),
                   { { 0, 0x00010000 } }, {}, 0 },
        InstrCase{ "DBEQ with Z set falls through without counting, 12", { 0x57C8, 0x0010 }, { { 0, 5 } }, {}, Z, 12,
                   4, {}, {}, Z },
        InstrCase{ "DBNE D3 with Z set counts and branches", { 0x56CB, 0x0010 }, { { 3, 5 } }, {}, Z, 10, 0x12,
                   { { 3, 4 } }, {}, Z },
        InstrCase{ "DBT never counts", { 0x50CA, 0x0010 }, { { 2, 0 } }, {}, 0, 12, 4, {}, {}, 0 },
        InstrCase{ "DBF with an odd displacement that expires does not fault", { 0x51C8, 0x0011 }, { { 0, 0 } }, {},
                   0, 14, 4, { { 0, 0xFFFF } }, {}, 0 }),
    [](const ::testing::TestParamInfo<InstrCase> &i) { return "case" + std::to_string(i.index); });

// ADDQ/SUBQ and Scc over every memory mode: 8 + EA (byte, word), 12 + EA
// (long) for ADDQ/SUBQ, 8 + EA for Scc whatever the outcome.
TEST_F(InstrTest, QuickCyclesPerDestinationMode)
{
    // modeReg holds the mode in octal bits 5-3, and the register bits are filled in below. bw and
    // l are the expected totals for byte/word and long. For (d8,An,Xn) that is 8 + 10 = 18 and 12
    // + 14 = 26.
    const struct {
        const char *name;
        uint16_t modeReg;
        std::vector<uint16_t> ext;
        int bw, l;
    } modes[] = {
        { "(An)", 020, {}, 12, 20 },          { "(An)+", 030, {}, 12, 20 },
        { "-(An)", 040, {}, 14, 22 },         { "(d16,An)", 050, { 0x10 }, 16, 24 },
        { "(d8,An,Xn)", 060, { 0x10 }, 18, 26 }, { "(xxx).W", 070, { 0x3000 }, 16, 24 },
        { "(xxx).L", 071, { 0, 0x3000 }, 20, 28 },
    };
    // Each base opcode has a quick field of 000, which means 8. The bases are ADDQ, SUBQ, ST, SF
    // and SEQ. Each one is tried on every mode in both handler sets.
    for (HandlerTable table : kBothTables)
    for (const auto &m : modes) {
        for (uint16_t base : { 0x5000, 0x5100, 0x50C0, 0x51C0, 0x57C0 }) {
            const bool scc = (base & 0xC0) == 0xC0;
            // Scc has no size field, so it gets a single pass. ADDQ/SUBQ get sizes 0 to 2.
            for (int size = 0; size < (scc ? 1 : 3); size++) {
                // quick value 8; A2 for the register-based modes
                const uint16_t opcode = uint16_t(base | (scc ? 0 : size << 6) | m.modeReg | (m.modeReg < 070 ? 2 : 0));
                const int want = size == 2 ? m.l : m.bw;
                SCOPED_TRACE(testing::Message() << tableName(table) << std::hex << " " << opcode << " " << m.name);
                // SetUp is run again for every combination, so registers, memory and counters from
                // the last handler call do not carry over.
                SetUp();
                // A2 = $3000 keeps every register-based address even, so no address error can
                // break into the cycle check.
                regs.reg[10] = 0x3000;
                testbus::poke16(kPc, opcode);
                for (size_t i = 0; i < m.ext.size(); i++)
                    testbus::poke16(kPc + 2 + 2 * uint32_t(i), m.ext[i]);
                // The handler is called straight through the table with its own opcode, bypassing
                // m68k_execute. Its return value and CurrentInstrCycles must both equal the
                // expected total.
                EXPECT_EQ(tableOf(table)[opcode](opcode), want);
                EXPECT_EQ(CurrentInstrCycles, want);
                // Family numbers: 59 for Scc, 7 for SUBQ (bit 8 set) and 11 for ADDQ.
                EXPECT_EQ(OpcodeFamily, scc ? 59 : (base & 0x100) ? 7 : 11);
                // pc must end past the opcode and every extension word the mode used.
                EXPECT_EQ(regs.pc, kPc + 2 + 2 * uint32_t(m.ext.size()));
            }
        }
    }
    // The address-register forms have their own family numbers.
    for (HandlerTable table : kBothTables) {
        // $5088 is ADDQ.L #8,A0 and $5148 is SUBQ.W #8,A0. Both take 8 cycles and set families 12
        // and 8.
        EXPECT_EQ(tableOf(table)[0x5088](0x5088), 8);
        EXPECT_EQ(OpcodeFamily, 12);
        EXPECT_EQ(tableOf(table)[0x5148](0x5148), 8);
        EXPECT_EQ(OpcodeFamily, 8);
    }
}

// Scc stores its byte without a read-modify-write cycle. The only logged access must therefore be
// the write itself.
TEST_F(InstrTest, SccWritesWithoutReadingFirst)
{
    for (HandlerTable table : kBothTables) {
        SCOPED_TRACE(tableName(table));
        SetUp();
        testbus::poke16(kPc, 0x57D0);  // SEQ (A0)
        regs.reg[8] = 0x3000;
        setCcr(Z);
        // Recording is switched on only after the opcode has been poked, so the setup write stays
        // out of the log.
        testbus::recording = true;
        EXPECT_EQ(tableOf(table)[0x57D0](0x57D0), 12);
        ASSERT_EQ(testbus::log.size(), 1u);
        EXPECT_TRUE(testbus::log[0].write);
        EXPECT_EQ(testbus::log[0].address, 0x3000u);
        // The installed set moves pc on before the write, the unchecked set after it.
        EXPECT_EQ(testbus::log[0].pc, table == HandlerTable::Installed ? kPc + 2 : kPc);
    }
}

// Each condition code on every combination of N, Z, V and C, through Scc Dn
// and DBcc (which counts only when the condition is false).
TEST_F(InstrTest, ConditionCodes)
{
    // The reference conditionHolds gets each flag as a masked value, where nonzero means set. f
    // counts 0-15 over N, Z, V and C, so X is never set here.
    auto truth = [](int cc, uint8_t f) { return conditionHolds(cc, f & N, f & Z, f & V, f & C); };
    for (HandlerTable table : kBothTables)
    for (int cc = 0; cc < 16; cc++) {
        for (uint8_t f = 0; f < 16; f++) {
            SCOPED_TRACE(testing::Message() << tableName(table) << " condition " << cc << " flags NZVC " << int(f));
            const bool t = truth(cc, f);
            SetUp();
            // The condition number goes into bits 11-8. Register 4 is in the low bits.
            const uint16_t scc = uint16_t(0x50C0 | cc << 8 | 4);  // Scc D4
            // A low byte of $5A differs from both $00 and $FF, so either outcome is visible. The
            // upper three bytes must survive because Scc writes only a byte.
            regs.reg[4] = 0x5555AA5A;
            setCcr(f);
            EXPECT_EQ(tableOf(table)[scc](scc), t ? 6 : 4);
            EXPECT_EQ(regs.reg[4], t ? 0x5555AAFFu : 0x5555AA00u);
            // Neither Scc nor DBcc changes the flags.
            EXPECT_EQ(ccr(), f);

            SetUp();
            // The DBcc form is Scc's pattern with mode 001, which gives $50C8 | cc << 8 | 4.
            const uint16_t dbcc = uint16_t(0x50C8 | cc << 8 | 4);  // DBcc D4,*+$22
            // The displacement is counted from the extension word's address, so a taken branch
            // lands on kPc + 2 + $20 = kPc + $22.
            testbus::pokeWords(kPc, { dbcc, 0x0020 });
            // A count of 3 keeps a false condition from expiring. In that case the loop decrements
            // D4 to 2 and branches in 10 cycles. A true condition falls through in 12 cycles and
            // leaves D4 alone.
            regs.reg[4] = 0x00000003;
            setCcr(f);
            EXPECT_EQ(tableOf(table)[dbcc](dbcc), t ? 12 : 10);
            EXPECT_EQ(regs.reg[4], t ? 3u : 2u);
            EXPECT_EQ(regs.pc, kPc + (t ? 4 : 0x22));
            EXPECT_EQ(OpcodeFamily, 58);
        }
    }
}

// The displacement word is read whatever the outcome.
TEST_F(InstrTest, DbccAlwaysReadsItsDisplacement)
{
    // These opcodes are DBT, DBEQ and DBF. With Z set and D0 = 0 all three fall through: the first
    // two because the condition holds, and DBF because the counter expires. Each must still fetch
    // the displacement word.
    for (HandlerTable table : kBothTables)
    for (uint16_t opcode : { 0x50C8, 0x57C8, 0x51C8 }) {
        SetUp();
        testbus::pokeWords(kPc, { opcode, 0x0040 });
        setCcr(Z);
        regs.reg[0] = 0;
        testbus::recording = true;
        tableOf(table)[opcode](opcode);
        // The log must hold exactly one access, a word read at kPc + 2.
        ASSERT_EQ(testbus::log.size(), 1u) << std::hex << opcode;
        EXPECT_EQ(testbus::log[0].address, kPc + 2);
        EXPECT_EQ(testbus::log[0].size, 2);
    }
}

// An odd displacement on a taken branch: the counter is already decremented,
// then exception 3 records the target + 2 and the next instruction's address.
TEST_F(InstrTest, DbccOddDisplacementFaultsAfterCounting)
{
    // The target, kPc + 2 + $11, is odd.
    testbus::pokeWords(kPc, { 0x51C8, 0x0011 });  // DBF D0,*+$13
    regs.reg[0] = 0xABCD0005;
    // This is the installed set. 12 is the cycle count returned when the branch faults.
    EXPECT_EQ(cpuFunctionTable[0x51C8](0x51C8), 12);
    // Only the low word of D0 counts down from 5 to 4, and the decrement stays in place despite
    // the fault.
    EXPECT_EQ(regs.reg[0], 0xABCD0004u);
    // The fault address recorded is the odd target plus 2, that is kPc + $15. The next-instruction
    // address is kPc + 4.
    expectAddressError(kStack, kPc + 2 + 0x11 + 2, 0x51C8, kPc + 4);

    SetUp();
    // $FFFD is -3, so the target is kPc - 1 and the recorded fault address is kPc + 1.
    testbus::pokeWords(kPc, { 0x51C9, 0xFFFD });  // backwards: DBF D1,*-1
    regs.reg[1] = 2;
    EXPECT_EQ(cpuFunctionTable[0x51C9](0x51C9), 12);
    EXPECT_EQ(regs.reg[1], 1u);
    expectAddressError(kStack, kPc + 2 - 3 + 2, 0x51C9, kPc + 4);
}

// The unchecked set counts and branches to the odd target.
TEST_F(InstrTest, UncheckedDbccBranchesToAnOddTarget)
{
    // The same odd DBF as above, but run through the unchecked set.
    testbus::pokeWords(kPc, { 0x51C8, 0x0011 });  // DBF D0,*+$13
    regs.reg[0] = 0xABCD0005;
    // It takes the normal 10-cycle taken-branch time and leaves pc odd at kPc + $13.
    EXPECT_EQ(tableOf(HandlerTable::Unchecked)[0x51C8](0x51C8), 10);
    EXPECT_EQ(regs.reg[0], 0xABCD0004u);
    EXPECT_EQ(regs.pc, kPc + 2 + 0x11);
    // No address error is raised, so the recorded opcode stays 0.
    EXPECT_EQ(last_op_for_exception_3, 0u);
}

// Word and long memory destinations of ADDQ/SUBQ fault on odd addresses and
// change nothing; byte destinations never fault.
TEST_F(InstrTest, QuickOddDestinations)
{
    // a1 is A1's starting value, fault is the address the exception must report, and cycles is the
    // returned count.
    const struct {
        const char *what;
        uint16_t opcode;
        uint32_t a1, fault;
        int32_t cycles;
    } cases[] = {
        { "ADDQ.W #2,(A1)", 0x5451, 0x3001, 0x3001, 12 },
        { "SUBQ.L #1,(A1)+", 0x5399, 0x3003, 0x3003, 20 },
        { "ADDQ.W #1,-(A1): the decremented address", 0x5261, 0x3003, 0x3001, 14 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        testbus::poke16(kPc, c.opcode);
        // A known long at $3000-$3003 covers every address the cases could touch, so any partial
        // write would show.
        testbus::poke32(0x3000, 0x01020304);
        regs.reg[9] = c.a1;
        // X | N is a flag pattern the ADDQ/SUBQ results would change, so an unchanged CCR proves
        // the operation never finished.
        setCcr(X | N);
        EXPECT_EQ(cpuFunctionTable[c.opcode](c.opcode), c.cycles);
        // For -(A1) the fault reports the already decremented address: $3003 - 2 = $3001.
        expectAddressError(kStack, c.fault, c.opcode, kPc + 2);
        // Neither (A1)+ nor -(A1) may leave A1 stepped after the fault.
        EXPECT_EQ(regs.reg[9], c.a1);
        EXPECT_EQ(testbus::peek32(0x3000), 0x01020304u);
        EXPECT_EQ(ccr(), X | N);
    }
}

// The unchecked set operates on the word or long at the odd address.
TEST_F(InstrTest, UncheckedQuickOddDestinationsComplete)
{
    // a1After is A1 after stepping, at is the odd operand address, and size, before and after
    // describe the operand there.
    const struct {
        const char *what;
        uint16_t opcode;
        uint32_t a1, a1After, at;
        int size;
        uint32_t before, after;
        int32_t cycles;
    } cases[] = {
        { "ADDQ.W #2,(A1)", 0x5451, 0x3001, 0x3001, 0x3001, 2, 0x00FF, 0x0101, 12 },
        { "SUBQ.L #1,(A1)+", 0x5399, 0x3003, 0x3007, 0x3003, 4, 0x00010000, 0x0000FFFF, 20 },
        { "ADDQ.W #1,-(A1)", 0x5261, 0x3003, 0x3001, 0x3001, 2, 0x7FFF, 0x8000, 14 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        testbus::poke16(kPc, c.opcode);
        // The operand is placed directly at the odd address. For example, $00FF at $3001 becomes
        // $0101 after ADDQ.W #2.
        pokeSized(c.at, c.size, c.before);
        regs.reg[9] = c.a1;
        EXPECT_EQ(tableOf(HandlerTable::Unchecked)[c.opcode](c.opcode), c.cycles);
        EXPECT_EQ(regs.pc, kPc + 2);
        // Post-increment and pre-decrement do step A1 here: $3003 becomes $3007 for the long
        // (A1)+, and $3003 becomes $3001 for -(A1).
        EXPECT_EQ(regs.reg[9], c.a1After);
        EXPECT_EQ(peekSized(c.at, c.size), c.after);
    }
}

} // namespace
