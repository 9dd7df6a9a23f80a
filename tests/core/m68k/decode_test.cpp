// The decoded opcode table, the handler groups and the dispatch table built
// from them; the constant tables and helpers the handlers share.
#include <bit>
#include <map>
#include <stdexcept>
#include <string>

#include "tests/core/m68k/family_census.h"
#include "tests/core/m68k/handler_fixture.h"

using namespace m68ktest;

namespace {

// Every test in this fixture reads table68k and cpuFunctionTable, so each one first runs
// ensureRealTable.
class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override { ensureRealTable(); }
};

// ---- edge cases of the decoding ------------------------------------------

TEST_F(DecodeTest, EdgeCases)
{
    // A cpuLevel of -1 skips the level check, because only defined entries are compared on level.
    // The handler field is only a comparison against IllegalOpcode, so false covers both undefined
    // opcodes and defined ones of a later processor such as MOVEC.
    struct Case {
        uint16_t opcode;
        int mnemonic;      // expected decoded mnemonic (i_ILLEGAL: undefined)
        int cpuLevel;      // -1 when undefined
        bool handler;      // dispatch table holds a handler, not IllegalOpcode
        const char *what;
    };
    const Case cases[] = {
        { 0x4AFC, i_ILLEGAL, -1, false, "ILLEGAL" },
        { 0x4E7B, i_MOVE2C, 1, false, "MOVEC, a 68010 instruction" },
        { 0x4E74, i_RTD, 0, true, "RTD has a 68000-level template" },
        { 0x4A48, i_TST, 0, true, "TST.W A0" },
        { 0x1008, i_MOVE, 0, true, "MOVE.B A0,D0" },
        { 0x0208, i_ILLEGAL, -1, false, "ANDI.B #,A0" },
        { 0xB008, i_ILLEGAL, -1, false, "CMP.B A0,D0" },
        { 0x003C, i_ORSR, 0, true, "ORI to CCR" },
        { 0xA000, i_ILLEGAL, -1, false, "line A" },
        { 0xF200, i_FPP, 3, false, "coprocessor instruction" },
        { 0x4C00, i_MULL, 2, false, "MULU.L, emulated by IllegalOpcode" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const instr &e = table68k[c.opcode];
        EXPECT_EQ(e.mnemonic, c.mnemonic);
        if (c.cpuLevel >= 0) {
            EXPECT_EQ(e.cpuLevel, c.cpuLevel);
        }
        EXPECT_EQ(cpuFunctionTable[c.opcode] != IllegalOpcode, c.handler);
    }
    // ORI to CCR is the one case that also checks its operand decoding: byte size with source mode
    // imm1.
    EXPECT_EQ(table68k[0x003C].size, sz_byte);
    EXPECT_EQ(table68k[0x003C].smode, imm1);
}

// MOVEQ is 0111 rrr0 dddddddd. For registers 0 and 1 (bases 0x7000 and 0x7200), every one of the
// 256 data bytes must have leader 0x7000 and the handler of 0x7000. Register and data are
// therefore both decoded at run time by one handler.
TEST_F(DecodeTest, MoveqMergesDataAndRegisterFields)
{
    for (uint32_t op : { 0x7000u, 0x7200u }) {
        for (uint32_t data = 0; data < 256; data++) {
            const uint32_t o = op | data;
            ASSERT_EQ(leaderOf(o), 0x7000u) << std::hex << o;
            ASSERT_EQ(cpuFunctionTable[o], cpuFunctionTable[0x7000]) << std::hex << o;
        }
    }
    EXPECT_EQ(table68k[0x7000].mnemonic, i_MOVE);
    EXPECT_EQ(cpuFunctionTable[0x7100], IllegalOpcode);  // bit 8 set: no instruction
}

// Each condition code cc gives base 0x6000 | cc << 8, and cc 1 is BSR. For cc = 6, 0x6600 (word
// displacement follows) and 0x66FF (long) each lead their own group. 0x6601 to 0x66FE are byte
// forms led by 0x6601. The two extended forms must get handlers that differ from the byte form's.
TEST_F(DecodeTest, BranchDisplacementsZeroAndFFAreTheirOwnForms)
{
    for (uint32_t cc = 0; cc < 16; cc++) {
        SCOPED_TRACE(cc);
        const uint32_t base = 0x6000 | cc << 8;
        const int mnemonic = cc == 1 ? i_BSR : i_Bcc;
        // $00 is the word form, $FF the long form: each leads its own group.
        EXPECT_EQ(leaderOf(base), base);
        EXPECT_EQ(leaderOf(base | 0xFF), base | 0xFF);
        EXPECT_EQ(table68k[base].size, sz_word);
        EXPECT_EQ(table68k[base | 0xFF].size, sz_long);
        for (uint32_t d = 1; d < 0xFF; d++) {
            ASSERT_EQ(leaderOf(base | d), base | 1) << d;
            ASSERT_EQ(table68k[base | d].size, sz_byte) << d;
            ASSERT_EQ(table68k[base | d].mnemonic, mnemonic) << d;
        }
        if (mnemonic == i_Bcc) {
            EXPECT_EQ(table68k[base].cond, cc);
        }
        EXPECT_NE(cpuFunctionTable[base], cpuFunctionTable[base | 1]);
        EXPECT_NE(cpuFunctionTable[base | 0xFF], cpuFunctionTable[base | 1]);
    }
}

// Bits 6-7 equal to 11 is no valid ORI size, so 0x00C0-0x00FF must decode to something other than
// OR and dispatch to IllegalOpcode.
TEST_F(DecodeTest, SizeFieldElevenIsNeverOri)
{
    for (uint32_t op = 0x00C0; op <= 0x00FF; op++) {
        ASSERT_NE(table68k[op].mnemonic, i_OR) << std::hex << op;
        ASSERT_EQ(cpuFunctionTable[op], IllegalOpcode) << std::hex << op;
    }
}

// Groups are one level deep. A follower's group is the opcode of a lower leader whose own group is
// -1, with the same mnemonic and size. Only level-0 followers are checked for sharing the leader's
// handler, since higher levels all dispatch to IllegalOpcode.
TEST_F(DecodeTest, EveryOpcodeRunsTheHandlerOfTheLowestOpcodeOfItsGroup)
{
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &e = table68k[op];
        if (e.mnemonic == i_ILLEGAL) {
            ASSERT_EQ(e.group, -1) << std::hex << op;
            continue;
        }
        // A defined entry with group -1 is itself a leader, so there is nothing to compare.
        if (e.group < 0)
            continue;
        const uint32_t leader = uint32_t(e.group);
        ASSERT_LT(leader, op);
        const instr &l = table68k[leader];
        ASSERT_EQ(l.group, -1) << std::hex << op;  // groups do not chain
        ASSERT_EQ(l.mnemonic, e.mnemonic) << std::hex << op;
        ASSERT_EQ(l.size, e.size) << std::hex << op;
        if (e.cpuLevel == 0) {
            ASSERT_EQ(cpuFunctionTable[op], cpuFunctionTable[leader]) << std::hex << op;
        }
    }
}

