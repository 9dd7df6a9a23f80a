// What the handler generator produced: template expansion per row, the
// handler rows and their names; and that a group no family emitter takes
// stops the generator.
#include <stdio.h>

#include <set>
#include <string>

#include "m68k/gen/gen.h"
#include "tests/core/m68k/handler_fixture.h"

// Handlers looked up by their generated names.
int32_t op_0_5_ff(uint32_t opcode);
int32_t op_c3a_5_ff(uint32_t opcode);
int32_t op_4e72_5_ff(uint32_t opcode);
int32_t op_9000_5_ff(uint32_t opcode);
int32_t op_e7f9_5_ff(uint32_t opcode);

using namespace m68ktest;

namespace {

class GeneratorTest : public HandlerTest {};

// Counts the opcodes whose table68k entry was expanded from template row `row`, skipping words
// marked i_ILLEGAL. Each call scans all 65536 words.
int entriesOfRow(int row)
{
    int n = 0;
    // The comparison converts to 0 or 1, so n rises by one for each matching word.
    for (uint32_t op = 0; op < 65536; op++)
        n += table68k[op].mnemonic != i_ILLEGAL && table68k[op].defRow == row;
    return n;
}

// Rows of later processors (2, 41, 76, 106, 174) have full counts here, so expansion does not
// filter by cpuLevel. For example, row 33 is 61 sources × 50 destinations = 3050, and row 95 is
// the 256 displacement bytes minus two = 254.
TEST_F(GeneratorTest, ExpansionCountsPerTemplateRow)
{
    // Effective-address counts: all 12 modes give 61 encodings (7 register
    // modes x 8 + 5 under mode 7); without An 53; a "d" operand never takes
    // the PC-relative or immediate modes, so d[!Areg] gives 50; the
    // memory-alterable modes give 42.
    const struct {
        int row;
        int entries;
        const char *why;
    } rows[] = {
        { 0, 1, "ORSR.B: no variable bits" },
        { 3, 3 * 50, "OR.z #z,d[!Areg]: 3 sizes" },
        { 11, 53, "BTST #1,s[!Areg]: s may be PC-relative or immediate" },
        { 12, 52, "BCHG #1,s[!Areg,Immd]" },
        { 18, 3 * 52, "CMP.z #z,s[!Areg,Immd]" },
        { 25, 8 * 8, "MVPMR.W d[Areg-Ad16],Dr" },
        { 29, 8 * 53, "BTST Dr,s[!Areg]" },
        { 33, 61 * 50, "MOVE.B s,d[!Areg]: An sources allowed for MOVE" },
        { 34, 61 * 8, "MOVEA.L s,d[Areg]" },
        { 40, 3 * 50, "CLR.z d[!Areg]" },
        { 49, 8, "SWAP.W s[Dreg]" },
        { 50, 28, "PEA.L: (An), (d16,An), (d8,An,Xn) x 8 + 4 absolute/PC forms" },
        { 52, 34, "MVMLE.W #1,d[!Dreg,Areg,Aipi]: no PC or immediate for d" },
        { 56, 53 + 61 + 61, "TST.z s: no byte An" },
        { 58, 0, "ILLEGAL defines nothing" },
        { 61, 36, "MVMEL.W #1,s[!Dreg,Areg,Apdi,Immd]" },
        { 63, 16, "TRAP #J" },
        { 64, 8, "LINK.W Ar,#1" },
        { 72, 1, "RTD" },
        { 82, 8 * 28, "LEA.L s[...],Ar" },
        { 83, 8 * 8, "ADDA.W #j,d[Areg]" },
        { 85, 8 * 3 * 50, "ADD.z #j,d[!Areg]" },
        { 89, 16 * 8, "DBcc.W Dr,#1" },
        { 90, 16 * 50, "Scc.B d[!Areg]" },
        { 94, 1, "BSR.W" },
        { 95, 254, "BSR.B: displacements $00 and $FF rejected" },
        { 97, 15, "Bcc.W: condition 1 is BSR" },
        { 98, 15 * 254, "Bcc.B" },
        { 99, 15, "Bcc.L" },
        { 100, 8 * 256, "MOVE.L #i,Dr (MOVEQ)" },
        { 101, 8 * 3 * 53, "OR.z s[!Areg],Dr" },
        { 104, 8 * 8, "SBCD.B d[Areg-Apdi],Arp" },
        { 105, 8 * 3 * 42, "OR.z Dr,d[!Areg,Dreg]" },
        { 111, 8 * (53 + 61 + 61), "SUB.z s,Dr: An only for word and long" },
        { 120, 3 * 8 * 8, "CMPM.z" },
        { 127, 8 * 8, "EXG.L Dr,d[Dreg]" },
        { 137, 8 * 2 * 3 * 8, "ASf.z #j,DR" },
        { 145, 2 * 42, "ASfW.W d[!Dreg,Areg]" },
        { 2, 3 * 28, "CHK2.z (68020)" },
        { 41, 50, "MVSR2.B (68010 MOVE from CCR)" },
        { 76, 1, "MOVEC2 (68010)" },
        { 106, 8 * 8, "PACK d[Dreg],Dr (68020)" },
        { 174, 8, "MOVE16 ArP,AxP (68040)" },
    };
    // Each listed row costs a full scan of the opcode table. A failure reports the row number and
    // its reason text.
    for (const auto &r : rows)
        EXPECT_EQ(entriesOfRow(r.row), r.entries) << "row " << r.row << ": " << r.why;
}

// Leaders are entries that are not illegal, have group -1 and have cpuLevel 0. op_smalltbl_5_ff
// must list exactly these leaders in strictly rising order, end with a null handler, and agree
// with cpuFunctionTable for every leader.
TEST_F(GeneratorTest, HandlerRowsAreTheGroupsAtCpuLevelZeroInOpcodeOrder)
{
    std::set<uint32_t> leaders;
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &e = table68k[op];
        if (e.mnemonic != i_ILLEGAL && e.group == -1 && e.cpuLevel == 0)
            leaders.insert(op);
    }
    size_t n = 0;
    uint32_t previous = 0;
    for (const cputbl *row = op_smalltbl_5_ff; row->handler; row++, n++) {
        // Aborts the test on a 1581st row instead of reading on through a table with no
        // terminator.
        ASSERT_LT(n, 1580u);
        // The first row is skipped because previous starts at 0, and opcode 0 is itself a leader
        // that EXPECT_GT would reject.
        if (n) {
            EXPECT_GT(row->opcode, previous);
        }
        previous = row->opcode;
        EXPECT_EQ(row->specific, 0u);
        EXPECT_TRUE(leaders.count(row->opcode)) << std::hex << row->opcode;
        EXPECT_EQ(cpuFunctionTable[row->opcode], row->handler) << std::hex << row->opcode;
    }
    EXPECT_EQ(n, 1580u);
    EXPECT_EQ(leaders.size(), 1580u);
    // The terminator row sits straight after the 1580 handler rows, and its opcode field is 0 as
    // well.
    EXPECT_EQ(op_smalltbl_5_ff[1580].opcode, 0u);
}

