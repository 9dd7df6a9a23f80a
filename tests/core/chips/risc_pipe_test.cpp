// The GPU and DSP pipeline timing model: interlocks, extra issue cycles, the
// divide's late quotient, the local bus and the external gateway, the DSP's
// indexed forms, the delay-slot penalties in the loops, and the resets.
#include "tests/core/chips/risc_exec_fixture.h"

#include <string>
#include <vector>

using namespace risctest;
using jrisc::Program;

namespace {

// One processor's model seen through the same names.
struct GpuPipe
{
    static constexpr bool kDsp = false;
    static constexpr const char *kName = "GPU";
    static uint32_t &First() { return gpu_opcode_first_parameter; }
    static uint32_t &Second() { return gpu_opcode_second_parameter; }
    static uint32_t &Core() { return gpu_pipe_core_stall; }
    static uint32_t &Bus() { return gpu_bus_stall; }
    static uint64_t &Clock() { return gpu_pipe_clock; }
    static uint64_t *Ready() { return gpu_reg_ready; }
    static uint64_t &Gate() { return gpu_gate_issue_free; }
    static uint64_t *ExtDone() { return gpu_ext_done; }
    static uint8_t &PrevDest() { return gpu_pipe_prev_dest; }
    static uint64_t &StallRaw() { return gpu_pipe_stall_raw; }
    static uint64_t &StallPort() { return gpu_pipe_stall_port; }
    static uint64_t &StallFlags() { return gpu_pipe_stall_flags; }
    static uint64_t &StallScore() { return gpu_pipe_stall_score; }
    static uint64_t &StallExtra() { return gpu_pipe_stall_extra; }
    static uint64_t &StallTotal() { return gpu_pipe_stall_total; }
    static uint64_t &IssueTotal() { return gpu_pipe_issue_total; }
    static uint64_t *ScoreByOp() { return gpu_pipe_score_by_op; }
    static uint64_t *RawByOp() { return gpu_pipe_raw_by_op; }
    static void Check(uint32_t op) { GPUPipeCheckUse(op); }
    static void Mem(uint32_t address, bool load, bool) { GPUPipeMemAccess(address, load); }
    static void Issue(uint32_t op) { GPUPipeIssue(op); }
    static void Reset() { GPUPipeTimingReset(); }
    static uint32_t ExternalCost(uint32_t address, bool)
    {
        uint32_t c = bus_arbiter_charge_access(0, address);
        return c ? c : 4;
    }
};

struct DspPipe
{
    static constexpr bool kDsp = true;
    static constexpr const char *kName = "DSP";
    static uint32_t &First() { return dsp_opcode_first_parameter; }
    static uint32_t &Second() { return dsp_opcode_second_parameter; }
    static uint32_t &Core() { return dsp_pipe_core_stall; }
    static uint32_t &Bus() { return dsp_bus_stall; }
    static uint64_t &Clock() { return dsp_pipe_clock; }
    static uint64_t *Ready() { return dsp_reg_ready; }
    static uint64_t &Gate() { return dsp_gate_issue_free; }
    static uint64_t *ExtDone() { return dsp_ext_done; }
    static uint8_t &PrevDest() { return dsp_pipe_prev_dest; }
    static uint64_t &StallRaw() { return dsp_pipe_stall_raw; }
    static uint64_t &StallPort() { return dsp_pipe_stall_port; }
    static uint64_t &StallFlags() { return dsp_pipe_stall_flags; }
    static uint64_t &StallScore() { return dsp_pipe_stall_score; }
    static uint64_t &StallExtra() { return dsp_pipe_stall_extra; }
    static uint64_t &StallTotal() { return dsp_pipe_stall_total; }
    static uint64_t &IssueTotal() { return dsp_pipe_issue_total; }
    static uint64_t *ScoreByOp() { return dsp_pipe_score_by_op; }
    static uint64_t *RawByOp() { return dsp_pipe_raw_by_op; }
    static void Check(uint32_t op) { DSPPipeCheckUse(op); }
    static void Mem(uint32_t address, bool load, bool isLong) { DSPMemTimed(address, load, isLong); }
    static void Issue(uint32_t op) { DSPPipeIssue(op); }
    static void Reset() { DSPPipeTimingReset(); }
    static uint32_t ExternalCost(uint32_t address, bool isLong) { return bus_arbiter_dsp_access(address, isLong); }
};

// One instruction as the loops feed it to the model.
struct Insn
{
    uint32_t op, first, second;
    bool mem = false;  // performs the access below
    uint32_t address = 0;
    bool load = false;
};

Insn I(uint32_t op, uint32_t first, uint32_t second) { return Insn{op, first, second}; }
Insn Ld(uint32_t op, uint32_t first, uint32_t second, uint32_t address)
{
    return Insn{op, first, second, true, address, true};
}
Insn St(uint32_t op, uint32_t first, uint32_t second, uint32_t address)
{
    return Insn{op, first, second, true, address, false};
}

struct Stalls
{
    uint32_t core, bus;
};

// Check before issue, the access, then the issue bookkeeping; returns the
// instruction's stalls.
template <class M> Stalls Step(const Insn &i)
{
    M::First() = i.first;
    M::Second() = i.second;
    M::Core() = 0;
    M::Bus() = 0;
    M::Check(i.op);
    if (i.mem)
        M::Mem(i.address, i.load, true);
    const Stalls s = {M::Core(), M::Bus()};
    M::Issue(i.op);
    return s;
}

template <class M> class PipeTest : public RiscExecTest
{
protected:
    void SetUp() override
    {
        RiscExecTest::SetUp();
        GPUPipeCountersReset();
        DSPPipeCountersReset();
        GPUPipeTimingReset();
        DSPPipeTimingReset();
        dsp_mem_timed = 2;  // DSPMemTimed uses the model
    }

    void TearDown() override
    {
        dsp_mem_timed = 0;
        gpu_mem_timed = 0;
        cxs.riscPipelineTiming = 0;
        RiscExecTest::TearDown();
    }
};

using Models = ::testing::Types<GpuPipe, DspPipe>;
struct ModelNames
{
    template <class M> static std::string GetName(int) { return M::kName; }
};
TYPED_TEST_SUITE(PipeTest, Models, ModelNames);

enum
{
    ADD = 0, ADDC = 1, MOVEQ = 35, MOVEI = 38, CMP = 30, DIV = 21, JR = 53, LOAD = 41, STORE = 47,
    LOAD14N = 43, STORE14N = 49, STORE14R = 60, NOP = 57,
};

// ---------------------------------------------------------------------------
// Interlocks and extra issue cycles

struct InterlockCase
{
    const char *name;
    std::vector<Insn> before;
    Insn last;
    uint32_t core;  // the last instruction's stall, all in the core here
    uint64_t raw, port, flags, score, extra;
};

TYPED_TEST(PipeTest, InterlocksAndExtraIssueCycles)
{
    using M = TypeParam;
    const InterlockCase cases[] = {
        {"add r1,r2 then add r2,r3", {I(ADD, 1, 2)}, I(ADD, 2, 3), 1, 1, 0, 0, 0, 0},
        {"add r1,r2 then add r2 as destination", {I(ADD, 1, 2)}, I(ADD, 3, 2), 1, 1, 0, 0, 0, 0},
        {"add r1,r2 then add r4,r5", {I(ADD, 1, 2)}, I(ADD, 4, 5), 1, 0, 1, 0, 0, 0},
        {"add r1,r2 then moveq #1,r6", {I(ADD, 1, 2)}, I(MOVEQ, 1, 6), 0, 0, 0, 0, 0, 0},
        {"first instruction after reset", {}, I(ADD, 4, 5), 0, 0, 0, 0, 0, 0},
        {"cmp then jr always", {I(CMP, 1, 2)}, I(JR, 3, 0), 0, 0, 0, 0, 0, 0},
        {"cmp then jr eq", {I(CMP, 1, 2)}, I(JR, 3, 2), 1, 0, 0, 1, 0, 0},
        {"cmp then addc", {I(CMP, 1, 2)}, I(ADDC, 3, 4), 1, 0, 0, 1, 0, 0},
        {"moveq then jr eq: no flags set", {I(MOVEQ, 1, 2)}, I(JR, 3, 2), 0, 0, 0, 0, 0, 0},
        {"movei", {}, I(MOVEI, 0, 7), 2, 0, 0, 0, 0, 2},
        {"store (r14+n)", {}, I(STORE14N, 3, 9), 1, 0, 0, 0, 0, 1},
        {"movei right after a write to its register", {I(ADD, 1, 7)}, I(MOVEI, 0, 7), 2, 0, 0, 0, 0, 2},
        {"div then a reader of the quotient", {I(DIV, 1, 2)}, I(ADD, 2, 3), 16, 0, 0, 0, 16, 0},
        {"div then an unrelated moveq", {I(DIV, 1, 2)}, I(MOVEQ, 4, 5), 0, 0, 0, 0, 0, 0},
        {"div, nop, then the reader", {I(DIV, 1, 2), I(NOP, 0, 0)}, I(ADD, 2, 3), 15, 0, 0, 0, 15, 0},
    };
    for (const InterlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        M::Reset();
        for (const Insn &i : c.before)
            Step<M>(i);
        const uint64_t raw = M::StallRaw(), port = M::StallPort(), flags = M::StallFlags();
        const uint64_t score = M::StallScore(), extra = M::StallExtra(), total = M::StallTotal();
        const Stalls s = Step<M>(c.last);
        EXPECT_EQ(s.core, c.core);
        EXPECT_EQ(s.bus, 0u);
        EXPECT_EQ(M::StallRaw() - raw, c.raw);
        EXPECT_EQ(M::StallPort() - port, c.port);
        EXPECT_EQ(M::StallFlags() - flags, c.flags);
        EXPECT_EQ(M::StallScore() - score, c.score);
        EXPECT_EQ(M::StallExtra() - extra, c.extra);
        EXPECT_EQ(M::StallTotal() - total, c.core);
    }
    EXPECT_GT(M::ScoreByOp()[ADD], 0u);
    EXPECT_GT(M::RawByOp()[ADD], 0u);
}

TYPED_TEST(PipeTest, IssueAdvancesTheClockByAllStallsAndTheBase)
{
    using M = TypeParam;
    M::First() = 1;
    M::Second() = 2;
    M::Core() = 3;
    M::Bus() = 5;
    M::Issue(ADD);
    EXPECT_EQ(M::Clock(), 3u + 5u + 1u);
    EXPECT_EQ(M::PrevDest(), 2);
    EXPECT_EQ(M::IssueTotal(), 1u);
    M::Core() = M::Bus() = 0;
    M::Issue(CMP);  // writes no register
    EXPECT_EQ(M::PrevDest(), 255);
}

TYPED_TEST(PipeTest, BankSwitchDoesNotMoveReadyTimes)
{
    using M = TypeParam;
    Step<M>(I(DIV, 1, 2));
    M::kDsp ? (dsp_reg = dsp_reg_bank_1) : (gpu_reg = gpu_reg_bank_1);
    EXPECT_EQ(Step<M>(I(ADD, 2, 3)).core, 16u);  // R2 of the other bank waits all the same
}

// ---------------------------------------------------------------------------
// Memory

TYPED_TEST(PipeTest, ExternalLoadIsReadyAfterItsCostPlusSeven)
{
    using M = TypeParam;
    const uint32_t main = 0x1000;
    const uint32_t c = M::ExternalCost(main, true);
    Step<M>(Ld(LOAD, 1, 2, main));  // starts at clock 0
    EXPECT_EQ(M::Ready()[2], c + 7u);
    EXPECT_EQ(M::Clock(), 1u);
    // A reader one cycle later waits the rest, as a bus stall.
    const Stalls s = Step<M>(I(ADD, 2, 3));
    EXPECT_EQ(s.bus, c + 6u);
    EXPECT_EQ(s.core, 0u);
    EXPECT_EQ(M::StallScore(), c + 6u);
}

TEST_F(RiscExecTest, GpuExternalCostZeroIsTakenAsFour)
{
    GPUPipeTimingReset();
    // The DSP's RAM lies outside the GPU's window, and the arbiter charges
    // the GPU nothing for it.
    ASSERT_EQ(bus_arbiter_charge_access(0, DSP_RAM_BASE), 0u);
    Step<GpuPipe>(Ld(LOAD, 1, 2, DSP_RAM_BASE));
    EXPECT_EQ(gpu_reg_ready[2], 4u + 7u);
    EXPECT_EQ(gpu_pipe_ext_total, 1u);
}

TEST_F(RiscExecTest, DspJerrySpaceIsLocal)
{
    DSPPipeTimingReset();
    dsp_mem_timed = 2;
    const uint64_t ext = dsp_pipe_ext_total;
    Step<DspPipe>(Ld(LOAD, 1, 2, 0xF10000 + 0x8000));  // JERRY's registers
    EXPECT_EQ(dsp_pipe_ext_total, ext);
    EXPECT_EQ(dsp_reg_ready[2], 0u + 3u);
    dsp_mem_timed = 0;
}

TYPED_TEST(PipeTest, TwoExternalLoadsThenAStore)
{
    using M = TypeParam;
    const uint32_t a = 0x1000, b = 0x2000;
    const uint32_t c = M::ExternalCost(a, true);
    Step<M>(Ld(LOAD, 1, 2, a));  // start 0, done c, ready c + 7
    // The second may start only 2 cycles after the first: one cycle later.
    const Stalls second = Step<M>(Ld(LOAD, 3, 4, b));
    EXPECT_EQ(second.bus, 1u);
    EXPECT_EQ(M::Gate(), 2u + 2u);
    EXPECT_EQ(M::Ready()[4], 2u + c + 7u);
    // The store waits until both have completed (the later at c + 9).
    const uint64_t clock = M::Clock();
    const Stalls store = Step<M>(St(STORE, 5, 6, 0x3000));
    const uint64_t now = clock + store.core;  // after its port interlock
    EXPECT_EQ(now + store.bus, c + 9u);
    EXPECT_EQ(M::Gate(), c + 9u + 2u);
    const uint32_t sc = M::ExternalCost(0x3000, true);
    EXPECT_EQ(std::max(M::ExtDone()[0], M::ExtDone()[1]), c + 9u + sc + 4u);
}

TYPED_TEST(PipeTest, LocalBusIsBusyForTwoCycles)
{
    using M = TypeParam;
    const uint32_t local = M::kDsp ? DSP_RAM_BASE + 0x100 : GPU_RAM_BASE + 0x100;
    Step<M>(Ld(LOAD, 1, 2, local));  // start 0, bus busy until 2, R2 ready at 3
    EXPECT_EQ(M::Ready()[2], 3u);
    // The next access, one cycle later, waits a cycle for the bus.
    const Stalls s = Step<M>(Ld(LOAD, 3, 4, local + 4));
    EXPECT_EQ(s.core, 1u);
    EXPECT_EQ(M::Ready()[4], 2u + 3u);
}

// R14/R15-based forms: which register's ready time counts.
struct IndexedCase
{
    const char *name;
    uint32_t op, first, second;
    uint64_t gpuWait, dspWait;
};

TYPED_TEST(PipeTest, IndexedFormsWaitForTheRightRegister)
{
    using M = TypeParam;
    const IndexedCase cases[] = {
        // R2 ready at 20, R3 and R5 at 10, R14 at 30.
        {"store r2,(r14+5)", STORE14N, 5, 2, 20, 10},
        {"store r2,(r14+r3)", STORE14R, 3, 2, 20, 10},
        {"load (r14+5),r2", LOAD14N, 5, 2, 0, 10},
    };
    for (const IndexedCase &c : cases) {
        SCOPED_TRACE(c.name);
        M::Reset();
        M::Ready()[2] = 20;
        M::Ready()[3] = 10;
        M::Ready()[5] = 10;
        M::Ready()[14] = 30;
        const uint64_t score = M::StallScore();
        M::First() = c.first;
        M::Second() = c.second;
        M::Core() = M::Bus() = 0;
        M::Check(c.op);
        EXPECT_EQ(M::StallScore() - score, M::kDsp ? c.dspWait : c.gpuWait);
    }
}

TEST_F(RiscExecTest, DspDramOnlyChargeUsesTheArbiter)
{
    dsp_mem_timed = 1;
    dsp_bus_stall = 0;
    DSPMemTimed(0x1000, 1, 1);
    EXPECT_EQ(dsp_bus_stall, bus_arbiter_dsp_access(0x1000, 1));
    DSPMemTimed(0xF1B000, 1, 1);  // JERRY space costs nothing
    EXPECT_EQ(dsp_bus_stall, bus_arbiter_dsp_access(0x1000, 1));
    dsp_mem_timed = 0;
    dsp_bus_stall = 0;
}

// ---------------------------------------------------------------------------
// In the loops

TEST_F(RiscExecTest, DspTimedLoopChargesTheModelsStalls)
{
    // DIV costs 1; the ADD reading the quotient waits 16 more. The taken JR
    // costs 1 plus 4, its slot NOP nothing of its own.
    Program p(DSP_RAM_BASE + 0x100);
    p.div(1, 2).add(2, 3).jr(jrisc::T, 1).nop().nop().nop();
    Load<DspRun>(p);
    dsp_reg[1] = 3;
    cxs.riscPipelineTiming = 1;
    DSPPipeTimingReset();
    DSPPipeCountersReset();
    DSPExec(1 + 17 + 5);
    cxs.riscPipelineTiming = 0;
    EXPECT_EQ(dsp_pipe_issue_total, 3u);
    EXPECT_EQ(dsp_pipe_clock, 23u);
    EXPECT_EQ(dsp_pc, DSP_RAM_BASE + 0x100 + 8);  // the JR's target, not yet run
    EXPECT_EQ(dsp_pipe_stall_total, 16u + 4u);
}

// ---------------------------------------------------------------------------
// Resets

template <class M> void Dirty()
{
    Step<M>(Ld(LOAD, 1, 2, 0x1000));
    Step<M>(I(DIV, 3, 4));
    M::Core() = 7;
}

template <class M> void ExpectClean()
{
    EXPECT_EQ(M::Clock(), 0u);
    EXPECT_EQ(M::PrevDest(), 255);
    EXPECT_EQ(M::Gate(), 0u);
    EXPECT_EQ(M::ExtDone()[0], 0u);
    EXPECT_EQ(M::ExtDone()[1], 0u);
    EXPECT_EQ(M::Core(), 0u);
    for (int r = 0; r < 32; r++)
        EXPECT_EQ(M::Ready()[r], 0u) << r;
}

TYPED_TEST(PipeTest, ModelResetKeepsTheCountersProcessorResetClearsThem)
{
    using M = TypeParam;
    Dirty<M>();
    const uint64_t issued = M::IssueTotal();
    ASSERT_GT(issued, 0u);
    M::Reset();
    ExpectClean<M>();
    EXPECT_EQ(M::IssueTotal(), issued);

    Dirty<M>();
    (M::kDsp ? DSPReset : GPUReset)();
    ExpectClean<M>();
    EXPECT_EQ(M::IssueTotal(), 0u);
    EXPECT_EQ(M::StallTotal(), 0u);
}

TYPED_TEST(PipeTest, StateLoadResetsTheModel)
{
    using M = TypeParam;
    std::vector<uint8_t> state(64 * 1024);
    (M::kDsp ? DSPStateSave : GPUStateSave)(state.data());
    Dirty<M>();
    (M::kDsp ? DSPStateLoad : GPUStateLoad)(state.data());
    ExpectClean<M>();
}

TYPED_TEST(PipeTest, InterruptEntryResetsTheModelWhilePipelineTimingIsOn)
{
    using M = TypeParam;
    for (uint8_t on : {0, 1}) {
        SCOPED_TRACE(on ? "pipeline on" : "pipeline off");
        M::Reset();
        cxs.riscPipelineTiming = on;
        if (M::kDsp) {
            DSPReset();
            memset(dsp_ram_8, 0, DSP_RAM_SIZE);
            dsp_reg_bank_0[31] = DSP_RAM_BASE + 0x1000;
            dsp_control |= DSP_CTRL_GO;
            dsp_flags |= 1u << 4;  // enable line 0
        } else {
            GPUReset();
            gpu_reg_bank_0[31] = GPU_RAM_BASE + 0x800;
            gpu_control |= GPU_CTRL_GO;
            gpu_flags |= 1u << 4;
        }
        Dirty<M>();
        M::Core() = 0;
        const uint64_t clock = M::Clock();
        if (M::kDsp) {
            DSPSetIRQLine(0, 1);  // the DSP looks for it before its next instruction
            DSPHandleIRQsNP();
            IMASKCleared = 0;
        } else {
            GPUSetIRQLine(0, 1);
        }
        const uint32_t pc = M::kDsp ? dsp_pc : gpu_pc;
        ASSERT_EQ(pc, M::kDsp ? DSP_RAM_BASE : GPU_RAM_BASE) << "the interrupt was taken";
        if (on)
            ExpectClean<M>();
        else
            EXPECT_EQ(M::Clock(), clock);
    }
}

}  // namespace