// The dispatch table splits in two. Undefined opcodes and those of a later processor (cpuLevel
// other than 0) go to IllegalOpcode, which emulates some of them, such as MULU.L. Every defined
// level-0 opcode has a real handler.
TEST_F(DecodeTest, LaterProcessorOpcodesReachIllegalOpcode)
{
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &e = table68k[op];
        if (e.mnemonic == i_ILLEGAL || e.cpuLevel != 0) {
            ASSERT_EQ(cpuFunctionTable[op], IllegalOpcode) << std::hex << op;
        } else {
            ASSERT_NE(cpuFunctionTable[op], IllegalOpcode) << std::hex << op;
        }
    }
}

// ---- census ------------------------------------------------------------------

TEST_F(DecodeTest, CensusOfTheGroupsPerFamily)
{
    // Leaders are defined, level-0 entries with group -1. The first loop catches a family with the
    // wrong count, since a missing family reads 0 from counted. The second loop catches a family
    // that groupsPerFamily does not list.
    const std::map<int, int> &expected = groupsPerFamily();
    std::map<int, int> counted;
    int total = 0;
    for (uint32_t op = 0; op < 65536; op++) {
        const instr &e = table68k[op];
        if (e.mnemonic != i_ILLEGAL && e.group == -1 && e.cpuLevel == 0) {
            counted[e.mnemonic]++;
            total++;
        }
    }
    EXPECT_EQ(total, 1580);
    for (const auto &[mnemonic, n] : expected)
        EXPECT_EQ(counted[mnemonic], n) << lookuptab[mnemonic].name;
    for (const auto &[mnemonic, n] : counted)
        EXPECT_TRUE(expected.count(mnemonic)) << "unexpected family " << lookuptab[mnemonic].name;
}

