// Set-up for tests of the decoding tables and of generated handlers: the real
// dispatch table (other suites replace it with test handlers, so it is
// rebuilt whenever it no longer holds the generated rows), a clean register
// file and a clean, recording test bus.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include "cpuemu.h"
#include "m68kinterface.h"
#include "readcpu.h"
#include "testbus.h"

namespace m68ktest {

inline void ensureRealTable()
{
    if (table68k && table68k[0x7001].group == 0x7000 && cpuFunctionTable[op_smalltbl_5_ff[0].opcode] == op_smalltbl_5_ff[0].handler &&
        cpuFunctionTable[0x4AFC] == IllegalOpcode)
        return;
    read_table68k();
    do_merges();
    BuildCPUFunctionTable();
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

class HandlerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kPc = 0x2000;

    void SetUp() override
    {
        ensureRealTable();
        testbus::reset();
        memset(&regs, 0, sizeof regs);
        regs.supervisorBit = 1;
        regs.irqMask = 7;
        regs.reg[15] = 0x8000;
        regs.pc = kPc;
        OpcodeFamily = -1;
        CurrentInstrCycles = -1;
        BusCyclePenalty = 0;
        last_fault_for_exception_3 = 0;
        last_addr_for_exception_3 = 0;
        last_op_for_exception_3 = 0;
        for (uint32_t v = 2; v < 64; v++)
            testbus::poke32(v * 4, vectorTarget(v));
    }

    static uint32_t vectorTarget(uint32_t vector) { return 0x10000 + vector * 0x100; }

    // Places the instruction words at pc and starts recording bus accesses.
    static void program(std::initializer_list<uint16_t> words)
    {
        testbus::pokeWords(kPc, words);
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
