// Table-driven single-instruction checks for generated handlers: one row
// gives the instruction words at pc, the registers, memory and flags before,
// and what must hold after (cycles, pc, registers, memory, flags). Registers
// not named in the result must be unchanged; memory is checked where named.
// Own namespace: its one-letter flag names stay out of the other suites' way.
#pragma once

#include <vector>

#include "tests/core/m68k/handler_fixture.h"

namespace m68ktest::instr_case {

// Flags packed as in the CCR (kX ... kC).
constexpr uint8_t X = kX, N = kN, Z = kZ, V = kV, C = kC;

struct InstrCase {
    const char *what;
    std::vector<uint16_t> words;  // at kPc
    std::vector<RegValue> regsIn;
    std::vector<MemValue> memIn;
    uint8_t ccrIn;
    int32_t cycles;
    uint32_t pcOut;               // offset from kPc
    std::vector<RegValue> regsOut;
    std::vector<MemValue> memOut;
    uint8_t ccrOut;
};

inline void PrintTo(const InstrCase &c, std::ostream *os) { *os << c.what; }

class InstrTest : public HandlerTest {
protected:
    // Sets up the case and runs its opcode's handler from the given set.
    static int32_t start(const InstrCase &c, HandlerTable table = HandlerTable::Installed)
    {
        setCcr(c.ccrIn);
        load(c.words, c.regsIn, c.memIn);
        const uint32_t opcode = c.words.at(0);
        const int32_t cycles = tableOf(table)[opcode](opcode);
        testbus::recording = false;
        return cycles;
    }

    // The case through both handler sets, each from a fresh state.
    void check(const InstrCase &c)
    {
        for (HandlerTable table : kBothTables) {
            SCOPED_TRACE(tableName(table));
            SetUp();
            checkIn(table, c);
        }
    }

    static void checkIn(HandlerTable table, const InstrCase &c)
    {
        SCOPED_TRACE(c.what);
        uint32_t before[16];
        for (int i = 0; i < 16; i++)
            before[i] = regs.reg[i];
        for (const RegValue &r : c.regsIn)
            before[r.reg] = r.value;
        const int32_t cycles = start(c, table);
        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(regs.pc, kPc + c.pcOut);
        uint32_t want[16];
        for (int i = 0; i < 16; i++)
            want[i] = before[i];
        for (const RegValue &r : c.regsOut)
            want[r.reg] = r.value;
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(regs.reg[i], want[i]) << (i < 8 ? "D" : "A") << (i & 7);
        for (const MemValue &m : c.memOut)
            EXPECT_EQ(peekSized(m.address, m.size), m.value) << std::hex << "at $" << m.address;
        EXPECT_EQ(ccr(), c.ccrOut) << "XNZVC";
    }

    // Reads of the instruction stream and operands, in order.
    static std::vector<uint32_t> readAddresses()
    {
        std::vector<uint32_t> v;
        for (const testbus::Access &a : testbus::log)
            if (!a.write)
                v.push_back(a.address);
        return v;
    }
};

} // namespace m68ktest::instr_case
