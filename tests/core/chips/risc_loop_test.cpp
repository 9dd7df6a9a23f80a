// The GPU and DSP execution loops: slice budgets and the catch-up to the
// 68000, the per-instruction charge with the scaled bus stall, the load
// write-back and divide-store fix-ups, flag-write retirement, the DSP's loop
// choice, breakpoints, the idle-loop offers and the budget edge cases.
#include "tests/core/chips/risc_exec_fixture.h"
#include "tests/support/debug_host.h"

#include <string>
#include <vector>

using namespace risctest;
using jrisc::Program;

namespace {

template <class P> class LoopTest : public RiscExecTest
{
};

TYPED_TEST_SUITE(LoopTest, RunProcessors, ProcessorNames);

// An endless loop of one-cycle passes: JR to itself with a NOP in its slot.
template <class P> void LoadSpin()
{
    Program p(P::kRamBase + 0x100);
    p.jr(jrisc::T, -1).nop();
    Load<P>(p);
}

// Instructions per pass of LoadSpin as counted (the DSP counts the JR's slot).
template <class P> constexpr uint32_t kPerPass = P::kDsp ? 2 : 1;

void Set68KCyclesRun(int32_t cycles)
{
    initialCycles = 5000;
    regs.sliceRemaining = 5000 - cycles;
}

// ---------------------------------------------------------------------------
// Catch-up

TYPED_TEST(LoopTest, CatchUpRunsWhatThe68000OwesUpToTheBudget)
{
    using P = TypeParam;
    struct Case { int32_t m68kRun; uint32_t riscPct, m68kPct; int32_t budget, spent; };
    const Case cases[] = {
        {1000, 100, 100, 100000, 2000},
        {1000, 150, 200, 100000, 1500},
        {1000, 200, 100, 100000, 4000},
        {333, 100, 300, 100000, 222},   // 333 * 100 * 2 / 300, truncated
        {1000, 100, 100, 500, 500},     // never more than the budget
        {0, 100, 100, 100000, 0},
        {-10, 100, 100, 100000, 0},     // nothing owed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.m68kRun << " at " << c.riscPct << "/" << c.m68kPct);
        LoadSpin<P>();
        riscClockScalePct = c.riscPct;
        m68kClockScalePct = c.m68kPct;
        P::Begin(c.budget);
        P::Count() = 0;
        Set68KCyclesRun(c.m68kRun);
        P::Sync();
        EXPECT_EQ(P::Spent(), c.spent);
        EXPECT_EQ(P::Count(), kPerPass<P> * (uint32_t)c.spent);
        EXPECT_EQ(P::Remaining(), (uint32_t)(c.budget - c.spent));
    }
}

TYPED_TEST(LoopTest, CatchUpsHandOutEachCycleOnce)
{
    using P = TypeParam;
    LoadSpin<P>();
    P::Begin(1500);
    P::Count() = 0;
    Set68KCyclesRun(300);
    P::Sync();
    EXPECT_EQ(P::Count(), kPerPass<P> * 600);
    Set68KCyclesRun(300);
    P::Sync();  // nothing new is owed
    EXPECT_EQ(P::Count(), kPerPass<P> * 600);
    Set68KCyclesRun(500);
    P::Sync();
    EXPECT_EQ(P::Count(), kPerPass<P> * 1000);
    Set68KCyclesRun(1000);
    P::Sync();  // capped at the budget
    EXPECT_EQ(P::Count(), kPerPass<P> * 1500);
    EXPECT_EQ(P::Remaining(), 0u);
    Set68KCyclesRun(2000);
    P::Sync();
    EXPECT_EQ(P::Count(), kPerPass<P> * 1500);
    // The frame loop then runs what is left: nothing.
    P::Run((int32_t)P::Remaining());
    EXPECT_EQ(P::Count(), kPerPass<P> * 1500);
}

TYPED_TEST(LoopTest, CatchUpIsRefused)
{
    using P = TypeParam;
    struct Case { const char *name; uint32_t control; int32_t inExec; };
    const Case cases[] = {
        {"stopped", 0, 0},
        {"nested in a running loop", 1, 1},
        {"single-stepping GPU", 1 | 8, 0},
    };
    for (const Case &c : cases) {
        if (P::kDsp && c.control & 8)
            continue;  // the DSP's catch-up looks at DSPGO only
        SCOPED_TRACE(c.name);
        LoadSpin<P>();
        P::Control() = (P::Control() & ~0xFu) | c.control;
        P::InExec() = c.inExec;
        P::Begin(1000);
        P::Count() = 0;
        Set68KCyclesRun(100);
        P::Sync();
        EXPECT_EQ(P::Spent(), 0);
        EXPECT_EQ(P::Count(), 0u);
        EXPECT_EQ(P::InExec(), c.inExec);
        P::InExec() = 0;
    }
}

TYPED_TEST(LoopTest, PerformanceSlotsBracketTheRuns)
{
    using P = TypeParam;
    const uint32_t exec = P::kDsp ? 2 : 1, sync = P::kDsp ? 4 : 3;
    LoadSpin<P>();
    P::Begin(1000);
    memset(cxPerfEnterCalls, 0, sizeof cxPerfEnterCalls);
    memset(cxPerfLeaveCalls, 0, sizeof cxPerfLeaveCalls);
    Set68KCyclesRun(100);
    P::Sync();  // not registered: no brackets
    EXPECT_EQ(cxPerfEnterCalls[exec] + cxPerfEnterCalls[sync], 0u);
    cxPerfActive = 1;
    Set68KCyclesRun(200);
    P::Sync();
    P::Run(10);
    cxPerfActive = 0;
    EXPECT_EQ(cxPerfEnterCalls[sync], 1u);
    EXPECT_EQ(cxPerfLeaveCalls[sync], 1u);
    EXPECT_EQ(cxPerfEnterCalls[exec], 2u);
    EXPECT_EQ(cxPerfLeaveCalls[exec], 2u);
    EXPECT_EQ(cxPerfEnterCalls[P::kDsp ? 1 : 2], 0u);
}

// ---------------------------------------------------------------------------
// Charges

TEST_F(RiscExecTest, PlainGpuChargesOneCyclePerInstruction)
{
    Program p(0xF03100);
    for (int i = 0; i < 20; i++)
        p.addq(1, 1);
    Load<GpuRun>(p);
    gpu_reg[1] = 0;
    GPUExec(7);
    EXPECT_EQ(gpu_exec_opcode_count, 7u);
    EXPECT_EQ(gpu_reg[1], 7u);
    EXPECT_EQ(gpu_pc, 0xF0310Eu);
}

TEST_F(RiscExecTest, UntimedDspChargesItsCycleTable)
{
    struct Case { const char *name; uint32_t op, cost; };
    const Case cases[] = {
        {"add", 0, 1},       {"div", 21, 9},        {"loadb", 39, 2},        {"loadw", 40, 2},
        {"load", 41, 2},     {"sat32s", 42, 2},     {"load (r14+n)", 43, 3}, {"load (r15+n)", 44, 3},
        {"storeb", 45, 1},   {"store", 47, 1},      {"mmult", 54, 4},        {"load (r14+rn)", 58, 3},
        {"load (r15+rn)", 59, 3}, {"store (r15+rn)", 61, 1}, {"nop", 57, 1},
    };
    for (bool armed : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (armed ? " armed" : ""));
            EXPECT_EQ(dsp_opcode_cycles[c.op], c.cost);
            // Operands that keep every access inside local RAM.
            Program p(DSP_RAM_BASE + 0x100);
            for (int i = 0; i < 4; i++)
                p.op(c.op, 1, 2);
            for (int budget : {(int)c.cost * 2, (int)c.cost * 2 + 1}) {
                Load<DspRun>(p);
                for (uint32_t r : {1u, 2u, 14u, 15u})
                    dsp_reg[r] = DSP_RAM_BASE + 0x1000;
                dsp_reg[1] = 4;  // also a small divisor and index
                dsp_exec_opcode_count = 0;
                if (armed)
                    DSPExecUntimedArmed(budget);
                else
                    DSPExecUntimed(budget);
                EXPECT_EQ(dsp_exec_opcode_count, budget == (int)c.cost * 2 ? 2u : 3u) << budget;
            }
        }
    }
}

