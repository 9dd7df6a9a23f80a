// GPU and DSP flow control and matrix multiply, run through the execution
// loops: JR and JUMP with their delay slot, the flags-write retirement around
// it, MOVE PC, MOVEI, the branch conditions and MMULT.
#include "tests/core/chips/risc_exec_fixture.h"

#include <functional>
#include <string>

using namespace risctest;
using jrisc::Program;

namespace {

template <class P> class FlowTest : public RiscExecTest
{
};

TYPED_TEST_SUITE(FlowTest, RunProcessors, ProcessorNames);

TEST(JriscEncoder, MoveiIsStoredLowWordFirst)
{
    Program p(0);
    p.movei(0xCAFEBABE, 2);
    ASSERT_EQ(p.words().size(), 3u);
    EXPECT_EQ(p.words()[0], 0x9802);
    EXPECT_EQ(p.words()[1], 0xBABE);
    EXPECT_EQ(p.words()[2], 0xCAFE);
}

// One program run for a number of budget cycles in plain mode, where every
// instruction (a taken jump with its slot counting once) costs one cycle.
struct FlowCase
{
    const char *name;
    std::function<void(Program &, uint32_t base)> build;
    std::function<void(void)> setup;  // registers and flags, current bank
    int32_t cycles;
    uint32_t pcOffset;  // expected PC - base
    std::vector<std::pair<uint32_t, uint32_t>> regs;  // (register, expected value)
    bool regsRelative;                                 // the values are offsets from base
};

template <class P> std::vector<FlowCase> FlowCases()
{
    using namespace jrisc;
    return {
        {"jr to itself runs its slot once per pass",
         [](Program &p, uint32_t) { p.jr(T, -1).addq(1, 1); }, [] {}, 2, 0, {{1, 2}}, false},
        {"jr not taken runs the next instruction once",
         [](Program &p, uint32_t) { p.jr(EQ, 3).addq(1, 1).addq(1, 2); }, [] { P::Z() = 0; }, 3, 6,
         {{1, 1}, {2, 1}}, false},
        {"jr taken skips to its target after the slot",
         [](Program &p, uint32_t) { p.jr(EQ, 2).addq(1, 1).addq(1, 2).addq(1, 3); }, [] { P::Z() = 1; }, 2, 8,
         {{1, 1}, {2, 0}, {3, 1}}, false},
        {"jr backward 16 words",
         [](Program &p, uint32_t) {
             for (int i = 0; i < 15; i++)
                 p.nop();
             p.jr(T, -16).addq(1, 1);
         },
         [] {}, 16, 0, {{1, 1}}, false},
        {"jump reads its register before the slot writes it",
         [](Program &p, uint32_t) { p.jump(T, 3).moveq(5, 3); }, [] { P::Reg()[3] = P::kRamBase + 0x140; }, 1, 0x40,
         {{3, 5}}, false},
        {"jump not taken",
         [](Program &p, uint32_t) { p.jump(CS, 3).moveq(5, 3); }, [] { P::Reg()[3] = P::kRamBase + 0x140; P::C() = 0; },
         1, 2, {{3, P::kRamBase + 0x140}}, false},
        {"move pc gives its own address",
         [](Program &p, uint32_t) { p.nop().movepc(4); }, [] {}, 2, 4, {{4, 2}}, true},
        {"move pc in a delay slot gives the slot's address",
         [](Program &p, uint32_t) { p.jr(T, 3).movepc(4); }, [] {}, 1, 8, {{4, 2}}, true},
        {"movei takes the low word first",
         [](Program &p, uint32_t) { p.movei(0xCAFEBABE, 2); }, [] {}, 1, 6, {{2, 0xCAFEBABE}}, false},
        {"a jump in a delay slot runs its own slot, then the outer target wins",
         [](Program &p, uint32_t) { p.jump(T, 5).jump(T, 6).addq(1, 1); },
         [] {
             P::Reg()[5] = P::kRamBase + 0x140;
             P::Reg()[6] = P::kRamBase + 0x160;
         },
         1, 0x40, {{1, 1}}, false},
        {"a delay slot may hold movei",
         [](Program &p, uint32_t) { p.jr(T, 5).movei(0x12345678, 7); }, [] {}, 1, 12, {{7, 0x12345678}}, false},
    };
}

TYPED_TEST(FlowTest, JumpsAndMoves)
{
    using P = TypeParam;
    const uint32_t base = P::kRamBase + 0x100;
    for (const FlowCase &c : FlowCases<P>()) {
        SCOPED_TRACE(c.name);
        memset(P::Ram() + 0x100, 0, 0x100);
        for (uint32_t i = 0; i < 32; i++)
            P::Bank0()[i] = P::Bank1()[i] = 0;
        P::Z() = P::N() = P::C() = 0;
        Program p(base);
        c.build(p, base);
        Load<P>(p);
        c.setup();
        P::Run(c.cycles);
        EXPECT_EQ(P::Pc(), base + c.pcOffset);
        for (auto [r, v] : c.regs)
            EXPECT_EQ(P::Reg()[r], c.regsRelative ? base + v : v) << "r" << r;
    }
}

TYPED_TEST(FlowTest, DelaySlotCounting)
{
    // The GPU counts no delay-slot instruction; the DSP counts a JR's slot,
    // and a JUMP's only in its timed loop.
    using P = TypeParam;
    const uint32_t base = P::kRamBase + 0x100;
    struct Case { bool jr, timed; uint32_t gpu, dsp; };
    const Case cases[] = {{true, false, 1, 2}, {false, false, 1, 1}, {true, true, 1, 2}, {false, true, 1, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.jr ? "jr" : "jump") << (c.timed ? " timed" : ""));
        busArbiter.enabled = c.timed;
        Program p(base);
        if (c.jr)
            p.jr(jrisc::T, 3).nop();
        else
            p.jump(jrisc::T, 3).nop();
        P::Reg()[3] = base + 8;
        Load<P>(p);
        P::Count() = 0;
        P::Run(1);
        EXPECT_EQ(P::Pc(), base + 8);
        EXPECT_EQ(P::Count(), P::kDsp ? c.dsp : c.gpu);
    }
}