// Which opcodes of groups 8 to E have a handler, from the operation and
// addressing-mode rules of those groups.
bool hasHandler8toE(uint32_t op)
{
    // Fields: line is bits 12-15, opmode bits 6-8, mode bits 3-5, reg bits 0-2. Mode 7 with reg
    // 5-7 is no addressing mode. For 0x903D, line is 9, opmode 0, mode 7 and reg 5, so valid is
    // false and the function returns false.
    const uint32_t line = op >> 12, opmode = (op >> 6) & 7, mode = (op >> 3) & 7, reg = op & 7;
    const bool valid = mode != 7 || reg <= 4;
    const bool an = mode == 1;
    // Memory alterable means modes 2-6 plus absolute short and long (mode 7, reg 0 or 1).
    // Immediate, PC-relative and register direct are excluded.
    const bool memAlterable = (mode >= 2 && mode <= 6) || (mode == 7 && reg <= 1);
    switch (line) {
    // Opmode 4 with mode 0 or 1 is SBCD, and otherwise OR.B Dn to memory. For 0x8140 (opmode 5,
    // mode 0) and 0x8188 (opmode 6, mode 1) the function returns false.
    case 0x8:  // OR, DIVU, SBCD, DIVS
        if (opmode <= 3 || opmode == 7)
            return valid && !an;
        if (opmode == 4)
            return mode <= 1 || memAlterable;
        return mode > 1 && memAlterable;  // modes 0/1 are PACK and UNPK
    case 0x9:
    case 0xD:  // SUB/ADD, SUBA/ADDA, SUBX/ADDX
    // Opmode 0 with An as source (0x9008) is refused, because An cannot be a byte operand. Opmodes
    // 3 and 7 are the address-register forms and take any valid mode. Opmodes 4-6 with mode 0 or 1
    // are the X forms (CMPM in line B), and otherwise need a memory destination. This rejects
    // 0x913C (immediate) and 0x917A (PC-relative).
    case 0xB:  // CMP, CMPA, CMPM, EOR
        if (opmode <= 2)
            return valid && !(an && opmode == 0);
        if (opmode == 3 || opmode == 7)
            return valid;
        if (line == 0xB)
            return mode == 1 || mode == 0 || memAlterable;
        return mode <= 1 || memAlterable;
    // Opmode 6 with mode 0 (0xC180) and opmode 7 with An as source (0xC1C8) both have no handler.
    case 0xC:  // AND, MULU, ABCD, EXG, MULS
        if (opmode <= 3 || opmode == 7)
            return valid && !an;
        if (opmode == 4 || opmode == 5)
            return mode <= 1 || memAlterable;
        return mode == 1 || memAlterable;  // opmode 6: EXG Dx,Ay; mode 0 is nothing
    // Sizes 00-10 are register shifts and rotates, which all have a handler. Size 11 is a memory
    // shift. It needs bit 11 clear and a memory-alterable mode, which rejects 0xE8C0, 0xE0C0 (mode
    // 0) and 0xE0FA (PC-relative).
    case 0xE:
        if (((op >> 6) & 3) != 3)
            return true;
        return !(op & 0x800) && memAlterable;  // bit 11 set: bit-field space
    default:
        // From the caller's range 0x8000-0xEFFF, only line A reaches this case.
        return false;  // line A
    }
}

