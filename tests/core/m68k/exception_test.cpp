// Status register packing, exception frames, the illegal-opcode path with
// the emulated 32-bit multiply and divide, and the DIVU.W/DIVS.W timing.
#include <limits.h>

#include "tests/core/m68k/cpu_fixture.h"

using namespace m68ktest;

namespace {

class ExceptionTest : public CpuTest {
protected:
    void SetUp() override
    {
        CpuTest::SetUp();
        distinctVectors();
    }
    // Supervisor stack at 0x8000 (A7 in supervisor mode, superSp in user mode),
    // user stack at 0x5000.
    static void stacks(bool supervisor)
    {
        regs.supervisorBit = supervisor;
        if (supervisor) {
            regs.reg[15] = 0x8000;
            regs.userSp = 0x5000;
        } else {
            regs.reg[15] = 0x5000;
            regs.superSp = 0x8000;
        }
    }
};

// ---- SR --------------------------------------------------------------------

TEST(StatusRegister, MakeSrPacksTheFields)
{
    struct Case {
        uint8_t s;
        int32_t mask;
        uint32_t x, n, z, v, c;
        uint16_t sr;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0x0000}, {1, 0, 0, 0, 0, 0, 0, 0x2000},
        {0, 7, 0, 0, 0, 0, 0, 0x0700}, {0, 5, 0, 0, 0, 0, 0, 0x0500},
        {0, 0, 1, 0, 0, 0, 0, 0x0010}, {0, 0, 0, 1, 0, 0, 0, 0x0008},
        {0, 0, 0, 0, 1, 0, 0, 0x0004}, {0, 0, 0, 0, 0, 1, 0, 0x0002},
        {0, 0, 0, 0, 0, 0, 1, 0x0001}, {1, 7, 1, 1, 1, 1, 1, 0x271F},
        {1, 2, 0, 1, 0, 1, 0, 0x220A},
    };
    for (const Case &c : cases) {
        regs = {};
        regs.supervisorBit = c.s;
        regs.irqMask = c.mask;
        regs.xFlag = c.x, regs.nFlag = c.n, regs.zFlag = c.z, regs.vFlag = c.v, regs.cFlag = c.c;
        MakeSR();
        EXPECT_EQ(regs.srImage, c.sr);
    }
}

TEST(StatusRegister, MakeFromSrIgnoresUnusedBits)
{
    regs = {};
    regs.supervisorBit = 1;
    regs.srImage = 0xFFFF;  // trace and the unused bits set
    MakeFromSR();
    EXPECT_EQ(regs.irqMask, 7);
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.xFlag + regs.nFlag + regs.zFlag + regs.vFlag + regs.cFlag, 5u);
    MakeSR();
    EXPECT_EQ(regs.srImage, 0x271F);

    regs.srImage = 0x2A15;  // mask 2 (bit 11 ignored), X, Z, C
    MakeFromSR();
    EXPECT_EQ(regs.irqMask, 2);
    EXPECT_EQ(regs.xFlag, 1u);
    EXPECT_EQ(regs.nFlag, 0u);
    EXPECT_EQ(regs.zFlag, 1u);
    EXPECT_EQ(regs.vFlag, 0u);
    EXPECT_EQ(regs.cFlag, 1u);
}

TEST(StatusRegister, MakeFromSrSwapsStacksOnlyWhenSChanges)
{
    struct Case {
        uint8_t oldS;
        uint16_t sr;
        uint32_t a7, userSp, superSp;
    } cases[] = {
        // before: A7 = 0xA7A7, userSp = 0x1111, superSp = 0x5095
        {1, 0x0000, 0x1111, 0x1111, 0xA7A7},  // to user: superSp = A7, A7 = userSp
        {0, 0x2000, 0x5095, 0xA7A7, 0x5095},  // to supervisor: userSp = A7, A7 = superSp
        {1, 0x2700, 0xA7A7, 0x1111, 0x5095},  // unchanged: nothing moves
        {0, 0x0700, 0xA7A7, 0x1111, 0x5095},
    };
    for (const Case &c : cases) {
        regs = {};
        regs.supervisorBit = c.oldS;
        regs.reg[15] = 0xA7A7;
        regs.userSp = 0x1111;
        regs.superSp = 0x5095;
        regs.srImage = c.sr;
        MakeFromSR();
        EXPECT_EQ(regs.reg[15], c.a7) << std::hex << c.sr;
        EXPECT_EQ(regs.userSp, c.userSp) << std::hex << c.sr;
        EXPECT_EQ(regs.superSp, c.superSp) << std::hex << c.sr;
    }
}

