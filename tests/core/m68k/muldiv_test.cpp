// MULU, MULS, DIVU and DIVS through the installed handler set and the
// unchecked one on a recording test bus: results, flags, data-dependent cycle
// counts, divide by zero, quotient overflow and (installed set) address
// errors of memory sources.
#include <map>
#include <set>
#include <vector>

#include "tests/core/m68k/handler_fixture.h"

using namespace m68ktest;

namespace {

constexpr uint32_t kMem = 0x6000;  // A0 points here unless a case says otherwise

enum class Ends { Normally, DivideByZero, AddressError };

struct Case {
    const char *what;
    std::vector<uint16_t> words;  // opcode and extension words
    uint32_t d0, d1, a0;
    uint16_t mem;                 // word at a0 (even a0 only)
    uint32_t ccrIn;
    uint32_t d0Out, a0Out, ccrOut;
    int32_t cycles;
    int family;
    Ends ends = Ends::Normally;
};

class MulDivHandlerTest : public HandlerTest {
protected:
    // The case through both sets; an address error is the installed set's
    // own, the unchecked set tests no address.
    void run(const Case &c)
    {
        for (HandlerTable table : kBothTables) {
            if (c.ends == Ends::AddressError && table == HandlerTable::Unchecked)
                continue;
            SCOPED_TRACE(tableName(table));
            runIn(table, c);
        }
    }

    void runIn(HandlerTable table, const Case &c)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        for (size_t i = 0; i < c.words.size(); i++)
            testbus::poke16(kPc + 2 * uint32_t(i), c.words[i]);
        regs.reg[0] = c.d0;
        regs.reg[1] = c.d1;
        regs.reg[8] = c.a0;
        if (!(c.a0 & 1))
            testbus::poke16(c.a0, c.mem);
        setCcr(c.ccrIn);
        testbus::log.clear();
        testbus::recording = true;

        const uint32_t opcode = c.words[0];
        const uint32_t next = kPc + 2 * uint32_t(c.words.size());
        EXPECT_EQ(tableOf(table)[opcode](opcode), c.cycles);
        EXPECT_EQ(OpcodeFamily, c.family);
        EXPECT_EQ(regs.reg[0], c.d0Out);
        EXPECT_EQ(regs.reg[1], c.d1);
        EXPECT_EQ(regs.reg[8], c.a0Out);
        EXPECT_EQ(ccr(), c.ccrOut);
        switch (c.ends) {
        case Ends::Normally:
            EXPECT_EQ(regs.pc, next);
            EXPECT_EQ(regs.reg[15], 0x8000u);
            break;
        case Ends::DivideByZero:
            // Six-byte frame with the next instruction's address.
            EXPECT_EQ(regs.pc, vectorTarget(5));
            EXPECT_EQ(regs.reg[15], 0x8000u - 6);
            EXPECT_EQ(testbus::peek32(0x8000 - 4), next);
            EXPECT_EQ(testbus::peek16(0x8000 - 6), 0x2700 | c.ccrOut);
            break;
        case Ends::AddressError:
            EXPECT_EQ(regs.pc, vectorTarget(3));
            // The effective address: for -(A0) the decremented one.
            EXPECT_EQ(last_fault_for_exception_3, (opcode & 0x38) == 0x20 ? c.a0 - 2 : c.a0);
            EXPECT_EQ(last_addr_for_exception_3, next);
            EXPECT_EQ(last_op_for_exception_3, opcode);
            break;
        }
    }
};

