// Table-driven single-instruction cases for generated handlers whose pc
// result and pc at each access vary (branches, subroutine calls, MOVE's
// write order): registers, memory and flags before; cycles, registers,
// flags, the final pc, the handler's own bus accesses with the pc at each,
// the flags at each write, and an optional address error with the pc at
// the moment it was taken. A case runs through both handler sets: the
// unchecked set makes every access with pc on the instruction, and an
// address error is the installed set's own unless the case says both sets
// take it. Its own namespace keeps its short names apart from the other case
// helpers.
#pragma once

#include <vector>

#include "tests/core/m68k/handler_cases.h"
#include "tests/core/m68k/handler_fixture.h"

namespace m68ktest::flow {

// The direction of an expected bus access.
constexpr bool kFlowRead = false, kFlowWrite = true;

struct Fault {
    uint32_t access = 0;     // recorded access address
    uint32_t stackedPc = 0;  // PC in the exception frame
    uint32_t pcAtFault = P;  // regs.pc when the exception was taken
};

struct FlowCase {
    const char *what = "";
    std::vector<uint16_t> words = {};       // the instruction at P
    std::vector<RegValue> regsIn = {};
    std::vector<MemValue> memIn = {};
    Flags flagsIn = {};
    int family = -1;                        // OpcodeFamily
    int32_t cycles = 0;
    std::vector<testbus::Access> bus = {};  // the handler's accesses, in order, with pc
    uint32_t pcOut = 0;                     // ignored on an address error
    std::vector<RegValue> regsOut = {};     // registers checked afterwards
    Flags flagsOut = {};                    // ignored on an address error (flags must not change)
    bool faults = false;                    // the installed set takes an address error
    bool bothFault = false;                 // and so does the unchecked set
    Fault fault = {};
    int32_t penalty = 0;                    // BusCyclePenalty added
};

class FlowCaseTest : public HandlerTest {
protected:
    static_assert(P == kPc);

    void run(const FlowCase &c)
    {
        for (HandlerTable table : kBothTables) {
            if (c.faults && !c.bothFault && table == HandlerTable::Unchecked)
                continue;
            SCOPED_TRACE(tableName(table));
            runIn(table, c);
        }
    }

    void runIn(HandlerTable table, const FlowCase &c)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        setFlags(c.flagsIn.x, c.flagsIn.n, c.flagsIn.z, c.flagsIn.v, c.flagsIn.c);
        load(c.words, c.regsIn, c.memIn);
        const uint32_t sp0 = regs.reg[15];

        // Flags seen by every write (pc is in the log).
        std::vector<Flags> flagsAtWrites;
        testbus::onAccess = [&](const testbus::Access &acc) {
            if (acc.write)
                flagsAtWrites.push_back(currentFlags());
        };

        const uint16_t opcode = c.words[0];
        const int32_t cycles = tableOf(table)[opcode](opcode);
        testbus::recording = false;
        testbus::onAccess = nullptr;

        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(OpcodeFamily, c.family);
        EXPECT_EQ(BusCyclePenalty, c.penalty);
        for (const RegValue &r : c.regsOut)
            EXPECT_EQ(regs.reg[r.reg], r.value) << (r.reg < 8 ? "D" : "A") << (r.reg & 7);

        const auto &log = testbus::log;
        ASSERT_GE(log.size(), c.bus.size());
        for (size_t i = 0; i < c.bus.size(); i++) {
            SCOPED_TRACE(testing::Message() << "access " << i);
            testbus::Access want = c.bus[i];
            if (table == HandlerTable::Unchecked)
                want.pc = P;
            expectAccess(log[i], want);
        }

        if (!c.faults) {
            EXPECT_EQ(log.size(), c.bus.size()) << "unexpected extra bus accesses";
            EXPECT_EQ(regs.pc, c.pcOut);
            EXPECT_EQ(currentFlags(), c.flagsOut);
            for (const Flags &f : flagsAtWrites)
                EXPECT_EQ(f, c.flagsOut) << "flags not final at a write";
            return;
        }

        // Address error: everything after the handler's own accesses is the
        // exception frame below the old stack pointer and the vector fetch.
        EXPECT_EQ(CurrentInstrCycles, c.cycles);
        EXPECT_EQ(currentFlags(), c.flagsIn);
        for (size_t i = c.bus.size(); i < log.size(); i++) {
            SCOPED_TRACE(testing::Message() << "frame access " << i);
            const bool frameWrite = log[i].write && log[i].address >= sp0 - 14 && log[i].address < sp0;
            const bool vectorRead = !log[i].write && log[i].address == 12 && log[i].size == 4;
            EXPECT_TRUE(frameWrite || vectorRead) << std::hex << log[i].address;
            EXPECT_EQ(log[i].pc, c.fault.pcAtFault);
        }
        expectAddressError(sp0, c.fault.access, opcode, c.fault.stackedPc);
    }
};

} // namespace m68ktest::flow
