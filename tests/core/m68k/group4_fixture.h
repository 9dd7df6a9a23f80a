// Helpers for the tests of the opcode-line-4 handlers: running one opcode
// through a handler set and reading back the frames of the exceptions other
// than address errors.
#pragma once

#include "tests/core/m68k/handler_fixture.h"

namespace m68ktest {

class Group4Test : public HandlerTest {
protected:
    // Runs the instruction at pc through the set under test.
    int32_t run() const
    {
        const uint32_t opcode = testbus::peek16(regs.pc);
        return tableOf(table_)[opcode](opcode);
    }

    // The pc an instruction of `length` bytes at `at` shows at its own
    // writes: past the instruction in the installed set, on it in the
    // unchecked set.
    uint32_t writePc(uint32_t length, uint32_t at = kPc) const
    {
        return table_ == HandlerTable::Installed ? at + length : at;
    }

    // The 6-byte frame of an exception other than an address error, below `sp`.
    static void expectException(uint32_t sp, uint32_t vector, uint32_t framePc)
    {
        EXPECT_EQ(regs.pc, vectorTarget(vector));
        EXPECT_EQ(regs.reg[15], sp - 6);
        EXPECT_EQ(testbus::peek32(sp - 4), framePc) << "frame PC";
    }

    HandlerTable table_ = HandlerTable::Installed;
};

// The same tests through each handler set (an address error is the
// installed set's own: those tests stay on Group4Test).
class Group4BothSetsTest : public Group4Test, public ::testing::WithParamInterface<HandlerTable> {
protected:
    void SetUp() override
    {
        Group4Test::SetUp();
        table_ = GetParam();
    }
};

} // namespace m68ktest
