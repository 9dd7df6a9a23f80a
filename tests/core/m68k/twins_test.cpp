// The five unchecked twins that address-checked handlers run in their place,
// and the MOVEP handlers, on a recording test bus.
#include <vector>

#include "tests/core/m68k/handler_fixture.h"

// Each _4_ handler is the unchecked twin of the _5_ handler for the same group; the tests run
// both, plus whatever the installed table holds for the opcode, and expect the same cycles,
// registers, flags and bus log from all of them.
int32_t op_148_4_ff(uint32_t opcode);
int32_t op_1c8_4_ff(uint32_t opcode);
int32_t op_c30_4_ff(uint32_t opcode);
int32_t op_c0fc_4_ff(uint32_t opcode);
int32_t op_c1fc_4_ff(uint32_t opcode);
int32_t op_148_5_ff(uint32_t opcode);
int32_t op_1c8_5_ff(uint32_t opcode);
int32_t op_c30_5_ff(uint32_t opcode);
int32_t op_c0fc_5_ff(uint32_t opcode);
int32_t op_c1fc_5_ff(uint32_t opcode);
// These two MOVEP.W handlers are only run directly, with no twin to compare against.
int32_t op_108_5_ff(uint32_t opcode);
int32_t op_188_5_ff(uint32_t opcode);

using namespace m68ktest;

