// The idle-loop probe's loop kept across calls: a loop proven in one call is
// checked by one iteration in the next (or after an interrupt) and skipped on
// its second close, and whatever the proof rested on (its code, the bank, a
// reset or state load) drops it, while what the machine computes stays as
// interpreted.
#include "tests/core/chips/risc_exec_fixture.h"

#include <functional>
#include <vector>

using namespace risctest;
using jrisc::Program;

namespace {

constexpr uint32_t kKeptPoll = 0x1000;  // main RAM long the loop polls
constexpr int32_t kKeptBudget = 1000;

template <class P> uint32_t KeptHead() { return P::kRamBase + 0x100; }
template <class P> uint32_t KeptSlot() { return KeptHead<P>() + 6; }
template <class P> RiscIdleState &KeptProbe() { return P::kDsp ? dsp_idle_state : gpu_idle_state; }

// LOAD (R1),R2; CMPQ #0,R2; JR EQ back; MOVEQ #7,R9 in the slot, then a spin
// the program reaches once the polled long is not 0.
template <class P> Program KeptProgram()
{
    Program p(KeptHead<P>());
    p.load(1, 2).cmpq(0, 2).jrTo(jrisc::EQ, KeptHead<P>()).moveq(7, 9);
    p.jr(jrisc::T, -1).nop();
    return p;
}

// What the machine computed: both banks, flags, PC and the counts.
template <class P> std::vector<uint32_t> KeptMachine()
{
    std::vector<uint32_t> m(P::Bank0(), P::Bank0() + 32);
    m.insert(m.end(), P::Bank1(), P::Bank1() + 32);
    m.insert(m.end(), {P::Z(), P::N(), P::C(), P::Pc(), P::Count(), P::kDsp ? dsp_jr_taken : 0u});
    return m;
}

template <class P> uint32_t KeptIters() { return P::kDsp ? dsp_idle_skip_iters : gpu_idle_skip_iters; }

template <class P> class KeptLoopTest : public RiscExecTest
{
protected:
    void SetUp() override
    {
        RiscExecTest::SetUp();
        ZeroIdleSkipCounters();
    }

    void TearDown() override
    {
        cxs.riscIdleSkip = 0;
        IMASKCleared = 0;
        RiscExecTest::TearDown();
    }

    // Both processors reset with zeroed RAM, the loop placed and started
    // with R1 pointing at the polled long in both banks.
    void Start()
    {
        ResetBothProcessors();
        memset(jaguarMainRAM, 0, 0x10000);
        P::Bank0()[1] = P::Bank1()[1] = kKeptPoll;
        Load<P>(KeptProgram<P>());
    }

    // One execution call; returns the iterations it skipped.
    uint32_t Call(bool skip)
    {
        const uint32_t before = KeptIters<P>();
        cxs.riscIdleSkip = skip;
        P::Run(kKeptBudget);
        cxs.riscIdleSkip = 0;
        return KeptIters<P>() - before;
    }

    // Two calls with `between` run after the first; returns the second
    // call's skipped iterations and checks both calls end as interpreted.
    uint32_t TwoCalls(const std::function<void()> &between)
    {
        Start();
        Call(false);
        between();
        Call(false);
        const std::vector<uint32_t> interpreted = KeptMachine<P>();

        Start();
        EXPECT_GT(Call(true), 0u);
        EXPECT_TRUE(KeptProbe<P>().idleKept.valid);
        between();
        const uint32_t second = Call(true);
        EXPECT_TRUE(KeptMachine<P>() == interpreted);
        return second;
    }

    // The second call's skip when it proves the loop afresh.
    uint32_t Fresh()
    {
        return TwoCalls([] { KeptProbe<P>().idleKept.valid = 0; });
    }
};

TYPED_TEST_SUITE(KeptLoopTest, RunProcessors, ProcessorNames);

TYPED_TEST(KeptLoopTest, KeptLoopIsSkippedOnItsSecondClose)
{
    using P = TypeParam;
    const uint32_t fresh = this->Fresh();
    ASSERT_GT(fresh, 0u);
    // Checked at the second close instead of proven at the third: one
    // iteration more is skipped.
    EXPECT_EQ(this->TwoCalls([] {}), fresh + 1);
    EXPECT_EQ(KeptProbe<P>().idleKept.head, KeptHead<P>());
    EXPECT_TRUE(KeptProbe<P>().idleKept.valid);
}

TYPED_TEST(KeptLoopTest, WhatTheProofRestsOnDropsTheKeptLoop)
{
    using P = TypeParam;
    const uint32_t fresh = this->Fresh();
    struct Case
    {
        const char *name;
        std::function<void()> between;
    };
    const Case cases[] = {
        // The slot's MOVEQ #7,R9 becomes MOVEQ #5,R9: one iteration alone
        // would still look like the kept one.
        {"code patched by the 68000",
         [] { JaguarWriteWord(KeptSlot<P>(), jrisc::Word(35, 5, 9), WHO_M68K); }},
        {"state loaded",
         [] {
             std::vector<uint8_t> state(P::kDsp ? DSP_STATE_SIZE : GPU_STATE_SIZE);
             if (P::kDsp) {
                 DSPStateSave(state.data());
                 DSPStateLoad(state.data());
             } else {
                 GPUStateSave(state.data());
                 GPUStateLoad(state.data());
             }
         }},
        {"other bank current",
         [] {
             uint32_t *bank0 = P::Bank0(), *bank1 = P::Bank1();
             P::Reg() = P::Reg() == bank0 ? bank1 : bank0;
             P::Alt() = P::Alt() == bank0 ? bank1 : bank0;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(this->TwoCalls(c.between), fresh);
    }
}

TYPED_TEST(KeptLoopTest, DataChangedBetweenCallsEndsTheLoopAsInterpreted)
{
    using P = TypeParam;
    this->TwoCalls([] { JaguarWriteLong(kKeptPoll, 1, WHO_M68K); });
    EXPECT_EQ(P::Bank0()[2] | P::Bank1()[2], 1u);  // the poll read the new value
    // The spin after the loop is what is kept now.
    EXPECT_EQ(KeptProbe<P>().idleKept.head, KeptHead<P>() + 8);
}

// Line 0's handler goes straight back to the loop, leaving the interrupt
// mask set.
template <class P> void KeptInterrupt()
{
    Program handler(P::kRamBase);
    handler.movei(KeptHead<P>(), 5).jump(jrisc::T, 5).nop();
    Place(handler);
    P::Bank0()[31] = P::kRamBase + 0xF00;  // the stack
    if (P::kDsp) {
        dsp_flags |= 1u << 4;  // line 0 enabled
        DSPSetIRQLine(0, 1);
        DSPHandleIRQsNP();
    } else {
        gpu_flags |= 1u << 4;
        GPUSetIRQLine(0, 1);
    }
    EXPECT_EQ(P::Pc(), P::kRamBase);  // at line 0's vector
}

TYPED_TEST(KeptLoopTest, KeptLoopIsCheckedAfterAnInterruptInsteadOfProvenAfresh)
{
    using P = TypeParam;
    const uint32_t fresh = this->TwoCalls([] {
        KeptInterrupt<P>();
        KeptProbe<P>().idleKept.valid = 0;
    });
    ASSERT_GT(fresh, 0u);
    // Kept through the interrupt: checked at the second close, not proven
    // at the third.
    EXPECT_EQ(this->TwoCalls([] { KeptInterrupt<P>(); }), fresh + 1);
}

}  // namespace