TEST_F(DecodeTest, GroupsEightToEHaveTheirHandlersAndNoOthers)
{
    int mismatches = 0;
    for (uint32_t op = 0x8000; op < 0xF000; op++) {
        const bool has = cpuFunctionTable[op] != IllegalOpcode;
        // The post-increment counts every mismatch, but only the first 20 are reported, which
        // keeps the output short when a rule breaks widely.
        if (has != hasHandler8toE(op) && mismatches++ < 20)
            ADD_FAILURE() << std::hex << "opcode $" << op << (has ? " has a handler" : " has none");
    }
    EXPECT_EQ(mismatches, 0);

    const struct {
        uint32_t line;
        size_t handlers;
    } lines[] = { { 0x8, 78 }, { 0x9, 86 }, { 0xA, 0 }, { 0xB, 86 }, { 0xC, 81 }, { 0xD, 86 }, { 0xE, 104 } };
    for (const auto &l : lines) {
        std::map<cpuop_func, int> distinct;
        int leaders = 0;
        for (uint32_t op = l.line << 12; op < (l.line + 1) << 12; op++) {
            if (cpuFunctionTable[op] != IllegalOpcode)
                distinct[cpuFunctionTable[op]]++;
            const instr &e = table68k[op];
            // The bool adds 0 or 1.
            leaders += e.mnemonic != i_ILLEGAL && e.group == -1 && e.cpuLevel == 0;
        }
        EXPECT_EQ(distinct.size(), l.handlers) << "line " << std::hex << l.line;
        EXPECT_EQ(size_t(leaders), l.handlers) << "line " << std::hex << l.line;
    }

    // The examples of opcodes without a handler.
    for (uint32_t op : { 0x9008u, 0x913Cu, 0xC180u, 0x80C8u, 0xC1C8u, 0x903Du, 0x917Au, 0x8140u, 0x8188u,
                         0xE8C0u, 0xE0C0u, 0xE0FAu })
        EXPECT_EQ(cpuFunctionTable[op], IllegalOpcode) << std::hex << op;
}

// ---- template expansion errors -------------------------------------------------

struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// With readcpu_fatal pointed at this function, a bad row throws instead of ending the process. The
// message carries the row number and text, which the tests search for.
[[noreturn]] void throwingFatal(int row, const char *opcstr, const char *message)
{
    throw TemplateError("row " + std::to_string(row) + " \"" + opcstr + "\": " + message);
}

// SetUp saves the previous readcpu_fatal only after the real table is in place, and TearDown
// restores it. Without the restore, later tests would keep the throwing handler.
class TemplateErrorTest : public DecodeTest {
protected:
    void SetUp() override
    {
        DecodeTest::SetUp();
        saved = readcpu_fatal;
        readcpu_fatal = throwingFatal;
    }
    void TearDown() override { readcpu_fatal = saved; }
    void (*saved)(int, const char *, const char *) = nullptr;

    // A pattern with no variable bits.
    static instr_def fixed(const char *text) { return instr_def{ 0x4E71, 0, {}, 0xFFFF, 0, 0, text }; }
    // "0000 1000 00ss sSSS": source mode and register fields only.
    static instr_def withEa(const char *text)
    {
        return instr_def{ 0x0800, 6, { bit_s, bit_s, bit_s, bit_S, bit_S, bit_S }, 0xFFC0, 0, 0, text };
    }
};