TEST_F(RiscExecTest, GpuBusStallScaledAt150PercentCarriesItsRemainder)
{
    // Loads from the boot ROM cost one bus cycle each with ROM timing 1.
    busArbiter.enabled = 1;
    busArbiter.romCycles = 1;
    riscClockScalePct = 150;
    Program p(0xF03100);
    p.load(1, 2).load(1, 2).load(1, 2).store(0, 5);  // the store stops the GPU
    gpu_reg[0] = 0;
    gpu_reg[1] = 0xE00000;
    gpu_reg[5] = 0xF02114;

    // One instruction per call: scaled stalls 1, 2, 1 leave 50, 0, 50.
    Load<GpuRun>(p);
    const int32_t remainders[] = {50, 0, 50};
    for (int32_t r : remainders) {
        GPUExec(1);
        EXPECT_EQ(gpu_stall_scale_accum, r);
    }
    // In one call the three loads cost 2, 3 and 2 cycles.
    GPUClockScaleReset();
    Load<GpuRun>(p);
    GPUExec(100);
    EXPECT_EQ(gpu_exec_opcode_count, 7u);
    EXPECT_EQ(gpuExecSliceRemaining, 100 - 7);
    EXPECT_EQ(gpuExecSliceBudget, 100);
    EXPECT_FALSE(gpu_control & GPU_CTRL_GO);
}

TEST_F(RiscExecTest, GpuDramTimingChargesExternalAccessesOnly)
{
    busArbiter.enabled = 1;
    struct Case { uint32_t address; uint32_t stall; };
    const Case cases[] = {
        {0x1000, busArbiter.dramCycles + 2u},  // main RAM
        {0xF03200, 0},                         // local RAM
        {0xF00100, 2},                         // TOM space
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        Program p(0xF03100);
        p.loadw(1, 2).store(0, 5);
        Load<GpuRun>(p);
        gpu_reg[0] = 0;
        gpu_reg[1] = c.address;
        gpu_reg[5] = 0xF02114;
        GPUExec(100);
        EXPECT_EQ(gpuExecSliceRemaining, (int32_t)(100 - 1 - c.stall));
    }
}

// What a GPU program running in main RAM leaves behind: registers, flags,
// where it stopped, what it counted and the budget left.
struct GpuOutcome
{
    uint32_t reg[32];
    uint32_t pc, count, z, n, c;
    int32_t remaining;
    uint64_t fixups;
    bool operator==(const GpuOutcome &) const = default;
};

