// The GPU as a chip: reset values, local RAM and register access, the flags
// and control registers, interrupt lines and entry, the debugger accessors and
// the save-state block.
#include "tests/core/chips/risc_fixture.h"

#include "machine/log.h"

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

using namespace risctest;

namespace {

// Reads a register as the 68000 would, so each check goes through the same outside-requester path
// that the register tests exercise.
uint32_t GpuReg(uint32_t address) { return GPUReadLong(address, WHO_M68K); }
// The 68000 is the default requester; tests pass WHO_GPU where the GPU's own writes behave
// differently, as with the delayed bank switch and the held-off interrupt check.
void SetGpuReg(uint32_t address, uint32_t v, uint32_t who = WHO_M68K) { GPUWriteLong(address, v, who); }

// The eight long registers sit four bytes apart from $F02100. A write to the G_REMAIN address
// lands in gpu_div_control, while a read returns gpu_remain.
constexpr uint32_t G_FLAGS = 0xF02100, G_MTXC = 0xF02104, G_MTXA = 0xF02108, G_END = 0xF0210C, G_PC = 0xF02110,
                   G_CTRL = 0xF02114, G_HIDATA = 0xF02118, G_REMAIN = 0xF0211C;

class GpuTest : public RiscTest
{
protected:
    // A running GPU with a stack in local RAM.
    void Run()
    {
        // GO is set directly rather than through G_CTRL, so no start is reported and no interrupt
        // check runs. The r31 stack at $F03F00 gives entry room to push a return address. PC
        // $F03200 lets a test tell "not taken" apart from an entry at $F03000 plus 16 bytes per
        // line.
        gpu_control |= GPU_CTRL_GO;
        gpu_reg_bank_0[31] = 0xF03F00;
        gpu_pc = 0xF03200;
    }
};

TEST_F(GpuTest, ResetValues)
{
    // Bank 1 is dirtied and made current before reset, so the checks below show that reset both
    // clears bank 1 and points gpu_reg back at bank 0.
    gpu_reg_bank_1[4] = 9;
    gpu_flags = RISC_FLAG_REGPAGE;
    GPUUpdateRegisterBanks();
    GPUReset();
    // After reset the control register reads 0x2800 with GO clear, which is why GPUIsRunning is 0
    // below.
    EXPECT_EQ(GpuReg(G_CTRL), 0x00002800u);
    EXPECT_EQ(GpuReg(G_PC), 0xF03000u);
    EXPECT_EQ(GpuReg(G_END), 0xFFFFFFFFu);
    for (uint32_t a : {G_FLAGS, G_MTXC, G_MTXA, G_HIDATA, G_REMAIN})
        EXPECT_EQ(GpuReg(a), 0u) << std::hex << a;
    EXPECT_EQ(gpu_div_control, 0u);
    EXPECT_EQ(gpu_acc, 0u);
    // Compares the pointers, not the contents: the current bank must be bank 0 itself.
    EXPECT_EQ(gpu_reg, gpu_reg_bank_0);
    EXPECT_EQ(gpu_reg_bank_1[4], 0u);
    EXPECT_EQ(GPUIsRunning(), 0);
}

TEST_F(GpuTest, ResetFillsLocalRamFromTheGeneratorLowByteFirst)
{
    // Reset fills local RAM with successive xorshift outputs, one per long, stored little-endian
    // so byte o holds the low byte. Afterwards the generator continues from the last value, so
    // reset consumes exactly GPU_RAM_SIZE/4 outputs.
    JaguarSeedPRNG(0x13579BDF);
    GPUReset();
    uint32_t x = 0x13579BDF;
    for (uint32_t o = 0; o < GPU_RAM_SIZE; o += 4) {
        x = RefXorshift(x);
        ASSERT_EQ(gpu_ram_8[o], (uint8_t)x) << o;
        ASSERT_EQ(GetLE32(gpu_ram_8 + o), x) << o;
    }
    EXPECT_EQ(JaguarRand(), RefXorshift(x));
}

TEST_F(GpuTest, LongRegisterWrites)
{
    struct Case { uint32_t address, value, want; uint32_t *global; };
    // G_MTXA keeps only (value & 0xFFC) inside local RAM. 0x12345678 gives $F03678, and all ones
    // gives $F03FFC, the last long.
    const Case cases[] = {
        {G_MTXC, 0xFFFFFFFF, 0xFFFFFFFF, &gpu_matrix_control},
        {G_MTXA, 0x12345678, 0xF03678, &gpu_pointer_to_matrix},
        {G_MTXA, 0xFFFFFFFF, 0xF03FFC, &gpu_pointer_to_matrix},
        {G_END, 5, 5, &gpu_data_organization},
        {G_PC, 0xF03100, 0xF03100, &gpu_pc},
        {G_HIDATA, 0xDEADBEEF, 0xDEADBEEF, &gpu_hidata},
        {G_REMAIN, 3, 3, &gpu_div_control},  // the write side is G_DIVCTRL
    };
    for (const Case &c : cases) {
        // Each case starts from reset, so the expected value depends only on that one write.
        GPUReset();
        SetGpuReg(c.address, c.value);
        EXPECT_EQ(*c.global, c.want) << std::hex << c.address;
    }
    // The write to this address went to gpu_div_control, so the read still shows gpu_remain, which
    // is zero after reset.
    EXPECT_EQ(GpuReg(G_REMAIN), 0u);  // reads G_REMAIN, not G_DIVCTRL
    gpu_remain = 0x44;
    EXPECT_EQ(GpuReg(G_REMAIN), 0x44u);
}

TEST_F(GpuTest, ProgramCounterWritesAndStartsAreReportedToTheWatchdog)
{
    // Every PC write is reported, even one outside local RAM. Tracing the count: this write makes
    // it 1, the next PC write makes it 2, and GO from a stopped GPU makes it 3, reporting the
    // current PC.
    SetGpuReg(G_PC, 0x00123456);
    EXPECT_EQ(crashDetectGPUGoCalls, 1u);
    EXPECT_EQ(crashDetectLastGPUGo, 0x00123456u);
    SetGpuReg(G_PC, 0xF03010);
    SetGpuReg(G_CTRL, GPU_CTRL_GO);
    EXPECT_EQ(crashDetectGPUGoCalls, 3u);
    EXPECT_EQ(crashDetectLastGPUGo, 0xF03010u);
    SetGpuReg(G_CTRL, GPU_CTRL_GO);  // already running: no new start
    EXPECT_EQ(crashDetectGPUGoCalls, 3u);
}

// Byte, word and unaligned accesses to the register block.
struct GpuPartialWrite
{
    // Chooses which of GPUWriteByte, GPUWriteWord or GPUWriteLong the loop calls.
    char size;  // 'b', 'w' or 'l'
    uint32_t address, value;
    uint32_t *global;
    uint32_t want;
};

TEST_F(GpuTest, ByteWordAndUnalignedRegisterWrites)
{
    // Byte lanes are big-endian: base+0 is bits 31-24 and base+3 is bits 7-0. A word at +0 fills
    // the upper half and a word at +2 the lower half. Partial writes merge into the current value,
    // so writing byte $F0210F as 0 leaves 0xFFFFFF00 in the all-ones G_END. Odd words and longs
    // that are not on a multiple of 4 change nothing.
    const GpuPartialWrite cases[] = {
        {'b', 0xF0211F, 0x01, &gpu_div_control, 0x00000001},
        {'b', 0xF0211C, 0x80, &gpu_div_control, 0x80000000},
        {'w', 0xF0211C, 0x1234, &gpu_div_control, 0x12340000},
        {'w', 0xF0211E, 0x5678, &gpu_div_control, 0x00005678},
        {'w', 0xF0211F, 0xFFFF, &gpu_div_control, 0},         // ignored
        {'w', 0xF02105, 0xFFFF, &gpu_matrix_control, 0},      // odd word: ignored
        {'w', 0xF02104, 0xABCD, &gpu_matrix_control, 0xABCD0000},
        {'w', 0xF02106, 0xABCD, &gpu_matrix_control, 0x0000ABCD},
        {'b', 0xF02104, 0x5A, &gpu_matrix_control, 0x5A000000},
        {'b', 0xF02107, 0x5A, &gpu_matrix_control, 0x0000005A},
        {'w', 0xF0210A, 0x0123, &gpu_pointer_to_matrix, 0xF03120},  // through the G_MTXA rule
        {'b', 0xF0210F, 0x00, &gpu_data_organization, 0xFFFFFF00},
        {'l', 0xF02106, 0xFFFFFFFF, &gpu_matrix_control, 0},  // unaligned long: ignored
        {'l', 0xF0210D, 0, &gpu_data_organization, 0xFFFFFFFF},
    };
    for (const GpuPartialWrite &c : cases) {
        // Labels each failure with its size letter and hex address, because the loop reuses one
        // set of checks.
        SCOPED_TRACE(testing::Message() << c.size << " $" << std::hex << c.address);
        GPUReset();
        if (c.size == 'b')
            GPUWriteByte(c.address, (uint8_t)c.value, WHO_M68K);
        else if (c.size == 'w')
            GPUWriteWord(c.address, (uint16_t)c.value, WHO_M68K);
        else
            GPUWriteLong(c.address, c.value, WHO_M68K);
        EXPECT_EQ(*c.global, c.want);
    }
}

TEST_F(GpuTest, ByteWordAndUnalignedRegisterReads)
{
    // Distinct bytes in gpu_remain and gpu_control show which lane each narrow read returns.
    gpu_remain = 0x11223344;
    gpu_control = 0x00A52800;
    // tomRam8 is indexed from $F00000, so 0x2120 is the byte at $F02120.
    tomRam8[0x2120] = 0x77;  // the byte after the register block, on the bus
    EXPECT_EQ(GPUReadWord(0xF0211E, WHO_M68K), 0x3344);
    EXPECT_EQ(GPUReadWord(0xF0211C, WHO_M68K), 0x1122);
    const uint8_t lanes[4] = {0x00, 0xA5, 0x28, 0x00};
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(GPUReadByte(0xF02114 + i, WHO_M68K), lanes[i]) << i;
    // An odd word read is built from two byte reads. At $F0211F the high byte is gpu_remain's last
    // byte (0x44) and the low byte comes from the bus (0x77).
    EXPECT_EQ(GPUReadWord(0xF02115, WHO_M68K), 0xA528);   // odd: two bytes by the byte rule
    EXPECT_EQ(GPUReadWord(0xF02117, WHO_M68K), 0x0000);   // second byte from G_HIDATA
    EXPECT_EQ(GPUReadWord(0xF0211F, WHO_M68K), 0x4477);   // second byte from the bus
    // Unaligned long reads of the register block return 0.
    EXPECT_EQ(GPUReadLong(0xF02101, WHO_M68K), 0u);
    EXPECT_EQ(GPUReadLong(0xF02116, WHO_M68K), 0u);
}

TEST_F(GpuTest, BankWindowIsSeenByLongReadsOnly)
{
    // Distinct values per bank show which bank each window long reads. The first 32 longs map to
    // bank 0 and the next 32 to bank 1, whatever bank gpu_reg selects.
    for (uint32_t i = 0; i < 32; i++) {
        gpu_reg_bank_0[i] = 0x10000000u + i;
        gpu_reg_bank_1[i] = 0x20000000u + i;
    }
    EXPECT_EQ(GPUReadLong(0xF02000, WHO_GPU), 0x10000000u);
    EXPECT_EQ(GPUReadLong(0xF02014, WHO_GPU), 0x10000005u);
    EXPECT_EQ(GPUReadLong(0xF0207C, WHO_GPU), 0x1000001Fu);
    EXPECT_EQ(GPUReadLong(0xF02080, WHO_GPU), 0x20000000u);
    EXPECT_EQ(GPUReadLong(0xF020FC, WHO_GPU), 0x2000001Fu);
    // Word reads go to the bus (TOM's image) instead.
    SetBE16(tomRam8 + 0x2014, 0xBEEF);
    EXPECT_EQ(GPUReadWord(0xF02014, WHO_GPU), 0xBEEF);
}

TEST_F(GpuTest, LocalRamAccess)
{
    // Local RAM longs are big-endian at any byte address: 0x11 lands at byte 1 and 0x44 at byte 4.
    GPUWriteLong(0xF03001, 0x11223344, WHO_GPU);  // no alignment
    EXPECT_EQ(gpu_ram_8[1], 0x11);
    EXPECT_EQ(gpu_ram_8[4], 0x44);
    EXPECT_EQ(GPUReadLong(0xF03001, WHO_GPU), 0x11223344u);
    EXPECT_EQ(GPUReadWord(0xF03002, WHO_GPU), 0x2233);
    GPUWriteByte(0xF03FFF, 0xAB, WHO_M68K);
    EXPECT_EQ(GPUReadByte(0xF03FFF, WHO_M68K), 0xAB);
    GPUWriteWord(0xF03FFE, 0xC0DE, WHO_M68K);
    EXPECT_EQ(GPUReadLong(0xF03FFC, WHO_M68K) & 0xFFFF, 0xC0DEu);

    // Nothing reaches past the end of the array.
    std::vector<uint8_t> before(gpu_ram_8, gpu_ram_8 + GPU_RAM_SIZE);
    // This word would cover $F03FFF and $F04000, so it is dropped and local RAM stays unchanged.
    GPUWriteWord(0xF03FFF, 0x1234, WHO_M68K);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), gpu_ram_8));
    // Not local as a long: the bus splits it into words, TOM hands them back,
    // and the word at $F03FFF is dropped.
    GPUWriteLong(0xF03FFD, 0x55667788, WHO_GPU);
    // Only the first word, 0x5566, lands, in bytes FFD and FFE; 0x7788 reaches no local byte.
    before[0xFFD] = 0x55;
    before[0xFFE] = 0x66;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), gpu_ram_8));
}

