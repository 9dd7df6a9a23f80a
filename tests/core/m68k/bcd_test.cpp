// ABCD and SBCD, register and memory forms, through the installed handler
// set and the unchecked one on a recording test bus.
#include <vector>

#include "tests/core/m68k/handler_fixture.h"

using namespace m68ktest;

namespace {

// One ABCD or SBCD case shared by the register and memory forms: the two input bytes, the
// condition codes going in, and the byte and condition codes the instruction must leave. The label
// tags the failure trace.
struct BcdCase {
    const char *what;
    // src is the operand read from D1 or -(A1). dst is the other input and also where result is
    // expected afterwards, either in D0's low byte or in the byte below A0.
    uint8_t src, dst;
    uint32_t ccrIn;   // X is the carry in
    uint8_t result;
    // Compared whole against ccr(), so every flag not listed here must come out clear.
    uint32_t ccrOut;
};

// Each case costs four runs: the register and memory forms, each through both handler tables, with
// SetUp called before every run.
class BcdTest : public HandlerTest {
protected:
    // Both forms of one instruction through both sets.
    void run(uint16_t registerOpcode, uint16_t memoryOpcode, int family, const BcdCase &c)
    {
        // Both tables get the same case, so any difference between the installed and unchecked
        // handlers fails under that table's trace name.
        for (HandlerTable table : kBothTables) {
            SCOPED_TRACE(tableName(table));
            runRegister(table, registerOpcode, family, c);
            runMemory(table, memoryOpcode, family, c);
        }
    }

    // Register form: opcode with D1 as source and D0 as destination.
    void runRegister(HandlerTable table, uint16_t opcode, int family, const BcdCase &c)
    {
        SCOPED_TRACE(c.what);
        // SetUp is called again because run() is invoked many times within one test body. Without
        // it, the previous run's registers, memory and bus log would carry into this one.
        SetUp();
        program({ opcode });
        // Bits 8-31 of both registers hold unrelated patterns, so a handler that reads or writes
        // more than the low byte fails. With dst 0x15, D0 starts as 0x12345615.
        regs.reg[1] = 0xABCDEF00u | c.src;
        regs.reg[0] = 0x12345600u | c.dst;
        setCcr(c.ccrIn);
        // The handler is fetched from the chosen table by opcode and called with that opcode. Its
        // return is the cycle count, 6 for this form.
        EXPECT_EQ(tableOf(table)[opcode](opcode), 6);
        EXPECT_EQ(OpcodeFamily, family);
        EXPECT_EQ(regs.reg[0], 0x12345600u | c.result);  // bits 8-31 kept
        EXPECT_EQ(regs.reg[1], 0xABCDEF00u | c.src);
        EXPECT_EQ(ccr(), c.ccrOut);
        EXPECT_EQ(regs.pc, kPc + 2);
        // The register form must make no bus access at all.
        EXPECT_TRUE(testbus::log.empty());
    }

    // Memory form -(A1),-(A0): same results through memory, 18 cycles; the
    // write sees pc on the next instruction in the installed set and still
    // on this one in the unchecked set.
    void runMemory(HandlerTable table, uint16_t opcode, int family, const BcdCase &c)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        program({ opcode });
        // reg[9] is A1 and reg[8] is A0. Each starts one above its operand because the byte
        // predecrement lowers it by 1 before the access, so A1 = 0x5001 reads 0x5000.
        regs.reg[9] = 0x5001;
        regs.reg[8] = 0x6001;
        testbus::poke8(0x5000, c.src);
        testbus::poke8(0x6000, c.dst);
        setCcr(c.ccrIn);
        EXPECT_EQ(tableOf(table)[opcode](opcode), 18);
        EXPECT_EQ(OpcodeFamily, family);
        EXPECT_EQ(testbus::peek8(0x6000), c.result);
        EXPECT_EQ(testbus::peek8(0x5000), c.src);
        EXPECT_EQ(regs.reg[9], 0x5000u);
        EXPECT_EQ(regs.reg[8], 0x6000u);
        EXPECT_EQ(ccr(), c.ccrOut);
        EXPECT_EQ(regs.pc, kPc + 2);
        // There must be exactly three accesses, in this order: source read, destination read,
        // destination write. The ASSERT stops the test before the element checks below could index
        // past the end.
        ASSERT_EQ(testbus::log.size(), 3u);
        EXPECT_EQ(testbus::log[0].address, 0x5000u);
        EXPECT_EQ(testbus::log[1].address, 0x6000u);
        EXPECT_TRUE(testbus::log[2].write);
        EXPECT_EQ(testbus::log[2].address, 0x6000u);
        EXPECT_EQ(testbus::log[2].size, 1);
        EXPECT_EQ(testbus::log[2].pc, table == HandlerTable::Installed ? kPc + 2 : kPc);
    }
};

