// The exact-repeat idle detector of the GPU and the DSP: wait loops the
// short-JR probe misses (closed by JUMP, longer than its span, with a store
// block branched over, reading the other bank, polling two longs of local
// RAM) are skipped and end exactly as interpreted; loops that store, read a
// hardware register or step a counter are not; a proof lasts across calls
// until something is written into local RAM; an interrupt raised between
// calls arrives at the same instruction with the skip as without.
#include "tests/core/chips/risc_exec_fixture.h"

#include <functional>
#include <vector>

using namespace risctest;
using jrisc::Program;

namespace {

constexpr uint32_t kRepeatGpuHead = GPU_RAM_BASE + 0x100;
constexpr uint32_t kRepeatDspHead = DSP_RAM_BASE + 0x100;

// Both banks, flags, PC, counts and local RAM: all a skip may touch.
struct RepeatState
{
    std::vector<uint32_t> regs;
    uint8_t z, n, c;
    uint32_t pc, count, jrTaken;
    std::vector<uint8_t> ram;
    bool operator==(const RepeatState &o) const
    {
        return regs == o.regs && z == o.z && n == o.n && c == o.c && pc == o.pc && count == o.count &&
               jrTaken == o.jrTaken && ram == o.ram;
    }
};

template <class P> RepeatState CaptureRepeatState()
{
    RepeatState s;
    s.regs.assign(P::Bank0(), P::Bank0() + 32);
    s.regs.insert(s.regs.end(), P::Bank1(), P::Bank1() + 32);
    s.z = P::Z();
    s.n = P::N();
    s.c = P::C();
    s.pc = P::Pc();
    s.count = P::Count();
    s.jrTaken = P::kDsp ? dsp_jr_taken : 0;
    s.ram.assign(P::Ram(), P::Ram() + P::kRamSize);
    return s;
}

// Iterations skipped by either mechanism, and by the exact-repeat detector.
uint32_t Skipped(bool dsp) { return dsp ? dsp_idle_skip_iters + dsp_idle_repeat_iters : gpu_idle_skip_iters + gpu_idle_repeat_iters; }
uint32_t Repeated(bool dsp) { return dsp ? dsp_idle_repeat_iters : gpu_idle_repeat_iters; }

struct RepeatCase
{
    const char *name;
    bool dsp;
    // Writes the loop at the head; `ram` is the local RAM base.
    std::function<void(Program &p, uint32_t ram)> body;
    std::function<void(uint32_t *reg, uint32_t head, uint32_t ram)> setup;
    bool skips;
};

// LOAD (R1),R2; CMPQ #0,R2; JUMP EQ,(R3); NOP: R1 a local flag, R3 the head.
void JumpWait(Program &p, uint32_t)
{
    p.load(1, 2).cmpq(0, 2).jump(jrisc::EQ, 3).nop();
}

void FlagAndHead(uint32_t *reg, uint32_t head, uint32_t ram)
{
    reg[1] = ram + 0x800;
    reg[3] = head;
    reg[4] = 0x12345678;
    reg[6] = ram + 0x900;
}

// A wait 40 bytes long whose forward JR skips a block of stores while the
// flag reads 0.
void LongWaitOverStores(Program &p, uint32_t)
{
    p.load(1, 2).cmpq(0, 2).jr(jrisc::EQ, 5).nop();  // over the delay slot and the stores
    p.store(4, 6).store(4, 6).store(4, 6).store(4, 6);
    for (int i = 0; i < 10; i++)
        p.nop();
    p.jump(jrisc::T, 3).nop();
}

// MOVEFA R1,R2 reads the other bank, where an interrupt handler would leave
// its answer; then a long path back by JUMP.
void MovefaWait(Program &p, uint32_t)
{
    p.movefa(1, 2).cmpq(0, 2).nop().nop().nop().nop().jump(jrisc::EQ, 3).nop();
}

// Two longs of local RAM, both 0 while waiting.
void TwoLongs(Program &p, uint32_t)
{
    p.load(1, 2).load(6, 7).or_(2, 7).jump(jrisc::EQ, 3).nop();
}

std::vector<RepeatCase> Cases()
{
    std::vector<RepeatCase> v;
    for (bool dsp : {false, true}) {
        v.push_back({"JUMP-closed wait on a local flag", dsp, JumpWait, FlagAndHead, true});
        v.push_back({"long wait branching over stores", dsp, LongWaitOverStores, FlagAndHead, true});
        v.push_back({"MOVEFA wait", dsp, MovefaWait, FlagAndHead, true});
        v.push_back({"two longs of local RAM", dsp, TwoLongs, FlagAndHead, true});
        v.push_back({"a loop that stores", dsp,
                     [](Program &p, uint32_t) { p.load(1, 2).store(4, 6).cmpq(0, 2).jump(jrisc::EQ, 3).nop(); },
                     FlagAndHead, false});
        v.push_back({"a loop that reads a hardware register", dsp, JumpWait,
                     [dsp](uint32_t *reg, uint32_t head, uint32_t ram) {
                         FlagAndHead(reg, head, ram);
                         reg[1] = dsp ? 0xF1A104 : 0xF02104;  // its matrix control register: 0
                     },
                     false});
        v.push_back({"a loop whose counter changes", dsp,
                     [](Program &p, uint32_t) { p.load(1, 2).addqt(1, 5).cmpq(0, 2).jump(jrisc::EQ, 3).nop(); },
                     FlagAndHead, false});
    }
    return v;
}

class RepeatTest : public RiscExecTest
{
protected:
    void SetUp() override
    {
        RiscExecTest::SetUp();
        gpu_idle_skip_iters = dsp_idle_skip_iters = 0;
        gpu_idle_repeat_iters = dsp_idle_repeat_iters = 0;
        gpu_idle_repeat_fires = dsp_idle_repeat_fires = 0;
        gpu_idle_repeat_rejects = dsp_idle_repeat_rejects = 0;
    }
    void TearDown() override
    {
        cxs.riscIdleSkip = 0;
        RiscExecTest::TearDown();
    }

