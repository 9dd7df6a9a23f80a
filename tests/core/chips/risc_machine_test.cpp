// GPU and DSP programs run by the whole machine: a scripted 68000 loads and
// starts them through the bus, the field loop gives them their slices, and
// 68000 accesses to their local RAM catch them up.
#include "tests/support/jrisc.h"
#include "tests/support/machine_fixture.h"

#include <functional>
#include <vector>

using namespace machinetest;
using jrisc::Program;

namespace {

// The 68000 runs one scripted step per instruction at $10000; each step
// returns the cycles it took. After the script it idles 10 cycles at a time.
constexpr uint16_t kScriptOpcode = 0x4AFC;
std::vector<std::function<int32_t()>> script;
size_t scriptStep;

int32_t RunScript(uint32_t)
{
    if (scriptStep < script.size())
        return script[scriptStep++]();
    return 10;
}

class RiscMachineTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        JaguarReset();
        script.clear();
        scriptStep = 0;
        Install(kScriptOpcode, RunScript);
        SetBE16(jaguarMainRAM + 0x10000, kScriptOpcode);
        regs.pc = 0x10000;
        regs.haltedByStop = 0;
    }

    // 68000 long writes of a program, padded to whole longs.
    static void Write68K(const Program &p)
    {
        std::vector<uint16_t> w = p.words();
        if (w.size() & 1)
            w.push_back(jrisc::Word(57, 0, 0));
        for (size_t i = 0; i < w.size(); i += 2)
            m68k_write_memory_32(p.base() + 2 * (uint32_t)i, ((uint32_t)w[i] << 16) | w[i + 1]);
    }
};

// Sums `count` longs from `table` and writes the sum with STOREP at `out`
// (G_HIDATA first, at out; the sum at out + 4), then stops the GPU.
Program GpuTableSum(uint32_t base, uint32_t table, uint32_t count, uint32_t out)
{
    using namespace jrisc;
    Program p(base);
    p.movei(table, 1).movei(count, 2).moveq(0, 3);
    const uint32_t loop = p.here();
    p.load(1, 4).addq(4, 1).add(4, 3).subq(1, 2).jrTo(NE, loop).nop();
    p.movei(0xF02118, 7).movei(0xC0FFEE00, 8).store(8, 7);  // G_HIDATA
    p.movei(out, 5).storep(3, 5);
    p.movei(0xF02114, 9).moveq(0, 10).store(10, 9);  // G_CTRL := 0
    p.nop().nop();
    return p;
}

void PutTable(uint32_t table, uint32_t count, uint32_t *sum)
{
    *sum = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t v = 0x01010101u * (i + 1) + (i << 20);
        SetBE32(jaguarMainRAM + table + 4 * i, v);
        *sum += v;
    }
}

TEST_F(RiscMachineTest, GpuProgramInLocalRamSumsATableInMainRam)
{
    uint32_t sum;
    PutTable(0x20000, 40, &sum);
    Program p = GpuTableSum(0xF03100, 0x20000, 40, 0x30000);
    script = {
        [&] { Write68K(p); return 40; },
        [] { m68k_write_memory_32(0xF02110, 0xF03100); return 8; },  // G_PC
        [] { m68k_write_memory_32(0xF02114, 1); return 8; },         // G_CTRL: GPUGO
    };
    JaguarExecuteNew();
    EXPECT_EQ(scriptStep, script.size());
    EXPECT_EQ(RamLong(0x30000), 0xC0FFEE00u);
    EXPECT_EQ(RamLong(0x30004), sum);
    EXPECT_FALSE(gpu_control & GPU_CTRL_GO);
    EXPECT_EQ(m68k_read_memory_32(0xF02114) & 1, 0u);
}

TEST_F(RiscMachineTest, GpuCodeInMainRamRuns)
{
    uint32_t sum;
    PutTable(0x20000, 10, &sum);
    Program p = GpuTableSum(0x40000, 0x20000, 10, 0x30008);
    script = {
        [&] { Write68K(p); return 40; },
        [] { m68k_write_memory_32(0xF02110, 0x40000); return 8; },
        [] { m68k_write_memory_32(0xF02114, 1); return 8; },
    };
    JaguarExecuteNew();
    EXPECT_EQ(RamLong(0x30008), 0xC0FFEE00u);
    EXPECT_EQ(RamLong(0x3000C), sum);
    EXPECT_FALSE(gpu_control & GPU_CTRL_GO);
}

TEST_F(RiscMachineTest, DspProgramSumsATableAndStoresThroughR14)
{
    using namespace jrisc;
    uint32_t sum;
    PutTable(0x24000, 25, &sum);
    Program p(0xF1B100);
    p.movei(0x24000, 1).movei(25, 2).moveq(0, 3).movei(0x34000, 14);
    const uint32_t loop = p.here();
    p.load(1, 4).addq(4, 1).add(4, 3).subq(1, 2).jrTo(NE, loop).nop();
    p.store14n(3, 1).moveq(25, 6).store14n(6, 2);     // the sum at $34004, the count at $34008
    p.movei(0xF1A114, 9).moveq(0, 10).store(10, 9);   // D_CTRL := 0
    p.nop().nop();
    script = {
        [&] { Write68K(p); return 40; },
        [] { m68k_write_memory_32(0xF1A110, 0xF1B100); return 8; },  // D_PC
        [] { m68k_write_memory_32(0xF1A114, 1); return 8; },         // D_CTRL: DSPGO
    };
    JaguarExecuteNew();
    EXPECT_EQ(RamLong(0x34004), sum);
    EXPECT_EQ(RamLong(0x34008), 25u);
    EXPECT_FALSE(dsp_control & DSP_CTRL_GO);
}