TEST_F(GpuTest, WordReadOfTheLastByteTakesItsPartnerFromTheBus)
{
    gpu_ram_8[GPU_RAM_SIZE - 1] = 0x12;
    // A sentinel, so the check below proves that the bus read recorded the GPU as requester.
    tomLastRequester = 0xEE;
    // $F04000 lies in TOM space beyond its 16 KB image, which repeats there
    // for reads: the partner is TOM's byte 0, MEMCON1's high byte.
    tomRam8[0] = 0x34;
    EXPECT_EQ(GPUReadWord(0xF03FFF, WHO_GPU), 0x1234);
    EXPECT_EQ(tomLastRequester, (uint32_t)WHO_GPU);
}

// ---------------------------------------------------------------------------
// G_FLAGS

TEST_F(GpuTest, FlagsWriteCannotSetImask)
{
    // Writing IMASK as 1 cannot set it. When it is already set, writing 1 keeps it and writing 0
    // clears it, so a write can only take IMASK from 1 to 0.
    SetGpuReg(G_FLAGS, RISC_FLAG_IMASK);
    EXPECT_EQ(GpuReg(G_FLAGS) & RISC_FLAG_IMASK, 0u);
    gpu_flags = RISC_FLAG_IMASK;
    SetGpuReg(G_FLAGS, RISC_FLAG_IMASK);
    EXPECT_EQ(GpuReg(G_FLAGS) & RISC_FLAG_IMASK, (uint32_t)RISC_FLAG_IMASK);  // kept while written as 1
    SetGpuReg(G_FLAGS, 0);
    EXPECT_EQ(GpuReg(G_FLAGS) & RISC_FLAG_IMASK, 0u);
}