// Each malformed row is built as row 201 and must throw with that row and the case's message.
// Entry 0x0800 is then compared byte for byte with its snapshot, the opcode the withEa patterns
// expand to, to show that a rejected row changes nothing there.
TEST_F(TemplateErrorTest, MalformedTextStopsWithTheRowNamed)
{
    const struct {
        instr_def def;
        const char *message;
    } cases[] = {
        { fixed("FOO"), "unknown mnemonic \"FOO\"" },
        { fixed("NOP.Q"), "unknown size" },
        { fixed("NOP.WW"), "unknown size" },
        { fixed("TST.z   #1"), "size from a z field" },
        { fixed("ASf.B   #1"), "no f field" },
        { withEa("BTST    #1,s[!Bogus]"), "unknown mode name \"Bogus\"" },
        { withEa("BTST    #1,s[Dreg"), "malformed mode list" },
        { withEa("BTST    #1,s[!Dreg-Areg]"), "mode conversion in a rejecting list" },
        { withEa("BTST    #q,s"), "unknown immediate form" },
        { withEa("BTST    Dr,s"), "names a field the pattern does not have" },
        { withEa("BTST    #1,d"), "names a field the pattern does not have" },
        { withEa("BTST    #1,Qx"), "unknown operand \"Qx\"" },
        { withEa("BTST    #1,s,s"), "more than two operands" },
        { withEa("BTST    #1,"), "missing operand" },
        { withEa("BTST    Dxr,s"), "unknown register operand" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.def.opcstr);
        const instr before = table68k[0x0800];
        try {
            build_insn_from(&c.def, 201);
            // Reached only when build_insn_from returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const TemplateError &e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("row 201 \""), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        }
        EXPECT_EQ(memcmp(&before, &table68k[0x0800], sizeof before), 0) << "table changed";
    }
}

// With the throwing handler installed, any bad row in defs68k fails here. The row total and the
// count of level-0 rows are pinned after do_merges.
TEST_F(TemplateErrorTest, EveryRowOfTheTableIsWellFormed)
{
    // The same rows the generator expanded at build time; none may fail.
    EXPECT_NO_THROW(read_table68k());
    do_merges();
    EXPECT_EQ(n_defs68k, 179);
    int level0 = 0;
    for (int row = 0; row < n_defs68k; row++)
        level0 += defs68k[row].cpulevel == 0;
    EXPECT_EQ(level0, 124);
}

TEST(TemplateDeathTest, DefaultHandlerLogsTheRowAndStops)
{
    // The threadsafe style runs the death statement in a freshly started child, so the parent's
    // state is unaffected.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ensureRealTable();
    const instr_def bad{ 0x4E71, 0, {}, 0xFFFF, 0, 0, "FOO" };
    // No throwing handler is installed here, so the default handler must log a bracketed m68k
    // message with row and text before stopping.
    EXPECT_DEATH(build_insn_from(&bad, 7), "\\[m68k\\] instruction template row 7 \"FOO\": unknown mnemonic");
}

TEST(TableAllocationDeathTest, FailureIsLoggedBeforeStopping)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void *(*saved)(size_t, size_t) = table68k_alloc;
    // An allocator returning nullptr forces the failure path of read_table68k. The saved allocator
    // is restored afterwards.
    table68k_alloc = [](size_t, size_t) -> void * { return nullptr; };
    EXPECT_DEATH(read_table68k(), "\\[m68k\\] out of memory: cannot allocate the 68000 decoding table");
    table68k_alloc = saved;
}

// ---- the table's life cycle ------------------------------------------------

// Done puts the decoded table aside (it is the same for every power-on) and
// the next reset takes it back and rebuilds the dispatch table from it.
TEST_F(DecodeTest, DoneSetsTheDecodedTableAsideAndResetRebuildsFromIt)
{
    // Opcode 0x0148 (named movepLong here) is the probe. m68k_done must drop table68k but leave
    // the dispatch table as it is.
    const cpuop_func movepLong = cpuFunctionTable[0x0148];
    ASSERT_NE(movepLong, IllegalOpcode);
    const struct instr *decoded = table68k;
    const int mnemonic = table68k[0x0148].mnemonic;
    m68k_done();
    EXPECT_EQ(table68k, nullptr);
    EXPECT_EQ(cpuFunctionTable[0x0148], movepLong);  // the dispatch table stays

    // Clearing the entry before the reset proves the reset writes the handler back from the
    // set-aside table. The reset vectors give SP 0x8000 and PC 0x1000.
    cpuFunctionTable[0x0148] = IllegalOpcode;
    testbus::reset();
    testbus::poke32(0, 0x8000);
    testbus::poke32(4, 0x1000);
    m68k_pulse_reset();
    ASSERT_NE(table68k, nullptr);
    EXPECT_EQ(table68k, decoded) << "the table set aside, not a new decode";
    EXPECT_EQ(table68k[0x0148].mnemonic, mnemonic);
    EXPECT_EQ(cpuFunctionTable[0x0148], movepLong);
    EXPECT_EQ(regs.pc, 0x1000u);
    // At least one function per level-0 leader, the 1580 counted by the census.
    EXPECT_GE(nr_cpuop_funcs, 1580);
}

// ---- helpers shared by the handlers ---------------------------------------------