TEST_F(BcdTest, Abcd)
{
    // Addition is per nibble with a +6 correction. $27 + $15 gives $3C; the low nibble C exceeds
    // 9, so 6 is added for $42. The same rule applies to non-decimal input, so $00 + $0F gives
    // $15. Z is only ever cleared, by a non-zero result. V is set only when bit 7 rises during the
    // correction: $45 + $35 is $7A, then $80.
    const BcdCase cases[] = {
        { "$27 + $15 = $42", 0x27, 0x15, 0, 0x42, 0 },
        { "$27 + $15 + X = $43; N, V and C of before are rewritten", 0x27, 0x15, kX | kN | kV | kC, 0x43, 0 },
        { "$01 + $99 = $00 carries; Z stays set", 0x01, 0x99, kZ, 0x00, kX | kZ | kC },
        { "$01 + $99 = $00 carries; a zero result never sets Z", 0x01, 0x99, 0, 0x00, kX | kC },
        { "$99 + $99 + X = $99 with C, N and V", 0x99, 0x99, kX, 0x99, kX | kN | kV | kC },
        { "$50 + $50 = $00 with C", 0x50, 0x50, 0, 0x00, kX | kC },
        { "$00 + $0F (not decimal) = $15", 0x00, 0x0F, 0, 0x15, 0 },
        { "a non-zero result clears Z", 0x01, 0x01, kZ, 0x02, 0 },
        { "$45 + $35 = $80: N from bit 7, V from bit 7 rising through the adjustment", 0x45, 0x35, 0, 0x80,
          kN | kV },
        { "$45 + $45 = $90: bit 7 already set before the adjustment, V clear", 0x45, 0x45, 0, 0x90, kN },
        { "$38 + $45 + X = $84: N and V, C and X clear, Z cleared", 0x38, 0x45, kX | kZ, 0x84, kN | kV },
    };
    for (const BcdCase &c : cases)
        run(0xC101, 0xC109, 14, c);  // ABCD D1,D0 and -(A1),-(A0)
}

TEST_F(BcdTest, Sbcd)
{
    // Here the result is dst minus src minus X, so src is the subtrahend. $42 - $15 is $2D; the
    // low nibble borrowed, so 6 is subtracted for $27. For $90 - $0B, the binary $85 becomes $7F
    // after the correction, and bit 7 falling sets V.
    const BcdCase cases[] = {
        { "$42 - $15 = $27", 0x15, 0x42, 0, 0x27, 0 },
        { "$00 - $01 = $99 borrows, N set, V clear", 0x01, 0x00, 0, 0x99, kX | kN | kC },
        { "$00 - $00 - X = $99 the same", 0x00, 0x00, kX, 0x99, kX | kN | kC },
        { "$00 - $99 = $01 borrows", 0x99, 0x00, 0, 0x01, kX | kC },
        { "$10 - $10 = $00: Z kept set", 0x10, 0x10, kZ | kV, 0x00, kZ },
        { "$10 - $10 = $00: Z kept clear", 0x10, 0x10, 0, 0x00, 0 },
        { "$80 - $01 = $79: bit 7 already clear before the adjustment, V clear", 0x01, 0x80, kV, 0x79, 0 },
        { "$90 - $0B (not decimal) = $7F: V from bit 7 falling through the adjustment", 0x0B, 0x90, 0, 0x7F, kV },
    };
    for (const BcdCase &c : cases)
        run(0x8101, 0x8109, 10, c);  // SBCD D1,D0 and -(A1),-(A0)
}

// With one register as both source and destination, it is lowered twice: the source is at top -
// step and the destination at top - 2*step. The step is 2 for A7 bytes and 1 for any other address
// register.
TEST_F(BcdTest, SameRegisterMemoryFormStepsTwice)
{
    const struct {
        uint16_t opcode;
        uint32_t reg;  // index in regs.reg
        // How far one byte predecrement moves the register.
        uint32_t step;
        const char *what;
    } cases[] = {
        { 0x8F0F, 15, 2, "SBCD -(A7),-(A7): A7 steps by 2" },
        { 0x8108, 8, 1, "SBCD -(A0),-(A0): A0 steps by 1" },
        { 0xCF0F, 15, 2, "ABCD -(A7),-(A7)" },
    };
    for (const auto &c : cases) {
        for (HandlerTable table : kBothTables) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << tableName(table));
            SetUp();
            program({ c.opcode });
            const uint32_t top = 0x1000;
            regs.reg[c.reg] = top;
            testbus::poke8(top - c.step, 0x15);      // source
            testbus::poke8(top - 2 * c.step, 0x42);  // destination
            EXPECT_EQ(tableOf(table)[c.opcode](c.opcode), 18);
            EXPECT_EQ(regs.reg[c.reg], top - 2 * c.step);
            ASSERT_EQ(testbus::log.size(), 3u);
            EXPECT_EQ(testbus::log[0].address, top - c.step);
            EXPECT_EQ(testbus::log[1].address, top - 2 * c.step);
            EXPECT_EQ(testbus::log[2].address, top - 2 * c.step);
            // Bits 15-12 equal to 0xC select ABCD and 0x8 select SBCD. $42 + $15 is $57 and $42 -
            // $15 is $27, with no extend bit set by this test.
            const bool add = (c.opcode >> 12) == 0xC;
            EXPECT_EQ(testbus::peek8(top - 2 * c.step), add ? 0x57 : 0x27);
        }
    }
}

TEST_F(BcdTest, BothFormsOfBothInstructionsHaveTheirRealHandlers)
{
    // Each leader is the opcode with both register fields zero: 0x8100 and 0xC100 are the register
    // forms, 0x8108 and 0xC108 the memory forms, with bit 3 separating them.
    for (uint32_t leader : { 0x8100u, 0x8108u, 0xC100u, 0xC108u }) {
        // The loop below ORs in 0x0E07, which sets bits 11-9 and 2-0 to register 7 on both sides,
        // e.g. 0xC10F from 0xC108. That table entry must be the leader's own.
        expectGeneratedHandler(leader);
        // Every register pair of the form runs the leader's handler.
        for (HandlerTable table : kBothTables)
            EXPECT_EQ(tableOf(table)[leader | 0x0E07], tableOf(table)[leader]) << std::hex << leader;
    }
}

} // namespace