// ---- Exception frames ------------------------------------------------------

class SixByteFrameTest : public ExceptionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SixByteFrameTest, PushesPcAndSrOnTheSupervisorStack)
{
    const bool supervisor = GetParam();
    stacks(supervisor);
    regs.pc = 0x00123456;
    regs.irqMask = 5;
    regs.nFlag = 1;
    regs.cFlag = 1;
    regs.haltedByStop = 1;
    regs.sliceRemaining = 33;
    regs.irqCyclesOwed = 7;
    pfCount = 2;
    regs.specialFlags = M68K_SPCFLAG_PREFETCH;
    testbus::recording = true;

    Exception(32);

    const uint16_t sr = uint16_t((supervisor ? 0x2000 : 0) | 0x0509);
    EXPECT_EQ(regs.srImage, sr);
    EXPECT_EQ(regs.supervisorBit, 1);
    EXPECT_EQ(regs.reg[15], 0x7FFAu);
    if (!supervisor) {
        EXPECT_EQ(regs.userSp, 0x5000u);
    }
    EXPECT_EQ(testbus::peek16(0x7FFA), sr);
    EXPECT_EQ(testbus::peek32(0x7FFC), 0x00123456u);
    EXPECT_EQ(regs.pc, vectorTarget(32));
    // Mask, stop state and cycle counts untouched; prefetch entries flushed.
    EXPECT_EQ(regs.irqMask, 5);
    EXPECT_EQ(regs.haltedByStop, 1);
    EXPECT_EQ(regs.sliceRemaining, 33);
    EXPECT_EQ(regs.irqCyclesOwed, 7);
    EXPECT_EQ(pfCount, 0);
    EXPECT_EQ(regs.specialFlags, 0u);

    ASSERT_EQ(testbus::log.size(), 3u);
    EXPECT_TRUE(testbus::log[0].write);
    EXPECT_EQ(testbus::log[0].address, 0x7FFCu);
    EXPECT_EQ(testbus::log[0].size, 4);
    EXPECT_TRUE(testbus::log[1].write);
    EXPECT_EQ(testbus::log[1].address, 0x7FFAu);
    EXPECT_EQ(testbus::log[1].size, 2);
    EXPECT_FALSE(testbus::log[2].write);
    EXPECT_EQ(testbus::log[2].address, 128u);
}

INSTANTIATE_TEST_SUITE_P(Modes, SixByteFrameTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "supervisor" : "user");
                         });

struct GroupZeroCase {
    const char *name;
    int32_t vector;
    bool supervisor;
    uint16_t status;
    uint32_t pushedPc, access;
    uint16_t ir;
};

void PrintTo(const GroupZeroCase &c, std::ostream *os) { *os << c.name; }

class GroupZeroFrameTest : public ExceptionTest, public ::testing::WithParamInterface<GroupZeroCase> {};