GpuOutcome RunFromMainRam(uint32_t base, bool timed, bool busFetch)
{
    GPUInit();
    bus_arbiter_init();
    busArbiter.enabled = timed ? 1 : 0;
    SetBE32(jaguarMainRAM + 0x1000, 0x00010203);
    Program p(base);
    p.movei(0x1000, 1).moveq(5, 2).moveq(0, 4);
    const uint32_t loop = p.here();
    p.load(1, 3).add(3, 4).subq(1, 2).jrTo(jrisc::NE, loop).addq(1, 5);  // the slot runs on every pass
    p.load(1, 7).moveq(3, 7);  // the write-back fix-up looks only at code in local RAM
    p.movei(0xCAFE, 6).jr(jrisc::T, -1).nop();
    // Placed word by word: past RAM's last byte the program goes on at its start.
    std::vector<uint8_t> bytes(p.here() - p.base());
    p.writeTo(bytes.data());
    for (size_t i = 0; i < bytes.size(); i++)
        jaguarMainRAM[(base + i) & (JAG_RAM_SIZE - 1)] = bytes[i];
    GpuRun::Start(base);
    gpu_exec_opcode_count = 0;
    const uint64_t fixups = gpu_load_wb_fixups;
    // The blit memo recording its reads sends every fetch through the bus.
    blitMemoRecording = busFetch ? 1 : 0;
    GPUExec(200);
    blitMemoRecording = 0;
    busArbiter.enabled = 0;
    GpuOutcome o = {};
    memcpy(o.reg, gpu_reg, sizeof o.reg);
    o.pc = gpu_pc;
    o.count = gpu_exec_opcode_count;
    o.z = gpu_flag_z;
    o.n = gpu_flag_n;
    o.c = gpu_flag_c;
    o.remaining = gpuExecSliceRemaining;
    o.fixups = gpu_load_wb_fixups - fixups;
    return o;
}

TEST_F(RiscExecTest, GpuCodeInMainRamRunsAlikeFetchedStraightOrThroughTheBus)
{
    // Main RAM, its mirror, and a MOVEI whose immediate wraps to RAM's start.
    for (uint32_t base : {0x4000u, 0x604000u, 0x1FFFFCu}) {
        for (bool timed : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << base << (timed ? " bus timing" : " untimed"));
            const GpuOutcome straight = RunFromMainRam(base, timed, false);
            const GpuOutcome bus = RunFromMainRam(base, timed, true);
            EXPECT_TRUE(straight == bus);
            EXPECT_EQ(straight.reg[4], 5u * 0x00010203u);
            EXPECT_EQ(straight.reg[5], 5u);
            EXPECT_EQ(straight.reg[6], 0xCAFEu);
            EXPECT_EQ(straight.reg[7], 3u);
            EXPECT_EQ(straight.fixups, 0u);
            EXPECT_GT(straight.count, 20u);
        }
    }
}

TEST_F(RiscExecTest, GpuBusStallIsClearedBeforeEachInstruction)
{
    // A stall is paid by the instruction during which it is charged; one
    // charged between calls is not carried into the next instruction.
    Program p(0xF03100);
    p.nop().store(0, 5);
    Load<GpuRun>(p);
    gpu_reg[0] = 0;
    gpu_reg[5] = 0xF02114;
    GPUChargeBusStall(40);  // before the call: cleared with the first instruction
    GPUExec(100);
    EXPECT_EQ(gpuExecSliceRemaining, 99);
}

TEST_F(RiscExecTest, DspTimedChargeScalesTheBusStall)
{
    dsp_mem_timed = 1;
    struct Step { uint32_t op, stall; int32_t pct; uint32_t charge; int32_t accum; };
    const Step steps[] = {
        {0, 1, 150, 2, 50}, {0, 1, 150, 3, 0}, {0, 1, 150, 2, 50},
        {21, 0, 150, 9, 50},   // no stall: the remainder waits
        {21, 5, 100, 14, 50},  // 100 %: unscaled
        {41, 3, 50, 4, 0},     // 3 * 50 + 50 = 200: 2 cycles on a base of 2
    };
    for (const Step &s : steps) {
        dsp_bus_stall = s.stall;
        dsp_pipe_core_stall = 7;  // only the pipeline model's base uses it
        EXPECT_EQ(DSPTimedCharge(s.op, s.pct), s.charge);
        EXPECT_EQ(dsp_stall_scale_accum, s.accum);
        EXPECT_EQ(dsp_bus_stall, 0u);
        EXPECT_EQ(dsp_pipe_core_stall, 0u);
    }
    DSPClockScaleReset();
    EXPECT_EQ(dsp_stall_scale_accum, 0);
    // With the pipeline model the base is the core stall plus one.
    dsp_mem_timed = 2;
    dsp_pipe_core_stall = 3;
    dsp_bus_stall = 0;
    uint32_t issues = riscPipeHookCounts.dspIssue;
    EXPECT_EQ(DSPTimedCharge(21, 100), 4u);
    EXPECT_EQ(riscPipeHookCounts.dspIssue, issues + 1);
    dsp_mem_timed = 0;
}

// ---------------------------------------------------------------------------
// Budget edge cases

TYPED_TEST(LoopTest, BudgetOfZeroOrLessRunsNothing)
{
    using P = TypeParam;
    for (int32_t budget : {0, -5, INT32_MIN}) {
        LoadSpin<P>();
        P::Count() = 0;
        P::Run(budget);
        EXPECT_EQ(P::Count(), 0u) << budget;
        EXPECT_EQ(P::Pc(), P::kRamBase + 0x100);
        EXPECT_EQ(P::InExec(), 0);
    }
}

TEST_F(RiscExecTest, GpuTakesAPendingInterruptOnEntryEvenWithoutBudget)
{
    LoadSpin<GpuRun>();
    gpu_reg[31] = 0xF03F00;
    gpu_flags = 0x80;                 // line 3 enabled
    gpu_control |= 0x40u << 3;        // line 3 latched
    GPUExec(0);
    EXPECT_EQ(gpu_pc, 0xF03030u);
    EXPECT_EQ(gpu_exec_opcode_count, 0u);
}