// MULU.W D1,D0 = $C0C1, MULS.W D1,D0 = $C1C1, (A0) forms $C0D0/$C1D0,
// (A0)+ $C0D8, -(A0) $C1E0, #imm $C0FC/$C1FC.
TEST_F(MulDivHandlerTest, Multiply)
{
    const Case cases[] = {
        { "MULU $FFFF x $FFFF, upper word of D0 ignored: 38 + 2 x 16", { 0xC0C1 }, 0x1234FFFF, 0xFFFF, kMem, 0,
          kX | kZ | kV | kC, 0xFFFE0001, kMem, kX | kN, 70, 62 },
        { "MULU #0: Z, 42 through the unchecked twin", { 0xC0FC, 0x0000 }, 5, 0, kMem, 0, kN | kV | kC, 0, kMem, kZ,
          42, 62 },
        { "MULU by $0101: two one bits", { 0xC0C1 }, 3, 0xABCD0101, kMem, 0, 0, 0x303, kMem, 0, 42, 62 },
        { "MULS -1 x 2 = $FFFFFFFE: a negative source counts one pair more, 42 not 40", { 0xC1C1 }, 2, 0xFFFF, kMem,
          0, 0, 0xFFFFFFFE, kMem, kN, 42, 63 },
        { "MULS -1 x 3 = $FFFFFFFD: 42", { 0xC1C1 }, 3, 0xFFFF, kMem, 0, kZ, 0xFFFFFFFD, kMem, kN, 42, 63 },
        { "MULS by 0: 38", { 0xC1C1 }, 0x12345678, 0, kMem, 0, kX | kN, 0, kMem, kX | kZ, 38, 63 },
        { "MULS by $5555: 16 alternations", { 0xC1C1 }, 2, 0x5555, kMem, 0, 0, 0xAAAA, kMem, 0, 70, 63 },
        { "MULS -32768 x -32768", { 0xC1C1 }, 0x8000, 0x8000, kMem, 0, 0, 0x40000000, kMem, 0, 42, 63 },
        { "MULS 7 x -3: ...11111010 after the shift, four changes; X kept", { 0xC1C1 }, 0xFFFF0007, 0xFFFD, kMem, 0, kX, 0xFFFFFFEB, kMem, kX | kN,
          38 + 2 * 4, 63 },
        { "MULU.W (A0),D0: base 42", { 0xC0D0 }, 0x10, 0, kMem, 0x0003, 0, 0x30, kMem, 0, 42 + 4, 62 },
        { "MULU.W (A0)+,D0 steps A0 by 2", { 0xC0D8 }, 2, 0, kMem, 0x8000, 0, 0x10000, kMem + 2, 0, 42 + 2, 62 },
        { "MULS.W -(A0),D0: base 44", { 0xC1E0 }, 0xFFFF, 0, kMem + 2, 0, 0, 0, kMem, kZ, 44, 63 },
        { "MULU.W (A0)+,D0 with A0 odd: address error, base 42", { 0xC0D8 }, 0x77, 0, kMem + 1, 0, kX | kC, 0x77,
          kMem + 1, kX | kC, 42, 62, Ends::AddressError },
        { "MULS.W -(A0),D0 with A0 odd: fault at A0 - 2, A0 kept, base 44", { 0xC1E0 }, 0x77, 0, kMem + 3, 0, kZ,
          0x77, kMem + 3, kZ, 44, 63, Ends::AddressError },
    };
    for (const Case &c : cases)
        run(c);
}

