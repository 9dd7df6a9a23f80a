// The idle-loop fast-forward of the GPU and the DSP: which polling loops are
// skipped and which are left to the interpreter, that a skip leaves the
// machine exactly where interpreting would have, the probe's gates and body
// limits, and the memo of rejected loops.
#include "tests/core/chips/risc_exec_fixture.h"

#include <functional>
#include <string>

using namespace risctest;
using jrisc::Program;

namespace {

// Prepare zeroes the first 64 KB of main RAM and this address lies inside it, so each LOAD reads
// 0, CMPQ #0 always finds equality and the polling loops never exit during a run.
constexpr uint32_t kPoll = 0x1000;  // main RAM long the loops poll; it stays 0
// Heads sit 0x100 bytes into each local RAM, clear of the 0x800 and 0x900 offsets that some cases
// poll or store to.
constexpr uint32_t kGpuHead = GPU_RAM_BASE + 0x100;
constexpr uint32_t kDspHead = DSP_RAM_BASE + 0x100;

// Everything a skip may touch, and what it must leave as interpretation
// would: both banks, flags, PC, instruction and JR counts, local RAM and, on
// the GPU, the budget left before the last instruction.
struct Machine
{
    // Both banks are copied whole, so a skip that writes the wrong bank shows up as well as one
    // that writes the wrong register.
    uint32_t bank0[32], bank1[32];
    uint8_t z, n, c;
    uint32_t pc, count, jrTaken;
    // Only the GPU has this value; Capture stores 0 here for the DSP so that two DSP captures
    // still compare equal on it.
    int32_t remaining;
    std::vector<uint8_t> ram;

    // Every field takes part, so a skip must reproduce flags, counts and all of local RAM exactly;
    // the vector comparison checks size and then bytes.
    bool operator==(const Machine &o) const
    {
        return !memcmp(bank0, o.bank0, sizeof bank0) && !memcmp(bank1, o.bank1, sizeof bank1) && z == o.z &&
               n == o.n && c == o.c && pc == o.pc && count == o.count && jrTaken == o.jrTaken &&
               remaining == o.remaining && ram == o.ram;
    }
};

// Reads the processor's state through the trait P. The DSP-only and GPU-only fields are set to 0
// on the other processor, so a capture compares only state that processor has.
template <class P> Machine Capture()
{
    Machine m;
    memcpy(m.bank0, P::Bank0(), sizeof m.bank0);
    memcpy(m.bank1, P::Bank1(), sizeof m.bank1);
    m.z = P::Z();
    m.n = P::N();
    m.c = P::C();
    m.pc = P::Pc();
    m.count = P::Count();
    m.jrTaken = P::kDsp ? dsp_jr_taken : 0;
    m.remaining = P::kDsp ? 0 : gpuExecSliceRemaining;
    // The whole of local RAM is copied, so a store made by the loop body, including one into its
    // own code, must land the same with and without the skip.
    m.ram.assign(P::Ram(), P::Ram() + P::kRamSize);
    return m;
}

struct Counters
{
    // These are running totals; tests compare deltas across a run, or absolute values after SetUp
    // has zeroed them.
    uint32_t fires, iters, opcodes, rejects;
};

// Picks the DSP or the GPU set of the four skip counters, so one test body can serve both
// processors.
Counters Read(bool dsp)
{
    return dsp ? Counters{dsp_idle_skip_fires, dsp_idle_skip_iters, dsp_idle_skip_opcodes, dsp_idle_skip_rejects}
               : Counters{gpu_idle_skip_fires, gpu_idle_skip_iters, gpu_idle_skip_opcodes, gpu_idle_skip_rejects};
}

class IdleTest : public RiscExecTest
{
protected:
    void SetUp() override
    {
        RiscExecTest::SetUp();
        // Tests such as the GPU poll check absolute counts like fires == 1, which needs every
        // counter at 0 when the test starts.
        ZeroIdleSkipCounters();
    }

    void TearDown() override
    {
        // One test sets this global directly; clearing it here keeps it from reaching later tests.
        IMASKCleared = 0;
        RiscExecTest::TearDown();
    }