TYPED_TEST(LoopTest, StoppedProcessorsRunNothing)
{
    using P = TypeParam;
    LoadSpin<P>();
    P::Control() &= ~1u;
    P::Count() = 0;
    P::Run(100);
    EXPECT_EQ(P::Count(), 0u);
    EXPECT_EQ(P::InExec(), 0);
}

TEST_F(RiscExecTest, GpuSingleStepping)
{
    LoadSpin<GpuRun>();
    gpu_control |= GPU_CTRL_SINGLE_STEP;
    GPUExec(100);
    EXPECT_EQ(gpu_exec_opcode_count, 0u);

    // A program that sets SINGLE_STEP itself leaves the loop right after.
    Program p(0xF03100);
    p.store(2, 1).addq(1, 3).addq(1, 3);
    Load<GpuRun>(p);
    gpu_control &= ~GPU_CTRL_SINGLE_STEP;
    gpu_reg[1] = 0xF02114;
    gpu_reg[2] = GPU_CTRL_GO | GPU_CTRL_SINGLE_STEP;
    gpu_reg[3] = 0;
    GPUExec(100);
    EXPECT_EQ(gpu_exec_opcode_count, 1u);
    EXPECT_EQ(gpu_reg[3], 0u);
}

TEST_F(RiscExecTest, GpuStoppedByItsOwnStoreLeavesTheLoop)
{
    Program p(0xF03100);
    p.store(0, 1).addq(1, 3);
    Load<GpuRun>(p);
    gpu_reg[0] = 0;
    gpu_reg[1] = 0xF02114;
    gpu_reg[3] = 0;
    GPUExec(100);
    EXPECT_EQ(gpu_exec_opcode_count, 1u);
    EXPECT_EQ(gpu_reg[3], 0u);
}