TEST(HandlerHelpers, DisplacementWithIndex)
{
    // Extension word: bits 12-15 select the register (8-15 are A0-A7), bit 11 selects the whole
    // register, otherwise its low word sign-extended, and the low byte is a signed displacement.
    // For ext 0x1004: register D1, word, displacement 4, D1.W = -1, giving 0x1000 + 4 - 1 =
    // 0x1003.
    struct Case {
        uint32_t base, ext;
        int reg;           // index register number 0-15
        uint32_t index;    // its value
        uint32_t expected;
        const char *what;
    };
    const Case cases[] = {
        { 0x1000, 0x0010, 0, 0x12340004, 0x1014, "D0.W, low word only" },
        { 0x1000, 0x1004, 1, 0x0001FFFF, 0x1003, "D1.W = -1" },
        { 0x20000, 0x2000, 2, 0x7FFF8000, 0x18000, "low word $8000 subtracts 32768" },
        { 0x20000, 0x2000, 2, 0x00008000, 0x18000, "whatever the upper word" },
        { 0x20000, 0x2800, 2, 0x00008000, 0x28000, "bit 11: the whole register" },
        { 0x20000, 0x2F00, 2, 0x00008000, 0x28000, "bits 8-10 change nothing (long)" },
        { 0x20000, 0x2700, 2, 0x7FFF8000, 0x18000, "bits 8-10 change nothing (word)" },
        { 0x1000, 0xB800, 11, 0x00000100, 0x1100, "register 11 is A3" },
        { 0x1000, 0xF8FE, 15, 0x00000010, 0x100E, "A7, displacement -2" },
        { 0xFFFFFFFF, 0x0001, 0, 0, 0x00000000, "wraps at 32 bits" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every register is filled with 0x55555555 so that reading the wrong one changes the
        // result.
        for (uint32_t &r : regs.reg)
            r = 0x55555555;
        regs.reg[c.reg] = c.index;
        EXPECT_EQ(get_disp_ea_000(c.base, c.ext), c.expected);
    }
}

// cctrue is checked against conditionHolds for all 16 conditions under each of the 32 flag
// combinations. X varies too, so a condition that read it would fail.
TEST(HandlerHelpers, ConditionCodes)
{
    for (int flags = 0; flags < 32; flags++) {
        regs.nFlag = flags & 1;
        regs.zFlag = flags >> 1 & 1;
        regs.vFlag = flags >> 2 & 1;
        regs.cFlag = flags >> 3 & 1;
        regs.xFlag = flags >> 4 & 1;  // X never matters
        for (int cc = 0; cc < 16; cc++)
            EXPECT_EQ(cctrue(cc) != 0, conditionHolds(cc, regs.nFlag, regs.zFlag, regs.vFlag, regs.cFlag))
                << "cc " << cc << " flags " << flags;
    }
}

// The quick-data field maps 0 to 8. A byte step through A7 is 2, which keeps the stack
// word-aligned. For a MOVEM mask byte, index1 is the lowest set bit, index2 is 7 minus it, and
// next clears that bit. For 0x0C: bit 2, then 5, then next 0x08.
TEST(HandlerHelpers, ConstantTables)
{
    const int32_t quick[8] = { 8, 1, 2, 3, 4, 5, 6, 7 };
    const int32_t byteStep[8] = { 1, 1, 1, 1, 1, 1, 1, 2 };
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(imm8_table[i], quick[i]);
        EXPECT_EQ(areg_byteinc[i], byteStep[i]);
    }
    // An empty mask gives sentinels: index1 8, index2 -1, next 0.
    EXPECT_EQ(movem_index1[0], 8);
    EXPECT_EQ(movem_index2[0], -1);
    EXPECT_EQ(movem_next[0], 0);
    EXPECT_EQ(movem_index1[0x80], 7);
    EXPECT_EQ(movem_index2[0x80], 0);
    EXPECT_EQ(movem_index1[0x0C], 2);
    EXPECT_EQ(movem_index2[0x0C], 5);
    EXPECT_EQ(movem_next[0x0C], 0x08);
    // i - (1 << low) clears the lowest set bit, so next walks the mask one register at a time
    // until it reaches 0.
    for (int i = 1; i < 256; i++) {
        const int low = std::countr_zero(unsigned(i));
        ASSERT_EQ(movem_index1[i], low) << i;
        ASSERT_EQ(movem_index2[i], 7 - low) << i;
        ASSERT_EQ(movem_next[i], i - (1 << low)) << i;
    }
}

} // namespace
