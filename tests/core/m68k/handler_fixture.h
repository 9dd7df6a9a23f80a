// Set-up for tests of the decoding tables and of generated handlers: the real
// dispatch table (other suites replace it with test handlers, so it is
// rebuilt whenever it no longer holds the generated rows), a clean register
// file and a clean, recording test bus. Also the checks the 68000 tests
// share: flags, condition codes, sized memory, recorded accesses and the
// address-error frame.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "m68k/cpuemu.h"
#include "m68k/m68kinterface.h"
#include "m68k/readcpu.h"
#include "tests/core/m68k/testbus.h"

namespace m68ktest {

// ---- Flags ---------------------------------------------------------------------

// Flags packed as in the CCR: X N Z V C = bits 4..0.
constexpr uint32_t kX = 0x10, kN = 0x08, kZ = 0x04, kV = 0x02, kC = 0x01;

inline void setCcr(uint32_t ccr)
{
    regs.xFlag = (ccr >> 4) & 1;
    regs.nFlag = (ccr >> 3) & 1;
    regs.zFlag = (ccr >> 2) & 1;
    regs.vFlag = (ccr >> 1) & 1;
    regs.cFlag = ccr & 1;
}

inline uint32_t ccr()
{
    return regs.xFlag << 4 | regs.nFlag << 3 | regs.zFlag << 2 | regs.vFlag << 1 | regs.cFlag;
}

// The five flags one by one.
struct Flags {
    uint32_t x, n, z, v, c;
    bool operator==(const Flags &) const = default;
};

inline Flags currentFlags() { return { regs.xFlag, regs.nFlag, regs.zFlag, regs.vFlag, regs.cFlag }; }

inline void expectFlags(const Flags &f)
{
    EXPECT_EQ(regs.xFlag, f.x) << "X";
    EXPECT_EQ(regs.nFlag, f.n) << "N";
    EXPECT_EQ(regs.zFlag, f.z) << "Z";
    EXPECT_EQ(regs.vFlag, f.v) << "V";
    EXPECT_EQ(regs.cFlag, f.c) << "C";
}

// The 68000's sixteen conditions, written from the flag definitions.
inline bool conditionHolds(int cc, bool n, bool z, bool v, bool c)
{
    switch (cc) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return (n && v) || (!n && !v);
    case 13: return (n && !v) || (!n && v);
    case 14: return !z && ((n && v) || (!n && !v));
    default: return z || (n && !v) || (!n && v);
    }
}

// ---- Registers, memory and recorded accesses -----------------------------------

// Register numbers: D0-D7 are 0-7, A0-A7 8-15.
struct RegValue {
    int reg;
    uint32_t value;
};

struct MemValue {
    uint32_t address;
    uint8_t size;  // 1, 2 or 4
    uint32_t value;
};

inline void pokeSized(uint32_t address, uint8_t size, uint32_t value)
{
    if (size == 1)
        testbus::poke8(address, uint8_t(value));
    else if (size == 2)
        testbus::poke16(address, uint16_t(value));
    else
        testbus::poke32(address, value);
}

inline uint32_t peekSized(uint32_t address, uint8_t size)
{
    return size == 1 ? testbus::peek8(address) : size == 2 ? testbus::peek16(address) : testbus::peek32(address);
}

// One recorded access against the expected one, pc included.
inline void expectAccess(const testbus::Access &got, const testbus::Access &want)
{
    EXPECT_EQ(got.address, want.address & 0xFFFFFFu);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.write, want.write);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.pc, want.pc);
}

// The whole recorded log against the expected accesses, in order.
inline void expectAccesses(const std::vector<testbus::Access> &want)
{
    const auto &got = testbus::log;
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        expectAccess(got[i], want[i]);
    }
}

// True when the recorded log holds any access of the given address range.
inline bool touched(uint32_t from, uint32_t to)
{
    for (const auto &a : testbus::log)
        if (a.address + a.size > from && a.address < to)
            return true;
    return false;
}

// ---- Exceptions ------------------------------------------------------------------

// The handler address tests give each exception vector, so the vector taken
// can be read back from pc.
inline uint32_t vectorTarget(uint32_t vector) { return 0x10000 + vector * 0x100; }

// Points vectors 2 to `last` at their vectorTarget.
inline void pointVectorsAtTargets(uint32_t last)
{
    for (uint32_t v = 2; v <= last; v++)
        testbus::poke32(v * 4, vectorTarget(v));
}

// The 14-byte address-error frame below a stack pointer of `sp`: the vector
// taken, the access address, opcode and PC it records, and the same three in
// the globals the frame is built from.
inline void expectAddressError(uint32_t sp, uint32_t fault, uint16_t opcode, uint32_t framePc)
{
    EXPECT_EQ(regs.pc, vectorTarget(3));
    EXPECT_EQ(regs.reg[15], sp - 14);
    EXPECT_EQ(testbus::peek32(sp - 12), fault) << "access address";
    EXPECT_EQ(testbus::peek16(sp - 8), opcode) << "instruction register";
    EXPECT_EQ(testbus::peek32(sp - 4), framePc) << "frame PC";
    EXPECT_EQ(last_fault_for_exception_3, fault);
    EXPECT_EQ(last_op_for_exception_3, opcode);
    EXPECT_EQ(last_addr_for_exception_3, framePc);
}