TEST_P(GroupZeroFrameTest, PushesFourteenBytes)
{
    const GroupZeroCase &c = GetParam();
    stacks(c.supervisor);
    regs.pc = 0x00002000;
    regs.irqMask = 3;
    regs.zFlag = 1;
    last_fault_for_exception_3 = 0x00004001;
    last_addr_for_exception_3 = 0x00002004;
    last_op_for_exception_3 = 0x3010;
    testbus::recording = true;

    Exception(c.vector);

    const uint16_t sr = uint16_t((c.supervisor ? 0x2000 : 0) | 0x0304);
    EXPECT_EQ(regs.reg[15], 0x8000u - 14);
    EXPECT_EQ(testbus::peek16(0x7FF2), c.status);
    EXPECT_EQ(testbus::peek32(0x7FF4), c.access);
    EXPECT_EQ(testbus::peek16(0x7FF8), c.ir);
    EXPECT_EQ(testbus::peek16(0x7FFA), sr);
    EXPECT_EQ(testbus::peek32(0x7FFC), c.pushedPc);
    EXPECT_EQ(regs.pc, vectorTarget(uint32_t(c.vector)));
    EXPECT_EQ(regs.supervisorBit, 1);

    // Written from the top down, A7 moved before each write, vector read last.
    const struct {
        uint32_t address;
        uint8_t size;
    } order[] = {{0x7FFC, 4}, {0x7FFA, 2}, {0x7FF8, 2}, {0x7FF4, 4}, {0x7FF2, 2}};
    ASSERT_EQ(testbus::log.size(), 6u);
    for (int i = 0; i < 5; i++) {
        EXPECT_TRUE(testbus::log[i].write);
        EXPECT_EQ(testbus::log[i].address, order[i].address);
        EXPECT_EQ(testbus::log[i].size, order[i].size);
    }
    EXPECT_FALSE(testbus::log[5].write);
    EXPECT_EQ(testbus::log[5].address, uint32_t(c.vector) * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GroupZeroFrameTest,
    ::testing::Values(
        GroupZeroCase{"addressErrorSupervisor", 3, true, 0x15, 0x00002004, 0x00004001, 0x3010},
        GroupZeroCase{"addressErrorUser", 3, false, 0x11, 0x00002004, 0x00004001, 0x3010},
        GroupZeroCase{"busErrorSupervisor", 2, true, 0x15, 0x00002000, 0, 0},
        GroupZeroCase{"busErrorUser", 2, false, 0x11, 0x00002000, 0, 0}),
    [](const ::testing::TestParamInfo<GroupZeroCase> &i) { return std::string(i.param.name); });

TEST_F(ExceptionTest, ZeroVectorIsUsedUnchanged)
{
    testbus::poke32(6 * 4, 0);
    regs.supervisorBit = 1;
    regs.reg[15] = 0x8000;
    Exception(6);
    EXPECT_EQ(regs.pc, 0u);  // only interrupts fall back to vector 15
}

TEST_F(ExceptionTest, OddStackPointerFrameLandsByteWise)
{
    regs.supervisorBit = 1;
    regs.reg[15] = 0x8001;
    regs.pc = 0x00ABCDEF;
    regs.irqMask = 0;
    regs.vFlag = 1;
    Exception(9);
    EXPECT_EQ(regs.reg[15], 0x7FFBu);
    const uint8_t expected[] = {0x20, 0x02, 0x00, 0xAB, 0xCD, 0xEF};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(testbus::peek8(0x7FFB + i), expected[i]) << i;
    EXPECT_EQ(regs.pc, vectorTarget(9));

    regs.reg[15] = 0x9001;
    Exception(3);
    EXPECT_EQ(regs.reg[15], 0x9001u - 14);
    EXPECT_EQ(testbus::peek16(0x8FF3), 0x15);
}

// ---- IllegalOpcode: lines A and F and the rest -----------------------------

TEST_F(ExceptionTest, IllegalOpcodePushesItsOwnAddress)
{
    struct Case {
        uint32_t opcode;
        uint32_t vector;
    } cases[] = {
        {0xA000, 10}, {0xA123, 10}, {0xAFFF, 10}, {0xF000, 11}, {0xF800, 11}, {0xFFFF, 11},
        {0x4AFC, 4},  {0x0000, 4},  {0x4C80, 4},  {0x4BFF, 4},  {0x1A123, 10},  // low 16 bits only
    };
    for (const Case &c : cases) {
        regs.supervisorBit = 1;
        regs.reg[15] = 0x8000;
        regs.pc = 0x3000;
        EXPECT_EQ(IllegalOpcode(c.opcode), 4) << std::hex << c.opcode;
        EXPECT_EQ(regs.pc, vectorTarget(c.vector)) << std::hex << c.opcode;
        EXPECT_EQ(testbus::peek32(0x7FFC), 0x3000u) << std::hex << c.opcode;
        EXPECT_EQ(regs.reg[15], 0x7FFAu);
    }
}

TEST_F(ExceptionTest, IllegalOpcodeThroughTheSliceLoop)
{
    testbus::poke16(kResetPc, 0xA00A);
    fill(vectorTarget(10), kStep4, 4);
    EXPECT_EQ(m68k_execute(5), 8);  // 4 for the line-A trap, 4 in its handler
    EXPECT_EQ(executedPcs, std::vector<uint32_t>{vectorTarget(10)});
    EXPECT_EQ(testbus::peek32(regs.reg[15] + 2), kResetPc);
}

// ---- Emulated 32-bit multiply and divide -----------------------------------

constexpr uint32_t kPc = 0x3000;
constexpr int kNoException = -1;

struct MulDivCase {
    const char *name;
    uint16_t opcode;
    uint16_t ext;
    std::vector<uint16_t> words;  // extension words after ext
    uint32_t d[8];                // D0-D7 before
    uint32_t a0, a1;
    uint32_t memAddress, memValue;  // one long placed in memory (address 0: none)
    // Expected:
    int exception;
    int32_t cycles;
    uint32_t nextPc;     // pc after (no exception) or the pc pushed in the frame
    uint32_t dOut[8];
    int n, z, v;         // -1: unchanged
};

void PrintTo(const MulDivCase &c, std::ostream *os) { *os << c.name; }

class MulDivTest : public ExceptionTest, public ::testing::WithParamInterface<MulDivCase> {};

TEST_P(MulDivTest, Emulates)
{
    const MulDivCase &c = GetParam();
    regs.supervisorBit = 1;
    regs.reg[15] = 0x8000;
    regs.pc = kPc;
    testbus::poke16(kPc, c.opcode);
    testbus::poke16(kPc + 2, c.ext);
    uint32_t a = kPc + 4;
    for (uint16_t w : c.words) {
        testbus::poke16(a, w);
        a += 2;
    }
    for (int i = 0; i < 8; i++)
        regs.reg[i] = c.d[i];
    regs.reg[8] = c.a0;
    regs.reg[9] = c.a1;
    if (c.memAddress)
        testbus::poke32(c.memAddress, c.memValue);
    // Every flag set before: the ones the instruction defines must change.
    regs.nFlag = regs.zFlag = regs.vFlag = regs.cFlag = regs.xFlag = 1;

    EXPECT_EQ(IllegalOpcode(c.opcode), c.cycles);

    for (int i = 0; i < 8; i++)
        EXPECT_EQ(regs.reg[i], c.dOut[i]) << "D" << i;
    EXPECT_EQ(regs.reg[8], c.a0);
    EXPECT_EQ(regs.reg[9], c.a1);
    EXPECT_EQ(regs.xFlag, 1u);
    if (c.exception == kNoException) {
        EXPECT_EQ(regs.pc, c.nextPc);
        EXPECT_EQ(regs.reg[15], 0x8000u);
        EXPECT_EQ(regs.cFlag, 0u);
        EXPECT_EQ(regs.nFlag, uint32_t(c.n));
        EXPECT_EQ(regs.zFlag, uint32_t(c.z));
        EXPECT_EQ(regs.vFlag, uint32_t(c.v));
    } else {
        EXPECT_EQ(regs.pc, vectorTarget(uint32_t(c.exception)));
        EXPECT_EQ(regs.reg[15], 0x7FFAu);
        EXPECT_EQ(testbus::peek32(0x7FFC), c.nextPc);
        EXPECT_EQ(regs.nFlag + regs.zFlag + regs.vFlag + regs.cFlag, 4u);  // flags untouched
    }
}

// Opcodes: MULx.L <ea> = 0x4C00 | ea, DIVx.L <ea> = 0x4C40 | ea.
// Extension: Dl/Dq << 12 | signed 0x0800 | 64-bit 0x0400 | Dh/Dr.
INSTANTIATE_TEST_SUITE_P(
    Forms, MulDivTest,
    ::testing::Values(
        // MULU.L D1,D0: 3 * 5
        MulDivCase{"muluSmall", 0x4C01, 0x0000, {}, {3, 5}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {15, 5}, 0, 0, 0},
        // 0x10000 * 0x10000 = 2^32: low half 0, high half set -> V, Z
        MulDivCase{"muluOverflow", 0x4C01, 0x0000, {}, {0x10000, 0x10000}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0, 0x10000}, 0, 1, 1},
        // MULS.L D1,D0: -2 * 3 = -6
        MulDivCase{"mulsNegative", 0x4C01, 0x0800, {}, {0xFFFFFFFE, 3}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0xFFFFFFFA, 3}, 1, 0, 0},
        // 0x40000000 * 2 = +2^31 does not fit a signed long
        MulDivCase{"mulsOverflow", 0x4C01, 0x0800, {}, {0x40000000, 2}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0x80000000, 2}, 1, 0, 1},
        // -1 * -1 = 1 fits although the unsigned product would not
        MulDivCase{"mulsMinusOneSquared", 0x4C01, 0x0800, {}, {0xFFFFFFFF, 0xFFFFFFFF}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {1, 0xFFFFFFFF}, 0, 0, 0},
        // MULU.L D1,D2:D0: 0xFFFFFFFF^2 = 0xFFFFFFFE_00000001
        MulDivCase{"mulu64", 0x4C01, 0x0402, {}, {0xFFFFFFFF, 0xFFFFFFFF}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {1, 0xFFFFFFFF, 0xFFFFFFFE}, 1, 0, 0},
        // a zero 64-bit product sets Z
        MulDivCase{"mulu64Zero", 0x4C01, 0x0402, {}, {0, 0x12345678, 0xDEAD}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0, 0x12345678, 0}, 0, 1, 0},
        // high half only: neither V nor C, Z clear
        MulDivCase{"mulu64HighHalfOnly", 0x4C01, 0x0402, {}, {0x10000, 0x10000}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0, 0x10000, 1}, 0, 0, 0},
        // MULS.L D1,D2:D0: -1 * 1
        MulDivCase{"muls64", 0x4C01, 0x0C02, {}, {0xFFFFFFFF, 1}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0xFFFFFFFF, 1, 0xFFFFFFFF}, 1, 0, 0},
        // DIVU.L D1,D2:D0 (32-bit form, remainder to D2): 100 / 7
        MulDivCase{"divuRemainder", 0x4C41, 0x0002, {}, {100, 7, 0xAAAA}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {14, 7, 2}, 0, 0, 0},
        // Dr = Dq: the register gets the quotient only
        MulDivCase{"divuSameRegister", 0x4C41, 0x0000, {}, {100, 7}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {14, 7}, 0, 0, 0},
        MulDivCase{"divuZeroQuotient", 0x4C41, 0x0002, {}, {6, 7}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0, 7, 6}, 0, 1, 0},
        // DIVU is unsigned: 0xFFFFFFFF / 2
        MulDivCase{"divuLarge", 0x4C41, 0x0002, {}, {0xFFFFFFFF, 2}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0x7FFFFFFF, 2, 1}, 0, 0, 0},
        // DIVS.L: -100 / 7 = -14 remainder -2 (truncation toward zero)
        MulDivCase{"divsNegative", 0x4C41, 0x0802, {}, {0xFFFFFF9C, 7}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0xFFFFFFF2, 7, 0xFFFFFFFE}, 1, 0, 0},
        // 100 / -7 = -14 remainder 2 (the remainder takes the dividend's sign)
        MulDivCase{"divsNegativeDivisor", 0x4C41, 0x0802, {}, {100, 0xFFFFFFF9}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0xFFFFFFF2, 0xFFFFFFF9, 2}, 1, 0, 0},
        // most negative / -1: quotient 0x80000000, remainder 0, N from it
        MulDivCase{"divsMostNegativeByMinusOne", 0x4C41, 0x0802, {}, {0x80000000, 0xFFFFFFFF, 0x55}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0x80000000, 0xFFFFFFFF, 0}, 1, 0, 0},
        // DIVU.L D1,D2:D0 64-bit: 0x1_00000000 / 2 = 0x80000000
        MulDivCase{"divu64", 0x4C41, 0x0402, {}, {0, 2, 1}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0x80000000, 2, 0}, 1, 0, 0},
        // 0x2_00000003 / 1: quotient truncated to its low half, no overflow test
        MulDivCase{"divu64Truncated", 0x4C41, 0x0402, {}, {3, 1, 2}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {3, 1, 0}, 0, 0, 0},
        MulDivCase{"divu64TruncatedToZero", 0x4C41, 0x0402, {}, {0, 1, 2}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0, 1, 0}, 0, 1, 0},
        // DIVS.L 64-bit: -7 / 2 = -3 remainder -1
        MulDivCase{"divs64", 0x4C41, 0x0C02, {}, {0xFFFFFFF9, 2, 0xFFFFFFFF}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0xFFFFFFFD, 2, 0xFFFFFFFF}, 1, 0, 0},
        // 0x80000000_00000000 / -1: the true quotient 2^63 keeps low half 0
        MulDivCase{"divs64MostNegativeByMinusOne", 0x4C41, 0x0C02, {}, {0, 0xFFFFFFFF, 0x80000000}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 4, {0, 0xFFFFFFFF, 0}, 0, 1, 0},
        // division by zero: next instruction's address pushed, Dq and Dr kept
        MulDivCase{"divuByZero", 0x4C41, 0x0002, {}, {100, 0, 9}, 0, 0, 0, 0,
                   5, 40, kPc + 4, {100, 0, 9}, -1, -1, -1},
        MulDivCase{"divsByZeroD16An", 0x4C68, 0x0802, {0x0010}, {100, 0, 9}, 0x4000, 0, 0x4010, 0,
                   5, 40, kPc + 6, {100, 0, 9}, -1, -1, -1},
        // reserved extension bits: exception 4 with the opcode's own address
        MulDivCase{"reservedBit15", 0x4C01, 0x8000, {}, {3, 5}, 0, 0, 0, 0,
                   4, 4, kPc, {3, 5}, -1, -1, -1},
        MulDivCase{"reservedBit3", 0x4C41, 0x0008, {}, {3, 5}, 0, 0, 0, 0,
                   4, 4, kPc, {3, 5}, -1, -1, -1},
        MulDivCase{"reservedBit9", 0x4C01, 0x0200, {}, {3, 5}, 0, 0, 0, 0,
                   4, 4, kPc, {3, 5}, -1, -1, -1},
        // modes the emulation does not take
        MulDivCase{"postincrement", 0x4C18, 0x0000, {}, {3}, 0x4000, 0, 0x4000, 7,
                   4, 4, kPc, {3}, -1, -1, -1},
        MulDivCase{"predecrement", 0x4C60, 0x0000, {}, {3}, 0x4004, 0, 0x4000, 7,
                   4, 4, kPc, {3}, -1, -1, -1},
        MulDivCase{"indexed", 0x4C30, 0x0000, {0x0000}, {3}, 0x4000, 0, 0x4000, 7,
                   4, 4, kPc, {3}, -1, -1, -1},
        MulDivCase{"pcRelative", 0x4C3A, 0x0000, {0x0000}, {3}, 0, 0, 0, 0,
                   4, 4, kPc, {3}, -1, -1, -1},
        MulDivCase{"mode7Register5", 0x4C3D, 0x0000, {}, {3}, 0, 0, 0, 0,
                   4, 4, kPc, {3}, -1, -1, -1},
        // operand modes taken: D0 = 3 times an operand of 7
        MulDivCase{"addressRegister", 0x4C09, 0x0000, {}, {3}, 0, 7, 0, 0,
                   kNoException, 40, kPc + 4, {21}, 0, 0, 0},
        MulDivCase{"indirect", 0x4C10, 0x0000, {}, {3}, 0x4000, 0, 0x4000, 7,
                   kNoException, 40, kPc + 4, {21}, 0, 0, 0},
        MulDivCase{"displacement", 0x4C28, 0x0000, {0xFFFC}, {3}, 0x4004, 0, 0x4000, 7,
                   kNoException, 40, kPc + 6, {21}, 0, 0, 0},
        MulDivCase{"absoluteWord", 0x4C38, 0x0000, {0x4000}, {3}, 0, 0, 0x4000, 7,
                   kNoException, 40, kPc + 6, {21}, 0, 0, 0},
        // a negative absolute word is sign-extended (the bus decodes 24 bits)
        MulDivCase{"absoluteWordNegative", 0x4C38, 0x0000, {0xFFF0}, {3}, 0, 0, 0xFFFFF0, 7,
                   kNoException, 40, kPc + 6, {21}, 0, 0, 0},
        MulDivCase{"absoluteLong", 0x4C39, 0x0000, {0x0000, 0x4000}, {3}, 0, 0, 0x4000, 7,
                   kNoException, 40, kPc + 8, {21}, 0, 0, 0},
        MulDivCase{"immediate", 0x4C3C, 0x0000, {0x0000, 0x0007}, {3}, 0, 0, 0, 0,
                   kNoException, 40, kPc + 8, {21}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<MulDivCase> &i) { return std::string(i.param.name); });