TYPED_TEST(FlowTest, FlagsWriteBeforeAJumpSwitchesBanksBeforeTheSlot)
{
    using P = TypeParam;
    const uint32_t base = P::kRamBase + 0x100;
    Program p(base);
    p.store(2, 1)      // flags := REGPAGE, taking effect after the next instruction
        .jr(jrisc::T, 2)  // ... but a taken jump applies it before its slot
        .moveq(7, 3)
        .nop()
        .moveq(8, 4);     // the target
    Load<P>(p);
    P::Reg()[1] = P::kFlags;
    P::Reg()[2] = RISC_FLAG_REGPAGE;
    P::Run(3);
    EXPECT_EQ(P::Reg(), P::Bank1());
    EXPECT_EQ(P::Bank1()[3], 7u);
    EXPECT_EQ(P::Bank0()[3], 0u);
    EXPECT_EQ(P::Bank1()[4], 8u);
    EXPECT_EQ(P::Pc(), base + 10);
}

TYPED_TEST(FlowTest, FlagsWriteInADelaySlotTakesEffectWhenTheJumpCompletes)
{
    using P = TypeParam;
    const uint32_t base = P::kRamBase + 0x100;
    Program p(base);
    p.jr(jrisc::T, 1).store(2, 1).moveq(9, 4);  // target base + 4
    Load<P>(p);
    P::Reg()[1] = P::kFlags;
    P::Reg()[2] = RISC_FLAG_REGPAGE;
    P::Run(2);
    EXPECT_EQ(P::Reg(), P::Bank1());
    EXPECT_EQ(P::Bank1()[4], 9u);
    EXPECT_EQ(P::Bank0()[4], 0u);
}

// Independent statement of the condition codes: bits 1-0 test Z, bit 2
// wants X clear, bit 3 X set, X being C or (bit 4) N.
bool ConditionHolds(uint32_t cc, bool z, bool c, bool n)
{
    switch (cc) {
    case 0: return true;
    case 1: return !z;
    case 2: return z;
    case 4: return !c;
    case 8: return c;
    case 20: return !n;
    case 24: return n;
    case 5: return !c && !z;
    case 6: return !c && z;
    case 26: return n && z;
    default: return false;  // 3, 31, 12, 28, 15: never
    }
}

const uint32_t kCodes[] = {0, 1, 2, 4, 8, 20, 24, 5, 6, 26, 3, 31, 12, 28, 15};

TEST_F(RiscExecTest, BranchConditionTables)
{
    ASSERT_NE(branch_condition_table, nullptr);
    for (uint32_t f = 0; f < 8; f++) {
        bool z = f & 1, c = f & 2, n = f & 4;
        for (uint32_t cc : kCodes) {
            SCOPED_TRACE(testing::Message() << "flags " << f << " cc " << cc);
            EXPECT_EQ(branch_condition_table[f * 32 + cc], ConditionHolds(cc, z, c, n) ? 1 : 0);
            EXPECT_EQ(dsp_branch_condition_table[f * 32 + cc], ConditionHolds(cc, z, c, n) ? 1 : 0);
        }
    }
}

TEST_F(RiscExecTest, BranchConditionTableIsBuiltOnce)
{
    uint8_t *table = branch_condition_table;
    build_branch_condition_table();
    EXPECT_EQ(branch_condition_table, table);
}

