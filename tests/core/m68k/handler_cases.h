// Table-driven runs of single generated handlers on the recording test bus:
// each case gives the instruction words, the registers, flags and memory
// before, and what must hold after: registers, flags, cycles, OpcodeFamily,
// the exact sequence of bus accesses and, for an address error, the recorded
// fault. Registers a case does not list must keep their values.
#pragma once

#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/core/m68k/handler_fixture.h"

namespace m68ktest {

// Register numbers for RegValue.
enum : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7 };

// Flag sets as X N Z V C bits (kX ... kC).
enum : uint8_t { fC = kC, fV = kV, fZ = kZ, fN = kN, fX = kX };

// One expected bus access. Reads must see pc on the instruction; writes, the
// instruction's final write, must see pc already on the next instruction in
// the installed set and still on the instruction in the unchecked set.
struct BusAccess {
    uint32_t address;
    uint8_t size;
    bool write;
    uint32_t value;
};
constexpr bool R = false, W = true;

// Where the cases' instructions sit (the fixture's pc).
inline constexpr uint32_t kCasePc = 0x2000;
// Short names for the case tables: the pc, and every flag.
inline constexpr uint32_t P = kCasePc;
inline constexpr uint8_t fAll = fX | fN | fZ | fV | fC;

struct HandlerCase {
    const char *what;
    std::vector<uint16_t> words;  // opcode and extension words, at HandlerTest::kPc
    std::vector<RegValue> in;
    std::vector<MemValue> mem;
    uint8_t flagsIn;
    int32_t cycles;
    int family;
    std::vector<RegValue> out;    // registers that change
    uint8_t flagsOut;             // ignored for an address error (flags must stay)
    std::vector<BusAccess> bus;   // operand and extension accesses, in order
    bool fault = false;           // address error expected
    uint32_t faultAddress = 0;
    uint32_t framePc = 0;         // recorded pc of the address-error frame
};

inline std::string caseName(const HandlerCase &c)
{
    char buf[160];
    snprintf(buf, sizeof buf, "$%04X %s", c.words.empty() ? 0u : c.words[0], c.what);
    return buf;
}

inline void PrintTo(const HandlerCase &c, std::ostream *os) { *os << caseName(c); }

// Test name of a case: its index and opcode.
struct CaseTestName {
    std::string operator()(const ::testing::TestParamInfo<HandlerCase> &info) const
    {
        char buf[32];
        snprintf(buf, sizeof buf, "%02zu_%04X", info.index, info.param.words.empty() ? 0u : info.param.words[0]);
        return buf;
    }
};

class HandlerCaseTest : public HandlerTest {
protected:
    static_assert(kPc == kCasePc);
    static constexpr uint32_t kFrameBytes = 14; // address-error frame

    // Vector-table reads and the exception frame pushes are Exception's own.
    static bool exceptionAccess(const testbus::Access &a)
    {
        return a.address < 0x400 || (a.address >= kStack - 0x100 && a.address < kStack);
    }

    // The case through both handler sets. An address error is the installed
    // set's own: the unchecked set, which tests no address, runs only the
    // other cases.
    void runCase(const HandlerCase &c)
    {
        ASSERT_FALSE(c.words.empty());
        for (HandlerTable table : kBothTables) {
            if (c.fault && table == HandlerTable::Unchecked)
                continue;
            SCOPED_TRACE(tableName(table));
            runCaseIn(table, c);
        }
    }

