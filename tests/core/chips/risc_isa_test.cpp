// The register-only instructions of the GPU and the DSP: shared opcodes run on
// both processors, the six that differ on each.
#include "tests/core/chips/risc_fixture.h"

#include "chips/risc_isa.h"

#include <random>
#include <vector>

using namespace risctest;

namespace {

constexpr int R = -1;   // the first field names Rs (R3) instead of a quick value
constexpr int8_t K = -1;  // flag kept
// RunCase writes each case's operands into bank 0 at these two registers.
constexpr uint32_t kRs = 3, kRd = 7;

// The flag fields z, n_ and c give the expected flags, with K meaning the flag must equal its
// input value. The trailing underscore keeps the expected N apart from the quick field n.
struct OpCase
{
    const char *name;
    // Opcode number passed to Exec; each row's name says which instruction it is.
    uint32_t op;
    int n;          // quick field, or R
    uint32_t rs, rd;
    uint8_t zIn, nIn, cIn;
    uint32_t want;  // Rd afterwards
    int8_t z, n_, c;
};

// Distinct contents in both banks, so that a stray write shows.
template <class P> void FillBanks()
{
    for (uint32_t i = 0; i < 32; i++) {
        P::Bank0()[i] = 0xA5000000u + i;
        P::Bank1()[i] = 0x5A000000u + i;
    }
    // Bank 0 is made current and bank 1 alternate, so Exec reads and writes bank 0.
    P::Reg() = P::Bank0();
    P::Alt() = P::Bank1();
}

template <class P> void RunCase(const OpCase &c)
{
    SCOPED_TRACE(testing::Message() << P::kName << " " << c.name);
    FillBanks<P>();
    P::Bank0()[kRs] = c.rs;
    P::Bank0()[kRd] = c.rd;
    P::Z() = c.zIn;
    P::N() = c.nIn;
    P::C() = c.cIn;
    std::vector<uint32_t> before(P::Bank0(), P::Bank0() + 32), before1(P::Bank1(), P::Bank1() + 32);
    // With R the first operand field names R3 and Exec reads Rs from it; otherwise the quick value
    // is placed there directly, for example 0 for ADDQ, which the table says adds 32.
    P::First() = c.n == R ? kRs : (uint32_t)c.n;
    P::Second() = kRd;
    P::Exec(c.op);
    EXPECT_EQ(P::Bank0()[kRd], c.want) << std::hex << P::Bank0()[kRd];
    EXPECT_EQ(P::Z(), c.z == K ? c.zIn : c.z) << "Z";
    EXPECT_EQ(P::N(), c.n_ == K ? c.nIn : c.n_) << "N";
    EXPECT_EQ(P::C(), c.c == K ? c.cIn : c.c) << "C";
    // Rd is patched to its expected value, so the whole bank must match apart from that one write.
    before[kRd] = c.want;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), P::Bank0())) << "another register of the bank changed";
    EXPECT_TRUE(std::equal(before1.begin(), before1.end(), P::Bank1())) << "the other bank changed";
}

