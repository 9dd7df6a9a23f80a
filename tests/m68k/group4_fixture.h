// Helpers for the tests of the opcode-line-4 handlers: running one opcode
// through the dispatch table, comparing the recorded bus accesses, and
// reading back the exception frames the handlers start.
#pragma once

#include <vector>

#include "handler_fixture.h"

namespace m68ktest {

struct BusAccess {
    uint32_t address;
    uint8_t size;
    bool write;
    uint32_t value;
    uint32_t pc;
};

inline void expectAccesses(const std::vector<BusAccess> &want)
{
    const auto &got = testbus::log;
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].address, want[i].address);
        EXPECT_EQ(got[i].size, want[i].size);
        EXPECT_EQ(got[i].write, want[i].write);
        EXPECT_EQ(got[i].value, want[i].value);
        EXPECT_EQ(got[i].pc, want[i].pc);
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

struct Flags {
    uint32_t x, n, z, v, c;
};

inline Flags flags() { return { regs.xFlag, regs.nFlag, regs.zFlag, regs.vFlag, regs.cFlag }; }

inline void expectFlags(const Flags &f)
{
    EXPECT_EQ(regs.xFlag, f.x) << "X";
    EXPECT_EQ(regs.nFlag, f.n) << "N";
    EXPECT_EQ(regs.zFlag, f.z) << "Z";
    EXPECT_EQ(regs.vFlag, f.v) << "V";
    EXPECT_EQ(regs.cFlag, f.c) << "C";
}

class Group4Test : public HandlerTest {
protected:
    // Runs the instruction at pc through the dispatch table.
    static int32_t run()
    {
        const uint32_t opcode = testbus::peek16(regs.pc);
        return cpuFunctionTable[opcode](opcode);
    }

    // The 14-byte address-error frame below a stack pointer of `sp`: checks
    // the vector taken and the access address, opcode and PC it records.
    static void expectAddressError(uint32_t sp, uint32_t fault, uint16_t opcode, uint32_t framePc)
    {
        EXPECT_EQ(regs.pc, vectorTarget(3));
        EXPECT_EQ(regs.reg[15], sp - 14);
        EXPECT_EQ(testbus::peek32(sp - 12), fault) << "access address";
        EXPECT_EQ(testbus::peek16(sp - 8), opcode) << "instruction register";
        EXPECT_EQ(testbus::peek32(sp - 4), framePc) << "frame PC";
    }

    // The 6-byte frame of any other exception below `sp`.
    static void expectException(uint32_t sp, uint32_t vector, uint32_t framePc)
    {
        EXPECT_EQ(regs.pc, vectorTarget(vector));
        EXPECT_EQ(regs.reg[15], sp - 6);
        EXPECT_EQ(testbus::peek32(sp - 4), framePc) << "frame PC";
    }
};

} // namespace m68ktest