TEST_F(RiscExecTest, DspOutsideItsCodeRangesWaitsWithoutError)
{
    for (uint32_t pc : {0xF00000u, 0xF1A100u, 0xF1D000u, 0xE40000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(testing::Message() << std::hex << pc);
        DspRun::Start(pc);
        dsp_exec_opcode_count = 0;
        DSPExec(100);
        EXPECT_EQ(dsp_exec_opcode_count, 0u);
        EXPECT_EQ(dsp_pc, pc);
        EXPECT_TRUE(dsp_control & DSP_CTRL_GO);
        EXPECT_EQ(dsp_in_exec, 0);
    }
    // Main RAM and the ROMs are code ranges.
    SetBE16(jaguarMainRAM + 0x6000, jrisc::Word(35, 7, 4));  // moveq #7,r4
    DspRun::Start(0x6000);
    DSPExec(1);
    EXPECT_EQ(dsp_reg[4], 7u);
}

TEST_F(RiscExecTest, DspFetchAtTheOddLastAddressReadsTheLastWord)
{
    SetBE16(dsp_ram_8 + 0x1FFE, jrisc::Word(35, 5, 1));  // moveq #5,r1
    for (bool armed : {false, true}) {
        dsp_reg[1] = 0;
        DspRun::Start(0xF1CFFF);
        if (armed)
            DSPExecUntimedArmed(1);
        else
            DSPExecUntimed(1);
        EXPECT_EQ(dsp_reg[1], 5u);
        EXPECT_EQ(dsp_pc, 0xF1D001u);
    }
}

// ---------------------------------------------------------------------------
// Load write-back fix-up

struct FixCase
{
    const char *name;
    void (*next)(Program &);
    uint32_t loadFrom;  // address register value of the load into r2
    bool fixed;         // r2 keeps the loaded value because of the fix-up
    uint32_t r2;        // expected r2 when not fixed (0: the loaded value)
};

const FixCase kFixCases[] = {
    {"moveq into the loaded register", [](Program &p) { p.moveq(5, 2); }, 0x1000, true, 0},
    {"moveq into another register", [](Program &p) { p.moveq(5, 3); }, 0x1000, false, 0},
    {"add reads the loaded register", [](Program &p) { p.add(4, 2); }, 0x1000, false, 0x11223344 + 0x10},
    {"move from another register", [](Program &p) { p.move(4, 2); }, 0x1000, true, 0},
    {"move onto itself", [](Program &p) { p.move(2, 2); }, 0x1000, false, 0},
    {"movei", [](Program &p) { p.movei(0x99, 2); }, 0x1000, true, 0},
    {"resmac", [](Program &p) { p.resmac(2); }, 0x1000, true, 0},
    {"movefa", [](Program &p) { p.movefa(2, 2); }, 0x1000, true, 0},
    {"normi", [](Program &p) { p.normi(4, 2); }, 0x1000, true, 0},
    {"mtoi of itself", [](Program &p) { p.mtoi(2, 2); }, 0x1000, false, 0x00223344},
    {"move pc", [](Program &p) { p.movepc(2); }, 0x1000, true, 0},
    {"a local load completes in time", [](Program &p) { p.moveq(5, 2); }, 0xFFFFFFFF, false, 5},
};

TYPED_TEST(LoopTest, LoadWriteBackFixUp)
{
    using P = TypeParam;
    SetBE32(jaguarMainRAM + 0x1000, 0x11223344);
    for (const FixCase &c : kFixCases) {
        SCOPED_TRACE(c.name);
        const uint32_t local = P::kRamBase + 0x400;
        SetBE32(P::Ram() + 0x400, 0x55667788);
        Program p(P::kRamBase + 0x100);
        p.load(1, 2);
        c.next(p);
        p.nop();
        Load<P>(p);
        P::Reg()[1] = c.loadFrom == 0xFFFFFFFF ? local : c.loadFrom;
        P::Reg()[4] = 0x10;
        P::Alt()[2] = 0xA17A17;
        P::LoadFixups() = 0;
        P::Count() = 0;
        P::Run(P::kDsp ? 3 : 2);  // the DSP's load costs 2
        EXPECT_EQ(P::Count(), 2u);
        const uint32_t loaded = c.loadFrom == 0xFFFFFFFF ? 0x55667788 : 0x11223344;
        EXPECT_EQ(P::Reg()[2], c.fixed || !c.r2 ? loaded : c.r2);
        EXPECT_EQ(P::LoadFixups(), c.fixed ? 1u : 0u);
    }
}

TYPED_TEST(LoopTest, LoadFixUpForcesOneMoreInstruction)
{
    using P = TypeParam;
    SetBE32(jaguarMainRAM + 0x1000, 0x11223344);
    Program p(P::kRamBase + 0x100);
    p.load(1, 2).moveq(5, 2).moveq(6, 3);
    Load<P>(p);
    P::Reg()[1] = 0x1000;
    P::Reg()[3] = 0;
    P::Count() = 0;
    P::Run(1);  // the load uses the whole budget, the moveq still runs
    EXPECT_EQ(P::Count(), 2u);
    EXPECT_EQ(P::Reg()[2], 0x11223344u);
    EXPECT_EQ(P::Reg()[3], 0u);
    if (!P::kDsp) {
        EXPECT_EQ(gpuExecSliceRemaining, 0);  // the forced instruction ran on an empty budget
    }
}

TYPED_TEST(LoopTest, LoadFixUpNeedsTheNextInstructionInLocalRam)
{
    using P = TypeParam;
    SetBE32(jaguarMainRAM + 0x1000, 0x11223344);
    Program p(0x8000);
    p.load(1, 2).moveq(5, 2);
    Load<P>(p);
    P::Reg()[1] = 0x1000;
    P::Run(P::kDsp ? 3 : 2);
    EXPECT_EQ(P::Reg()[2], 5u);
    EXPECT_EQ(P::LoadFixups(), 0u);
}

TYPED_TEST(LoopTest, LoadFixUpIsDroppedWhenTheBankChanges)
{
    // A flags write retiring between the load and the next instruction makes
    // that instruction's destination a register of the other bank.
    using P = TypeParam;
    SetBE32(jaguarMainRAM + 0x1000, 0x11223344);
    Program p(P::kRamBase + 0x100);
    p.store(6, 5).load(1, 2).moveq(5, 2);
    Load<P>(p);
    P::Reg()[1] = 0x1000;
    P::Reg()[5] = P::kFlags;
    P::Reg()[6] = RISC_FLAG_REGPAGE;
    P::Run(3);
    EXPECT_EQ(P::Reg(), P::Bank1());
    EXPECT_EQ(P::Bank1()[2], 5u);
    EXPECT_EQ(P::Bank0()[2], 0x11223344u);
    EXPECT_EQ(P::LoadFixups(), 0u);
}

// ---------------------------------------------------------------------------
// DSP divide-store fix-up

struct DivStoreCase
{
    const char *name;
    void (*emit)(Program &);
    uint32_t at;     // address stored to
    uint32_t value;  // value found there
    bool fixed;
};

// r1 = 2 divides r2 = 100 (quotient 50) or r14 = $1E36800 (quotient $F1B400).
const DivStoreCase kDivStores[] = {
    {"store (r14+rn) of the quotient register", [](Program &p) { p.div(1, 2).store14r(2, 3); }, 0xF1B208, 100,
     true},
    {"store (r14+n)", [](Program &p) { p.div(1, 2).store14n(2, 3); }, 0xF1B20C, 100, true},
    {"store (r14+n) with n equal to the register", [](Program &p) { p.div(1, 2).store14n(2, 2); }, 0xF1B208, 50,
     false},
    {"store (r15+n)", [](Program &p) { p.div(1, 2).store15n(2, 1); }, 0xF1B304, 100, true},
    {"store (r15+rn)", [](Program &p) { p.div(1, 2).store15r(2, 3); }, 0xF1B308, 100, true},
    {"plain store", [](Program &p) { p.div(1, 2).store(2, 3); }, 0x000008, 50, false},
    {"store of another register", [](Program &p) { p.div(1, 2).store14r(4, 3); }, 0xF1B208, 0x4444, false},
    {"store of the base register", [](Program &p) { p.div(1, 14).store14r(14, 3); }, 0xF1B408, 0xF1B400, false},
    {"a store one instruction later", [](Program &p) { p.div(1, 2).nop().store14r(2, 3); }, 0xF1B208, 50, false},
};

TEST_F(RiscExecTest, DspDivideStoreFixUpInEveryLoop)
{
    for (int loop = 0; loop < 3; loop++) {
        for (const DivStoreCase &c : kDivStores) {
            SCOPED_TRACE(testing::Message() << c.name << " loop " << loop);
            memset(dsp_ram_8 + 0x100, 0, 0x400);  // code and data of the case
            SetBE32(jaguarMainRAM + 8, 0);
            Program p(DSP_RAM_BASE + 0x100);
            c.emit(p);
            Load<DspRun>(p);
            dsp_reg[1] = 2;
            dsp_reg[2] = 100;
            dsp_reg[3] = 8;
            dsp_reg[4] = 0x4444;
            dsp_reg[14] = c.fixed || c.value != 0xF1B400 ? DSP_RAM_BASE + 0x200 : 0x1E36800;
            dsp_reg[15] = DSP_RAM_BASE + 0x300;
            dsp_div_store_fixups = 0;
            busArbiter.enabled = loop == 0;
            gdbArmedDSP = loop == 1;
            dsp_exec_opcode_count = 0;
            // The DIV alone costs 9: with a budget of 9 only a pending
            // fix-up makes the store run.
            DSPExec(c.fixed ? 9 : 11);
            busArbiter.enabled = 0;
            gdbArmedDSP = 0;
            uint8_t *m = MemoryAt(c.at);
            EXPECT_EQ(GetBE32(m), c.value);
            EXPECT_EQ(dsp_div_store_fixups, c.fixed ? 1u : 0u);
            if (c.fixed) {
                EXPECT_EQ(dsp_reg[2], 50u);  // the quotient is back after the store
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Flag-write retirement in the loop

TYPED_TEST(LoopTest, OwnFlagsWriteSelectsTheBankAfterTheNextInstruction)
{
    using P = TypeParam;
    Program p(P::kRamBase + 0x100);
    p.store(2, 1).moveq(1, 5).moveq(2, 5);
    Load<P>(p);
    P::Reg()[1] = P::kFlags;
    P::Reg()[2] = RISC_FLAG_REGPAGE;
    P::Run(3);
    EXPECT_EQ(P::Bank0()[5], 1u);
    EXPECT_EQ(P::Bank1()[5], 2u);
}

TYPED_TEST(LoopTest, ClearingImaskTakesAPendingInterruptAfterTheNextInstruction)
{
    using P = TypeParam;
    Program p(P::kRamBase + 0x100);
    p.store(2, 1).moveq(1, 5).moveq(2, 6).moveq(3, 7);
    Load<P>(p);
    P::Reg()[1] = P::kFlags;
    P::Reg()[2] = 0x20;  // line 1 enabled, IMASK cleared
    P::Reg()[31] = P::kRamBase + 0xF00;
    P::Flags() = RISC_FLAG_IMASK | 0x20;
    P::Control() |= 0x80;  // line 1 latched
    SetBE16(P::Ram() + 0x10, jrisc::Word(35, 9, 8));  // the vector: moveq #9,r8
    P::Run(2);
    EXPECT_EQ(P::Reg()[5], 1u);
    // The GPU takes it when the write retires; the DSP at the top of its
    // next pass, before the next instruction.
    if (P::kDsp) {
        EXPECT_EQ(P::Pc(), P::kRamBase + 0x104);
        P::Run(1);
        EXPECT_EQ(P::Reg()[8], 9u);
        EXPECT_EQ(P::Pc(), P::kRamBase + 0x12);
    } else {
        EXPECT_EQ(P::Pc(), P::kRamBase + 0x10);
    }
    EXPECT_EQ(P::Reg()[30], P::kRamBase + 0x10);
    EXPECT_EQ(GetBE32(P::Ram() + 0xEFC), P::kRamBase + 0x104 - 2);
    EXPECT_EQ(P::Reg()[6], 0u);
}

// ---------------------------------------------------------------------------
// The DSP's plain loop keeps its program counter, fields and register
// pointer in locals: everything that reaches the DSP from outside during an
// instruction must see and leave them as the loop on the globals does.

TEST_F(RiscExecTest, DspPlainLoopComputesAsTheLoopOnTheGlobals)
{
    constexpr uint32_t kCode = DSP_RAM_BASE + 0x100, kThere = DSP_RAM_BASE + 0x180, kPcReg = 0xF1A110;
    Program p(kCode);
    p.load(1, 2)                        // main RAM through the bus
        .store(3, 4)                    // its own flags: bank 1 after the next instruction
        .moveq(1, 5)
        .moveq(2, 5)
        .load(7, 8)                     // its own PC through the bus
        .movei(kThere, 6)
        .jump(jrisc::T, 6)
        .jr(jrisc::T, 1)                // a jump in the slot, nested
        .nop()
        .nop();
    Program q(kThere);
    q.store(9, 7)                       // a new PC through the bus
        .nop();
    struct Outcome
    {
        std::vector<uint32_t> regs;
        uint32_t pc, count, jrTaken;
        std::vector<uint8_t> ram;
    };
    auto run = [&](void (*loop)(int32_t)) {
        DSPReset();
        memset(dsp_ram_8, 0, DSP_RAM_SIZE);
        SetBE32(jaguarMainRAM + 0x1000, 0x11223344);
        Place(q);
        Load<DspRun>(p);
        for (uint32_t *bank : {dsp_reg_bank_0, dsp_reg_bank_1}) {
            bank[1] = 0x1000;
            bank[3] = RISC_FLAG_REGPAGE;
            bank[4] = DspRun::kFlags;
            bank[7] = kPcReg;
            bank[9] = kCode + 0x40;  // a NOP field
        }
        dsp_exec_opcode_count = dsp_jr_taken = 0;
        loop(40);
        Outcome o;
        o.regs.assign(dsp_reg_bank_0, dsp_reg_bank_0 + 32);
        o.regs.insert(o.regs.end(), dsp_reg_bank_1, dsp_reg_bank_1 + 32);
        o.pc = dsp_pc;
        o.count = dsp_exec_opcode_count;
        o.jrTaken = dsp_jr_taken;
        o.ram.assign(dsp_ram_8, dsp_ram_8 + DSP_RAM_SIZE);
        return o;
    };
    const Outcome plain = run(DSPExecUntimed), globals = run(DSPExecUntimedArmed);
    EXPECT_EQ(plain.regs, globals.regs);
    EXPECT_EQ(plain.pc, globals.pc);
    EXPECT_EQ(plain.count, globals.count);
    EXPECT_EQ(plain.jrTaken, globals.jrTaken);
    EXPECT_TRUE(plain.ram == globals.ram);
    // The program did what it says.
    EXPECT_EQ(plain.regs[2], 0x11223344u);
    EXPECT_EQ(plain.regs[5], 1u);
    EXPECT_EQ(plain.regs[32 + 5], 2u);
    EXPECT_EQ(plain.regs[32 + 8], kCode + 10);  // the PC as the LOAD ran
    EXPECT_GE(plain.pc, kCode + 0x40);
    EXPECT_LT(plain.pc, kCode + 0x100);
}

// ---------------------------------------------------------------------------
// Breakpoints and the DSP's loop choice

TYPED_TEST(LoopTest, ArmedLoopHaltsBeforeTheInstructionAtABreakpoint)
{
    using P = TypeParam;
    Program p(P::kRamBase + 0x100);
    p.addq(1, 1).addq(1, 1).addq(1, 1);
    Load<P>(p);
    P::Reg()[1] = 0;
    debughost::RecordingHost host;
    uint32_t atHalt = 0;
    host.onPump = [&](int, uint32_t) { atHalt = P::Reg()[1]; };
    host.Attach();
    ASSERT_EQ(GDBTargetBreakSet(P::kTarget, P::kRamBase + 0x102), 0);
    P::Run(3);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].target, P::kTarget);
    EXPECT_EQ(host.calls[0].pc, P::kRamBase + 0x102);
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAKPOINT);
    EXPECT_EQ(atHalt, 1u) << "halted before the second instruction";
    EXPECT_EQ(P::Reg()[1], 3u) << "the emulation goes on after the halt";
}

// After a halt the loop reads its armed counter and the PC again: a step
// halts before the very next instruction, and a PC the debugger changed is
// where execution goes on.
TYPED_TEST(LoopTest, StepAndPcChangedInAHaltTakeEffectAtOnce)
{
    using P = TypeParam;
    Program p(P::kRamBase + 0x100);
    p.addq(1, 1).addq(2, 1).addq(4, 1).addq(8, 1);
    Load<P>(p);
    P::Reg()[1] = 0;
    debughost::RecordingHost host({2, 1});  // step, then resume
    host.onPump = [&](int, uint32_t pc) {
        if (pc == P::kRamBase + 0x104)
            P::Pc() = P::kRamBase + 0x106;  // skip the third instruction
    };
    host.Attach();
    ASSERT_EQ(GDBTargetBreakSet(P::kTarget, P::kRamBase + 0x102), 0);
    P::Run(3);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].pc, P::kRamBase + 0x102);
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAKPOINT);
    EXPECT_EQ(host.calls[1].pc, P::kRamBase + 0x104);
    EXPECT_EQ(host.calls[1].reason, GDB_REASON_STEP);
    EXPECT_EQ(P::Reg()[1], 1u + 2u + 8u);
    EXPECT_EQ(P::kDsp ? gdbArmedDSP : gdbArmedGPU, 1) << "the breakpoint alone stays armed";
}