// Fields in order: name, opcode, quick field or R, Rs, Rd, Z N C in, Rd out, Z N C out. For "sub
// borrow" Rd 3 minus Rs 5 gives 0xFFFFFFFE with N and C set. For "sh left by 32" Rs is 0xFFFFFFE0,
// that is -32, and a negative count shifts left.
const OpCase kShared[] = {
    {"add carry out", 0, R, 1, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 1},
    {"add into the sign bit", 0, R, 1, 0x7FFFFFFF, 1, 0, 1, 0x80000000, 0, 1, 0},
    {"addc all ones with carry", 1, R, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 1, 0xFFFFFFFF, 0, 1, 1},
    {"addc without carry", 1, R, 2, 1, 1, 1, 0, 3, 0, 0, 0},
    {"addc carry in wraps to zero", 1, R, 0, 0xFFFFFFFF, 0, 0, 1, 0, 1, 0, 1},
    {"addq 0 adds 32", 2, 0, 0, 5, 1, 1, 1, 37, 0, 0, 0},
    {"addq carry", 2, 1, 0, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 1},
    {"addqt keeps the flags", 3, 0, 0, 0xFFFFFFF0, 1, 1, 1, 0x10, K, K, K},
    {"sub borrow", 4, R, 5, 3, 0, 0, 0, 0xFFFFFFFE, 0, 1, 1},
    {"sub equal", 4, R, 5, 5, 0, 1, 1, 0, 1, 0, 0},
    {"subc equal with carry", 5, R, 7, 7, 0, 0, 1, 0xFFFFFFFF, 0, 1, 1},
    {"subc without carry", 5, R, 3, 10, 1, 1, 0, 7, 0, 0, 0},
    {"subc carry in, no borrow out", 5, R, 3, 10, 0, 0, 1, 6, 0, 0, 0},
    {"subq 0 subtracts 32", 6, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0},
    {"subq borrow", 6, 0, 0, 0, 0, 0, 0, 0xFFFFFFE0, 0, 1, 1},
    {"subqt keeps the flags", 7, 2, 0, 1, 0, 0, 0, 0xFFFFFFFF, K, K, K},
    {"neg 0", 8, R, 0, 0, 0, 1, 1, 0, 1, 0, 0},
    {"neg 1", 8, R, 0, 1, 1, 0, 0, 0xFFFFFFFF, 0, 1, 1},
    {"and keeps C", 9, R, 0xFF00, 0xF0F0, 1, 1, 1, 0xF000, 0, 0, K},
    {"or", 10, R, 1, 0x80000000, 1, 0, 0, 0x80000001, 0, 1, K},
    {"xor cancels", 11, R, 0x1234, 0x1234, 0, 1, 1, 0, 1, 0, K},
    {"not", 12, R, 0, 0, 1, 0, 0, 0xFFFFFFFF, 0, 1, K},
    {"btst of a set bit keeps N and C", 13, 31, 0, 0x80000000, 1, 1, 1, 0x80000000, 0, K, K},
    {"btst of a clear bit", 13, 0, 0, 2, 0, 0, 0, 2, 1, K, K},
    {"bset 31", 14, 31, 0, 0, 1, 0, 1, 0x80000000, 0, 1, K},
    {"bclr 0", 15, 0, 0, 1, 0, 1, 0, 0, 1, 0, K},
    {"mult takes unsigned low halves", 16, R, 0x0000FFFF, 0x1234FFFF, 0, 0, 1, 0xFFFE0001, 0, 1, K},
    {"imult takes signed low halves", 17, R, 2, 0xABCDFFFF, 0, 0, 0, 0xFFFFFFFE, 0, 1, K},
    {"imult of two negatives", 17, R, 0x8000, 0x8000, 0, 1, 0, 0x40000000, 0, 0, K},
    {"div leaves the flags", 21, R, 7, 100, 1, 1, 1, 14, K, K, K},
    {"abs of $80000000", 22, R, 0, 0x80000000, 1, 0, 0, 0x80000000, 0, 1, 1},
    {"abs of a negative", 22, R, 0, 0xFFFFFFFB, 1, 1, 0, 5, 0, 0, 1},
    {"abs of 0", 22, R, 0, 0, 0, 1, 1, 0, 1, 0, 0},
    {"sh right by 32", 23, R, 32, 0x80000001, 0, 1, 0, 0, 1, 0, 1},
    {"sh left by 32", 23, R, 0xFFFFFFE0, 0x80000000, 0, 0, 0, 0, 1, 0, 1},
    {"sh left by 33", 23, R, 0xFFFFFFDF, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 1},
    {"sh right by 1", 23, R, 1, 3, 1, 0, 0, 1, 0, 0, 1},
    {"sh right by 31", 23, R, 31, 0x80000000, 0, 0, 1, 1, 0, 0, 0},
    {"sh left by 1", 23, R, 0xFFFFFFFF, 0x40000000, 0, 0, 1, 0x80000000, 0, 1, 0},
    {"shlq 0 clears", 24, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0, 1, 0, 1},
    {"shlq 31 shifts by 1", 24, 31, 0, 0x40000001, 0, 0, 1, 0x80000002, 0, 1, 0},
    {"shrq 0 clears", 25, 0, 0, 0xFFFFFFFF, 0, 1, 0, 0, 1, 0, 1},
    {"shrq 4", 25, 4, 0, 0x80000010, 0, 0, 1, 0x08000001, 0, 0, 0},
    {"sha by 40 of a negative", 26, R, 40, 0x80000000, 0, 0, 1, 0xFFFFFFFF, 0, 1, 0},
    {"sha by 40 of a positive", 26, R, 40, 0x7FFFFFFF, 0, 0, 0, 0, 1, 0, 1},
    {"sha right by 1", 26, R, 1, 0x80000000, 0, 0, 1, 0xC0000000, 0, 1, 0},
    {"sha left by 4", 26, R, 0xFFFFFFFC, 1, 0, 0, 1, 16, 0, 0, 0},
    {"sharq 0 of $80000000", 27, 0, 0, 0x80000000, 0, 0, 1, 0xFFFFFFFF, 0, 1, 0},
    {"sharq 1", 27, 1, 0, 0x80000001, 0, 0, 0, 0xC0000000, 0, 1, 1},
    {"ror by 36 rotates by 4", 28, R, 36, 0x12345678, 0, 0, 1, 0x81234567, 0, 1, 0},
    {"ror of 0", 28, R, 5, 0, 0, 1, 1, 0, 1, 0, 0},
    {"rorq 0 leaves the value", 29, 0, 0, 0x80000001, 1, 0, 0, 0x80000001, 0, 1, 1},
    {"rorq 8", 29, 8, 0, 0x000000FF, 0, 0, 1, 0xFF000000, 0, 1, 0},
    {"cmp equal", 30, R, 5, 5, 0, 1, 1, 5, 1, 0, 0},
    {"cmp below", 30, R, 2, 1, 1, 0, 0, 1, 0, 1, 1},
    {"cmpq 16 compares with -16: equal", 31, 16, 0, 0xFFFFFFF0, 0, 1, 1, 0xFFFFFFF0, 1, 0, 0},
    {"cmpq -16: 0 is below", 31, 16, 0, 0, 1, 1, 0, 0, 0, 0, 1},
    {"cmpq -16: all ones is above", 31, 16, 0, 0xFFFFFFFF, 1, 1, 1, 0xFFFFFFFF, 0, 0, 0},
    {"cmpq 15", 31, 15, 0, 15, 0, 0, 0, 15, 1, 0, 0},
    {"move", 34, R, 0xCAFEBABE, 0, 1, 1, 1, 0xCAFEBABE, K, K, K},
    {"moveq 31 is not sign-extended", 35, 31, 0, 0xFFFFFFFF, 0, 0, 0, 31, K, K, K},
    {"mtoi of a negative", 55, R, 0x80123456, 0x12345678, 0, 0, 0, 0xFF923456, 0, 1, K},
    {"mtoi of a positive", 55, R, 0x7FF23456, 0, 1, 1, 0, 0x00723456, 0, 0, K},
    {"normi 0", 56, R, 0, 0x55, 1, 0, 0, 0xFFFFFFE0, 0, 1, K},
    {"normi 1", 56, R, 1, 0, 0, 0, 0, 0xFFFFFFE9, 0, 1, K},
    {"normi $00800000", 56, R, 0x00800000, 0, 0, 1, 0, 0, 1, 0, K},
    {"normi $80000000", 56, R, 0x80000000, 0, 0, 0, 0, 8, 0, 0, K},
    {"nop", 57, R, 1, 2, 1, 0, 1, 2, K, K, K},
};