TEST_F(GpuTest, FlagBytesAreSplitOnWriteAndMergedOnRead)
{
    // Bits 0-2 are split into the Z, C and N flag bytes. After Z and N are cleared, the merged
    // read shows only C.
    SetGpuReg(G_FLAGS, 0x7);
    EXPECT_EQ(gpu_flag_z, 1);
    EXPECT_EQ(gpu_flag_c, 1);
    EXPECT_EQ(gpu_flag_n, 1);
    gpu_flag_z = 0;
    gpu_flag_n = 0;
    EXPECT_EQ(GpuReg(G_FLAGS), (uint32_t)RISC_FLAG_C);
    gpu_flag_n = 5;  // any non-zero byte reads as a set flag
    EXPECT_EQ(GpuReg(G_FLAGS), (uint32_t)(RISC_FLAG_C | RISC_FLAG_N));
    // The read also brings the non-zero byte back to 1.
    EXPECT_EQ(gpu_flag_n, 1);
}

TEST_F(GpuTest, ClearBitsClearLatchesAndReadAsZero)
{
    struct Case { uint32_t clears, latchesLeft; };
    // Flag bits 9+n clear control latch bit 6+n. For example, 0x2000 (bit 13) clears 0x400,
    // leaving 0x3C0, and 0x3E00 clears all five latches.
    const Case cases[] = {{0x3E00, 0}, {0x0400, 0x7C0 & ~0x080u}, {0x2000, 0x3C0}, {0x0200, 0x780}};
    for (const Case &c : cases) {
        // The reset control value with all five latches, bits 6-10, set.
        gpu_control = 0x2800 | 0x7C0;
        SetGpuReg(G_FLAGS, c.clears | RISC_FLAG_REGPAGE);
        EXPECT_EQ(gpu_control & 0x7C0, c.latchesLeft) << std::hex << c.clears;
        // The clear bits are kept in gpu_flags but read back as zero; only REGPAGE shows.
        EXPECT_EQ(GpuReg(G_FLAGS), (uint32_t)RISC_FLAG_REGPAGE) << std::hex << c.clears;
        EXPECT_EQ(gpu_flags & 0x3E00, c.clears);  // stored
    }
}