namespace {

class TwinTest : public HandlerTest {};

// ---- MOVEP.L (d16,Ay),Dx ---------------------------------------------------

TEST_F(TwinTest, MovepLongFromMemoryReadsFourAlternateBytesOfAnOddAddress)
{
    // SetUp() is called again on each pass so that registers, memory and the bus log start fresh
    // for every handler.
    for (cpuop_func handler : { op_148_4_ff, op_148_5_ff, cpuFunctionTable[0x034B] }) {
        SetUp();
        const uint16_t opcode = 0x034B;  // MOVEP.L (-2,A3),D1
        program({ opcode, 0xFFFE });
        // A3 is reg[11], since the address registers follow D0-D7. The effective address is 0x3001
        // + (-2) = 0x2FFF, so the bytes are read at 0x2FFF, 0x3001, 0x3003 and 0x3005.
        regs.reg[11] = 0x3001;           // odd: no address test for byte accesses
        regs.reg[1] = 0xDEADBEEF;
        // The surrounding bytes are filled with 0xEE, so a read of any byte other than the four
        // alternate ones would show up in D1.
        for (uint32_t a = 0x2FFE; a < 0x3008; a++)
            testbus::poke8(a, 0xEE);
        testbus::poke8(0x2FFF, 0x11);
        testbus::poke8(0x3001, 0x22);
        testbus::poke8(0x3003, 0x33);
        testbus::poke8(0x3005, 0x44);
        // Clearing the log here leaves only the handler's own accesses in it.
        testbus::log.clear();
        // The flag order is X, N, Z, V, C. MOVEP leaves these flags as they are, so the mixed
        // pattern must come back unchanged.
        setFlags(1, 0, 1, 0, 1);

        EXPECT_EQ(handler(opcode), 24);
        EXPECT_EQ(regs.reg[1], 0x11223344u);
        EXPECT_EQ(regs.pc, kPc + 4);
        EXPECT_EQ(OpcodeFamily, 29);
        EXPECT_EQ(regs.reg[15], 0x8000u);  // no exception frame
        expectFlags({ 1, 0, 1, 0, 1 });
        // Each entry is address, size in bytes, write, value, and pc at the time of the access.
        // The first entry is the fetch of the displacement word.
        expectAccesses({
            { kPc + 2, 2, false, 0xFFFE, kPc },
            { 0x2FFF, 1, false, 0x11, kPc },
            { 0x3001, 1, false, 0x22, kPc },
            { 0x3003, 1, false, 0x33, kPc },
            { 0x3005, 1, false, 0x44, kPc },
        });
    }
    // The installed entry is the checked handler, so the third pass checks that the table really
    // points at it.
    EXPECT_EQ(cpuFunctionTable[0x034B], op_148_5_ff);
}

// ---- MOVEP.L Dx,(d16,Ay) -----------------------------------------------------

TEST_F(TwinTest, MovepLongToMemoryWritesWithPcOnTheInstruction)
{
    for (cpuop_func handler : { op_1c8_4_ff, op_1c8_5_ff, cpuFunctionTable[0x05CD] }) {
        SetUp();
        // The address is A5 (reg[13]) + 0x10 = 0x4011. The long is written most significant byte
        // first to 0x4011, 0x4013, 0x4015 and 0x4017.
        const uint16_t opcode = 0x05CD;  // MOVEP.L D2,($10,A5)
        program({ opcode, 0x0010 });
        regs.reg[2] = 0xA1B2C3D4;
        regs.reg[13] = 0x4001;
        setFlags(0, 1, 0, 1, 0);

        EXPECT_EQ(handler(opcode), 24);
        EXPECT_EQ(regs.pc, kPc + 4);
        // The register-to-memory direction stores family 28, and memory-to-register stores 29.
        EXPECT_EQ(OpcodeFamily, 28);
        expectFlags({ 0, 1, 0, 1, 0 });
        // Every write sees pc still on the MOVEP.
        expectAccesses({
            { kPc + 2, 2, false, 0x0010, kPc },
            { 0x4011, 1, true, 0xA1, kPc },
            { 0x4013, 1, true, 0xB2, kPc },
            { 0x4015, 1, true, 0xC3, kPc },
            { 0x4017, 1, true, 0xD4, kPc },
        });
        // The bytes between the written ones stay 0, so each write touches exactly one byte.
        for (uint32_t a : { 0x4012u, 0x4014u, 0x4016u })
            EXPECT_EQ(testbus::peek8(a), 0);
    }
    EXPECT_EQ(cpuFunctionTable[0x05CD], op_1c8_5_ff);
}

// ---- MOVEP.W, the two handlers of the family that do not forward -------------

TEST_F(TwinTest, MovepWordBothWays)
{
    // The address is A0 + 1 = 0x5001, so bytes come from 0x5001 and 0x5003 and replace only the
    // low word of D0.
    program({ 0x0108, 0x0001 });  // MOVEP.W (1,A0),D0
    regs.reg[8] = 0x5000;
    regs.reg[0] = 0xCAFEFFFF;
    testbus::poke8(0x5001, 0x12);
    testbus::poke8(0x5003, 0x34);
    testbus::log.clear();
    EXPECT_EQ(op_108_5_ff(0x0108), 16);
    EXPECT_EQ(regs.reg[0], 0xCAFE1234u);  // upper word kept
    EXPECT_EQ(regs.pc, kPc + 4);
    EXPECT_EQ(OpcodeFamily, 29);
    expectAccesses({
        { kPc + 2, 2, false, 0x0001, kPc },
        { 0x5001, 1, false, 0x12, kPc },
        { 0x5003, 1, false, 0x34, kPc },
    });

    // This resets the state between the load half and the store half.
    SetUp();
    // The address is 0x6000 - 1 = 0x5FFF. Only the low word 0xABCD of D1 is written; 0x9988 never
    // reaches the bus.
    program({ 0x038A, 0xFFFF });  // MOVEP.W D1,(-1,A2)
    regs.reg[1] = 0x9988ABCD;
    regs.reg[10] = 0x6000;
    EXPECT_EQ(op_188_5_ff(0x038A), 16);
    EXPECT_EQ(regs.pc, kPc + 4);
    EXPECT_EQ(OpcodeFamily, 28);
    expectAccesses({
        { kPc + 2, 2, false, 0xFFFF, kPc },
        { 0x5FFF, 1, true, 0xAB, kPc },
        { 0x6001, 1, true, 0xCD, kPc },
    });
    // The same function serves other registers of the group, so it takes them from its opcode
    // argument.
    EXPECT_EQ(cpuFunctionTable[0x0F8F], op_188_5_ff);  // D7,(d16,A7) is in the group
}

// ---- CMPI.B #imm,(d8,An,Xn) ------------------------------------------------------

TEST_F(TwinTest, CmpiByteIndexedComparesAndKeepsX)
{
    // CMPI computes memory minus immediate for the flags. For example, 0x7F - 0xFF gives 0x80,
    // which sets N, sets V (signed overflow) and sets C (unsigned borrow).
    const struct {
        uint8_t memory, immediate;
        uint32_t n, z, v, c;
        const char *what;
    } cases[] = {
        { 0x10, 0x10, 0, 1, 0, 0, "equal" },
        { 0x00, 0x01, 1, 0, 0, 1, "borrow" },
        { 0x80, 0x01, 0, 0, 1, 0, "-128 - 1 overflows" },
        { 0x7F, 0xFF, 1, 0, 1, 1, "127 - (-1) overflows, with borrow" },
        { 0xFF, 0x01, 1, 0, 0, 0, "negative result, no borrow" },
    };
    for (const auto &c : cases) {
        for (cpuop_func handler : { op_c30_4_ff, op_c30_5_ff, cpuFunctionTable[0x0C32] }) {
            SCOPED_TRACE(c.what);
            // Both values of X are tried, because the handler must keep X whatever it was.
            for (uint32_t x : { 0u, 1u }) {
                SetUp();
                const uint16_t opcode = 0x0C32;  // CMPI.B #imm,(4,A2,D1.W)
                // The immediate's high byte is 0xAB, and only its low byte is fetched (the byte
                // read at kPc+3). In the extension word 0x1004, D1 is a word index and 4 is the
                // displacement.
                program({ opcode, uint16_t(0xAB00 | c.immediate), 0x1004 });
                regs.reg[10] = 0x7001;           // odd base: byte access, no test
                // As a word index, D1.W is -1, so the address is 0x7001 - 1 + 4 = 0x7004. Using
                // the whole long would give 0x17004 instead.
                regs.reg[1] = 0x0001FFFF;        // D1.W = -1
                testbus::poke8(0x7004, c.memory);
                testbus::log.clear();
                // Each of N, Z, V and C is preset to the opposite of its expected value, so every
                // one of them must actually be written.
                setFlags(x, 1 - c.n, 1 - c.z, 1 - c.v, 1 - c.c);

                EXPECT_EQ(handler(opcode), 18);
                expectFlags({ x, c.n, c.z, c.v, c.c });
                EXPECT_EQ(regs.pc, kPc + 6);
                EXPECT_EQ(OpcodeFamily, 25);
                EXPECT_EQ(BusCyclePenalty, 2);
                // A compare never writes, so the memory byte keeps its value.
                EXPECT_EQ(testbus::peek8(0x7004), c.memory);
                expectAccesses({
                    { kPc + 3, 1, false, c.immediate, kPc },
                    { kPc + 4, 2, false, 0x1004, kPc },
                    { 0x7004, 1, false, c.memory, kPc },
                });
            }
        }
    }
    EXPECT_EQ(cpuFunctionTable[0x0C32], op_c30_5_ff);
}

// ---- MULU.W / MULS.W #imm,Dn --------------------------------------------------------

struct MulCase {
    // This is D3 before the multiply; product is D3 afterwards.
    uint32_t dn;         // D3 before
    uint16_t immediate;
    uint32_t product;
    uint32_t n, z;
    int32_t cycles;
    const char *what;
};

class MultiplyTwinTest : public TwinTest {
protected:
    // X starts at 1 and must stay 1. V and C start at 1 and must be cleared. N and Z start
    // opposite to their expected values.
    void run(uint16_t opcode, cpuop_func handler, const MulCase &c, int family)
    {
        SetUp();
        program({ opcode, c.immediate });
        regs.reg[3] = c.dn;
        setFlags(1, 1 - c.n, 1 - c.z, 1, 1);
        EXPECT_EQ(handler(opcode), c.cycles);
        EXPECT_EQ(regs.reg[3], c.product);
        expectFlags({ 1, c.n, c.z, 0, 0 });
        EXPECT_EQ(regs.pc, kPc + 4);
        EXPECT_EQ(OpcodeFamily, family);
        // The only bus access is the fetch of the immediate word.
        expectAccesses({ { kPc + 2, 2, false, c.immediate, kPc } });
    }
};

TEST_F(MultiplyTwinTest, MuluImmediateCostsTwoCyclesPerOneBit)
{
    // The cycle count is 42 plus 2 for each one bit in the immediate: 0xFFFF has 16, giving 74,
    // and 5 (binary 101) has 2, giving 46. Only the low word of Dn is used, so 0xFFFF x 0xFFFF =
    // 0xFFFE0001.
    const MulCase cases[] = {
        { 0x1234FFFF, 0xFFFF, 0xFFFE0001, 1, 0, 42 + 2 * 16, "$FFFF x $FFFF, upper word of Dn ignored" },
        { 0x00000005, 0x0000, 0x00000000, 0, 1, 42, "#0" },
        { 0xFFFF0003, 0x0005, 0x0000000F, 0, 0, 42 + 2 * 2, "#5: two one bits" },
        { 0x00000001, 0x8001, 0x00008001, 0, 0, 42 + 2 * 2, "unsigned source" },
    };
    for (const MulCase &c : cases) {
        SCOPED_TRACE(c.what);
        for (cpuop_func h : { op_c0fc_4_ff, op_c0fc_5_ff, cpuFunctionTable[0xC6FC] })
            run(0xC6FC, h, c, 62);  // MULU.W #imm,D3
    }
    EXPECT_EQ(cpuFunctionTable[0xC6FC], op_c0fc_5_ff);
}

TEST_F(MultiplyTwinTest, MulsImmediateCountsBitPairsOfTheSignExtendedSource)
{
    // n = adjacent bit pairs that differ in the source sign-extended to 32
    // bits and shifted left by one: #$FFFF -> ...1110: one change at bit 0/1
    // and one past bit 31; #$5555 -> 16 alternations; #$8000 -> two.
    const MulCase cases[] = {
        { 0x00000000, 0x0000, 0x00000000, 0, 1, 42, "#0" },
        { 0x00000003, 0xFFFF, 0xFFFFFFFD, 1, 0, 46, "3 x -1" },
        { 0x00000002, 0x5555, 0x0000AAAA, 0, 0, 74, "#$5555" },
        { 0x12348000, 0x8000, 0x40000000, 0, 0, 46, "-32768 x -32768" },
        { 0x0000FFFE, 0x0002, 0xFFFFFFFC, 1, 0, 42 + 2 * 2, "-2 x 2" },
    };
    // In the -32768 case, only the low word 0x8000 of D3 takes part in the multiply; the upper
    // word 0x1234 is ignored.
    for (const MulCase &c : cases) {
        SCOPED_TRACE(c.what);
        for (cpuop_func h : { op_c1fc_4_ff, op_c1fc_5_ff, cpuFunctionTable[0xC7FC] })
            run(0xC7FC, h, c, 63);  // MULS.W #imm,D3
    }
    EXPECT_EQ(cpuFunctionTable[0xC7FC], op_c1fc_5_ff);
}

} // namespace