template <class P>
class RiscIsaTest : public RiscTest
{
};

using IsaProcessors = ::testing::Types<Gpu, Dsp>;
TYPED_TEST_SUITE(RiscIsaTest, IsaProcessors);

// Every row of the shared table runs on both the GPU and the DSP with the same expected results.
TYPED_TEST(RiscIsaTest, SharedOpcodes)
{
    for (const OpCase &c : kShared)
        RunCase<TypeParam>(c);
}

TYPED_TEST(RiscIsaTest, OperandsAreReadBeforeTheResultIsWritten)
{
    using P = TypeParam;
    FillBanks<P>();
    P::Reg()[3] = 0x40000001;
    P::First() = P::Second() = 3;
    // With both fields naming R3, 0x40000001 + 0x40000001 = 0x80000002, so both operands were read
    // before R3 was written.
    P::Exec(0);  // ADD R3,R3
    EXPECT_EQ(P::Reg()[3], 0x80000002u);
    P::Reg()[3] = 6;
    // 6 - 6 = 0 and Z is set only if the subtrahend was read before the result replaced it.
    P::Exec(4);  // SUB R3,R3
    EXPECT_EQ(P::Reg()[3], 0u);
    EXPECT_EQ(P::Z(), 1);
}

TYPED_TEST(RiscIsaTest, OpcodeNumbersAboveSixtyThreeWrap)
{
    using P = TypeParam;
    FillBanks<P>();
    P::Reg()[1] = 5;
    P::Reg()[2] = 7;
    P::First() = 1;
    P::Second() = 2;
    // Opcode 64 behaves as 0 (ADD), so 5 + 7 = 12.
    P::Exec(64 + 0);  // ADD
    EXPECT_EQ(P::Reg()[2], 12u);
}