// ---- The real table -----------------------------------------------------------------

inline void ensureRealTable()
{
    if (table68k && table68k[0x7001].group == 0x7000 && cpuFunctionTable[op_smalltbl_5_ff[0].opcode] == op_smalltbl_5_ff[0].handler &&
        cpuFunctionTable[0x4AFC] == IllegalOpcode)
        return;
    read_table68k();
    do_merges();
    BuildCPUFunctionTable();
}

// ---- The two handler sets ------------------------------------------------------

// The installed set, in cpuFunctionTable, and the unchecked set, bound into a
// table of its own (nothing in the program installs it).
enum class HandlerTable { Installed, Unchecked };
inline constexpr HandlerTable kBothTables[] = { HandlerTable::Installed, HandlerTable::Unchecked };

inline const char *tableName(HandlerTable t) { return t == HandlerTable::Installed ? "installed set" : "unchecked set"; }
inline void PrintTo(HandlerTable t, std::ostream *os) { *os << tableName(t); }

// Test name suffix of a suite run over both sets.
struct HandlerTableName {
    std::string operator()(const ::testing::TestParamInfo<HandlerTable> &info) const
    {
        return info.param == HandlerTable::Installed ? "Installed" : "Unchecked";
    }
};

// The unchecked set bound to all 65536 opcodes, once per process.
inline const cpuop_func *uncheckedTable()
{
    static cpuop_func table[65536];
    static bool bound = false;
    if (!bound) {
        ensureRealTable();
        bindHandlerTable(op_smalltbl_4_ff, table);
        bound = true;
    }
    return table;
}

inline const cpuop_func *tableOf(HandlerTable t)
{
    return t == HandlerTable::Installed ? cpuFunctionTable : uncheckedTable();
}

// Leader of the group an opcode belongs to (itself for a leader).
inline uint32_t leaderOf(uint32_t opcode)
{
    const instr &e = table68k[opcode];
    return e.group >= 0 ? uint32_t(e.group) : opcode;
}

// Row of op_smalltbl_5_ff whose group leader is the opcode, or -1.
inline int rowOf(uint32_t leader)
{
    for (int row = 0; op_smalltbl_5_ff[row].handler; row++)
        if (op_smalltbl_5_ff[row].opcode == leader)
            return row;
    return -1;
}

// The group leader has a handler row, and the dispatch table runs that
// row's generated handler, not IllegalOpcode.
inline void expectGeneratedHandler(uint32_t leader)
{
    const int row = rowOf(leader);
    ASSERT_GE(row, 0) << std::hex << "no handler row for $" << leader;
    EXPECT_NE(op_smalltbl_5_ff[row].handler, IllegalOpcode) << std::hex << leader;
    EXPECT_EQ(cpuFunctionTable[leader], op_smalltbl_5_ff[row].handler) << std::hex << leader;
}

// The globals a handler writes besides the registers, to their values before
// any handler ran.
inline void resetHandlerGlobals()
{
    OpcodeFamily = -1;
    CurrentInstrCycles = -1;
    BusCyclePenalty = 0;
    last_fault_for_exception_3 = 0;
    last_addr_for_exception_3 = 0;
    last_op_for_exception_3 = 0;
}

class HandlerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kPc = 0x2000;
    static constexpr uint32_t kStack = 0x8000;  // supervisor A7 after SetUp

    void SetUp() override
    {
        ensureRealTable();
        testbus::reset();
        memset(&regs, 0, sizeof regs);
        regs.supervisorBit = 1;
        regs.irqMask = 7;
        regs.reg[15] = kStack;
        regs.pc = kPc;
        resetHandlerGlobals();
        pointVectorsAtTargets(63);
    }

    // Places the instruction words at pc and starts recording bus accesses.
    static void program(std::initializer_list<uint16_t> words)
    {
        testbus::pokeWords(kPc, words);
        testbus::log.clear();
        testbus::recording = true;
    }

    // The same for a table case: its words at pc, then its memory and
    // registers.
    static void load(const std::vector<uint16_t> &words, const std::vector<RegValue> &regsIn,
                     const std::vector<MemValue> &memIn)
    {
        for (size_t i = 0; i < words.size(); i++)
            testbus::poke16(kPc + 2 * uint32_t(i), words[i]);
        for (const MemValue &m : memIn)
            pokeSized(m.address, m.size, m.value);
        for (const RegValue &r : regsIn)
            regs.reg[r.reg] = r.value;
        testbus::log.clear();
        testbus::recording = true;
    }

    static void setFlags(uint32_t x, uint32_t n, uint32_t z, uint32_t v, uint32_t c)
    {
        regs.xFlag = x;
        regs.nFlag = n;
        regs.zFlag = z;
        regs.vFlag = v;
        regs.cFlag = c;
    }
};

} // namespace m68ktest
