// The unchecked handler set's table: its rows against the installed table's,
// the handlers' names, its binding to all 65536 opcodes, and the family
// number each of its handlers stores.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/core/m68k/family_census.h"
#include "tests/core/m68k/handler_fixture.h"
#include "tests/support/test_paths.h"

// Handlers looked up by their generated names.
int32_t op_0_4_ff(uint32_t opcode);
int32_t op_c3a_4_ff(uint32_t opcode);
int32_t op_4e72_4_ff(uint32_t opcode);
int32_t op_9000_4_ff(uint32_t opcode);
int32_t op_e7f9_4_ff(uint32_t opcode);

using namespace m68ktest;

namespace {

class UncheckedTableTest : public HandlerTest {};

size_t rowCount(const cputbl *rows)
{
    size_t n = 0;
    while (rows[n].handler)
        n++;
    return n;
}

TEST_F(UncheckedTableTest, RowsNameTheInstalledTablesGroupsInOrder)
{
    ASSERT_EQ(rowCount(op_smalltbl_4_ff), 1580u);
    ASSERT_EQ(rowCount(op_smalltbl_5_ff), 1580u);
    std::set<cpuop_func> handlers;
    for (size_t n = 0; n < 1580; n++) {
        const cputbl &row = op_smalltbl_4_ff[n];
        SCOPED_TRACE(testing::Message() << "row " << n << std::hex << " $" << row.opcode);
        EXPECT_EQ(row.opcode, op_smalltbl_5_ff[n].opcode);
        EXPECT_EQ(row.specific, 0u);
        if (n) {
            EXPECT_GT(row.opcode, op_smalltbl_4_ff[n - 1].opcode);
        }
        EXPECT_NE(row.handler, IllegalOpcode);
        EXPECT_NE(row.handler, op_smalltbl_5_ff[n].handler);
        handlers.insert(row.handler);
    }
    EXPECT_EQ(op_smalltbl_4_ff[0].opcode, 0x0000u);
    EXPECT_EQ(op_smalltbl_4_ff[1579].opcode, 0xE7F9u);
    EXPECT_EQ(op_smalltbl_4_ff[1580].specific, 0u);
    EXPECT_EQ(op_smalltbl_4_ff[1580].opcode, 0u);
    EXPECT_EQ(handlers.size(), 1580u) << "each group has a function of its own";
}

TEST_F(UncheckedTableTest, HandlersAreNamedAfterTheLowestOpcodeOfTheirGroup)
{
    const struct {
        uint32_t opcode;
        cpuop_func handler;
    } named[] = {
        { 0x0000, op_0_4_ff }, { 0x0C3A, op_c3a_4_ff }, { 0x4E72, op_4e72_4_ff },
        { 0x9000, op_9000_4_ff }, { 0xE7F9, op_e7f9_4_ff },
    };
    for (const auto &h : named) {
        const int row = rowOf(h.opcode);  // the same row in both tables
        ASSERT_GE(row, 0) << std::hex << h.opcode;
        EXPECT_EQ(op_smalltbl_4_ff[row].handler, h.handler) << std::hex << h.opcode;
    }

    // Every row of the generated table source, in order.
    std::ifstream in(std::string(testpaths::kM68kGenDir) + "/cpustbl.cpp");
    if (!in)
        GTEST_SKIP() << "generated table source not found in " << testpaths::kM68kGenDir;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    size_t at = text.find("const struct cputbl op_smalltbl_4_ff[] = {\n");
    ASSERT_NE(at, std::string::npos);
    for (size_t n = 0; n < 1580; n++) {
        char row[64];
        snprintf(row, sizeof row, "\t{ op_%x_4_ff, 0, 0x%04x },\n", op_smalltbl_4_ff[n].opcode,
                 op_smalltbl_4_ff[n].opcode);
        const size_t next = text.find(row, at);
        ASSERT_NE(next, std::string::npos) << row;
        at = next;
    }
}

// Binding gives every 68000 opcode the unchecked twin of the handler the
// installed table runs for it, and leaves every other opcode illegal.
TEST_F(UncheckedTableTest, BindingGivesEveryOpcodeTheTwinOfItsInstalledHandler)
{
    std::map<cpuop_func, size_t> installedRow, uncheckedRow;
    for (size_t n = 0; n < 1580; n++) {
        installedRow[op_smalltbl_5_ff[n].handler] = n;
        uncheckedRow[op_smalltbl_4_ff[n].handler] = n;
    }
    const cpuop_func *bound = uncheckedTable();
    int illegal = 0;
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &e = table68k[op];
        const bool is68000 = e.mnemonic != i_ILLEGAL && e.cpuLevel == 0;
        if (!is68000) {
            ASSERT_EQ(bound[op], IllegalOpcode) << std::hex << op;
            illegal++;
            continue;
        }
        ASSERT_NE(bound[op], IllegalOpcode) << std::hex << op;
        ASSERT_TRUE(uncheckedRow.count(bound[op])) << std::hex << op;
        ASSERT_EQ(uncheckedRow[bound[op]], installedRow.at(cpuFunctionTable[op])) << std::hex << op;
    }
    EXPECT_GT(illegal, 0);
    // Binding never touches the installed table.
    for (size_t n = 0; n < 1580; n++)
        EXPECT_EQ(cpuFunctionTable[op_smalltbl_5_ff[n].opcode], op_smalltbl_5_ff[n].handler);
}

// Every unchecked handler, run once on its group's lowest opcode, stores
// the family number its installed twin stores; the counts per number are the
// 68000's groups per family. The run also shows that no handler of the set
// faults the host on an ordinary state: large register values, a shift count
// of 63, a negative dividend, zero memory.
TEST_F(UncheckedTableTest, EachHandlerStoresTheFamilyOfItsInstalledTwin)
{
    M68KRegs start{};
    const uint32_t dn[8] = { 0x8000003F, 0xFFFFFFFF, 0x00000020, 0x0000001F, 0x80000000, 0x0000FFFF, 33, 1 };
    for (int i = 0; i < 8; i++) {
        start.reg[i] = dn[i];
        start.reg[8 + i] = 0x100000 + 0x1000 * uint32_t(i);
    }
    start.supervisorBit = 1;
    start.irqMask = 7;
    start.userSp = 0x200000;
    start.pc = kPc;

    std::map<int, int> counted;
    for (size_t n = 0; n < 1580; n++) {
        const uint32_t opcode = op_smalltbl_4_ff[n].opcode;
        SCOPED_TRACE(testing::Message() << std::hex << "$" << opcode);
        int family[2];
        for (int set = 0; set < 2; set++) {
            regs = start;
            testbus::pokeWords(kPc, { uint16_t(opcode), 0, 0, 0, 0, 0 });
            OpcodeFamily = -1;
            (set ? op_smalltbl_4_ff : op_smalltbl_5_ff)[n].handler(opcode);
            family[set] = OpcodeFamily;
        }
        EXPECT_EQ(family[1], family[0]);
        counted[family[1]]++;
    }
    EXPECT_EQ(counted, groupsPerFamily());
}

} // namespace