struct DivCase
{
    uint32_t dividend, divisor;
    bool offset;
    uint32_t quotient;
    // Remainders are checked only where the row gives one; the offset-mode row checks the quotient
    // alone.
    bool checkRemainder;
    uint32_t remainder;
};

TYPED_TEST(RiscIsaTest, DivideExamples)
{
    using P = TypeParam;
    const DivCase cases[] = {
        {100, 7, false, 14, true, 0xFFFFFFFB},       // true remainder 2, minus the divisor
        {12345, 0, false, 0xFFFFFFFF, true, 12345},  // by zero: all ones, remainder the dividend
        {0, 0, false, 0xFFFFFFFF, true, 0},
        {0x00030000, 0x00020000, true, 0x00018000, false, 0},  // 16.16: 3.0 / 2.0 = 1.5
    };
    for (const DivCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.dividend << " / " << c.divisor << (c.offset ? " offset" : ""));
        FillBanks<P>();
        P::Reg()[kRs] = c.divisor;
        P::Reg()[kRd] = c.dividend;
        // Bit 0 of the divide control selects offset mode, where the dividend is a 16.16 value:
        // 0x00030000 / 0x00020000 gives 0x00018000.
        P::DivControl() = c.offset ? 1 : 0;
        P::First() = kRs;
        P::Second() = kRd;
        P::Exec(21);
        EXPECT_EQ(P::Reg()[kRd], c.quotient);
        if (c.checkRemainder) {
            EXPECT_EQ(P::Remain(), c.remainder);
        }
    }
}

// Against a reference division: the quotient is exact, and the remainder is
// the true one or, when its bit 31 is set, the true one minus the divisor.
TYPED_TEST(RiscIsaTest, DivideMatchesReferenceDivision)
{
    using P = TypeParam;
    // A fixed seed makes each run divide the same 20000 pairs.
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; i++) {
        bool offset = i & 1;
        uint32_t divisor = 1 + (rng() >> (1 + rng() % 31));  // 1 .. 2^31
        uint32_t dividend = rng() >> (rng() % 32);
        // In offset mode the reference numerator is the dividend shifted left by 16 into 64 bits.
        uint64_t num = offset ? (uint64_t)dividend << 16 : dividend;
        if (num / divisor > 0xFFFFFFFFull)
            continue;  // does not fit the quotient register
        P::Reg()[kRs] = divisor;
        P::Reg()[kRd] = dividend;
        P::DivControl() = offset;
        P::First() = kRs;
        P::Second() = kRd;
        P::Exec(21);
        uint32_t rem = P::Remain();
        // Adding the divisor back turns the stored form into the true remainder, for example
        // 0xFFFFFFFB + 7 wraps to 2 for 100 / 7.
        uint32_t fixed = (rem & 0x80000000u) ? rem + divisor : rem;
        ASSERT_EQ(P::Reg()[kRd], (uint32_t)(num / divisor)) << dividend << " / " << divisor << " offset " << offset;
        ASSERT_EQ(fixed, (uint32_t)(num % divisor)) << dividend << " / " << divisor << " offset " << offset;
    }
}