// ---- DIVU.W / DIVS.W timing ------------------------------------------------

TEST(DivisionCycles, Divs)
{
    struct Case {
        int32_t dividend;
        int16_t divisor;
        int32_t cycles;
    } cases[] = {
        // quotient 0x8000: base 60 + 14 zero bits among bits 1-15 -> 2*74-4
        {0x00010000, 2, 144},
        // quotient 14 = 0b1110: 12 zero bits; bases 60, 63, 61
        {100, 7, 140},
        {-100, 7, 146},
        {100, -7, 142},
        // both negative: base 62 -> 2*74-4
        {-100, -7, 144},
        // quotient 0: 15 zero bits
        {0, 1, 146},
        {0, -1, 148},
        // |-32768| = 0x8000 as a divisor; quotient 0xFFFE: no zero bit in 1-15
        {0x7FFF0000, -32768, 118},
        // overflow: 12 for a non-negative dividend, 14 for a negative one
        {0x12345678, 1, 12},
        {-0x12345678, 1, 14},
        {0x00020000, 2, 12},
        {INT32_MIN, 1, 14},
        {INT32_MIN, -32768, 14},
        {INT32_MIN, -1, 14},
        // divisor 0
        {0, 0, -4},
        {100, 0, -4},
        {INT32_MIN, 0, -4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getDivs68kCycles(c.dividend, c.divisor), c.cycles)
            << c.dividend << " / " << c.divisor;
}

TEST(DivisionCycles, Divu)
{
    struct Case {
        uint32_t dividend;
        uint16_t divisor;
        int32_t cycles;
    } cases[] = {
        {0x12345678, 0x1234, 6},  // quotient overflow
        {0x00010000, 1, 6},
        {0xFFFFFFFF, 0xFFFF, 6},
        // 0 / 1: every step adds 2 and never subtracts: m = 38 + 30
        {0, 1, 132},
        // 0xFFFF / 1: every step adds 2 and subtracts 1: m = 38 + 15
        {0xFFFF, 1, 102},
        {0, 0, -4},
        {0xFFFFFFFF, 0, -4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getDivu68kCycles(c.dividend, c.divisor), c.cycles)
            << c.dividend << " / " << c.divisor;
}

} // namespace