TEST_F(GpuTest, RegpageSwitchesAtOnceForOutsideWritesAndLaterForTheGpu)
{
    // An outside write switches gpu_reg at once and leaves no delay count. A GPU write sets the
    // count to 2 and keeps bank 0 until GPUUpdateRegisterBanks runs.
    SetGpuReg(G_FLAGS, RISC_FLAG_REGPAGE);
    EXPECT_EQ(gpu_reg, gpu_reg_bank_1);
    EXPECT_EQ(gpuFlagsRetireDelay, 0);

    GPUReset();
    SetGpuReg(G_FLAGS, RISC_FLAG_REGPAGE, WHO_GPU);
    EXPECT_EQ(gpu_reg, gpu_reg_bank_0);  // the next instruction still uses bank 0
    EXPECT_EQ(gpuFlagsRetireDelay, 2);
    GPUUpdateRegisterBanks();  // what the loop does when the count runs out
    EXPECT_EQ(gpu_reg, gpu_reg_bank_1);
}

TEST_F(GpuTest, ClearingImaskTakesAPendingInterruptForOutsideWritesOnly)
{
    for (uint32_t who : {(uint32_t)WHO_M68K, (uint32_t)WHO_GPU}) {
        SCOPED_TRACE(who);
        GPUReset();
        Run();
        gpu_flags = RISC_FLAG_IMASK | 0x020;  // line 1 enabled, masked
        // IMASK is set, so raising the line latches it but moves no PC.
        GPUSetIRQLine(1, 1);
        EXPECT_EQ(gpu_pc, 0xF03200u);
        SetGpuReg(G_FLAGS, 0x020, who);
        if (who == WHO_M68K) {
            EXPECT_EQ(gpu_pc, 0xF03010u);
        } else {
            EXPECT_EQ(gpu_pc, 0xF03200u);  // waits for the write to take effect
            EXPECT_EQ(gpuFlagsIRQPending, 1);
            GPUHandleIRQs();               // the check is held off meanwhile
            EXPECT_EQ(gpu_pc, 0xF03200u);
        }
    }
}

// ---------------------------------------------------------------------------
// G_CTRL