// The closed form gives exactly what the 32 steps give, on every edge of
// its domain (divisors near 2^31, quotients near 2^32, zero, offset mode
// with the dividend's high half at or above the divisor) and at random.
TEST(RiscDivide, ClosedFormEqualsTheThirtyTwoSteps)
{
    // Returns whether both quotient and remainder agree, so the random loop can count failures and
    // stop once five are found.
    auto same = [](uint32_t n, uint32_t d, bool offset) {
        uint32_t r1 = 0, r2 = 0;
        const uint32_t q1 = risc::DivideSteps(n, d, offset, &r1);
        const uint32_t q2 = risc::Divide(n, d, offset, &r2);
        EXPECT_EQ(q2, q1) << std::hex << n << " / " << d << " offset " << offset;
        EXPECT_EQ(r2, r1) << std::hex << n << " / " << d << " offset " << offset;
        return q1 == q2 && r1 == r2;
    };
    // 20 values for each operand and both modes give 800 combinations.
    const uint32_t edges[] = {0,          1,          2,          3,          7,          0xFFFF,     0x10000,
                              0x10001,    0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF,
                              0x12345678, 0xFFFF0000, 0x0000FFFF, 0x00010000, 0x7FFF8000, 0x00008000};
    for (uint32_t n : edges)
        for (uint32_t d : edges)
            for (bool offset : {false, true})
                same(n, d, offset);
    std::mt19937 rng(41);
    int failures = 0;
    // Stops after five failures so a broken closed form does not flood the output with 300000
    // messages.
    for (int i = 0; i < 300000 && failures < 5; i++) {
        const bool offset = i & 1;
        const uint32_t d = rng() >> (rng() % 32);
        const uint32_t n = (i & 2) ? rng() : rng() >> (rng() % 32);
        failures += !same(n, d, offset);
        // Offset mode right at the edge: the dividend's high half against the divisor.
        const uint32_t hi = (d & 0xFFFF) + (uint32_t)(rng() % 3) - 1;
        failures += !same((hi << 16) | (rng() & 0xFFFF), d & 0xFFFF, true);
    }
}

TYPED_TEST(RiscIsaTest, MultiplyAccumulate)
{
    using P = TypeParam;
    // The DSP accumulator is 40 bits wide and the GPU's 32, so "all ones" and the wrap point
    // differ by processor.
    const uint64_t allOnes = P::kDsp ? 0xFFFFFFFFFFull : 0xFFFFFFFFull;
    FillBanks<P>();
    P::First() = kRs;
    P::Second() = kRd;

    // IMULTN: signed low halves, Rd kept, Z N of the product.
    P::Reg()[kRs] = 0xABCD0002;
    P::Reg()[kRd] = 0x1234FFFF;
    P::Exec(18);
    EXPECT_EQ(P::Acc(), allOnes - 1);  // -2, sign-extended to the accumulator's width
    EXPECT_EQ(P::Reg()[kRd], 0x1234FFFFu);
    EXPECT_EQ(P::Z(), 0);
    EXPECT_EQ(P::N(), 1);

    // IMACN adds without touching the flags and wraps at the accumulator's width.
    P::Z() = 1;
    P::N() = 0;
    P::C() = 1;
    P::SetAcc(allOnes);
    P::Reg()[kRs] = 0x12340001;
    P::Reg()[kRd] = 0xABCD0001;
    // The low halves multiply to 1, which added to an all-ones accumulator wraps it to 0.
    P::Exec(20);
    EXPECT_EQ(P::Acc(), 0u);
    P::Reg()[kRs] = 3;
    P::Reg()[kRd] = 0x00000004;
    // 3 × 4 = 12 added to 0, while the flags set above must stay as they were.
    P::Exec(20);
    EXPECT_EQ(P::Acc(), 12u);
    EXPECT_EQ(P::Z(), 1);
    EXPECT_EQ(P::N(), 0);
    EXPECT_EQ(P::C(), 1);

    // RESMAC copies bits 0-31.
    P::SetAcc(P::kDsp ? 0x1289ABCDEFull : 0x89ABCDEFull);
    P::Exec(19);
    EXPECT_EQ(P::Reg()[kRd], 0x89ABCDEFu);
}

TYPED_TEST(RiscIsaTest, MovetaAndMovefaPassThroughTheAlternateBank)
{
    using P = TypeParam;
    for (bool bank1 : {false, true}) {
        SCOPED_TRACE(bank1 ? "bank 1 current" : "bank 0 current");
        FillBanks<P>();
        // REGPAGE alone makes bank 1 current once UpdateBanks runs.
        P::Flags() = bank1 ? (uint32_t)RISC_FLAG_REGPAGE : 0u;
        P::UpdateBanks();
        uint32_t *cur = bank1 ? P::Bank1() : P::Bank0();
        uint32_t *alt = bank1 ? P::Bank0() : P::Bank1();
        ASSERT_EQ(P::Reg(), cur);
        cur[5] = 0x11223344;
        std::vector<uint32_t> curBefore(cur, cur + 32);

        P::First() = 5;
        P::Second() = 9;
        // MOVETA writes the alternate bank's R9 from the current bank's R5.
        P::Exec(36);  // MOVETA R5,R9
        EXPECT_EQ(alt[9], 0x11223344u);
        P::First() = 9;
        P::Second() = 12;
        // MOVEFA reads the alternate R9 back into the current R12, so the value made the round
        // trip through the other bank.
        P::Exec(37);  // MOVEFA R9,R12
        EXPECT_EQ(cur[12], 0x11223344u);
        curBefore[12] = 0x11223344;
        // Apart from R12, the current bank must be unchanged.
        EXPECT_TRUE(std::equal(curBefore.begin(), curBefore.end(), cur));
    }
}