// A handler's name is op_, then the leader's opcode in lowercase hex without leading zeros, then
// _5_ff. For example, 0x0C3A becomes op_c3a_5_ff.
TEST_F(GeneratorTest, HandlersAreNamedAfterTheLowestOpcodeOfTheirGroup)
{
    const struct {
        uint32_t opcode;
        cpuop_func handler;
    } named[] = {
        { 0x0000, op_0_5_ff }, { 0x0C3A, op_c3a_5_ff }, { 0x4E72, op_4e72_5_ff },
        { 0x9000, op_9000_5_ff }, { 0xE7F9, op_e7f9_5_ff },
    };
    for (const auto &h : named) {
        bool found = false;
        // Scans every row without stopping at the first match, so a repeated opcode also has its
        // handler checked.
        for (const cputbl *row = op_smalltbl_5_ff; row->handler; row++)
            if (row->opcode == h.opcode) {
                EXPECT_EQ(row->handler, h.handler) << std::hex << h.opcode;
                found = true;
            }
        EXPECT_TRUE(found) << std::hex << h.opcode;
    }
    // Members of a group run the leader's handler: ORI.B #,D7 and SUB.B D0,D7.
    EXPECT_EQ(cpuFunctionTable[0x0007], op_0_5_ff);
    EXPECT_EQ(cpuFunctionTable[0x9E00], op_9000_5_ff);
}

TEST_F(GeneratorTest, EveryRowIsTheGeneratedHandlerOfItsGroup)
{
    std::set<cpuop_func> handlers;
    for (const cputbl *row = op_smalltbl_5_ff; row->handler; row++) {
        EXPECT_NE(row->handler, IllegalOpcode) << std::hex << row->opcode;
        handlers.insert(row->handler);
    }
    // Counting distinct pointers shows that no two rows share a function. Together with the check
    // above, no row is IllegalOpcode.
    EXPECT_EQ(handlers.size(), 1580u) << "each group has a function of its own";

    // MOVEP, and the five that forward to their unchecked twins.
    for (uint32_t op : { 0x0108u, 0x0148u, 0x0188u, 0x01C8u, 0x0C30u, 0xC0FCu, 0xC1FCu })
        expectGeneratedHandler(op);
}

// Handler groups of later processors: no family emitter takes them.
TEST_F(GeneratorTest, GroupWithoutAnEmitterStopsTheGenerator)
{
    // Each case is an opcode whose table68k entry has cpuLevel above 0. The expect text is a
    // regular expression, which is why the parentheses, brackets and dots are escaped.
    const struct {
        uint32_t opcode;
        const char *expect;  // the message, naming the template row
    } cases[] = {
        { 0x8140, "op_8140_5_ff \\(template row 106 \"PACK    d\\[Dreg\\],Dr\"\\): no emitter for this 68000 handler group" },
        { 0x00D0, "op_d0_5_ff \\(template row 2 \"CHK2\\.z .*\"\\): no emitter" },
        { 0xF620, "op_f620_5_ff \\(template row 174 \"MOVE16   ArP,AxP\"\\): no emitter" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.opcode);
        const instr &e = table68k[c.opcode];
        ASSERT_NE(e.mnemonic, i_ILLEGAL);
        ASSERT_NE(e.cpuLevel, 0);
        // Builds a HandlerSpec for the Checked set from the entry's own mnemonic, size and source
        // and destination modes.
        const HandlerSpec spec = { c.opcode, &e, e.mnemonic, e.size, e.smode, e.dmode, HandlerSet::Checked };
        EXPECT_EQ(findFamily(spec), nullptr);
        // EXPECT_EXIT runs familyOf in a child process, so its exit with code 1 does not end the
        // test run. Its stderr must match the expected text.
        EXPECT_EXIT(familyOf(spec), testing::ExitedWithCode(1), c.expect);
    }
}

} // namespace