TEST_F(GpuTest, ControlWriteOfAllOnesKeepsOnlyStoredBits)
{
    // A non-zero slice shows that starting the GPU ends the 68000's slice.
    regs.sliceRemaining = 500;
    SetGpuReg(G_CTRL, 0xFFFFFFFF);  // TOM's GPU source is disabled
    EXPECT_EQ(GpuReg(G_CTRL), 0xFFFF2839u);
    EXPECT_EQ(checkForIRQToHandle, 0);
    EXPECT_EQ(gpu_releaseTimeSlice_flag, 0);
    EXPECT_EQ(regs.sliceRemaining, 0);  // running now: the 68000 yields

    gpu_control = 0x2800 | 0x7C0;
    SetGpuReg(G_CTRL, 0);
    // Tracing the merge: 0x2800 | 0x7C0 written with 0 keeps 0x2000 and 0x7C0 and drops bit 11,
    // giving 0x27C0.
    EXPECT_EQ(GpuReg(G_CTRL), 0x27C0u);  // latches and bits 12-15 kept, BUS_HOG from the value
}

TEST_F(GpuTest, CpuInterruptRequest)
{
    // Each case gives the requester, whether TOM's GPU source is enabled, whether the 68000 is
    // stopped, the video standard, and whether the interrupt is scheduled or raised at once.
    struct Case
    {
        const char *name;
        uint32_t who;
        bool enabled, stopped, ntsc;
        bool scheduled, immediate;
    };
    const Case cases[] = {
        {"68000, enabled", WHO_M68K, true, false, true, false, true},
        {"GPU, enabled", WHO_GPU, true, false, true, true, false},
        {"GPU, enabled, PAL", WHO_GPU, true, false, false, true, false},
        {"GPU, 68000 stopped", WHO_GPU, true, true, true, false, true},
        {"68000, disabled", WHO_M68K, false, false, true, false, false},
        {"GPU, disabled", WHO_GPU, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetNeighbours();
        GPUReset();
        cxs.ntsc = c.ntsc;
        SetTomEnables(c.enabled ? 0x02 : 0);
        regs.haltedByStop = c.stopped;
        // Mask 7 shows that a stopped 68000 still records level 2 in irqLevel.
        regs.irqMask = 7;  // a stopped 68000 notes the level without taking it
        // Fixed slice counters make the scheduled callback time reproducible for the NTSC and PAL
        // comparisons.
        gpuExecSliceBudget = 100;
        gpuExecSliceRemaining = 40;
        SetGpuReg(G_CTRL, GPU_CTRL_CPUINT, c.who);

        // Returns -1 when no GPUCPUINTCallback is pending; GPU writes to a running 68000 are
        // delivered later through this callback.
        double t = GetCallbackTime(GPUCPUINTCallback, EVENT_MAIN);
        if (c.scheduled)
            EXPECT_NEAR(t, 160 * (c.ntsc ? 0.03760684198 : 0.03760260812), 1e-9);
        else
            EXPECT_EQ(t, -1.0);
        // A stopped 68000 records the level in regs.irqLevel; a running one is signalled through
        // checkForIRQToHandle and IRQLevelToHandle.
        bool raised = c.stopped ? regs.irqLevel == 2 : (checkForIRQToHandle && IRQLevelToHandle == 2);
        EXPECT_EQ(raised, c.immediate);
        EXPECT_EQ(gpu_releaseTimeSlice_flag, c.enabled ? 1 : 0);
        // 0x2800 written with CPUINT alone reads back 0x2000, because bit 11 follows the value and
        // the strobe is dropped.
        EXPECT_EQ(GpuReg(G_CTRL), 0x2000u);  // CPUINT is never stored; BUS_HOG follows the value
    }
}

TEST_F(GpuTest, ForceInterruptZero)
{
    // Stopped: no latch, but the other processors are told to yield.
    regs.sliceRemaining = 500;
    SetGpuReg(G_CTRL, GPU_CTRL_FORCEINT0);
    EXPECT_EQ(gpu_control & 0x40, 0u);
    EXPECT_EQ(regs.sliceRemaining, 0);
    EXPECT_EQ(dsp_releaseTimeSlice_flag, 1);

    // Running with line 0 enabled: taken at once.
    Run();
    gpu_flags = 0x010;
    SetGpuReg(G_CTRL, GPU_CTRL_GO | GPU_CTRL_FORCEINT0);
    EXPECT_EQ(gpu_pc, 0xF03000u);
    EXPECT_NE(gpu_control & 0x40, 0u);
    EXPECT_EQ(gpu_control & GPU_CTRL_FORCEINT0, 0u);
}

// ---------------------------------------------------------------------------
// Interrupt lines and entry

TEST_F(GpuTest, RaisedLinesLatchOnlyWhileRunningWithoutSingleStep)
{
    struct Case { uint32_t control; bool latched; };
    const Case cases[] = {
        {0x2800, false},
        {0x2800 | GPU_CTRL_GO | GPU_CTRL_SINGLE_STEP, false},
        {0x2800 | GPU_CTRL_GO, true},
    };
    for (const Case &c : cases) {
        gpu_control = c.control;
        gpu_flags = RISC_FLAG_IMASK;  // nothing is taken
        // Capture needs GO with single-step clear, matching the latch results in the table.
        EXPECT_EQ(GPUCanCaptureIRQ(), c.latched ? 1 : 0);
        GPUSetIRQLine(2, 1);
        EXPECT_EQ((gpu_control & 0x100) != 0, c.latched) << std::hex << c.control;
        GPUSetIRQLine(2, 0);
        EXPECT_EQ(gpu_control & 0x100, 0u);
    }
    uint32_t before = gpu_control;
    // Line numbers outside the valid range change no control bit.
    for (int line : {-1, 5, 31, 1000})
        GPUSetIRQLine(line, 1);
    EXPECT_EQ(gpu_control, before);
}

TEST_F(GpuTest, HighestPendingLineIsTaken)
{
    Run();
    // Both lines are latched while masked. With REGPAGE under IMASK, bank 0 stays current until
    // IMASK is cleared and the banks are recomputed.
    gpu_flags = RISC_FLAG_IMASK | RISC_FLAG_REGPAGE | 0x180;  // lines 3 and 4 enabled
    GPUUpdateRegisterBanks();
    GPUSetIRQLine(3, 1);
    GPUSetIRQLine(4, 1);
    gpu_flags &= ~RISC_FLAG_IMASK;
    GPUUpdateRegisterBanks();
    ASSERT_EQ(gpu_reg, gpu_reg_bank_1);
    GPUHandleIRQs();

    EXPECT_EQ(gpu_pc, 0xF03040u);
    EXPECT_EQ(gpu_reg_bank_0[31], 0xF03EFCu);
    EXPECT_EQ(GetBE32(gpu_ram_8 + 0xEFC), 0xF031FEu);  // address of the next instruction - 2
    EXPECT_EQ(gpu_reg_bank_0[30], 0xF03040u);
    EXPECT_EQ(gpu_reg, gpu_reg_bank_0);
    EXPECT_NE(gpu_flags & RISC_FLAG_IMASK, 0u);
    EXPECT_EQ(gpu_control & 0x600, 0x600u);  // both latches stay until software clears them

    // Masked now: nothing more is taken.
    GPUHandleIRQs();
    EXPECT_EQ(gpu_reg_bank_0[31], 0xF03EFCu);
}

TEST_F(GpuTest, InterruptEntryConditions)
{
    struct Case
    {
        const char *name;
        uint32_t control, flags;
        int32_t retire;
        uint8_t irqPending;
        bool taken;
    };
    const Case cases[] = {
        {"enabled line", GPU_CTRL_GO | 0x100, 0x040, 0, 0, true},
        {"line not enabled", GPU_CTRL_GO | 0x100, 0x020, 0, 0, false},
        {"masked", GPU_CTRL_GO | 0x100, 0x048, 0, 0, false},
        {"stopped", 0x100, 0x040, 0, 0, false},
        {"single-stepping", GPU_CTRL_GO | GPU_CTRL_SINGLE_STEP | 0x100, 0x040, 0, 0, false},
        {"own flags write pending that cleared IMASK", GPU_CTRL_GO | 0x100, 0x040, 2, 1, false},
        {"own flags write pending, IMASK untouched", GPU_CTRL_GO | 0x100, 0x040, 2, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GPUReset();
        Run();
        gpu_control = 0x2800 | c.control;
        gpu_flags = c.flags;
        gpuFlagsRetireDelay = c.retire;
        gpuFlagsIRQPending = c.irqPending;
        GPUHandleIRQs();
        EXPECT_EQ(gpu_pc, c.taken ? 0xF03020u : 0xF03200u);
        if (c.taken) {
            // Taking the interrupt also discards the delay count of the pending flags write.
            EXPECT_EQ(gpuFlagsRetireDelay, 0);
        }
    }
}

TEST_F(GpuTest, InterruptInsideADelaySlotReturnsToTheJumpTarget)
{
    Run();
    gpu_flags = 0x040;
    // Inside a delay slot, the pushed return address is the branch target − 2 ($F0347E) instead of
    // the next PC.
    gpu_in_delay_slot = 1;
    gpu_ds_branch_target = 0xF03480;
    // Raising an enabled, unmasked line on a running GPU enters the interrupt within GPUSetIRQLine
    // itself.
    GPUSetIRQLine(2, 1);
    EXPECT_EQ(gpu_pc, 0xF03020u);
    EXPECT_EQ(GetBE32(gpu_ram_8 + 0xEFC), 0xF0347Eu);
    EXPECT_EQ(gpu_ds_irq_dispatched, 1);
}

// ---------------------------------------------------------------------------
// Debugger accessors and the dump line

TEST_F(GpuTest, DebuggerAccessors)
{
    // GPUSetReg writes the current bank, bank 0 after reset. Indices 32 and above are ignored, and
    // GPUGetReg(32) returns 0.
    GPUSetReg(3, 0x1234);
    EXPECT_EQ(GPUGetReg(3), 0x1234u);
    EXPECT_EQ(gpu_reg_bank_0[3], 0x1234u);
    GPUSetReg(32, 0x5555);
    GPUSetReg(0xFFFFFFFF, 0x5555);
    EXPECT_EQ(GPUGetReg(32), 0u);
    for (uint32_t i = 0; i < 32; i++)
        EXPECT_NE(gpu_reg_bank_0[i], 0x5555u);

    // GPUSetFlags stores the raw word: it neither splits the flag bytes nor selects a bank.
    GPUSetFlags(RISC_FLAG_REGPAGE | 0x7 | 0x080);
    EXPECT_EQ(GPUGetFlags(), (uint32_t)(RISC_FLAG_REGPAGE | 0x7 | 0x080));
    EXPECT_EQ(gpu_flag_z, 0);  // not split
    EXPECT_EQ(gpu_reg, gpu_reg_bank_0);  // no bank selection
    EXPECT_EQ(GPUOPInterruptEnabled(), 1);

    // Unlike a G_PC write, GPUSetPC reports no start to the watchdog.
    GPUSetPC(0xF03456);
    EXPECT_EQ(GPUGetPC(), 0xF03456u);
    EXPECT_EQ(GPUReadPC(), 0xF03456u);
    EXPECT_EQ(crashDetectGPUGoCalls, 0u);
    EXPECT_EQ(GPUGetControl(), 0x2800u);
}

std::string logged;
// Stays -1 until the callback runs, so a missing log call is visible.
int loggedLevel = -1;

// Formats into 512 bytes, which vsnprintf truncates if longer, appends the result to logged, and
// keeps the last level.
void GpuCaptureLog(enum retro_log_level level, const char *fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    logged += line;
    loggedLevel = level;
}

TEST_F(GpuTest, DumpStateLine)
{
    cx_log_cb = GpuCaptureLog;
    logged.clear();
    gpu_control = 0x2801;
    gpu_flags = 0x4008;
    // A null tag prints as an empty tag. running=1 follows control bit 0.
    GPUDumpState("halt");
    GPUDumpState(nullptr);
    // Detaches the capture so later tests do not write into these globals.
    cx_log_cb = nullptr;
    EXPECT_EQ(logged, "[GPU halt] PC=00F03000 ctrl=00002801 flags=00004008 running=1\n"
                      "[GPU ] PC=00F03000 ctrl=00002801 flags=00004008 running=1\n");
    EXPECT_EQ(loggedLevel, RETRO_LOG_INFO);
}

// ---------------------------------------------------------------------------
// Save state

void FillGpuState()
{
    // Gives every field a distinct value so the layout test can find each one. The RAM bytes
    // follow i·13+1 modulo 256.
    for (uint32_t i = 0; i < GPU_RAM_SIZE; i++)
        gpu_ram_8[i] = (uint8_t)(i * 13 + 1);
    gpu_pc = 0xF03ABC;
    gpu_acc = 0xA1A2A3A4;
    gpu_remain = 0xB1B2B3B4;
    gpu_hidata = 0xC1C2C3C4;
    gpu_flags = 0x0000C1F0;
    gpu_matrix_control = 0x0000001F;
    gpu_pointer_to_matrix = 0xF03124;
    gpu_data_organization = 0x00070007;
    gpu_control = 0x000029C1;
    gpu_div_control = 1;
    gpu_flag_z = 1;
    gpu_flag_n = 0;
    gpu_flag_c = 1;
    for (uint32_t i = 0; i < 32; i++) {
        gpu_reg_bank_0[i] = 0x01000000u * i + 0x10;
        gpu_reg_bank_1[i] = 0x00010000u * i + 0x20;
    }
    // Bank 1 current, a retire count of 2 and a pending interrupt together feed the packed bank
    // byte at offset 4395.
    gpu_reg = gpu_reg_bank_1;
    gpu_alternate_reg = gpu_reg_bank_0;
    gpuFlagsRetireDelay = 2;
    gpuFlagsIRQPending = 1;
    gpu_instruction = 0x8C21;
    gpu_opcode_first_parameter = 17;
    gpu_opcode_second_parameter = 30;
    gpu_in_exec = 1;
    gpu_releaseTimeSlice_flag = 1;
}

TEST_F(GpuTest, StateBlockLayout)
{
    FillGpuState();
    // Sixteen 0xEE guard bytes after the block catch any write past GPU_STATE_SIZE.
    std::vector<uint8_t> b(GPU_STATE_SIZE + 16, 0xEE);
    ASSERT_EQ(GPUStateSave(b.data()), (uint32_t)GPU_STATE_SIZE);
    EXPECT_EQ(b[GPU_STATE_SIZE], 0xEE) << "wrote past the block";
    EXPECT_EQ(memcmp(b.data(), gpu_ram_8, GPU_RAM_SIZE), 0);
    struct Field { uint32_t offset, value; };
    // After the RAM come ten little-endian longs from 4096 to 4132, then the flag bytes at
    // 4136-4138. Bank 0 starts at 4139 and bank 1 at 4267, 32 unaligned longs each, followed by
    // the bank byte at 4395 and five longs from 4396.
    const Field fields[] = {
        {4096, 0xF03ABC}, {4100, 0xA1A2A3A4}, {4104, 0xB1B2B3B4}, {4108, 0xC1C2C3C4}, {4112, 0x0000C1F0},
        {4116, 0x1F}, {4120, 0xF03124}, {4124, 0x00070007}, {4128, 0x000029C1}, {4132, 1},
        {4396, 0x8C21}, {4400, 17}, {4404, 30}, {4408, 1}, {4412, 1},
    };
    for (const Field &f : fields)
        EXPECT_EQ(GetLE32(b.data() + f.offset), f.value) << f.offset;
    EXPECT_EQ(b[4136], 1);  // Z
    EXPECT_EQ(b[4137], 0);  // N
    EXPECT_EQ(b[4138], 1);  // C
    for (uint32_t i = 0; i < 32; i++) {
        EXPECT_EQ(GetLE32(b.data() + 4139 + 4 * i), 0x01000000u * i + 0x10) << i;
        EXPECT_EQ(GetLE32(b.data() + 4267 + 4 * i), 0x00010000u * i + 0x20) << i;
    }
    // Bit 0 marks bank 1 as current, bits 1-2 hold the retire count and bit 3 the pending
    // interrupt: 1 | 2<<1 | 8 = 13.
    EXPECT_EQ(b[4395], 1 | (2 << 1) | 8);
}

TEST_F(GpuTest, StateRoundTripIsByteIdentical)
{
    FillGpuState();
    // Loading forces gpu_in_exec to 0, so a saved 1 would make the two blocks differ.
    gpu_in_exec = 0;  // states are taken between execution calls
    std::vector<uint8_t> first(GPU_STATE_SIZE), second(GPU_STATE_SIZE);
    GPUStateSave(first.data());
    GPUReset();
    ASSERT_EQ(GPUStateLoad(first.data()), (uint32_t)GPU_STATE_SIZE);
    GPUStateSave(second.data());
    EXPECT_EQ(first, second);
    EXPECT_EQ(gpu_reg, gpu_reg_bank_1);
    EXPECT_EQ(gpu_alternate_reg, gpu_reg_bank_0);
}

TEST_F(GpuTest, StateLoadClearsTheNestingCounter)
{
    // A count saved as non-zero would refuse every later catch-up.
    FillGpuState();
    std::vector<uint8_t> b(GPU_STATE_SIZE);
    GPUStateSave(b.data());
    ASSERT_EQ(GetLE32(b.data() + 4408), 1u);
    // The release flag is restored as saved, while the nesting counter is not.
    GPUStateLoad(b.data());
    EXPECT_EQ(gpu_in_exec, 0);
    EXPECT_EQ(gpu_releaseTimeSlice_flag, 1);
}

TEST_F(GpuTest, StateLoadTakesBanksAndRetirementFromTheBankByte)
{
    struct Case
    {
        uint8_t bits;
        uint32_t flags;
        bool bank1;
        int32_t retire;
        uint8_t irqPending;
    };
    // Bank selection comes from the byte, not from G_FLAGS. A count of 3 is clamped to 2, as in
    // 0x06 (bits 1-2 = 3). The pending bit is dropped when there is no count, as in 0x08, and bits
    // 4-7 are ignored, so 0xF3 gives bank 1 with a count of 1.
    const Case cases[] = {
        {0x00, RISC_FLAG_REGPAGE | RISC_FLAG_IMASK, false, 0, 0},  // REGPAGE under IMASK: bank 0
        {0x01, 0, true, 0, 0},                                     // the byte wins over G_FLAGS
        {0x06, 0, false, 2, 0},                                    // a saved count of 3 becomes 2
        {0x0C, 0, false, 2, 1},
        {0x08, 0, false, 0, 0},                                    // no count: nothing pending
        {0xF3, 0, true, 1, 0},                                     // stray high bits ignored
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.bits);
        std::vector<uint8_t> b(GPU_STATE_SIZE, 0);
        // G_FLAGS lives at offset 4112; it is loaded unchanged whatever the bank byte says.
        PutLE32(b.data() + 4112, c.flags);
        b[4395] = c.bits;
        GPUStateLoad(b.data());
        EXPECT_EQ(gpu_reg, c.bank1 ? gpu_reg_bank_1 : gpu_reg_bank_0);
        EXPECT_EQ(gpu_alternate_reg, c.bank1 ? gpu_reg_bank_0 : gpu_reg_bank_1);
        EXPECT_EQ(gpuFlagsRetireDelay, c.retire);
        EXPECT_EQ(gpuFlagsIRQPending, c.irqPending);
        EXPECT_EQ(gpu_flags, c.flags);
    }
}

TEST_F(GpuTest, StateLoadKeepsFieldsInRange)
{
    // An all-0xFF block checks the clamping: the parameters stay below 32 and the flag bytes come
    // back as 1. executeOpcode then indexes registers only inside the bank.
    std::vector<uint8_t> b(GPU_STATE_SIZE, 0xFF);
    GPUStateLoad(b.data());
    EXPECT_LT(gpu_opcode_first_parameter, 32u);
    EXPECT_LT(gpu_opcode_second_parameter, 32u);
    EXPECT_EQ(gpu_flag_z, 1);
    EXPECT_EQ(gpu_flag_n, 1);
    EXPECT_EQ(gpu_flag_c, 1);
    executeOpcode(0);  // must stay inside the bank
}

}  // namespace