TYPED_TEST(RiscIsaTest, BankOneIsCurrentOnlyWithRegpageAndNoImask)
{
    using P = TypeParam;
    struct Case { uint32_t flags; bool bank1; };
    const Case cases[] = {
        {0, false},
        {RISC_FLAG_REGPAGE, true},
        {RISC_FLAG_REGPAGE | RISC_FLAG_IMASK, false},
        {RISC_FLAG_IMASK, false},
        {RISC_FLAG_REGPAGE | 0xFFFF0000u | RISC_FLAG_Z, true},
    };
    for (const Case &c : cases) {
        P::Flags() = c.flags;
        P::UpdateBanks();
        EXPECT_EQ(P::Reg(), c.bank1 ? P::Bank1() : P::Bank0()) << std::hex << c.flags;
        EXPECT_EQ(P::Alt(), c.bank1 ? P::Bank0() : P::Bank1()) << std::hex << c.flags;
    }
}

// ---------------------------------------------------------------------------
// Opcodes that differ.

class GpuIsaTest : public RiscTest
{
};

TEST_F(GpuIsaTest, SaturationAndPacking)
{
    // The saturations clamp signed inputs, for example -5 becomes 0 with Z set and 300 becomes
    // 255. PACK uses quick field 0 and UNPACK 1: the packed row feeds UNPACK's result back and
    // gets 0xABCD, and both keep the flags.
    const OpCase cases[] = {
        {"sat8 of -5", 32, R, 0, 0xFFFFFFFB, 0, 1, 1, 0, 1, 0, K},
        {"sat8 of 300", 32, R, 0, 300, 1, 1, 0, 255, 0, 0, K},
        {"sat8 of 0", 32, R, 0, 0, 0, 1, 0, 0, 1, 0, K},
        {"sat8 in range", 32, R, 0, 100, 1, 1, 0, 100, 0, 0, K},
        {"sat16 of 70000", 33, R, 0, 70000, 1, 1, 0, 65535, 0, 0, K},
        {"sat16 of $80000000", 33, R, 0, 0x80000000, 0, 1, 0, 0, 1, 0, K},
        {"sat24 above", 62, R, 0, 0x01000000, 1, 1, 1, 0xFFFFFF, 0, 0, K},
        {"sat24 in range", 62, R, 0, 0x123456, 1, 1, 1, 0x123456, 0, 0, K},
        {"unpack", 63, 1, 0, 0x0000ABCD, 1, 1, 1, 0x028160CD, K, K, K},
        {"pack", 63, 0, 0, 0x028160CD, 0, 0, 0, 0x0000ABCD, K, K, K},
    };
    for (const OpCase &c : cases)
        RunCase<Gpu>(c);
}

class DspIsaTest : public RiscTest
{
};

// Adds the modulo mask and the accumulator, which the test stores in the DSP globals before each
// case; Rs is not used.
struct DspCase
{
    const char *name;
    uint32_t op;
    int n;
    uint32_t rd, modulo;
    uint64_t acc;
    uint8_t zIn, nIn, cIn;
    uint32_t want;
    int8_t z, n_, c;
};