TYPED_TEST(FlowTest, JrTestsTheCurrentFlags)
{
    using P = TypeParam;
    const uint32_t base = P::kRamBase + 0x100;
    for (uint32_t f = 0; f < 8; f++) {
        for (uint32_t cc : kCodes) {
            SCOPED_TRACE(testing::Message() << "flags " << f << " cc " << cc);
            Program p(base);
            p.jr(cc, 4).nop();
            Load<P>(p);
            P::Z() = f & 1;
            P::C() = (f >> 1) & 1;
            P::N() = (f >> 2) & 1;
            P::Run(1);
            bool taken = ConditionHolds(cc, f & 1, f & 2, f & 4);
            EXPECT_EQ(P::Pc(), taken ? base + 10 : base + 2);
        }
    }
}

TYPED_TEST(FlowTest, JumpChainsDeeperThanTheLimitEndSafely)
{
    // Forty JRs in a row: each one's delay slot is the next JR. The chain is
    // cut after 16 nested slots, and the outermost jump decides the PC.
    using P = TypeParam;
    const uint32_t base = P::kRamBase + 0x100;
    Program p(base);
    for (int i = 0; i < 40; i++)
        p.jr(jrisc::T, 3);
    Load<P>(p);
    P::Run(1);
    EXPECT_EQ(P::Pc(), base + 8);
    EXPECT_EQ(P::InExec(), 0);
}

TEST_F(RiscExecTest, MainRamFullOfJumpsDoesNotExhaustTheStack)
{
    const uint16_t jr = jrisc::Word(53, 0, 0);  // jr T,+0
    for (uint32_t a = 0x10000; a < 0x110000; a += 2)
        SetBE16(jaguarMainRAM + a, jr);
    GpuRun::Start(0x10000);
    GPUExec(2000);
    EXPECT_GE(gpu_pc, 0x10000u);
    EXPECT_LT(gpu_pc, 0x110000u);
    DspRun::Start(0x10000);
    DSPExec(2000);
    EXPECT_GE(dsp_pc, 0x10000u);
    EXPECT_LT(dsp_pc, 0x110000u);
}

TEST_F(RiscExecTest, GpuInterruptInADelaySlotPushesTheTargetAndAbandonsTheJump)
{
    const uint32_t base = 0xF03100, target = 0xF03180;
    Program p(base);
    p.jump(jrisc::T, 3).store(5, 6);  // slot: G_CTRL := GPUGO | FORCEINT0
    Load<GpuRun>(p);
    gpu_reg[3] = target;
    gpu_reg[5] = GPU_CTRL_GO | GPU_CTRL_FORCEINT0;
    gpu_reg[6] = 0xF02114;
    gpu_reg[31] = 0xF03F00;
    gpu_flags = 0x10;  // line 0 enabled, IMASK clear
    GPUExec(1);
    EXPECT_EQ(gpu_pc, 0xF03000u);
    EXPECT_EQ(gpu_reg_bank_0[30], 0xF03000u);
    EXPECT_EQ(gpu_reg_bank_0[31], 0xF03EFCu);
    EXPECT_EQ(BE32(gpu_ram_8 + 0xEFC), target - 2);
    EXPECT_TRUE(gpu_flags & RISC_FLAG_IMASK);
    EXPECT_EQ(gpu_in_delay_slot, 0);
}

TEST_F(RiscExecTest, GpuMoveiAtTheEndOfLocalRamReadsItsHighWordFromTheBus)
{
    SetBE16(gpu_ram_8 + 0xFFC, jrisc::Word(38, 0, 2));
    SetBE16(gpu_ram_8 + 0xFFE, 0xBABE);
    // $F04000 is not the GPU's: whatever the bus answers there is the high half.
    const uint32_t high = JaguarReadWord(0xF04000, WHO_GPU);
    GpuRun::Start(0xF03FFC);
    GPUExec(1);
    EXPECT_EQ(gpu_reg[2], (high << 16) | 0xBABE);
    EXPECT_EQ(gpu_pc, 0xF04002u);
}

TEST_F(RiscExecTest, GpuCodeInMainRamRuns)
{
    Program p(0x20000);
    p.movei(0x11223344, 1).addq(1, 1).jr(jrisc::T, -1).nop();
    Load<GpuRun>(p);
    GPUExec(3);
    EXPECT_EQ(gpu_reg[1], 0x11223345u);
    EXPECT_EQ(gpu_pc, 0x20008u);
}

TEST_F(RiscExecTest, DspCodeInMainRamRuns)
{
    Program p(0x20000);
    p.movei(0x11223344, 1).addq(1, 1).jr(jrisc::T, -1).nop();
    Load<DspRun>(p);
    DSPExec(3);
    EXPECT_EQ(dsp_reg[1], 0x11223345u);
    EXPECT_EQ(dsp_pc, 0x20008u);
}

// ---------------------------------------------------------------------------
// MMULT