    // Both processors reset with zeroed RAM and counts, the program placed
    // and started, the registers set by `setup`.
    template <class P> void Prepare(const Program &p, const std::function<void(uint32_t *)> &setup)
    {
        // Order matters: both processors are reset first, main RAM is zeroed so the polled long
        // reads 0, the registers are set and only then is the program loaded and started.
        ResetBothProcessors();
        memset(jaguarMainRAM, 0, 0x10000);
        // Callers may pass nullptr when the program needs no registers set.
        if (setup)
            setup(P::Reg());
        Load<P>(p);
    }

    template <class P> Machine Run(const Program &p, const std::function<void(uint32_t *)> &setup, bool skip,
                                   int32_t budget)
    {
        Prepare<P>(p, setup);
        // The skip is switched on for this run only and cleared before capturing, so a later run
        // without the skip or a direct probe call starts with it off.
        cxs.riscIdleSkip = skip;
        P::Run(budget);
        cxs.riscIdleSkip = 0;
        return Capture<P>();
    }
};

// ---------------------------------------------------------------------------
// Polling loops, skipped or not, and always ending as interpreted

struct LoopCase
{
    // Shown by SCOPED_TRACE, so a failure names the loop.
    const char *name;
    bool dsp;
    std::function<void(Program &)> body;  // from the head on
    // Gets the built program as well as the registers, so a case can point a register at the
    // program's own code or copy its words.
    std::function<void(uint32_t *reg, const Program &p)> setup;
    // True when the run with the skip must fire it exactly once and skip at least one iteration;
    // false when it must never fire.
    bool skips;
};

// Points the polling LOAD at kPoll, which stays 0 for the whole run.
void PollSetup(uint32_t *reg, const Program &) { reg[1] = kPoll; }

// LOAD (R1),R2; CMPQ #0,R2; JR EQ back; NOP: polls main RAM while it reads 0.
void Poll(Program &p)
{
    // The head is taken before anything is emitted, so the closing JR jumps back to the LOAD and
    // the loop body is LOAD, CMPQ, JR and its delay slot.
    const uint32_t head = p.base();
    p.load(1, 2).cmpq(0, 2).jrTo(jrisc::EQ, head).nop();
}

// The same with `extra` before the LOAD.
std::function<void(Program &)> PollAfter(std::function<void(Program &)> extra)
{
    // `extra` is captured by value because the returned function is stored in the case table and
    // called long after PollAfter returns.
    return [extra](Program &p) {
        // The head is taken before `extra` is emitted, so the extra instructions run inside every
        // iteration, not once ahead of the loop.
        const uint32_t head = p.base();
        extra(p);
        p.load(1, 2).cmpq(0, 2).jrTo(jrisc::EQ, head).nop();
    };
}

// Each row builds one loop, sets registers and says whether the fast-forward must take it. Rows
// with `skips` false are loops the probe must leave to the interpreter. The test below runs every
// row with and without the skip and requires the same final machine in both runs.
const LoopCase kLoops[] = {
    {"GPU polls main RAM", false, Poll, PollSetup, true},
    {"GPU load address stepped by ADDQ", false,
     [](Program &p) {
         const uint32_t head = p.base();
         // ADDQ moves R1 by 4 on every pass, so each LOAD reads a different address.
         p.load(1, 2).addq(4, 1).cmpq(0, 2).jrTo(jrisc::EQ, head).nop();
     },
     PollSetup, false},
    {"GPU ADDQT counter", false, PollAfter([](Program &p) { p.addqt(1, 5); }), PollSetup, true},
    {"GPU SUBQT counter in the delay slot", false,
     [](Program &p) {
         const uint32_t head = p.base();
         // The SUBQT sits in the delay slot of the closing JR, so it runs on every pass as part of
         // the loop.
         p.load(1, 2).cmpq(0, 2).jrTo(jrisc::EQ, head).subqt(3, 6);
     },
     PollSetup, true},
    {"GPU ADDQ counter (sets flags)", false, PollAfter([](Program &p) { p.addq(1, 5); }), PollSetup, false},
    {"GPU counter read by another instruction", false,
     PollAfter([](Program &p) { p.addqt(1, 5).move(5, 7); }), PollSetup, false},
    {"GPU address from MOVEI in the body", false, PollAfter([](Program &p) { p.movei(kPoll, 1); }),
     [](uint32_t *reg, const Program &) { reg[1] = 0xDEAD0000; }, true},
    {"GPU address copied by MOVE", false,
     [](Program &p) {
         const uint32_t head = p.base();
         // R7 is rewritten from the unchanging R3 on every pass, so the LOAD address is the same
         // each time even though R7 is written in the body.
         p.move(3, 7).load(7, 2).cmpq(0, 2).jrTo(jrisc::EQ, head).nop();
     },
     [](uint32_t *reg, const Program &) { reg[3] = kPoll; }, true},
    {"GPU polls its own RAM", false, Poll, [](uint32_t *reg, const Program &) { reg[1] = GPU_RAM_BASE + 0x800; },
     true},
    {"GPU polls cartridge space", false, Poll, [](uint32_t *reg, const Program &) { reg[1] = 0x800000; }, false},
    {"GPU stores a constant to another long of its RAM", false,
     PollAfter([](Program &p) { p.store(4, 6); }),
     [](uint32_t *reg, const Program &) {
         // R1 polls main RAM, and the store writes the fixed value in R4 to GPU RAM at offset
         // 0x900, away from both the code and the polled long.
         reg[1] = kPoll;
         reg[4] = 0x12345678;
         reg[6] = GPU_RAM_BASE + 0x900;
     },
     true},
    {"GPU stores into its own code", false, PollAfter([](Program &p) { p.store(4, 3); }),
     [](uint32_t *reg, const Program &p) {
         // Storing the code's own first long back unchanged means the program still reads the same
         // afterwards; the case still expects no skip.
         reg[1] = kPoll;
         reg[3] = p.base();  // the long holding the first two instructions,
         reg[4] = (uint32_t)p.words()[0] << 16 | p.words()[1];  // stored back unchanged
     },
     false},
    {"GPU stores to the address it loads", false,
     [](Program &p) {
         const uint32_t head = p.base();
         // R1 points into GPU RAM here and the STORE writes R4 to that same long, so each LOAD
         // reads what the previous pass stored.
         p.load(1, 2).store(4, 1).cmpq(0, 2).jrTo(jrisc::EQ, head).nop();
     },
     [](uint32_t *reg, const Program &) { reg[1] = GPU_RAM_BASE + 0x800; }, false},
    {"GPU STOREB", false, PollAfter([](Program &p) { p.storeb(4, 6); }),
     [](uint32_t *reg, const Program &) {
         // Only the destination is set; R4 keeps whatever the reset left in it.
         reg[1] = kPoll;
         reg[6] = GPU_RAM_BASE + 0x900;
     },
     false},
    {"GPU STOREW", false, PollAfter([](Program &p) { p.storew(4, 6); }),
     [](uint32_t *reg, const Program &) {
         reg[1] = kPoll;
         reg[6] = GPU_RAM_BASE + 0x900;
     },
     false},
    {"GPU STOREP", false, PollAfter([](Program &p) { p.storep(4, 6); }),
     [](uint32_t *reg, const Program &) {
         reg[1] = kPoll;
         reg[6] = GPU_RAM_BASE + 0x900;
     },
     false},
    {"GPU MOVEI in the delay slot", false,
     [](Program &p) {
         const uint32_t head = p.base();
         // The MOVEI is emitted in the delay slot of the closing JR.
         p.load(1, 2).cmpq(0, 2).jrTo(jrisc::EQ, head).movei(7, 8);
     },
     PollSetup, false},
    {"GPU MULT in the body", false, PollAfter([](Program &p) { p.op(16, 9, 10); }), PollSetup, false},
    {"DSP polls main RAM", true, Poll, PollSetup, true},
    {"DSP ADDQ counter, flags overwritten by CMPQ", true, PollAfter([](Program &p) { p.addq(1, 5); }), PollSetup,
     true},
    {"DSP ADDQ counter, flags reach the delay slot", true,
     [](Program &p) {
         const uint32_t head = p.base();
         // The closing JR is unconditional (T), so the loop never exits whatever CMPQ finds; the
         // ADDQ between CMPQ and JR leaves its own flags live into the JR and its slot.
         p.load(1, 2).cmpq(0, 2).addq(1, 5).jrTo(jrisc::T, head).nop();
     },
     PollSetup, false},
    {"DSP any store", true, PollAfter([](Program &p) { p.store(4, 6); }),
     [](uint32_t *reg, const Program &) {
         // On the DSP even a store to its own RAM away from the code is expected to stop the skip,
         // unlike the GPU case with a STORE to GPU RAM.
         reg[1] = kPoll;
         reg[6] = DSP_RAM_BASE + 0x900;
     },
     false},
    {"DSP inner branch taken every time", true,
     [](Program &p) {
         const uint32_t head = p.base();
         // The poll always reads 0, so the inner JR EQ is taken on every pass; the next case uses
         // NE, which is never taken.
         p.load(1, 2).cmpq(0, 2).jr(jrisc::EQ, 2).nop().addqt(1, 6).nop().jrTo(jrisc::T, head).nop();
     },
     PollSetup, true},
    {"DSP inner branch never taken", true,
     [](Program &p) {
         const uint32_t head = p.base();
         p.load(1, 2).cmpq(0, 2).jr(jrisc::NE, 2).nop().addqt(1, 6).nop().jrTo(jrisc::T, head).nop();
     },
     PollSetup, true},
    {"DSP exit branch never taken", true,
     [](Program &p) {
         const uint32_t head = p.base();
         // The NE exit branch is never taken because the poll reads 0; the trailing NOPs are its
         // target, so the code the loop would exit to exists.
         p.load(1, 2).cmpq(0, 2).jr(jrisc::NE, 3).nop().jrTo(jrisc::T, head).nop().nop().nop();
     },
     PollSetup, true},
};

// For each case and budget, both runs start from the same prepared machine, so any difference in
// the captured state comes from the skip alone.
TEST_F(IdleTest, PollingLoopsEndAsInterpretedWithAndWithoutTheSkip)
{
    for (const LoopCase &c : kLoops) {
        SCOPED_TRACE(c.name);
        Program p(c.dsp ? kDspHead : kGpuHead);
        c.body(p);
        // The setup captures `p` by reference because some cases read the program's base and
        // words.
        auto setup = [&](uint32_t *reg) { c.setup(reg, p); };
        // Two budgets put the end of the run at different points inside an iteration, so a skip
        // that stops at the wrong instruction shows in PC or counts.
        for (int32_t budget : {1009, 5000}) {
            SCOPED_TRACE(budget);
            Machine off, on;
            Counters before;
            if (c.dsp) {
                off = Run<DspRun>(p, setup, false, budget);
                // The counters are read between the two runs, so the deltas below belong to the
                // run with the skip alone.
                before = Read(true);
                on = Run<DspRun>(p, setup, true, budget);
            } else {
                off = Run<GpuRun>(p, setup, false, budget);
                before = Read(false);
                on = Run<GpuRun>(p, setup, true, budget);
            }
            const Counters after = Read(c.dsp);
            EXPECT_TRUE(on == off);
            // The subtraction is unsigned: a PC below the base wraps to a large value and fails,
            // so this passes only when PC is within the program's first 32 bytes.
            EXPECT_EQ(off.pc - p.base() < 32, true) << "the loop should still be running";
            EXPECT_EQ(after.fires - before.fires, c.skips ? 1u : 0u);
            // A case that fires must also skip at least one iteration; a case that does not fire
            // must leave the iteration count unchanged.
            if (c.skips)
                EXPECT_GT(after.iters - before.iters, 0u);
            else
                EXPECT_EQ(after.iters, before.iters);
        }
    }
}

TEST_F(IdleTest, GpuPollSkipsAllButTheLastIterations)
{
    // One cycle per instruction; the JR and its slot count once: d = 3, n = 3.
    // Budget 1009 leaves 1000 at the third closing JR: (1000 / 3 - 1) = 332
    // iterations are skipped and 4 cycles remain, one more iteration and one
    // LOAD.
    Program p(kGpuHead);
    Poll(p);
    Prepare<GpuRun>(p, [](uint32_t *reg) { reg[1] = kPoll; });
    cxs.riscIdleSkip = 1;
    // The probe log is indexed from 0 by call, so the count is cleared to make entries 2 and 3 the
    // third and fourth probes of this run.
    riscIdleProbeCalls = 0;
    // Probes see 1006, 1003 and 1000 cycles after the first three passes; 332 × 3 = 996 cycles are
    // skipped, leaving 4 for one interpreted pass and the final LOAD.
    GPUExec(1009);
    cxs.riscIdleSkip = 0;
    EXPECT_EQ(gpu_idle_skip_fires, 1u);
    EXPECT_EQ(gpu_idle_skip_iters, 332u);
    EXPECT_EQ(gpu_idle_skip_opcodes, 996u);
    // 9 + 996 + 3 + 1 = 1009, so the count matches the budget exactly, as it would after
    // interpreting every instruction.
    EXPECT_EQ(gpu_exec_opcode_count, 1009u);
    EXPECT_EQ(gpu_pc, kGpuHead + 2);  // the last LOAD ran
    // Three probes happen before the skip and one at the closing JR of the single interpreted pass
    // that follows it.
    ASSERT_EQ(riscIdleProbeCalls, 4u);
    EXPECT_EQ(riscIdleProbeLog[2].cycles, 1000);
    EXPECT_EQ(riscIdleProbeLog[3].cycles, 4 - 3);
}

TEST_F(IdleTest, CounterEndsWhereInterpretationLeavesIt)
{
    Program p(kGpuHead);
    PollAfter([](Program &q) { q.addqt(1, 5); })(p);
    const auto setup = [](uint32_t *reg) {
        reg[1] = kPoll;
        reg[5] = 0xFFFFFF00;  // wraps during the run
    };
    // 5000 / 4 = 1250 ADDQTs, and 0xFFFFFF00 + 1250 wraps past 2^32 both in the register and in
    // the unsigned expected value.
    Run<GpuRun>(p, setup, true, 5000);
    EXPECT_EQ(gpu_idle_skip_fires, 1u);
    // 5000 instructions of which every fourth is the ADDQT.
    EXPECT_EQ(gpu_reg[5], 0xFFFFFF00u + 1250u);
}

TEST_F(IdleTest, BudgetBelowTwoIterationsSkipsNothingAndRemembersNothing)
{
    for (bool dsp : {false, true}) {
        SCOPED_TRACE(dsp ? "DSP" : "GPU");
        Program p(dsp ? kDspHead : kGpuHead);
        Poll(p);
        const auto setup = [](uint32_t *reg) { reg[1] = kPoll; };
        // GPU d = 3, DSP d = 4 (LOAD costs 2): 5 or 7 left at the third pass.
        const int32_t budget = dsp ? 12 + 7 : 9 + 5;
        // GPU: 9 cycles cover three passes and 5 remain, below the 6 two iterations need. DSP: 12
        // cover three passes and 7 remain, below 8.
        if (dsp)
            Run<DspRun>(p, setup, true, budget);
        else
            Run<GpuRun>(p, setup, true, budget);
        const Counters after = Read(dsp);
        // A budget too small to skip must count neither a fire nor a rejection and must leave the
        // memo empty, so the loop can still be taken later.
        EXPECT_EQ(after.fires, 0u);
        EXPECT_EQ(after.rejects, 0u);
        EXPECT_EQ((dsp ? dsp_idle_state : gpu_idle_state).idleMemoCount, 0u);
    }
}

// ---------------------------------------------------------------------------
// The probe called directly

template <class P> RiscIdleState &State() { return P::kDsp ? dsp_idle_state : gpu_idle_state; }

// Returns the cycle count the caller continues with; tests that expect no skip check that it comes
// back unchanged.
template <class P> int32_t Offer(int32_t cycles, uint32_t head, uint32_t jr)
{
    return P::kDsp ? DSPIdleLoopProbe(cycles, head, jr) : GPUIdleLoopProbe(cycles, head, jr);
}

template <class P> class ProbeTest : public IdleTest
{
};

TYPED_TEST_SUITE(ProbeTest, RunProcessors, ProcessorNames);

// Each body is followed by an unconditional JR at `jr` back to the head. A first offer that is
// accepted takes a snapshot (stage 1); a rejected one leaves stage 0 and counts one rejection. The
// 15 and 16 NOP rows put the body limit between those two lengths.
TYPED_TEST(ProbeTest, BodyLimits)
{
    using P = TypeParam;
    const uint32_t head = P::kRamBase + 0x100;
    struct Case { const char *name; std::function<void(Program &)> body; bool accepted; };
    const Case cases[] = {
        {"jr to itself", [](Program &) {}, true},
        {"15 instructions", [](Program &p) { for (int i = 0; i < 15; i++) p.nop(); }, true},
        {"16 instructions", [](Program &p) { for (int i = 0; i < 16; i++) p.nop(); }, false},
        {"MOVEI", [](Program &p) { p.movei(1, 2).nop(); }, true},
        {"unknown opcode", [](Program &p) { p.op(16, 1, 2); }, false},
        {"MOVE PC", [](Program &p) { p.movepc(3); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Program p(head);
        c.body(p);
        // Taken before the JR is emitted, so `jr` is the JR's own address as the interpreter would
        // report it.
        const uint32_t jr = p.here();
        p.jr(jrisc::T, 0).nop();
        // Clearing RAM keeps a longer program from an earlier case from leaving instructions after
        // this one's delay slot.
        memset(P::Ram(), 0, P::kRamSize);
        Place(p);
        (P::kDsp ? DSPIdleProbeReset : GPUIdleProbeReset)();
        const uint32_t rejects = Read(P::kDsp).rejects;
        // A first offer only snapshots or rejects; it never skips, so the full 500 cycles come
        // back.
        EXPECT_EQ(Offer<P>(500, head, jr), 500);
        EXPECT_EQ(State<P>().idleProbeStage, c.accepted ? 1 : 0);
        EXPECT_EQ(Read(P::kDsp).rejects - rejects, c.accepted ? 0u : 1u);
    }
}

TYPED_TEST(ProbeTest, MoveiRunningPastTheJrIsRejected)
{
    using P = TypeParam;
    const uint32_t head = P::kRamBase + 0x100;
    Program p(head);
    // The MOVEI takes three 16-bit words, so the JR address given below falls on its immediate
    // data, not on an instruction boundary.
    p.nop().movei(0x11112222, 3);  // occupies head + 2 to head + 7
    p.nop().nop();
    Place(p);
    (P::kDsp ? DSPIdleProbeReset : GPUIdleProbeReset)();
    Offer<P>(500, head, head + 6);  // J inside the MOVEI
    EXPECT_EQ(State<P>().idleProbeStage, 0);
    EXPECT_EQ(Read(P::kDsp).rejects, 1u);
}

// Every JR here lies in the NOP-filled tail of local RAM. A loop that fails the range gate must be
// turned away without a rejection entry, unlike a loop whose body is refused.
TYPED_TEST(ProbeTest, RangeGate)
{
    using P = TypeParam;
    const uint32_t end = P::kRamBase + P::kRamSize;
    struct Case { const char *name; uint32_t head, jr; bool inside; };
    const Case cases[] = {
        {"last JR whose slot fits", end - 8, end - 4, true},
        {"slot past the end", end - 6, end - 2, false},
        {"head before the RAM", P::kRamBase - 2, P::kRamBase + 4, false},
        {"main RAM", 0x4000, 0x4004, false},
    };
    memset(P::Ram(), 0, P::kRamSize);
    // Fills the last 16 bytes with opcode 57, which the shared table runs as NOP, so the in-range
    // case finds valid instructions right up to the end.
    for (uint32_t o = P::kRamSize - 16; o < P::kRamSize; o += 2)
        SetBE16(P::Ram() + o, jrisc::Word(57, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (P::kDsp ? DSPIdleProbeReset : GPUIdleProbeReset)();
        const uint32_t rejects = Read(P::kDsp).rejects;
        EXPECT_EQ(Offer<P>(500, c.head, c.jr), 500);
        EXPECT_EQ(State<P>().idleProbeStage, c.inside ? 1 : 0);
        EXPECT_EQ(Read(P::kDsp).rejects, rejects);  // neither is remembered
    }
}

// Two one-NOP loops at different heads. Offering the second loop while the first is at stage 2
// abandons the first: it is counted as rejected and put in the memo, and probing restarts at stage
// 1 for the second loop.
TYPED_TEST(ProbeTest, AnotherLoopAbandonsTheProbeInProgress)
{
    using P = TypeParam;
    const uint32_t a = P::kRamBase + 0x100, b = P::kRamBase + 0x200;
    memset(P::Ram(), 0, P::kRamSize);
    for (uint32_t head : {a, b}) {
        Program p(head);
        // The JR sits at head + 2, after one NOP.
        p.nop().jr(jrisc::T, -2).nop();
        Place(p);
    }
    (P::kDsp ? DSPIdleProbeReset : GPUIdleProbeReset)();
    Offer<P>(500, a, a + 2);
    Offer<P>(490, a, a + 2);
    // Two offers of the same loop raise the stage to 2.
    EXPECT_EQ(State<P>().idleProbeStage, 2);
    Offer<P>(480, b, b + 2);
    EXPECT_EQ(State<P>().idleProbeStage, 1);
    EXPECT_EQ(State<P>().idleProbeHead, b);
    EXPECT_EQ(Read(P::kDsp).rejects, 1u);
    EXPECT_EQ(State<P>().idleMemoHead[0], a);
    // A remembered loop is not probed again in the same call.
    Offer<P>(470, a, a + 2);
    EXPECT_EQ(State<P>().idleProbeStage, 0);
    EXPECT_EQ(Read(P::kDsp).rejects, 2u);  // b was abandoned in turn
}

// The memo holds 16 loops; a duplicate changes nothing, and a seventeenth replaces the entry at
// the next slot, which wraps to 0 once all 16 are filled.
TYPED_TEST(ProbeTest, SeventeenthRejectionReplacesTheOldest)
{
    using P = TypeParam;
    // Calls the memo directly, so loops are entered without any probing.
    auto reject = [](uint32_t head, uint32_t jr) { (P::kDsp ? dsp_idle_memo_reject : gpu_idle_memo_reject)(head, jr); };
    const uint32_t base = P::kRamBase + 0x100;
    memset(P::Ram(), 0, P::kRamSize);
    for (uint32_t i = 0; i < 17; i++) {
        Program p(base + 0x10 * i);
        // JR T,-1 at the head makes the JR the whole loop, so the head and the JR address are the
        // same.
        p.jr(jrisc::T, -1).nop();
        Place(p);
    }
    (P::kDsp ? DSPIdleProbeReset : GPUIdleProbeReset)();
    RiscIdleState &s = State<P>();
    for (uint32_t i = 0; i < 16; i++)
        reject(base + 0x10 * i, base + 0x10 * i);
    EXPECT_EQ(s.idleMemoCount, 16u);
    // After 16 insertions the next-slot index has wrapped back to 0.
    EXPECT_EQ(s.idleMemoNext, 0u);
    reject(base + 0x10 * 5, base + 0x10 * 5);  // already held: nothing changes
    EXPECT_EQ(Read(P::kDsp).rejects, 16u);
    EXPECT_EQ(s.idleMemoNext, 0u);

    reject(base + 0x10 * 16, base + 0x10 * 16);
    EXPECT_EQ(Read(P::kDsp).rejects, 17u);
    EXPECT_EQ(s.idleMemoCount, 16u);
    // The seventeenth loop went into slot 0, so the next replacement will use slot 1.
    EXPECT_EQ(s.idleMemoNext, 1u);
    EXPECT_EQ(s.idleMemoHead[0], base + 0x10 * 16);

    // The oldest loop may be probed again; the second is still remembered.
    Offer<P>(500, base + 0x10, base + 0x10);
    EXPECT_EQ(s.idleProbeStage, 0);
    // The first loop was evicted, so it is probed again and reaches stage 1.
    Offer<P>(500, base, base);
    EXPECT_EQ(s.idleProbeStage, 1);
    EXPECT_EQ(s.idleProbeHead, base);
}

TYPED_TEST(ProbeTest, EveryCallStartsWithAnEmptyMemo)
{
    using P = TypeParam;
    Program p(P::kRamBase + 0x100);
    p.jr(jrisc::T, -1).nop();
    Load<P>(p);
    (P::kDsp ? dsp_idle_memo_reject : gpu_idle_memo_reject)(0x1234, 0x5678);
    cxs.riscIdleSkip = 1;
    // A budget of 2 gives two passes through the one-instruction loop, each reaching the probe.
    P::Run(2);
    cxs.riscIdleSkip = 0;
    EXPECT_EQ(State<P>().idleMemoCount, 0u);
    EXPECT_EQ(State<P>().idleProbeStage, 2);  // two passes, two snapshots
}

TEST_F(IdleTest, DspIsNotProbedWhileAnInterruptCheckIsDue)
{
    Program p(kDspHead);
    Poll(p);
    Prepare<DspRun>(p, [](uint32_t *reg) { reg[1] = kPoll; });
    // The JR is the third one-word instruction after LOAD and CMPQ, at head + 4.
    const uint32_t jr = kDspHead + 4;
    DSPIdleProbeReset();
    DSPIdleLoopProbe(500, kDspHead, jr);
    ASSERT_EQ(dsp_idle_state.idleProbeStage, 1);
    // While an interrupt check is due, the probe returns the cycles unchanged and drops the
    // snapshot, without counting the loop as rejected.
    IMASKCleared = 1;
    EXPECT_EQ(DSPIdleLoopProbe(496, kDspHead, jr), 496);
    EXPECT_EQ(dsp_idle_state.idleProbeStage, 0);
    EXPECT_EQ(dsp_idle_skip_rejects, 0u);
    IMASKCleared = 0;
    // A pending flags retirement on the DSP abandons the probe in the same way, again without a
    // rejection.
    dspFlagsRetireDelay = 1;
    DSPIdleLoopProbe(492, kDspHead, jr);
    EXPECT_EQ(dsp_idle_state.idleProbeStage, 0);
    EXPECT_EQ(dsp_idle_skip_rejects, 0u);
    dspFlagsRetireDelay = 0;
    // With both conditions cleared, probing starts over at stage 1.
    DSPIdleLoopProbe(488, kDspHead, jr);
    EXPECT_EQ(dsp_idle_state.idleProbeStage, 1);
}

TEST_F(IdleTest, VerificationFailsWhenRegistersDoNotStepEvenly)
{
    // The second iteration moves R5 by 2, the first by 1: not a loop that
    // repeats itself, whatever its body says.
    Program p(kGpuHead);
    p.jr(jrisc::T, -1).nop();
    Prepare<GpuRun>(p, nullptr);
    GPUIdleProbeReset();
    // The opcode count is advanced by one between calls, as if one instruction had run in each
    // pass.
    gpu_exec_opcode_count = 10;
    GPUIdleLoopProbe(100, kGpuHead, kGpuHead);
    gpu_reg[5] += 1;
    gpu_exec_opcode_count++;
    GPUIdleLoopProbe(99, kGpuHead, kGpuHead);
    gpu_reg[5] += 2;
    gpu_exec_opcode_count++;
    // The third probe compares the two steps of R5 (+1, then +2), finds them unequal and returns
    // the cycles unchanged with one rejection and no fire.
    EXPECT_EQ(GPUIdleLoopProbe(98, kGpuHead, kGpuHead), 98);
    EXPECT_EQ(gpu_idle_skip_fires, 0u);
    EXPECT_EQ(gpu_idle_skip_rejects, 1u);
}

}  // namespace
