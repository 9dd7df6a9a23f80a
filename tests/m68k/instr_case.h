// Table-driven single-instruction checks for generated handlers: one row
// gives the instruction words at pc, the registers, memory and flags before,
// and what must hold after (cycles, pc, registers, memory, flags). Registers
// not named in the result must be unchanged; memory is checked where named.
// Own namespace: other case helpers of the suite use the same type names.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "handler_fixture.h"

namespace m68ktest::instr {

// Flags packed as in the CCR: X N Z V C = bits 4..0.
constexpr uint8_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

struct RegValue {
    int index;  // 0-7 D0-D7, 8-15 A0-A7
    uint32_t value;
};

struct MemValue {
    uint32_t address;
    uint8_t size;  // 1, 2 or 4
    uint32_t value;
};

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

inline void setCcr(uint8_t ccr)
{
    regs.xFlag = (ccr >> 4) & 1;
    regs.nFlag = (ccr >> 3) & 1;
    regs.zFlag = (ccr >> 2) & 1;
    regs.vFlag = (ccr >> 1) & 1;
    regs.cFlag = ccr & 1;
}

inline uint8_t ccr()
{
    return uint8_t(regs.xFlag << 4 | regs.nFlag << 3 | regs.zFlag << 2 | regs.vFlag << 1 | regs.cFlag);
}

inline void pokeSized(uint32_t a, uint8_t size, uint32_t v)
{
    if (size == 1)
        testbus::poke8(a, uint8_t(v));
    else if (size == 2)
        testbus::poke16(a, uint16_t(v));
    else
        testbus::poke32(a, v);
}

inline uint32_t peekSized(uint32_t a, uint8_t size)
{
    return size == 1 ? testbus::peek8(a) : size == 2 ? testbus::peek16(a) : testbus::peek32(a);
}

class InstrTest : public HandlerTest {
protected:
    // Sets up the case and runs its opcode's handler from the dispatch table.
    static int32_t start(const InstrCase &c)
    {
        for (size_t i = 0; i < c.words.size(); i++)
            testbus::poke16(kPc + 2 * uint32_t(i), c.words[i]);
        for (const RegValue &r : c.regsIn)
            regs.reg[r.index] = r.value;
        for (const MemValue &m : c.memIn)
            pokeSized(m.address, m.size, m.value);
        setCcr(c.ccrIn);
        testbus::log.clear();
        testbus::recording = true;
        const uint32_t opcode = c.words.at(0);
        const int32_t cycles = cpuFunctionTable[opcode](opcode);
        testbus::recording = false;
        return cycles;
    }

    static void check(const InstrCase &c)
    {
        SCOPED_TRACE(c.what);
        uint32_t before[16];
        for (int i = 0; i < 16; i++)
            before[i] = regs.reg[i];
        for (const RegValue &r : c.regsIn)
            before[r.index] = r.value;
        const int32_t cycles = start(c);
        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(regs.pc, kPc + c.pcOut);
        uint32_t want[16];
        for (int i = 0; i < 16; i++)
            want[i] = before[i];
        for (const RegValue &r : c.regsOut)
            want[r.index] = r.value;
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(regs.reg[i], want[i]) << (i < 8 ? "D" : "A") << (i & 7);
        for (const MemValue &m : c.memOut)
            EXPECT_EQ(peekSized(m.address, m.size), m.value) << std::hex << "at $" << m.address;
        EXPECT_EQ(ccr(), c.ccrOut) << "XNZVC";
    }

    // The address-error frame: fault address, opcode, the recorded pc, and
    // the handler landing on vector 3 with the registers untouched.
    static void expectAddressError(uint32_t fault, uint16_t opcode, uint32_t framePc)
    {
        EXPECT_EQ(regs.pc, vectorTarget(3));
        EXPECT_EQ(last_fault_for_exception_3, fault);
        EXPECT_EQ(last_op_for_exception_3, opcode);
        EXPECT_EQ(last_addr_for_exception_3, framePc);
        EXPECT_EQ(regs.reg[15], 0x8000u - 14);
        EXPECT_EQ(testbus::peek32(0x8000 - 4), framePc);
        EXPECT_EQ(testbus::peek32(0x8000 - 12), fault);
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

} // namespace m68ktest::instr