TEST_F(RiscMachineTest, GpuRunsBeforeTheDspAfterEach68000Slice)
{
    // Both store their own mark into the same long and stop; the DSP's store
    // comes last.
    using namespace jrisc;
    Program g(0xF03100), d(0xF1B100);
    g.movei(0x38000, 1).moveq(1, 2).store(2, 1).movei(0xF02114, 9).moveq(0, 10).store(10, 9).nop().nop();
    d.movei(0x38000, 1).moveq(2, 2).store(2, 1).movei(0xF1A114, 9).moveq(0, 10).store(10, 9).nop().nop();
    script = {
        [&] {
            Write68K(g);
            Write68K(d);
            m68k_write_memory_32(0xF02110, 0xF03100);
            m68k_write_memory_32(0xF1A110, 0xF1B100);
            return 40;
        },
        [] {
            m68k_write_memory_32(0xF1A114, 1);
            m68k_write_memory_32(0xF02114, 1);
            return 8;
        },
    };
    JaguarExecuteNew();
    EXPECT_EQ(RamLong(0x38000), 2u);
}

TEST_F(RiscMachineTest, The68000SeesTheGpuCaughtUpWhenItReadsLocalRam)
{
    // The GPU counts in a loop of three one-cycle instructions and keeps the
    // count in its RAM. Within a slice, reads 30 68000 cycles (60 RISC
    // cycles) apart find it 20 passes further on.
    using namespace jrisc;
    Program p(0xF03100);
    p.movei(0xF03F00, 2).moveq(0, 1);
    const uint32_t loop = p.here();
    p.addq(1, 1).store(1, 2).jrTo(T, loop).nop();
    struct Read { int32_t cyclesRun; uint32_t count; };
    std::vector<Read> seen;
    script = {
        [&] { Write68K(p); return 40; },
        [] { m68k_write_memory_32(0xF03F00, 0); return 8; },
        [] { m68k_write_memory_32(0xF02110, 0xF03100); return 8; },
        [] { m68k_write_memory_32(0xF02114, 1); return 8; },
    };
    for (int i = 0; i < 60; i++)
        script.push_back([&] {
            int32_t run = m68k_cycles_run();
            seen.push_back({run, m68k_read_memory_32(0xF03F00)});
            return 30;
        });
    JaguarExecuteNew();
    ASSERT_EQ(seen.size(), 60u);
    int pairs = 0;
    for (size_t i = 1; i < seen.size(); i++) {
        if (seen[i].cyclesRun != seen[i - 1].cyclesRun + 30)
            continue;  // a new slice began in between
        SCOPED_TRACE(i);
        pairs++;
        EXPECT_GE(seen[i].count - seen[i - 1].count, 19u);
        EXPECT_LE(seen[i].count - seen[i - 1].count, 21u);
    }
    EXPECT_GE(pairs, 40);
    EXPECT_GT(gpuSyncToM68KCalls, 0u);
}

TEST_F(RiscMachineTest, The68000ReachesGpuRegistersAndRamThroughTom)
{
    m68k_write_memory_32(0xF02110, 0xF03ABC);
    EXPECT_EQ(gpu_pc, 0xF03ABCu);
    EXPECT_EQ(m68k_read_memory_32(0xF02110), 0xF03ABCu);
    m68k_write_memory_32(0xF0A110, 0xF03DEF);  // the mirror, folded for writes
    EXPECT_EQ(gpu_pc, 0xF03DEFu);
    m68k_write_memory_16(0xF02108, 0x0000);
    m68k_write_memory_16(0xF0210A, 0x1234);
    EXPECT_EQ(gpu_pointer_to_matrix, 0xF03234u);
    m68k_write_memory_32(0xF03010, 0x12345678);
    EXPECT_EQ(GetBE32(gpu_ram_8 + 0x10), 0x12345678u);
    EXPECT_EQ(m68k_read_memory_16(0xF03012), 0x5678u);
    EXPECT_EQ(m68k_read_memory_8(0xF03011), 0x34u);
    EXPECT_EQ(m68k_read_memory_32(0xF02114), gpu_control);
}

// ---------------------------------------------------------------------------
// Slice budgets

void EndField(void) { frameDone = 1; }

TEST_F(RiscMachineTest, BudgetOfHalfAMicrosecond)
{
    // 0.5 / 0.03760684198 + 0.5 = 13.796..., truncated.
    regs.haltedByStop = 1;
    InitializeEventList();
    SetCallbackTime(EndField, 0.5, EVENT_MAIN);
    JaguarExecuteNew();
    EXPECT_EQ(gpuSliceBudget, 13);
    EXPECT_EQ(dspSliceBudget, 13);
}

}  // namespace
