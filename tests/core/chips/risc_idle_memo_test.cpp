// The idle-loop probe's memory of rejected loops across calls: a rejected
// loop is not examined again while its code, the data it read and the bank
// it ran in are what they were and no interrupt was taken; when any of them
// changes it is examined afresh, and what the machine computes stays as
// interpreted either way.
#include "tests/core/chips/risc_exec_fixture.h"

#include <functional>
#include <vector>

using namespace risctest;
using jrisc::Program;

namespace {

constexpr int32_t kMemoBudget = 1000;

template <class P> uint32_t MemoHead() { return P::kRamBase + 0x100; }
template <class P> uint32_t MemoFlag() { return P::kRamBase + 0x800; }  // the long the loop reads
template <class P> uint32_t MemoStack() { return P::kRamBase + 0xF00; }
template <class P> RiscIdleState &MemoProbe() { return P::kDsp ? dsp_idle_state : gpu_idle_state; }

// LOAD (R1),R2; ADD R2,R3; JR T back; MOVEQ #0,R2. While the flag reads 1,
// R3 grows by one every iteration, which the probe rejects; once it reads 0
// the loop changes nothing and is skipped.
template <class P> Program MemoLoop()
{
    Program p(MemoHead<P>());
    p.load(1, 2).add(2, 3).jrTo(jrisc::T, MemoHead<P>()).moveq(0, 2);
    return p;
}

// Interrupt line 0's handler: clears the long R6 of bank 0 points at (the
// flag, unless a test moves it) and goes back to the loop, leaving the
// interrupt mask set.
template <class P> Program MemoHandler()
{
    Program p(P::kRamBase);
    p.moveq(0, 4).store(4, 6).movei(MemoHead<P>(), 5).jump(jrisc::T, 5).nop();
    return p;
}

template <class P> std::vector<uint32_t> MemoMachine()
{
    std::vector<uint32_t> m(P::Bank0(), P::Bank0() + 32);
    m.insert(m.end(), P::Bank1(), P::Bank1() + 32);
    m.insert(m.end(), {P::Z(), P::N(), P::C(), P::Pc(), P::Count(), P::kDsp ? dsp_jr_taken : 0u});
    m.insert(m.end(), P::Ram(), P::Ram() + P::kRamSize);
    return m;
}

template <class P> uint32_t MemoSkipped() { return P::kDsp ? dsp_idle_skip_iters : gpu_idle_skip_iters; }
template <class P> uint32_t MemoRejects() { return P::kDsp ? dsp_idle_skip_rejects : gpu_idle_skip_rejects; }

template <class P> void MemoTakeInterrupt()
{
    if (P::kDsp) {
        dsp_flags |= 1u << 4;  // line 0 enabled
        DSPSetIRQLine(0, 1);
        DSPHandleIRQsNP();
    } else {
        gpu_flags |= 1u << 4;
        GPUSetIRQLine(0, 1);
    }
}

template <class P> class RejectedLoopTest : public RiscExecTest
{
protected:
    void TearDown() override
    {
        cxs.riscIdleSkip = 0;
        IMASKCleared = 0;
        RiscExecTest::TearDown();
    }

    // Both processors reset with zeroed RAM, the flag at 1, the loop and the
    // handler placed and the loop started with R1 at the flag in both banks.
    void Start()
    {
        ZeroIdleSkipCounters();
        ResetBothProcessors();
        for (uint32_t *bank : {P::Bank0(), P::Bank1()}) {
            bank[1] = MemoFlag<P>();
            bank[31] = MemoStack<P>();
        }
        P::Bank0()[6] = handlerTarget;
        SetBE32(P::Ram() + (MemoFlag<P>() - P::kRamBase), 1);
        Place(MemoHandler<P>());
        Load<P>(loop);
    }

    Program loop = MemoLoop<P>();
    uint32_t handlerTarget = MemoFlag<P>();

    void Call(bool skip)
    {
        cxs.riscIdleSkip = skip;
        P::Run(kMemoBudget);
        cxs.riscIdleSkip = 0;
    }

    struct Outcome
    {
        uint32_t skipped, rejected;  // by the probe in the second call
    };

    // Two calls with `between` run after the first; checks that both end as
    // interpreted and returns what the probe did in the second.
    Outcome TwoCalls(const std::function<void()> &between)
    {
        Start();
        Call(false);
        between();
        Call(false);
        const std::vector<uint32_t> interpreted = MemoMachine<P>();

        Start();
        Call(true);
        EXPECT_EQ(MemoSkipped<P>(), 0u);
        EXPECT_EQ(MemoRejects<P>(), 1u);
        between();
        const uint32_t skipped = MemoSkipped<P>(), rejects = MemoRejects<P>();
        Call(true);
        EXPECT_TRUE(MemoMachine<P>() == interpreted);
        return {MemoSkipped<P>() - skipped, MemoRejects<P>() - rejects};
    }
};

TYPED_TEST_SUITE(RejectedLoopTest, RunProcessors, ProcessorNames);

TYPED_TEST(RejectedLoopTest, RejectedLoopIsNotExaminedAgainWhileNothingChanged)
{
    using P = TypeParam;
    const auto outcome = this->TwoCalls([] {});
    EXPECT_EQ(outcome.skipped, 0u);
    EXPECT_EQ(outcome.rejected, 0u);  // remembered, not examined and rejected again
    EXPECT_EQ(MemoProbe<P>().idleMemoCount, 1u);
    EXPECT_EQ(MemoProbe<P>().idleMemoHead[0], MemoHead<P>());
}

TYPED_TEST(RejectedLoopTest, InterruptRewritingTheFlagMakesTheLoopSkippable)
{
    using P = TypeParam;
    const auto outcome = this->TwoCalls([] {
        MemoTakeInterrupt<P>();
        EXPECT_EQ(P::Pc(), P::kRamBase);  // at line 0's vector
    });
    EXPECT_GT(outcome.skipped, 0u);
    EXPECT_EQ(GetBE32(P::Ram() + (MemoFlag<P>() - P::kRamBase)), 0u);  // the handler ran
}

TYPED_TEST(RejectedLoopTest, WhatTheRejectionRestsOnBringsTheLoopBack)
{
    using P = TypeParam;
    struct Case
    {
        const char *name;
        std::function<void()> between;
        bool skippable;  // in the second call
    };
    const Case cases[] = {
        {"flag cleared by the 68000", [] { JaguarWriteLong(MemoFlag<P>(), 0, WHO_M68K); }, true},
        // ADD R2,R3 becomes a NOP.
        {"code patched by the 68000", [] { JaguarWriteWord(MemoHead<P>() + 2, jrisc::Word(57, 0, 0), WHO_M68K); },
         true},
        {"load address moved to a long that reads 0", [] { P::Bank0()[1] = P::Bank1()[1] = MemoStack<P>() + 0x40; },
         true},
        {"other bank current",
         [] {
             uint32_t *bank0 = P::Bank0(), *bank1 = P::Bank1();
             P::Reg() = P::Reg() == bank0 ? bank1 : bank0;
             P::Alt() = P::Alt() == bank0 ? bank1 : bank0;
         },
         false},
        {"state saved and loaded",
         [] {
             std::vector<uint8_t> state(P::kDsp ? DSP_STATE_SIZE : GPU_STATE_SIZE);
             if (P::kDsp) {
                 DSPStateSave(state.data());
                 DSPStateLoad(state.data());
             } else {
                 GPUStateSave(state.data());
                 GPUStateLoad(state.data());
             }
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = this->TwoCalls(c.between);
        // Examined afresh: skipped where it now can be, rejected again where not.
        EXPECT_EQ(outcome.skipped > 0, c.skippable);
        EXPECT_EQ(outcome.rejected, c.skippable ? 0u : 1u);
    }
}

TYPED_TEST(RejectedLoopTest, InterruptBringsBackLoopsRejectedForWhatTheyReadNotForTheirCode)
{
    using P = TypeParam;
    // The handler clears a long the loop does not read.
    this->handlerTarget = MemoStack<P>() + 0x40;
    EXPECT_EQ(this->TwoCalls([] { MemoTakeInterrupt<P>(); }).rejected, 1u);  // examined again

    // MULT R4,R5 is no instruction of an idle loop: its code alone rejects it.
    Program code(MemoHead<P>());
    code.load(1, 2).op(16, 4, 5).jrTo(jrisc::T, MemoHead<P>()).nop();
    this->loop = code;
    EXPECT_EQ(this->TwoCalls([] { MemoTakeInterrupt<P>(); }).rejected, 0u);
}

TYPED_TEST(RejectedLoopTest, RejectionThatRecordedNothingLastsOneCall)
{
    using P = TypeParam;
    // A loop whose address register steps: what it reads cannot be checked
    // again, so it is examined in every call, as the memo always did.
    Program p(MemoHead<P>());
    p.load(1, 2).addq(4, 1).add(2, 3).jrTo(jrisc::T, MemoHead<P>()).moveq(0, 2);
    this->Start();
    Load<P>(p);
    this->Call(true);
    EXPECT_EQ(MemoRejects<P>(), 1u);
    this->Call(true);
    EXPECT_EQ(MemoRejects<P>(), 2u);
}

}  // namespace