    void runCaseIn(HandlerTable table, const HandlerCase &c)
    {
        SCOPED_TRACE(caseName(c));
        SetUp();
        setCcr(c.flagsIn);
        load(c.words, c.in, c.mem);
        uint32_t want[16];
        memcpy(want, regs.reg, sizeof want);
        for (const RegValue &r : c.out)
            want[r.reg] = r.value;

        const uint32_t opcode = c.words[0];
        const int32_t cycles = tableOf(table)[opcode](opcode);
        testbus::recording = false;

        const uint32_t length = 2 * uint32_t(c.words.size());
        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(OpcodeFamily, c.family);
        EXPECT_EQ(CurrentInstrCycles, c.cycles);
        if (c.fault) {
            expectAddressError(kStack, c.faultAddress, uint16_t(opcode), c.framePc);
            want[A7] = kStack - kFrameBytes;
        } else {
            EXPECT_EQ(regs.pc, kPc + length);
        }
        for (int r = 0; r < 16; r++)
            EXPECT_EQ(regs.reg[r], want[r]) << (r < 8 ? "D" : "A") << (r & 7);
        const uint8_t flags = c.fault ? c.flagsIn : c.flagsOut;
        EXPECT_EQ(regs.xFlag, (flags >> 4) & 1u) << "X";
        EXPECT_EQ(regs.nFlag, (flags >> 3) & 1u) << "N";
        EXPECT_EQ(regs.zFlag, (flags >> 2) & 1u) << "Z";
        EXPECT_EQ(regs.vFlag, (flags >> 1) & 1u) << "V";
        EXPECT_EQ(regs.cFlag, flags & 1u) << "C";

        // The installed set writes with pc on the next instruction, the
        // unchecked set with pc still on this one.
        const uint32_t writePc = table == HandlerTable::Installed ? kPc + length : kPc;
        std::vector<testbus::Access> got;
        for (const testbus::Access &a : testbus::log)
            if (!c.fault || !exceptionAccess(a))
                got.push_back(a);
        ASSERT_EQ(got.size(), c.bus.size());
        for (size_t i = 0; i < got.size(); i++) {
            SCOPED_TRACE(i);
            const BusAccess &b = c.bus[i];
            expectAccess(got[i], { b.address, b.size, b.write, b.value, b.write ? writePc : kPc });
        }
    }
};

} // namespace m68ktest

namespace m68ktest {

// Cycle counts of one instruction form over the twelve addressing modes of
// its effective-address field, register 1 in each (Dn, An, (An), (An)+,
// -(An), (d16,An), (d8,An,Xn), abs.W, abs.L, (d16,PC), (d8,PC,Xn), #imm);
// 0 marks a mode not checked here.
struct CycleRow {
    const char *form;
    uint16_t base;  // the opcode with the effective-address field 0
    int32_t cycles[12];
};

class CycleTableTest : public HandlerTest {
protected:
    // The row through both handler sets.
    void expectCycles(const CycleRow &row)
    {
        for (HandlerTable table : kBothTables) {
            SCOPED_TRACE(tableName(table));
            expectCyclesIn(table, row);
        }
    }

    void expectCyclesIn(HandlerTable table, const CycleRow &row)
    {
        static const uint16_t eaField[12] = { 0x01, 0x09, 0x11, 0x19, 0x21, 0x29,
                                              0x31, 0x38, 0x39, 0x3A, 0x3B, 0x3C };
        static const char *const names[12] = { "Dn", "An", "(An)", "(An)+", "-(An)", "(d16,An)",
                                                "(d8,An,Xn)", "abs.W", "abs.L", "(d16,PC)", "(d8,PC,Xn)", "#imm" };
        for (int m = 0; m < 12; m++) {
            if (!row.cycles[m])
                continue;
            SCOPED_TRACE(std::string(row.form) + " " + names[m]);
            SetUp();
            const uint16_t opcode = uint16_t(row.base | eaField[m]);
            // Zero extension words: displacements 0, index D0.W = 0, absolute
            // address 0, immediate 0; A1 even, so no operand faults.
            program({ opcode, 0, 0 });
            regs.reg[9] = 0x3000;
            ASSERT_NE(tableOf(table)[opcode], IllegalOpcode);
            EXPECT_EQ(tableOf(table)[opcode](opcode), row.cycles[m]);
            EXPECT_NE(regs.pc, vectorTarget(3));
        }
    }
};

} // namespace m68ktest
