// Helpers for the tests of the opcode-line-4 handlers: running one opcode
// through the dispatch table and reading back the frames of the exceptions
// other than address errors.
#pragma once

#include "tests/core/m68k/handler_fixture.h"

namespace m68ktest {

class Group4Test : public HandlerTest {
protected:
    // Runs the instruction at pc through the dispatch table.
    static int32_t run()
    {
        const uint32_t opcode = testbus::peek16(regs.pc);
        return cpuFunctionTable[opcode](opcode);
    }

    // The 6-byte frame of an exception other than an address error, below `sp`.
    static void expectException(uint32_t sp, uint32_t vector, uint32_t framePc)
    {
        EXPECT_EQ(regs.pc, vectorTarget(vector));
        EXPECT_EQ(regs.reg[15], sp - 6);
        EXPECT_EQ(testbus::peek32(sp - 4), framePc) << "frame PC";
    }
};

} // namespace m68ktest