// Matrix words (the low half of each long) at byte offsets of the first 4 KB.
template <class P> void PutMatrix(std::initializer_list<std::pair<uint32_t, uint32_t>> longs)
{
    for (auto [offset, value] : longs)
        SetBE32(P::Ram() + offset, value);
}

TYPED_TEST(FlowTest, MmultRowMode)
{
    using P = TypeParam;
    PutMatrix<P>({{0x200, 0x00010002}, {0x204, 0x00030004}, {0x208, 0x00050006}, {0x20C, 0x00070008}});
    P::Bank1()[10] = 0x00030002;
    P::Bank1()[11] = 0x00050004;
    P::Bank0()[10] = P::Bank0()[11] = 0x7FFF7FFF;  // the current bank is not the vector
    P::MatrixControl() = 4;
    P::MatrixPointer() = P::kRamBase + 0x200;
    P::Z() = 1;
    P::C() = 1;
    P::First() = 10;
    P::Second() = 2;
    P::Exec(54);
    EXPECT_EQ(P::Bank0()[2], 80u);  // 2*2 + 3*4 + 4*6 + 5*8
    EXPECT_EQ(P::Z(), 0);
    EXPECT_EQ(P::N(), 0);
    EXPECT_EQ(P::C(), 1);
    EXPECT_EQ(P::MatrixPointer(), P::kRamBase + 0x210);
}

TYPED_TEST(FlowTest, MmultColumnModeWrapsInsideTheFirst4K)
{
    using P = TypeParam;
    PutMatrix<P>({{0xFE0, 0x0000FFFF}, {0xFF0, 0x00000003}, {0x000, 0x00000010}, {0x010, 0x00008000}});
    P::Bank1()[20] = 0x00020005;  // 5, then 2
    P::Bank1()[21] = 0x00017FFF;  // 32767, then 1
    P::MatrixControl() = 0x14;    // column mode, w = 4: a step of 16 bytes
    P::MatrixPointer() = P::kRamBase + 0xFE0;
    P::First() = 20;
    P::Second() = 3;
    P::Exec(54);
    // 5*(-1) + 2*3 + 32767*16 + 1*(-32768)
    EXPECT_EQ(P::Reg()[3], (uint32_t)(-5 + 6 + 524272 - 32768));
    EXPECT_EQ(P::MatrixPointer(), P::kRamBase + 0x020);  // 64 bytes on, inside the page
}

TYPED_TEST(FlowTest, MmultReadsItsSecondElementAtThePageStart)
{
    using P = TypeParam;
    PutMatrix<P>({{0xFFC, 0x00000003}, {0x000, 0x0000FFFE}});
    P::Bank1()[4] = 0x00070002;
    P::MatrixControl() = 2;
    P::MatrixPointer() = P::kRamBase + 0xFFC;
    P::First() = 4;
    P::Second() = 5;
    P::Exec(54);
    EXPECT_EQ(P::Reg()[5], (uint32_t)(2 * 3 + 7 * -2));
    EXPECT_EQ(P::N(), 1);
    EXPECT_EQ(P::MatrixPointer(), P::kRamBase + 0x004);
}

TYPED_TEST(FlowTest, MmultWidthZeroAndRegisterWrap)
{
    using P = TypeParam;
    P::MatrixControl() = 0;
    P::MatrixPointer() = P::kRamBase + 0x123;
    P::First() = 1;
    P::Second() = 6;
    P::Reg()[6] = 99;
    P::Exec(54);
    EXPECT_EQ(P::Reg()[6], 0u);
    EXPECT_EQ(P::Z(), 1);
    EXPECT_EQ(P::N(), 0);
    EXPECT_EQ(P::MatrixPointer(), P::kRamBase + 0x120);

    // From register 31 the vector continues at register 0 of bank 1.
    PutMatrix<P>({{0x300, 1}, {0x304, 10}, {0x308, 100}, {0x30C, 1000}});
    P::Bank1()[31] = 0x00020001;
    P::Bank1()[0] = 0x00040003;
    P::MatrixControl() = 4;
    P::MatrixPointer() = P::kRamBase + 0x300;
    P::First() = 31;
    P::Exec(54);
    EXPECT_EQ(P::Reg()[6], 1u * 1 + 2 * 10 + 3 * 100 + 4 * 1000);
}

TYPED_TEST(FlowTest, MmultInTheLoop)
{
    using P = TypeParam;
    PutMatrix<P>({{0x200, 3}, {0x204, 4}});
    P::Bank1()[8] = 0x00060005;
    P::MatrixControl() = 2;
    P::MatrixPointer() = P::kRamBase + 0x200;
    Program p(P::kRamBase + 0x100);
    p.mmult(8, 9);
    Load<P>(p);
    P::Run(1);
    EXPECT_EQ(P::Reg()[9], 5u * 3 + 6 * 4);
}

}  // namespace