// A halt asked of a processor that is stopped waits until it runs.
TYPED_TEST(LoopTest, HaltRequestWaitsForAStoppedProcessor)
{
    using P = TypeParam;
    Program p(P::kRamBase + 0x100);
    p.addq(1, 1).addq(1, 1);
    Place(p);
    P::Pc() = p.base();
    P::Reg()[1] = 0;
    debughost::RecordingHost host;
    host.Attach();
    GDBTargetHaltNext(P::kTarget);
    P::Run(3);  // not started: nothing runs
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(P::kDsp ? gdbArmedDSP : gdbArmedGPU, 1);
    P::Start(p.base());
    P::Run(2);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].pc, p.base());
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAK);
    EXPECT_EQ(P::Reg()[1], 2u);
    EXPECT_EQ(P::kDsp ? gdbArmedDSP : gdbArmedGPU, 0);
}

// The DSP's loops: the armed variant is chosen by the counter and checks
// before every instruction; a loop started with the counter at 0 never
// checks, even with a breakpoint in the table.
TEST_F(RiscExecTest, DspLoopChoice)
{
    struct Case { const char *name; uint8_t pipe, dram; int32_t armed; bool timed, checks; uint8_t mode; };
    const Case cases[] = {
        {"plain", 0, 0, 0, false, false, 0},
        {"armed", 0, 0, 1, false, true, 0},
        {"dram timing", 0, 1, 0, true, false, 1},
        {"dram timing armed", 0, 1, 1, true, true, 1},
        {"pipeline", 1, 0, 0, true, false, 2},
        {"pipeline and dram", 1, 1, 1, true, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GDBTargetClose();
        Program p(DSP_RAM_BASE + 0x100);
        p.load(1, 2).nop();
        Load<DspRun>(p);
        dsp_reg[1] = DSP_RAM_BASE + 0x400;
        cxs.riscPipelineTiming = c.pipe;
        busArbiter.enabled = c.dram;
        debughost::RecordingHost host;
        host.Attach();
        ASSERT_EQ(GDBTargetBreakSet(2, DSP_RAM_BASE + 0x102), 0);
        gdbArmedDSP = c.armed;
        dsp_mem_timed = 0;
        riscPipeHookCounts = RiscPipeHookCounts{};
        dsp_exec_opcode_count = 0;
        DSPExec(3);
        const uint32_t n = dsp_exec_opcode_count;
        EXPECT_GE(n, 2u);
        EXPECT_EQ(riscPipeHookCounts.dspMemTimed, c.timed ? 1u : 0u);
        EXPECT_EQ(host.calls.size(), c.checks ? 1u : 0u);
        EXPECT_EQ(riscPipeHookCounts.dspCheckUse, c.mode == 2 ? n : 0u);
        EXPECT_EQ(riscPipeHookCounts.dspIssue, c.mode == 2 ? n : 0u);
        EXPECT_EQ(dsp_mem_timed, c.mode);
    }
    cxs.riscPipelineTiming = 0;
}

TEST_F(RiscExecTest, GpuPipelineModeCallsTheModelsHooks)
{
    cxs.riscPipelineTiming = 1;
    Program p(0xF03100);
    p.loadb(1, 2)      // local: straight to RAM
        .load(1, 2)    // LOAD is charged even when local
        .loadb(3, 2)   // external
        .jr(jrisc::T, 1)
        .load14n(1, 4) // in the delay slot, local but charged
        .nop();
    Load<GpuRun>(p);
    gpu_reg[1] = 0xF03400;
    gpu_reg[3] = 0x1000;
    gpu_reg[14] = 0xF03400;
    // The three loads cost a cycle each (no interlock: the second reads R1,
    // the third R3, neither is the R2 just written). The taken JR costs its
    // own cycle plus the slot's 2 extra issue cycles, its cycle and 3 more;
    // the NOP at the target is the last cycle.
    GPUExec(11);
    cxs.riscPipelineTiming = 0;
    EXPECT_EQ(gpuExecSliceRemaining, 11 - 3 - 7);
    EXPECT_EQ(riscPipeHookCounts.gpuCheckUse, 5u + 1);  // the slot is checked too
    EXPECT_EQ(riscPipeHookCounts.gpuIssue, 5u);
    EXPECT_EQ(riscPipeHookCounts.gpuMemAccess, 3u);
    EXPECT_EQ(gpu_pipe_issue_total, 5u);  // the slot has no issue of its own
    EXPECT_EQ(gpu_pipe_ext_total, 1u);
    EXPECT_EQ(gpu_pipe_stall_extra, 2u);
    EXPECT_EQ(gpu_pipe_stall_total, 2u + 4u);
    EXPECT_EQ(gpu_pipe_clock, 11u);
    EXPECT_EQ(gpu_mem_timed, 0);  // restored when the call ends
}

// ---------------------------------------------------------------------------
// Idle-loop offers

struct IdleCase
{
    const char *name;
    int32_t displacement;
    bool taken, offered;
};

const IdleCase kIdleCases[] = {
    {"jr to itself", -1, true, true},
    {"jr 30 bytes back", -16, true, true},
    {"jr forward", 2, true, false},
    {"jr back, not taken", -1, false, false},
};

TYPED_TEST(LoopTest, BackwardJrsAreOfferedToTheIdleProbe)
{
    using P = TypeParam;
    cxs.riscIdleSkip = 1;
    for (const IdleCase &c : kIdleCases) {
        SCOPED_TRACE(c.name);
        const uint32_t jr = P::kRamBase + 0x140;
        for (uint32_t o = 0x100; o < 0x180; o += 2)
            SetBE16(P::Ram() + o, jrisc::Word(57, 0, 0));  // nop
        Program p(jr);
        p.jr(c.taken ? jrisc::T : jrisc::NEVER, c.displacement).nop();
        Place(p);
        P::Start(jr);
        riscIdleProbeCalls = 0;
        P::Run(5);
        uint32_t target = jr + 2 + 2 * c.displacement;
        // A JR to itself is offered on every pass; the third offer skips one
        // of the five one-cycle passes (budget 2 at one cycle per pass).
        const uint32_t offers = !c.offered ? 0 : c.displacement == -1 ? 4 : 1;
        EXPECT_EQ(riscIdleProbeCalls, offers);
        if (c.offered) {
            EXPECT_EQ(riscIdleProbeLog[0].dsp, P::kDsp ? 1 : 0);
            EXPECT_EQ(riscIdleProbeLog[0].target, target);
            EXPECT_EQ(riscIdleProbeLog[0].jr, jr);
            EXPECT_EQ(riscIdleProbeLog[0].cycles, 4);
        }
    }
    cxs.riscIdleSkip = 0;
}

TYPED_TEST(LoopTest, IdleProbeIsNotOfferedWhenAModeForbidsIt)
{
    using P = TypeParam;
    struct Case { const char *name; uint8_t skip, dram, pipe; int32_t armed, memo; uint32_t control; };
    const Case cases[] = {
        {"option off", 0, 0, 0, 0, 0, 0},
        {"dram timing", 1, 1, 0, 0, 0, 0},
        {"pipeline timing", 1, 0, 1, 0, 0, 0},
        {"breakpoints", 1, 0, 0, 1, 0, 0},
        {"blit memo recording", 1, 0, 0, 0, 1, 0},
        {"single go", 1, 0, 0, 0, 0, 0x10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadSpin<P>();
        P::Control() |= c.control;
        cxs.riscIdleSkip = c.skip;
        busArbiter.enabled = c.dram;
        cxs.riscPipelineTiming = c.pipe;
        (P::kDsp ? gdbArmedDSP : gdbArmedGPU) = c.armed;
        blitMemoRecording = c.memo;
        riscIdleProbeCalls = 0;
        P::Run(5);
        EXPECT_GT(P::Count(), 0u);
        EXPECT_EQ(riscIdleProbeCalls, 0u);
        P::Control() &= ~c.control;
    }
    cxs = CoreSettings{};
    cxs.ntsc = 1;
    busArbiter.enabled = 0;
    gdbArmedGPU = gdbArmedDSP = 0;
    blitMemoRecording = 0;
}

}  // namespace
