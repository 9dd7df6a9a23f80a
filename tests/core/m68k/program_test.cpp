// Small assembled programs run through m68k_execute on the flat test bus.
#include "tests/core/m68k/handler_fixture.h"
#include "tests/core/m68k/program.h"

using namespace m68ktest;

namespace {

class ProgramTest : public HandlerTest {};

// copyloop.s at $1000: MOVEA.L #src,A0; MOVEA.L #$4000,A1;
// loop: MOVE.L (A0)+,(A1)+; BNE.S loop; done: BRA.S done; src: 4 longs,
// the last zero.
TEST_F(ProgramTest, ZeroTerminatedCopyLoop)
{
    M68K_LOAD_PROGRAM_OR_SKIP(bin, "copyloop");
    constexpr uint32_t kOrigin = 0x1000, kDest = 0x4000;
    constexpr uint32_t kDone = kOrigin + 6 + 6 + 2 + 2;  // after two MOVEA.L #imm, MOVE.L, BNE.S
    constexpr uint32_t kSrc = kDone + 2;
    ASSERT_GE(bin.size(), size_t(kSrc - kOrigin + 16));
    loadProgram(bin, kOrigin);
    ASSERT_EQ(testbus::peek16(kDone), 0x60FE) << "unexpected program layout";
    testbus::poke32(kDest + 16, 0xA5A5A5A5);  // just past the copy
    regs.pc = kOrigin;
    regs.zFlag = 0;

    // Two MOVEA.L #imm,An at 12; four copies at 20; three taken BNE.S at 10
    // and the final one not taken at 8. The slice ends exactly there.
    const int32_t toDone = 2 * 12 + 4 * 20 + 3 * 10 + 8;
    EXPECT_EQ(m68k_execute(toDone), toDone);
    EXPECT_EQ(regs.pc, kDone);

    const uint32_t expected[] = { 0x11111111, 0x22222222, 0x80000000, 0 };
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(testbus::peek32(kDest + 4 * i), expected[i]) << i;
    EXPECT_EQ(testbus::peek32(kDest + 16), 0xA5A5A5A5u);
    EXPECT_EQ(regs.reg[8], kSrc + 16);
    EXPECT_EQ(regs.reg[9], kDest + 16);
    EXPECT_EQ(regs.zFlag, 1u);
    EXPECT_EQ(regs.nFlag, 0u);

    // BRA.S to itself: 10 cycles each; the slice overshoots to a whole count.
    EXPECT_EQ(m68k_execute(95), 100);
    EXPECT_EQ(regs.pc, kDone);
    EXPECT_EQ(regs.reg[15], 0x8000u);  // no exception on the way
}

} // namespace