// DIVU.W D1,D0 = $80C1, DIVS.W D1,D0 = $81C1, DIVU.W #imm,D0 = $80FC,
// DIVU.W (A0)+,D0 = $80D8, DIVU.W (A0),D0 = $80D0.
TEST_F(MulDivHandlerTest, Divide)
{
    // Hand-counted divider times: 100 / 7 keeps bit 31 of the dividend clear
    // for all 15 steps and sets quotient bits 3, 2 and 1, so m = 38 + 2 x 15
    // - 3 = 65 and the time is 4 + 2 x 65 - 4 = 130. -7 / 2: negative
    // dividend, positive divisor, m = 63 + 14 zero bits among bits 15-1 of
    // |q| = 3, so 4 + 2 x 77 - 4 = 154. 100 / -7: m = 61 + 12 zero bits of
    // |q| = 14, 4 + 2 x 73 - 4 = 146. 1 / 2: m = 60 + 15, 150.
    const Case cases[] = {
        { "DIVU $00010000 / 1 overflows: V = N = 1, C = 0, D0 and Z kept, 4 + 6", { 0x80C1 }, 0x00010000, 1, kMem, 0,
          kX | kZ | kC, 0x00010000, kMem, kX | kN | kZ | kV, 10, 60 },
        { "DIVU overflow with Z clear keeps it clear", { 0x80C1 }, 0xFFFFFFFF, 0xFFFF, kMem, 0, 0, 0xFFFFFFFF, kMem,
          kN | kV, 10, 60 },
        { "DIVU 100 / 7 = 14 rem 2", { 0x80C1 }, 100, 7, kMem, 0, kX | kN | kZ | kV | kC, 0x0002000E, kMem, kX, 130,
          60 },
        { "DIVU $FFFEFFFF / $FFFF = $FFFF rem $FFFE: N from bit 15 of q", { 0x80C1 }, 0xFFFEFFFF, 0xFFFF, kMem, 0,
          0, 0xFFFEFFFF, kMem, kN, 4 + getDivu68kCycles(0xFFFEFFFF, 0xFFFF), 60 },
        { "DIVU 100000 / 7 = 14285 rem 5", { 0x80C1 }, 100000, 7, kMem, 0, 0, 0x000537CD, kMem, 0, 118, 60 },
        { "DIVS $FFFF8000 / -1: quotient +32768 overflows, timed by the quotient bits, 4 + 148", { 0x81C1 },
          0xFFFF8000, 0xFFFF, kMem, 0, kZ | kC, 0xFFFF8000, kMem, kZ | kN | kV, 152, 61 },
        { "DIVS $00008000 / -1 = -32768 fits: N", { 0x81C1 }, 0x8000, 0xFFFF, kMem, 0, kZ | kV, 0x00008000, kMem, kN,
          150, 61 },
        { "DIVS -7 / 2 = -3 rem -1", { 0x81C1 }, 0xFFFFFFF9, 2, kMem, 0, kZ | kV | kC, 0xFFFFFFFD, kMem, kN, 154,
          61 },
        { "DIVS 100 / -7 = -14 rem 2", { 0x81C1 }, 100, 0xFFF9, kMem, 0, 0, 0x0002FFF2, kMem, kN, 146, 61 },
        { "DIVS 1 / 2 = 0 rem 1: Z", { 0x81C1 }, 1, 2, kMem, 0, kN, 0x00010000, kMem, kZ, 150, 61 },
        { "DIVS $80000000 / -1 overflows without a host trap: 4 + 14", { 0x81C1 }, 0x80000000, 0xFFFF, kMem, 0, 0,
          0x80000000, kMem, kN | kV, 18, 61 },
        { "DIVS 65536 / 1 overflows, non-negative dividend: 4 + 12", { 0x81C1 }, 0x10000, 1, kMem, 0, kZ,
          0x10000, kMem, kZ | kN | kV, 16, 61 },
        { "DIVU.W #0,D0: V cleared, nothing else, exception 5 past the instruction, 8", { 0x80FC, 0x0000 },
          0x12345678, 0, kMem, 0, kX | kN | kZ | kV | kC, 0x12345678, kMem, kX | kN | kZ | kC, 8, 60,
          Ends::DivideByZero },
        { "DIVS.W D1,D0 by 0: base 4", { 0x81C1 }, 0x12345678, 0xABCD0000, kMem, 0, kV, 0x12345678, kMem, 0, 4, 61,
          Ends::DivideByZero },
        { "DIVU.W (A0)+,D0 by 0: A0 already stepped", { 0x80D8 }, 9, 0, kMem, 0, 0, 9, kMem + 2, 0, 8, 60,
          Ends::DivideByZero },
        { "DIVU.W (A0),D0 with A0 odd: address error, base 8", { 0x80D0 }, 9, 0, kMem + 1, 0, kV, 9, kMem + 1, kV,
          8, 60, Ends::AddressError },
        { "DIVS.W (A0)+,D0 with A0 odd: A0 not stepped", { 0x81D8 }, 9, 0, kMem + 1, 0, 0, 9, kMem + 1, 0, 8, 61,
          Ends::AddressError },
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(MulDivHandlerTest, DivideBusOrderAndTimingArgument)
{
    // DIVU.W (d16,A0),D2 = $84E8: the displacement, then the divisor; the
    // timing takes the dividend as it was before the instruction.
    for (HandlerTable table : kBothTables) {
        SCOPED_TRACE(tableName(table));
        SetUp();
        program({ 0x84E8, 0x0010 });
        regs.reg[8] = kMem;
        regs.reg[2] = 1000;
        testbus::poke16(kMem + 0x10, 10);
        testbus::log.clear();
        EXPECT_EQ(tableOf(table)[0x84E8](0x84E8), 12 + getDivu68kCycles(1000, 10));
        EXPECT_EQ(regs.reg[2], 100u);
        ASSERT_EQ(testbus::log.size(), 2u);
        EXPECT_EQ(testbus::log[0].address, kPc + 2);
        EXPECT_EQ(testbus::log[1].address, kMem + 0x10);
        EXPECT_EQ(testbus::log[1].size, 2);
    }
}

TEST_F(MulDivHandlerTest, EveryMultiplyAndDivideGroupHasItsRealHandler)
{
    // 11 source modes each, each its own generated handler, in both sets.
    for (HandlerTable table : kBothTables) {
        SCOPED_TRACE(tableName(table));
        std::map<int, std::set<cpuop_func>> handlers;
        for (uint32_t op = 0x8000; op < 0xE000; op++) {
            const int m = table68k[op].mnemonic;
            if (m != i_MULU && m != i_MULS && m != i_DIVU && m != i_DIVS)
                continue;
            EXPECT_NE(tableOf(table)[op], IllegalOpcode) << std::hex << op;
            handlers[m].insert(tableOf(table)[op]);
        }
        for (int m : { i_MULU, i_MULS, i_DIVU, i_DIVS })
            EXPECT_EQ(handlers[m].size(), 11u) << lookuptab[m].name;
    }
    for (int row = 0; op_smalltbl_5_ff[row].handler; row++) {
        const int m = table68k[op_smalltbl_5_ff[row].opcode].mnemonic;
        if (m == i_MULU || m == i_MULS || m == i_DIVU || m == i_DIVS)
            expectGeneratedHandler(op_smalltbl_5_ff[row].opcode);
    }
}

} // namespace