    template <class P> void Prepare(const RepeatCase &c)
    {
        ResetBothProcessors();
        const uint32_t head = P::kDsp ? kRepeatDspHead : kRepeatGpuHead;
        Program p(head);
        c.body(p, P::kRamBase);
        c.setup(P::Reg(), head, P::kRamBase);
        Load<P>(p);
    }

    // Calls of the given budgets, with `between` run after each call.
    template <class P> RepeatState Run(const RepeatCase &c, bool skip, const std::vector<int32_t> &budgets,
                                 const std::function<void(size_t)> &between = nullptr)
    {
        Prepare<P>(c);
        cxs.riscIdleSkip = skip;
        for (size_t i = 0; i < budgets.size(); i++) {
            P::Run(budgets[i]);
            if (between)
                between(i);
        }
        cxs.riscIdleSkip = 0;
        return CaptureRepeatState<P>();
    }

    template <class P> void Check(const RepeatCase &c)
    {
        for (const std::vector<int32_t> &budgets :
             {std::vector<int32_t>{1009}, std::vector<int32_t>{5000}, std::vector<int32_t>(12, 255)}) {
            SCOPED_TRACE(testing::Message() << budgets.size() << " calls of " << budgets[0]);
            const RepeatState off = Run<P>(c, false, budgets);
            const uint32_t before = Skipped(c.dsp);
            const RepeatState on = Run<P>(c, true, budgets);
            EXPECT_TRUE(on == off) << "the skip must end where interpreting ends";
            if (c.skips)
                EXPECT_GT(Skipped(c.dsp) - before, 0u);
            else
                EXPECT_EQ(Skipped(c.dsp), before);
        }
    }
};

TEST_F(RepeatTest, WaitLoopsAreSkippedExactlyAndOthersAreNot)
{
    for (const RepeatCase &c : Cases()) {
        SCOPED_TRACE(std::string(c.dsp ? "DSP " : "GPU ") + c.name);
        if (c.dsp)
            Check<DspRun>(c);
        else
            Check<GpuRun>(c);
    }
}

// The JUMP-closed wait is left to the new detector alone: the short-JR probe
// never sees it.
TEST_F(RepeatTest, JumpClosedWaitIsAnExactRepeat)
{
    const RepeatCase c = Cases()[0];
    Run<GpuRun>(c, true, {5000});
    EXPECT_EQ(gpu_idle_skip_iters, 0u);
    EXPECT_GT(gpu_idle_repeat_iters, 0u);
    EXPECT_EQ(gpu_idle_repeat_fires, 1u);
}

// Proven once, the loop is skipped at its first closing jump of every later
// call: no call after the first interprets more than two iterations and a
// part, and no rejection is recorded.
TEST_F(RepeatTest, AProofLastsAcrossCalls)
{
    const RepeatCase c = Cases()[0];  // 4 instructions, 3 cycles per iteration
    std::vector<uint32_t> interpreted;
    uint32_t lastCount = 0, lastRepeat = 0;
    Run<GpuRun>(c, true, std::vector<int32_t>(10, 255), [&](size_t) {
        const uint32_t ran = gpu_exec_opcode_count - lastCount;
        const uint32_t skipped = gpu_idle_repeat_opcodes - lastRepeat;
        interpreted.push_back(ran - skipped);
        lastCount = gpu_exec_opcode_count;
        lastRepeat = gpu_idle_repeat_opcodes;
    });
    EXPECT_EQ(gpu_idle_repeat_fires, 10u);
    EXPECT_EQ(gpu_idle_repeat_rejects, 0u);
    for (size_t i = 1; i < interpreted.size(); i++)
        EXPECT_LE(interpreted[i], 4u * 3) << "call " << i;
}

// Writing the flag through the bus between calls ends the wait at the same
// instruction as without the skip.
TEST_F(RepeatTest, AWriteIntoLocalRamEndsTheProof)
{
    for (bool dsp : {false, true}) {
        SCOPED_TRACE(dsp ? "DSP" : "GPU");
        RepeatCase c = Cases()[dsp ? 7 : 0];
        ASSERT_EQ(c.dsp, dsp);
        // After the wait: MOVEQ #9,R10 and a JR to itself.
        c.body = [](Program &p, uint32_t ram) {
            JumpWait(p, ram);
            const uint32_t end = p.here();
            p.moveq(9, 10).jrTo(jrisc::T, end + 2).nop();
        };
        const uint32_t flag = (dsp ? DSP_RAM_BASE : GPU_RAM_BASE) + 0x800;
        auto write = [&](size_t i) {
            if (i == 4) {
                if (dsp)
                    DSPWriteLong(flag, 1, WHO_M68K);
                else
                    GPUWriteLong(flag, 1, WHO_M68K);
            }
        };
        const std::vector<int32_t> budgets(8, 301);
        const RepeatState off = dsp ? Run<DspRun>(c, false, budgets, write) : Run<GpuRun>(c, false, budgets, write);
        const RepeatState on = dsp ? Run<DspRun>(c, true, budgets, write) : Run<GpuRun>(c, true, budgets, write);
        EXPECT_TRUE(on == off);
        EXPECT_EQ(on.regs[10], 9u);
        EXPECT_GT(Repeated(dsp), 0u);
    }
}

// An interrupt raised between two calls, while the GPU sits in a skipped
// wait: its handler (at $F03000, line 0) stores the flag and stays put. The
// return address it pushes, the instruction count and everything else are
// the same with the skip as without.
TEST_F(RepeatTest, AnInterruptArrivesAtTheSameInstruction)
{
    RepeatCase c = Cases()[0];
    c.body = [](Program &p, uint32_t ram) {
        JumpWait(p, ram);
        Program h(GPU_RAM_BASE);
        h.moveq(1, 28).movei(ram + 0x800, 27).store(28, 27);
        h.jrTo(jrisc::T, h.here()).nop();
        Place(h);
    };
    auto setup = c.setup;
    c.setup = [setup](uint32_t *reg, uint32_t head, uint32_t ram) {
        setup(reg, head, ram);
        reg[31] = ram + 0xF00;  // the interrupt's stack
        gpu_flags |= 0x10;      // line 0 enabled
    };
    for (const std::vector<int32_t> &budgets : {std::vector<int32_t>{1000, 300}, std::vector<int32_t>{777, 255, 255},
                                                std::vector<int32_t>(6, 313)}) {
        SCOPED_TRACE(budgets[0]);
        auto raise = [&](size_t i) {
            if (i == budgets.size() - 2)
                GPUSetIRQLine(0, 1);
        };
        const RepeatState off = Run<GpuRun>(c, false, budgets, raise);
        const RepeatState on = Run<GpuRun>(c, true, budgets, raise);
        EXPECT_TRUE(on == off);
        EXPECT_EQ(GetBE32(gpu_ram_8 + 0x800), 1u) << "the handler ran";
        EXPECT_GT(gpu_idle_repeat_iters, 0u);
        gpu_idle_repeat_iters = 0;
    }
}

// A state saved in the middle of a skipped wait and loaded again continues
// exactly as the run that was never interrupted, and as interpretation.
TEST_F(RepeatTest, AStateSavedInASkippedWaitContinuesExactly)
{
    for (bool dsp : {false, true}) {
        SCOPED_TRACE(dsp ? "DSP" : "GPU");
        const RepeatCase c = Cases()[dsp ? 7 : 0];
        std::vector<uint8_t> saved(dsp ? DSP_STATE_SIZE : GPU_STATE_SIZE);
        uint32_t count = 0, jrs = 0;  // diagnostic counts, not part of the state
        auto save = [&](size_t i) {
            if (i != 3)
                return;
            dsp ? DSPStateSave(saved.data()) : GPUStateSave(saved.data());
            count = dsp ? dsp_exec_opcode_count : gpu_exec_opcode_count;
            jrs = dsp_jr_taken;
        };
        const std::vector<int32_t> budgets(8, 263);
        const RepeatState off = dsp ? Run<DspRun>(c, false, budgets) : Run<GpuRun>(c, false, budgets);
        const RepeatState on = dsp ? Run<DspRun>(c, true, budgets, save) : Run<GpuRun>(c, true, budgets, save);
        EXPECT_TRUE(on == off);
        // Back to call 4 and on to the end again.
        dsp ? DSPStateLoad(saved.data()) : GPUStateLoad(saved.data());
        (dsp ? dsp_exec_opcode_count : gpu_exec_opcode_count) = count;
        dsp_jr_taken = jrs;
        cxs.riscIdleSkip = 1;
        for (size_t i = 4; i < budgets.size(); i++)
            dsp ? DSPExec(budgets[i]) : GPUExec(budgets[i]);
        cxs.riscIdleSkip = 0;
        const RepeatState reloaded = dsp ? CaptureRepeatState<DspRun>() : CaptureRepeatState<GpuRun>();
        EXPECT_TRUE(reloaded == on);
        EXPECT_GT(Repeated(dsp), 0u);
    }
}

}  // namespace