TEST_F(DspIsaTest, ModuloSaturationAndMirror)
{
    // SUBQMOD keeps Rd's bits under the mask and wraps the rest: 0x05 - 8 = -3 gives low byte 0xFD
    // over 0x12340000. C comes from the whole 32-bit difference, so 0x12340005 - 8 does not borrow
    // but 5 - 8 does. SAT32S saturates by the accumulator's guard byte (bits 32 to 39): 0xFE gives
    // 0x80000000, 0x01 gives 0x7FFFFFFF, and 0x00 or 0xFF keep Rd. MIRROR reverses all 32 bits,
    // for example 1 becomes 0x80000000.
    const DspCase cases[] = {
        {"subqmod keeps the masked bits", 32, 8, 0x12340005, 0xFFFFFF00, 0, 1, 1, 1, 0x123400FD, 0, 0, 0},
        {"subqmod borrow of the whole difference", 32, 8, 0x00000005, 0xFFFFFF00, 0, 1, 1, 0, 0x000000FD, 0, 0, 1},
        {"subqmod without a mask", 32, 0, 0x10, 0, 0, 0, 0, 0, 0xFFFFFFF0, 0, 1, 1},
        {"subqmod with the reset mask changes nothing", 32, 4, 0x1234, 0xFFFFFFFF, 0, 1, 1, 1, 0x1234, 0, 0, 0},
        {"addqmod wraps inside the window", 63, 4, 0x123400FE, 0xFFFFFF00, 0, 1, 1, 1, 0x12340002, 0, 0, 0},
        {"addqmod carry of the whole sum", 63, 1, 0xFFFFFFFF, 0, 0, 0, 1, 0, 0, 1, 0, 1},
        {"sat16s above", 33, R, 40000, 0, 0, 1, 1, 1, 32767, 0, 0, K},
        {"sat16s below", 33, R, 0xFFFF63C0, 0, 0, 1, 0, 0, 0xFFFF8000, 0, 1, K},
        {"sat16s of 0", 33, R, 0, 0, 0, 0, 1, 0, 0, 1, 0, K},
        {"sat32s guard $FE", 42, R, 0x1234, 0, 0xFE00000000ull, 1, 0, 1, 0x80000000, 0, 1, K},
        {"sat32s guard $01", 42, R, 0x1234, 0, 0x0100000000ull, 1, 1, 0, 0x7FFFFFFF, 0, 0, K},
        {"sat32s guard $00 keeps Rd", 42, R, 0x1234, 0, 0x00FFFFFFFFull, 1, 1, 0, 0x1234, 0, 0, K},
        {"sat32s guard $FF keeps Rd", 42, R, 0x80000000, 0, 0xFF00000000ull, 1, 0, 1, 0x80000000, 0, 1, K},
        {"sat32s guard $FF, zero", 42, R, 0, 0, 0xFF12345678ull, 0, 1, 1, 0, 1, 0, K},
        {"mirror 1", 48, R, 1, 0, 0, 1, 0, 1, 0x80000000, 0, 1, K},
        {"mirror $12345678", 48, R, 0x12345678, 0, 0, 1, 1, 0, 0x1E6A2C48, 0, 0, K},
        {"mirror 0", 48, R, 0, 0, 0, 0, 1, 0, 0, 1, 0, K},
    };
    for (const DspCase &c : cases) {
        dsp_modulo = c.modulo;
        dsp_acc = c.acc;
        // Converted to a shared case with Rs 0, so RunCase also checks that no register but Rd and
        // no other bank changes.
        RunCase<Dsp>({c.name, c.op, c.n, 0, c.rd, c.zIn, c.nIn, c.cIn, c.want, c.z, c.n_, c.c});
    }
}

TEST_F(DspIsaTest, MirrorTableReversesSixteenBits)
{
    // Checks all 65536 entries against a bit-by-bit reversal in which bit b of the index sets bit
    // 15 - b.
    for (uint32_t i = 0; i < 65536; i++) {
        uint32_t r = 0;
        for (int b = 0; b < 16; b++)
            if (i & (1u << b))
                r |= 0x8000u >> b;
        ASSERT_EQ(mirror_table[i], r) << i;
    }
}

TEST_F(DspIsaTest, OpcodeSixtyTwoChangesNothing)
{
    FillBanks<Dsp>();
    dsp_flag_z = 1;
    dsp_flag_c = 1;
    dsp_acc = 0x12345678ABull;
    dsp_opcode_first_parameter = 4;
    dsp_opcode_second_parameter = 5;
    // The saved snapshots cover the DSP state that DSPStateSave writes, so any register, flag or
    // accumulator change shows. On the GPU, opcode 62 is the sat24 of the table above.
    std::vector<uint8_t> before(DSP_STATE_SIZE), after(DSP_STATE_SIZE);
    DSPStateSave(before.data());
    dsp_executeOpcode(62);
    DSPStateSave(after.data());
    EXPECT_EQ(before, after);
}

}  // namespace
