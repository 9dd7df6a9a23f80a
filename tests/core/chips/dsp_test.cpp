// The DSP as a chip: reset values, local RAM and register access, the flags
// and control registers, the silent-DSP watchdog, the stale-word rule, the
// main-RAM snapshot, interrupt lines and entry, accessors and the state block.
#include "tests/core/chips/risc_fixture.h"
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <vector>

using namespace risctest;

namespace {

// Control-register addresses, four bytes apart from $F1A100. At D_REMAIN a read gives dsp_remain,
// while a write goes to dsp_div_control, as LongRegisterWrites checks.
constexpr uint32_t D_FLAGS = 0xF1A100, D_MTXC = 0xF1A104, D_MTXA = 0xF1A108, D_END = 0xF1A10C, D_PC = 0xF1A110,
                   D_CTRL = 0xF1A114, D_MOD = 0xF1A118, D_REMAIN = 0xF1A11C, D_MACHI = 0xF1A120;

// The DSP's own long read (no watchdog, no stale-word rule).
uint32_t Reg(uint32_t address) { return DSPReadLong(address, WHO_DSP); }
// Writes come from the 68000 unless told otherwise. Who writes matters: a 68000 start of the DSP
// yields its time slice, and a 68000 REGPAGE write switches banks at once.
void SetReg(uint32_t address, uint32_t v, uint32_t who = WHO_M68K) { DSPWriteLong(address, v, who); }

// The 68000 reading the low half of D_CTRL, as JERRY forwards it.
uint16_t PollControl() { return DSPReadWord(D_CTRL + 2, WHO_M68K); }

// Tests that loop over cases call DSPReset themselves, so that no case inherits an earlier case's
// registers.
class DspTest : public RiscTest
{
protected:
    // Sets the DSP running by assigning the globals directly rather than writing D_CTRL, so no
    // time-slice release or pipeline reset happens. The PC of $F1B400 is what interrupt tests
    // compare against when no entry is taken. With R31 at $F1C800, a taken entry pushes the return
    // address at $F1C7FC.
    void Run()
    {
        dsp_control |= DSP_CTRL_GO;
        dsp_reg_bank_0[31] = 0xF1C800;
        dsp_pc = 0xF1B400;
    }
};

TEST_F(DspTest, ResetValues)
{
    // Dirties a bank-1 register, the accumulator and local RAM first, so the checks prove that
    // DSPReset clears them rather than finding them already zero.
    dsp_reg_bank_1[2] = 5;
    dsp_acc = 0x12345;
    dsp_ram_8[100] = 1;
    DSPReset();
    EXPECT_EQ(Reg(D_CTRL), 0x00002000u);
    EXPECT_EQ(Reg(D_FLAGS), 0x00040000u);
    EXPECT_EQ(Reg(D_MOD), 0xFFFFFFFFu);
    EXPECT_EQ(Reg(D_END), 0xFFFFFFFFu);
    EXPECT_EQ(Reg(D_PC), 0xF1B000u);
    for (uint32_t a : {D_MTXC, D_MTXA, D_REMAIN, D_MACHI})
        EXPECT_EQ(Reg(a), 0u) << std::hex << a;
    EXPECT_EQ(dsp_div_control, 0u);
    EXPECT_EQ(dsp_acc, 0u);
    EXPECT_EQ(dsp_reg_bank_1[2], 0u);
    // Bank 0 is the active bank after reset.
    EXPECT_EQ(dsp_reg, dsp_reg_bank_0);
    // With cxs.useBootRom left unset, reset zeroes local RAM; the next test shows the other path.
    for (uint32_t i = 0; i < DSP_RAM_SIZE; i++)
        ASSERT_EQ(dsp_ram_8[i], 0) << i;  // high-level boot: clear
    // The four pipeline pointers start at fetch 3, read 2, exec 1, write 0, and byte 2 of each
    // record holds 0x40. StartingResetsTheLegacyPipelineRecords expects the same values after a
    // start.
    EXPECT_EQ(plPtrFetch, 3);
    EXPECT_EQ(plPtrRead, 2);
    EXPECT_EQ(plPtrExec, 1);
    EXPECT_EQ(plPtrWrite, 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pipeline[i][2], 0x40);
}

TEST_F(DspTest, ResetUnderTheBootRomFillsLocalRamFromTheGenerator)
{
    cxs.useBootRom = 1;
    JaguarSeedPRNG(0x2468ACE1);
    DSPReset();
    uint32_t x = 0x2468ACE1;
    // The loop replays RefXorshift from the same seed, so the first long (offset 0) is the
    // generator's first output after 0x2468ACE1, not the seed itself. Each output is compared as a
    // little-endian long, unlike the big-endian reads used for local RAM elsewhere.
    for (uint32_t o = 0; o < DSP_RAM_SIZE; o += 4) {
        x = RefXorshift(x);
        ASSERT_EQ(GetLE32(dsp_ram_8 + o), x) << o;
    }
}

TEST_F(DspTest, LongRegisterWrites)
{
    // Each case writes a long through the 68000 path and compares the global behind the register.
    // A written value can be stored changed: 0xF1C123 written to D_MTXA is stored as 0xF1B120,
    // long-aligned inside local RAM.
    struct Case { uint32_t address, value, want; uint32_t *global; };
    const Case cases[] = {
        {D_MTXC, 0xFFFFFFFF, 0xFFFFFFFF, &dsp_matrix_control},
        {D_MTXA, 0xF1C123, 0xF1B120, &dsp_pointer_to_matrix},
        {D_END, 0x00070007, 0x00070007, &dsp_data_organization},
        {D_PC, 0xF1B222, 0xF1B222, &dsp_pc},
        {D_MOD, 0xFFFFFF00, 0xFFFFFF00, &dsp_modulo},
        {D_REMAIN, 1, 1, &dsp_div_control},  // the write side is D_DIVCTRL
        {D_MTXC + 2, 0x55, 0x55, &dsp_matrix_control},  // longs are taken at the aligned address
    };
    // Resetting per case matters most for the last case: it writes the same global as the first
    // and must not see that value.
    for (const Case &c : cases) {
        DSPReset();
        SetReg(c.address, c.value);
        EXPECT_EQ(*c.global, c.want) << std::hex << c.address;
    }
    // The stored matrix pointer reads back the same way, both as a long and as the 68000's word
    // read of the low half (0xB120).
    SetReg(D_MTXA, 0xF1C123);
    EXPECT_EQ(Reg(D_MTXA), 0xF1B120u);
    EXPECT_EQ(DSPReadWord(D_MTXA + 2, WHO_M68K), 0xB120);
    // A read of D_REMAIN gives dsp_remain, not the dsp_div_control that the write side sets.
    dsp_remain = 0x99;
    EXPECT_EQ(Reg(D_REMAIN), 0x99u);
}

TEST_F(DspTest, AccumulatorHighBitsReadSignExtended)
{
    struct Case { uint64_t acc; uint32_t want; };
    // D_MACHI gives accumulator bits 32-39, sign-extended from bit 39. For example 0x80FFFFFFFF
    // has top byte 0x80, which is negative, so it reads 0xFFFFFF80. The low 32 bits never show:
    // 0x00FFFFFFFF reads 0.
    const Case cases[] = {
        {0xFF00000000ull, 0xFFFFFFFF}, {0x7F12345678ull, 0x0000007F}, {0x80FFFFFFFFull, 0xFFFFFF80}, {0x00FFFFFFFFull, 0},
    };
    for (const Case &c : cases) {
        dsp_acc = c.acc;
        EXPECT_EQ(Reg(D_MACHI), c.want) << std::hex << c.acc;
        // A long read at D_MACHI+3 is taken at the aligned address, so it gives the same value.
        EXPECT_EQ(Reg(D_MACHI + 3), c.want) << std::hex << c.acc;
    }
}

// One partial-write case: size is 'b' for a byte or 'w' for a word, and want is the whole long
// expected in global.
struct PartialWrite
{
    char size;
    uint32_t address, value;
    uint32_t *global;
    uint32_t want;
};

TEST_F(DspTest, ByteAndWordRegisterWrites)
{
    // Partial writes replace only their own bytes, big-endian. Byte $F1A11D covers bits 16-23, so
    // 0x80 becomes 0x00800000. A word at an odd address acts on the word below it ($F1A107 acts as
    // $F1A106). The D_MOD byte cases start from the reset value 0xFFFFFFFF, so untouched bytes
    // stay 0xFF.
    const PartialWrite cases[] = {
        {'b', 0xF1A11F, 0x01, &dsp_div_control, 0x00000001},
        {'b', 0xF1A11D, 0x80, &dsp_div_control, 0x00800000},
        {'w', 0xF1A11C, 0x1234, &dsp_div_control, 0x12340000},
        {'w', 0xF1A11E, 0x5678, &dsp_div_control, 0x00005678},
        {'w', 0xF1A11F, 0x5678, &dsp_div_control, 0x00005678},  // odd: the word at $F1A11E
        {'w', 0xF1A104, 0xABCD, &dsp_matrix_control, 0xABCD0000},
        {'w', 0xF1A107, 0xABCD, &dsp_matrix_control, 0x0000ABCD},
        {'w', 0xF1A10A, 0xC123, &dsp_pointer_to_matrix, 0xF1B120},
        {'b', 0xF1A11B, 0x00, &dsp_modulo, 0xFFFFFF00},
        {'b', 0xF1A118, 0x0F, &dsp_modulo, 0x0FFFFFFF},
    };
    for (const PartialWrite &c : cases) {
        // Names the size and address in any failure message from this iteration.
        SCOPED_TRACE(testing::Message() << c.size << " $" << std::hex << c.address);
        DSPReset();
        if (c.size == 'b')
            DSPWriteByte(c.address, (uint8_t)c.value, WHO_M68K);
        else
            DSPWriteWord(c.address, (uint16_t)c.value, WHO_M68K);
        EXPECT_EQ(*c.global, c.want);
    }
}

TEST_F(DspTest, ByteAndWordRegisterReads)
{
    dsp_remain = 0x11223344;
    // Bits 9-13 (0x3E00) are set here. The read of byte $F1A102 still gives 0, so those bits do
    // not read back. The 0x08 in the low byte can only come from RISC_FLAG_IMASK, since the rest
    // of that byte is 0.
    dsp_flags = 0x00043E00 | RISC_FLAG_IMASK;
    EXPECT_EQ(DSPReadWord(0xF1A11C, WHO_DSP), 0x1122);
    EXPECT_EQ(DSPReadWord(0xF1A11F, WHO_DSP), 0x3344);
    EXPECT_EQ(DSPReadByte(0xF1A11D, WHO_DSP), 0x22);
    EXPECT_EQ(DSPReadByte(0xF1A102, WHO_DSP), 0x00);  // clear bits read as 0
    EXPECT_EQ(DSPReadByte(0xF1A101, WHO_DSP), 0x04);
    EXPECT_EQ(DSPReadByte(0xF1A103, WHO_DSP), 0x08);
}

TEST_F(DspTest, LocalRamAccess)
{
    // Writes a long at $F1B006, which lands at offset 4, and reads it back through the unaligned
    // address $F1B007.
    DSPWriteLong(0xF1B006, 0x11223344, WHO_DSP);  // long writes are aligned
    EXPECT_EQ(GetBE32(dsp_ram_8 + 4), 0x11223344u);
    EXPECT_EQ(DSPReadLong(0xF1B007, WHO_DSP), 0x11223344u);
    // A 68000 word read at odd $F1B007 returns the word at $F1B006, the low half of that long.
    EXPECT_EQ(DSPReadWord(0xF1B007, WHO_M68K), 0x3344);
    // $F1CFFE is the last word of local RAM, so RAM spans $F1B000 to $F1CFFF, matching the
    // 8192-byte RAM that heads the state block.
    DSPWriteWord(0xF1CFFF, 0xBEEF, WHO_M68K);  // the word at $F1CFFE
    EXPECT_EQ(dsp_ram_8[DSP_RAM_SIZE - 2], 0xBE);
    EXPECT_EQ(dsp_ram_8[DSP_RAM_SIZE - 1], 0xEF);
    DSPWriteByte(0xF1B010, 0x5A, WHO_M68K);
    EXPECT_EQ(DSPReadByte(0xF1B010, WHO_M68K), 0x5A);
    // A long at $F1CFFF aligns down to $F1CFFC and fills the last four bytes; nothing runs past
    // the end of RAM.
    DSPWriteLong(0xF1CFFF, 0xCAFEF00D, WHO_DSP);
    EXPECT_EQ(GetBE32(dsp_ram_8 + DSP_RAM_SIZE - 4), 0xCAFEF00Du);
    EXPECT_EQ(DSPGetRAM(), dsp_ram_8);
}

// ---------------------------------------------------------------------------
// D_FLAGS

TEST_F(DspTest, FlagsWriteRules)
{
    // IMASK cannot be set by a write, while bits 0-2 go into dsp_flag_z, dsp_flag_c and
    // dsp_flag_n, one each.
    SetReg(D_FLAGS, RISC_FLAG_IMASK | 0x7);
    EXPECT_EQ(Reg(D_FLAGS), 0x7u);  // IMASK cannot be set; Z C N from the value
    EXPECT_EQ(dsp_flag_z + dsp_flag_c + dsp_flag_n, 3);

    // Clearing IMASK by a write sets IMASKCleared, the same marker that raising a line sets.
    dsp_flags = RISC_FLAG_IMASK;
    IMASKCleared = 0;
    SetReg(D_FLAGS, 0);
    EXPECT_EQ(Reg(D_FLAGS) & RISC_FLAG_IMASK, 0u);
    EXPECT_EQ(IMASKCleared, 1);

    dsp_control = 0x2000 | 0x7C0 | DSP_CTRL_LATCH5;
    SetReg(D_FLAGS, 0x0400 | 0x20000);  // clear latches of lines 1 and 5
    EXPECT_EQ(dsp_control, 0x2000u | (0x7C0 & ~0x80u));
    EXPECT_EQ(Reg(D_FLAGS), 0x20000u);  // bit 17 reads back, bits 9-13 do not
}

TEST_F(DspTest, RegpageSwitchesAtOnceForTheM68kAndAfterOneInstructionForTheDsp)
{
    // A 68000 write switches banks at once with no delay. A DSP write only sets
    // dspFlagsRetireDelay to 2, and the bank changes on the following DSPUpdateRegisterBanks call.
    SetReg(D_FLAGS, RISC_FLAG_REGPAGE);
    EXPECT_EQ(dsp_reg, dsp_reg_bank_1);
    EXPECT_EQ(dspFlagsRetireDelay, 0);

    DSPReset();
    SetReg(D_FLAGS, RISC_FLAG_REGPAGE, WHO_DSP);
    EXPECT_EQ(dsp_reg, dsp_reg_bank_0);
    EXPECT_EQ(dspFlagsRetireDelay, 2);
    DSPUpdateRegisterBanks();
    EXPECT_EQ(dsp_reg, dsp_reg_bank_1);
}

// ---------------------------------------------------------------------------
// D_CTRL

TEST_F(DspTest, ControlWriteMasks)
{
    // A non-zero slice makes the yield visible as its drop to 0.
    regs.sliceRemaining = 500;
    // An all-ones write reads back as 0xFFFE2839, because the masked bits are dropped. The write
    // starts the DSP, but FORCEINT0 has no effect because the DSP was stopped when the write
    // arrived.
    SetReg(D_CTRL, 0xFFFFFFFF);  // stopped: FORCEINT0 does nothing; sources disabled
    EXPECT_EQ(Reg(D_CTRL), 0xFFFE2839u);
    EXPECT_EQ(regs.sliceRemaining, 0);  // started by the 68000: it yields
    EXPECT_EQ(jerryPendingInterrupt, 0u);

    // The latch bits and bits 12-15 survive a write of 0: 0x2000|0x7C0|0x10000 reads 0x127C0.
    dsp_control = 0x2000 | 0x7C0 | DSP_CTRL_LATCH5;
    SetReg(D_CTRL, 0);
    EXPECT_EQ(Reg(D_CTRL), 0x127C0u);  // latches and bits 12-15 kept
}

TEST_F(DspTest, CpuInterruptGoesThroughJerry)
{
    struct Case { bool jerry, tom, pending, raised; };
    // JERRY's pending bit 2 needs bit 2 in its own mask, and a pending bit also releases the DSP's
    // slice. The 68000 sees level 2 only if TOM's enables have 0x10 as well. CPUINT itself never
    // reads back.
    const Case cases[] = {
        {true, true, true, true}, {true, false, true, false}, {false, true, false, false}, {false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "jerry " << c.jerry << " tom " << c.tom);
        ResetNeighbours();
        DSPReset();
        jerryInterruptMask = c.jerry ? 2 : 0;
        SetTomEnables(c.tom ? 0x10 : 0);
        SetReg(D_CTRL, DSP_CTRL_CPUINT);
        EXPECT_EQ(jerryPendingInterrupt, c.pending ? 2u : 0u);
        EXPECT_EQ(dsp_releaseTimeSlice_flag, c.pending ? 1 : 0);
        EXPECT_EQ(checkForIRQToHandle && IRQLevelToHandle == 2, c.raised);
        EXPECT_EQ(Reg(D_CTRL) & DSP_CTRL_CPUINT, 0u);
    }
}

TEST_F(DspTest, ForceInterruptZeroOnlyWhileRunning)
{
    // While stopped, FORCEINT0 neither sets the line-0 latch nor clears a latch that is already
    // set.
    SetReg(D_CTRL, DSP_CTRL_FORCEINT0);
    EXPECT_EQ(dsp_control & 0x40, 0u);
    EXPECT_EQ(IMASKCleared, 0);

    dsp_control |= 0x40;  // a latch already set stays set
    SetReg(D_CTRL, DSP_CTRL_FORCEINT0);
    EXPECT_NE(dsp_control & 0x40, 0u);

    DSPReset();
    Run();
    regs.sliceRemaining = 500;
    SetReg(D_CTRL, DSP_CTRL_GO | DSP_CTRL_FORCEINT0);
    EXPECT_NE(dsp_control & 0x40, 0u);
    EXPECT_EQ(IMASKCleared, 1);
    EXPECT_EQ(dsp_releaseTimeSlice_flag, 1);
    EXPECT_EQ(regs.sliceRemaining, 0);
    EXPECT_EQ(Reg(D_CTRL) & DSP_CTRL_FORCEINT0, 0u);
}

TEST_F(DspTest, StartingResetsTheLegacyPipelineRecords)
{
    // Pointers, a scoreboard entry and a pipeline byte are dirtied so the reset caused by starting
    // can be seen.
    plPtrFetch = plPtrRead = plPtrExec = plPtrWrite = 9;
    scoreboard[5] = 1;
    pipeline[3][2] = 0;
    SetReg(D_CTRL, DSP_CTRL_GO, WHO_DSP);
    EXPECT_EQ(plPtrFetch, 3);
    EXPECT_EQ(plPtrWrite, 0);
    EXPECT_EQ(scoreboard[5], 0);
    EXPECT_EQ(pipeline[3][2], 0x40);
    EXPECT_EQ(dsp_releaseTimeSlice_flag, 1);

    // A second GO while running leaves plPtrFetch at 9: the reset happens only on the change from
    // stopped to running.
    plPtrFetch = 9;
    SetReg(D_CTRL, DSP_CTRL_GO, WHO_DSP);  // already running
    EXPECT_EQ(plPtrFetch, 9);
}

// ---------------------------------------------------------------------------
// Silent-DSP watchdog and stale words (high-level boot only)

TEST_F(DspTest, WatchdogStopsASilentDspAfter8192Polls)
{
    Run();
    // Polls 1 to 8192 of D_CTRL's low word by the 68000 still see GO. The 8193rd clears GO and
    // resets dspgo_poll_count to 0.
    for (int i = 0; i < 8192; i++)
        ASSERT_EQ(PollControl() & DSP_CTRL_GO, (uint32_t)DSP_CTRL_GO) << i;
    EXPECT_EQ(PollControl() & DSP_CTRL_GO, 0u);  // the 8,193rd
    EXPECT_EQ(dsp_control & DSP_CTRL_GO, 0u);
    EXPECT_EQ(dspgo_poll_count, 0u);
}

TEST_F(DspTest, WatchdogCountRestarts)
{
    struct Case
    {
        const char *name;
        std::function<void()> between;
        bool stopsAtTheEnd;  // after 8,000 more polls
    };
    // Each case makes 1000 polls, performs its action, then 7192 more, 8192 in all, before the
    // final poll. With "nothing", the final poll is the 8193rd and stops the DSP. The byte poll
    // counts as poll 1001, so the stop happens before the final read. A D_CTRL write, a DSP read
    // of D_CTRL, or a poll seen while i2sNonZeroCount is non-zero restarts the count.
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a D_CTRL write", [] { SetReg(D_CTRL, DSP_CTRL_GO); }, false},
        {"a DSP read of D_CTRL", [] { Reg(D_CTRL); }, false},
        {"a sound sample", [] { i2sNonZeroCount = 1; PollControl(); i2sNonZeroCount = 0; }, false},
        {"a byte poll counts too", [] { DSPReadByte(D_CTRL + 3, WHO_M68K); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DSPReset();
        Run();
        for (int i = 0; i < 1000; i++)
            PollControl();
        c.between();
        for (int i = 0; i < 7192; i++)
            PollControl();
        EXPECT_EQ((PollControl() & DSP_CTRL_GO) == 0, c.stopsAtTheEnd);
    }
}

TEST_F(DspTest, WatchdogOnlyUnderTheHighLevelBootAndForThe68000)
{
    Run();
    cxs.useBootRom = 1;
    for (int i = 0; i < 10000; i++)
        PollControl();
    EXPECT_EQ(dsp_control & DSP_CTRL_GO, (uint32_t)DSP_CTRL_GO);
    cxs.useBootRom = 0;
    for (int i = 0; i < 10000; i++)
        DSPReadWord(D_CTRL + 2, WHO_GPU);
    EXPECT_EQ(dsp_control & DSP_CTRL_GO, (uint32_t)DSP_CTRL_GO);
    EXPECT_EQ(dspgo_poll_count, 0u);
}

TEST_F(DspTest, StaleWordRule)
{
    struct Case
    {
        uint32_t address, who;
        bool running, bootRom;
        uint16_t want, left;
    };
    // The 68000 reading a word from $F1B9D0 to $F1B9DE while the DSP is stopped, without the boot
    // ROM, gets 0, and that word is cleared in RAM. A running DSP, the boot ROM, a DSP reader, or
    // an address just outside ($F1B9CE, $F1B9E0) returns 0x1234 and leaves it in place.
    const Case cases[] = {
        {0xF1B9D4, WHO_M68K, false, false, 0, 0},
        {0xF1B9D5, WHO_M68K, false, false, 0, 0},  // the word at $F1B9D4
        {0xF1B9D0, WHO_M68K, false, false, 0, 0},
        {0xF1B9DE, WHO_M68K, false, false, 0, 0},
        {0xF1B9D4, WHO_M68K, true, false, 0x1234, 0x1234},
        {0xF1B9D4, WHO_M68K, false, true, 0x1234, 0x1234},
        {0xF1B9D4, WHO_DSP, false, false, 0x1234, 0x1234},
        {0xF1B9E0, WHO_M68K, false, false, 0x1234, 0x1234},
        {0xF1B9CE, WHO_M68K, false, false, 0x1234, 0x1234},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " who " << c.who << " running " << c.running
                                        << " boot ROM " << c.bootRom);
        DSPReset();
        cxs.useBootRom = c.bootRom;
        // Offset of the aligned word, so an odd address seeds the same word it reads.
        uint32_t o = (c.address & ~1u) - DSP_RAM_BASE;
        SetBE16(dsp_ram_8 + o, 0x1234);
        if (c.running)
            dsp_control |= DSP_CTRL_GO;
        EXPECT_EQ(DSPReadWord(c.address, c.who), c.want);
        EXPECT_EQ(GetBE16(dsp_ram_8 + o), c.left);
    }
}

// ---------------------------------------------------------------------------
// Interrupt lines and entry

TEST_F(DspTest, RaisedLinesLatchEvenWhileStopped)
{
    struct Case { int line; uint32_t bit; };
    const Case cases[] = {{0, 0x40}, {1, 0x80}, {4, 0x400}, {5, 0x10000}, {9, 0x10000}};
    for (const Case &c : cases) {
        DSPReset();
        DSPSetIRQLine(c.line, 1);
        EXPECT_EQ(dsp_control, 0x2000u | c.bit) << c.line;
        EXPECT_EQ(IMASKCleared, 1);
        DSPSetIRQLine(c.line, 0);
        EXPECT_EQ(dsp_control, 0x2000u) << c.line;
    }
    DSPReset();
    DSPSetIRQLine(-1, 1);
    EXPECT_EQ(dsp_control, 0x2000u);
    EXPECT_EQ(IMASKCleared, 0);
}

TEST_F(DspTest, LineFiveWinsAndEntersAtF1B050)
{
    Run();
    dsp_flags = RISC_FLAG_REGPAGE | 0x080 | 0x10000;  // lines 3 and 5 enabled
    DSPUpdateRegisterBanks();
    DSPSetIRQLine(3, 1);
    DSPSetIRQLine(5, 1);
    DSPHandleIRQsNP();
    EXPECT_EQ(dsp_pc, 0xF1B050u);
    EXPECT_EQ(dsp_reg_bank_0[31], 0xF1C7FCu);
    EXPECT_EQ(GetBE32(dsp_ram_8 + 0x17FC), 0xF1B3FEu);
    EXPECT_EQ(dsp_reg_bank_0[30], 0xF1B050u);
    EXPECT_EQ(dsp_reg, dsp_reg_bank_0);
    EXPECT_NE(dsp_flags & RISC_FLAG_IMASK, 0u);
    EXPECT_EQ(dsp_control & 0x10200, 0x10200u);  // latches stay
}

TEST_F(DspTest, InterruptEntryConditions)
{
    struct Case
    {
        const char *name;
        uint32_t control, flags;
        int32_t retire;
        uint8_t imaskCleared;
        bool taken;
    };
    const Case cases[] = {
        {"enabled", DSP_CTRL_GO | 0x100, 0x040, 0, 0, true},
        {"the entry itself does not look at DSPGO", 0x100, 0x040, 0, 0, true},
        {"not enabled", DSP_CTRL_GO | 0x100, 0x020, 0, 0, false},
        {"masked", DSP_CTRL_GO | 0x100, 0x048, 0, 0, false},
        {"own flags write pending with a check due", DSP_CTRL_GO | 0x100, 0x040, 2, 1, false},
        {"own flags write pending, no check due", DSP_CTRL_GO | 0x100, 0x040, 2, 0, true},
        {"line 5 needs bit 16", DSP_CTRL_GO | DSP_CTRL_LATCH5, 0x3F0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DSPReset();
        Run();
        dsp_control = 0x2000 | c.control;
        dsp_flags = c.flags;
        dspFlagsRetireDelay = c.retire;
        IMASKCleared = c.imaskCleared;
        DSPHandleIRQsNP();
        EXPECT_EQ(dsp_pc, c.taken ? 0xF1B020u : 0xF1B400u);
        if (c.taken) {
            EXPECT_EQ(dspFlagsRetireDelay, 0);
        }
    }
}

TEST_F(DspTest, ReturnAddressGoesWhereTheStackPoints)
{
    // Into a register: R31 just above D_MOD.
    Run();
    // R31 minus 4 is D_MOD, so the pushed return address lands in dsp_modulo.
    dsp_reg_bank_0[31] = D_MOD + 4;
    dsp_flags = 0x040;
    DSPSetIRQLine(2, 1);
    DSPHandleIRQsNP();
    EXPECT_EQ(dsp_modulo, 0xF1B3FEu);

    // Onto the bus: main RAM.
    DSPReset();
    Run();
    // 0x1006-4 = 0x1002, and with the low two bits cleared the address is 0x1000. The return
    // address is stored there big-endian in main RAM.
    dsp_reg_bank_0[31] = 0x1006;  // AND NOT 3 after the decrement
    dsp_flags = 0x040;
    DSPSetIRQLine(2, 1);
    DSPHandleIRQsNP();
    EXPECT_EQ(GetBE32(jaguarMainRAM + 0x1000), 0xF1B3FEu);
}

TEST_F(DspTest, Accessors)
{
    DSPSetReg(4, 0x44);
    EXPECT_EQ(DSPGetReg(4), 0x44u);
    // Register 32 is out of range: the write is dropped and the read gives 0.
    DSPSetReg(32, 0x99);
    EXPECT_EQ(DSPGetReg(32), 0u);
    // DSPSetFlags stores the value as given, REGPAGE and Z C N included, yet leaves dsp_flag_z at
    // 0 and bank 0 active.
    DSPSetFlags(RISC_FLAG_REGPAGE | 0x7);
    EXPECT_EQ(DSPGetFlags(), (uint32_t)(RISC_FLAG_REGPAGE | 0x7));
    EXPECT_EQ(dsp_flag_z, 0);
    EXPECT_EQ(dsp_reg, dsp_reg_bank_0);
    DSPSetPC(0xF1B100);
    EXPECT_EQ(DSPGetPC(), 0xF1B100u);
    EXPECT_EQ(DSPGetControl(), 0x2000u);
    EXPECT_EQ(DSPIsRunning(), 0);
}

// ---------------------------------------------------------------------------
// Main-RAM snapshot

class DspSnapshotTest : public TempDirTest
{
protected:
    // Main RAM gets a pattern that also shifts with each 64 KiB block (i>>16), so a shifted or
    // repeated snapshot would differ from it. The flag and variable are cleared on both ends so no
    // test inherits them.
    void SetUp() override
    {
        TempDirTest::SetUp();
        ResetNeighbours();
        DSPInit();
        dspMainRAMSnapshotTaken = 0;
        unsetenv("CX_CDDA_SNAPDIR");
        for (uint32_t i = 0; i < JAG_RAM_SIZE; i++)
            jaguarMainRAM[i] = (uint8_t)(i * 11 + (i >> 16));
    }

    void TearDown() override
    {
        unsetenv("CX_CDDA_SNAPDIR");
        dspMainRAMSnapshotTaken = 0;
        TempDirTest::TearDown();
    }

    std::string File() const { return Path("mixon_mainram.bin"); }
};

TEST_F(DspSnapshotTest, NoVariableNoFile)
{
    // Without the variable, writing 1 to $F1B276 still stores the word but writes no file.
    DSPWriteWord(0xF1B276, 1, WHO_M68K);
    EXPECT_EQ(GetBE16(dsp_ram_8 + 0x276), 1);
    EXPECT_FALSE(Exists(File()));
}

TEST_F(DspSnapshotTest, WrittenOnceWhenTheFlagIsSet)
{
    setenv("CX_CDDA_SNAPDIR", dir.c_str(), 1);
    // Only the value 1 written at $F1B276 triggers the snapshot, and only while
    // dspMainRAMSnapshotTaken is clear. The file holds all of main RAM. After removing it, another
    // trigger writes nothing.
    DSPWriteWord(0xF1B276, 2, WHO_M68K);  // other values and addresses do not trigger
    DSPWriteWord(0xF1B274, 1, WHO_M68K);
    EXPECT_FALSE(Exists(File()));

    DSPWriteWord(0xF1B276, 1, WHO_M68K);
    ASSERT_TRUE(Exists(File()));
    std::string bytes = ReadFile(File());
    ASSERT_EQ(bytes.size(), (size_t)JAG_RAM_SIZE);
    EXPECT_EQ(memcmp(bytes.data(), jaguarMainRAM, JAG_RAM_SIZE), 0);

    std::filesystem::remove(File());
    DSPWriteWord(0xF1B276, 1, WHO_M68K);
    EXPECT_FALSE(Exists(File()));
}

TEST_F(DspSnapshotTest, UnwritableFolderIsSkipped)
{
    std::string missing = dir + "/no/such/folder";
    setenv("CX_CDDA_SNAPDIR", missing.c_str(), 1);
    // With a folder that does not exist, the RAM write still lands and no file appears.
    DSPWriteWord(0xF1B276, 1, WHO_M68K);
    EXPECT_EQ(GetBE16(dsp_ram_8 + 0x276), 1);
    EXPECT_FALSE(Exists(missing + "/mixon_mainram.bin"));
}

// ---------------------------------------------------------------------------
// Save state

void FillDspState()
{
    // Every field gets a distinct value so its place in the state block can be found. dsp_acc uses
    // all 40 bits.
    for (uint32_t i = 0; i < DSP_RAM_SIZE; i++)
        dsp_ram_8[i] = (uint8_t)(i * 7 + 3);
    dsp_pc = 0xF1B2C4;
    dsp_acc = 0xA5A1A2A3A4ull;
    dsp_remain = 0xB1B2B3B4;
    dsp_modulo = 0xFFFF0000;
    dsp_flags = 0x000541F0;
    dsp_matrix_control = 0x13;
    dsp_pointer_to_matrix = 0xF1B444;
    dsp_data_organization = 0x00070007;
    dsp_control = 0x000129C1;
    dsp_div_control = 1;
    dsp_flag_z = 0;
    dsp_flag_n = 1;
    dsp_flag_c = 1;
    for (uint32_t i = 0; i < 32; i++) {
        dsp_reg_bank_0[i] = 0x03000000u * i + 0x30;
        dsp_reg_bank_1[i] = 0x00030000u * i + 0x40;
    }
    // Bank 1 is active with the retire delay at 1, which byte 8495 packs as 1|(1<<1).
    dsp_reg = dsp_reg_bank_1;
    dsp_alternate_reg = dsp_reg_bank_0;
    dspFlagsRetireDelay = 1;
    dsp_opcode_first_parameter = 12;
    dsp_opcode_second_parameter = 29;
    dsp_in_exec = 1;
    dsp_releaseTimeSlice_flag = 1;
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 44; i++)
            pipeline[r][i] = (uint8_t)(r * 44 + i);
    plPtrFetch = 0xF1;
    plPtrRead = 0xF2;
    plPtrExec = 0xF3;
    plPtrWrite = 0xF4;
    for (int i = 0; i < 32; i++)
        scoreboard[i] = (uint8_t)(0x80 + i);
    IMASKCleared = 1;
    prevR1 = 0xC0DEC0DE;
}

TEST_F(DspTest, StateBlockLayout)
{
    FillDspState();
    // The block is checked with 16 spare bytes of 0xEE after it to catch writes past
    // DSP_STATE_SIZE.
    std::vector<uint8_t> b(DSP_STATE_SIZE + 16, 0xEE);
    ASSERT_EQ(DSPStateSave(b.data()), (uint32_t)DSP_STATE_SIZE);
    EXPECT_EQ(b[DSP_STATE_SIZE], 0xEE) << "wrote past the block";
    EXPECT_EQ(memcmp(b.data(), dsp_ram_8, DSP_RAM_SIZE), 0);
    // The layout is local RAM at 0, then the PC at 8192 and the accumulator as a 64-bit
    // little-endian value at 8196. Most fields that follow are little-endian longs, with the Z, N,
    // C bytes at 8236-8238. Bank 0 starts at the unaligned offset 8239 and bank 1 at 8367.
    EXPECT_EQ(GetLE64(b.data() + 8196), 0xA5A1A2A3A4ull);
    struct Field { uint32_t offset, value; };
    const Field fields[] = {
        {8192, 0xF1B2C4}, {8204, 0xB1B2B3B4}, {8208, 0xFFFF0000}, {8212, 0x000541F0}, {8216, 0x13},
        {8220, 0xF1B444}, {8224, 0x00070007}, {8228, 0x000129C1}, {8232, 1}, {8496, 12}, {8500, 29},
        {8504, 1}, {8508, 1}, {8725, 0xC0DEC0DE},
    };
    for (const Field &f : fields)
        EXPECT_EQ(GetLE32(b.data() + f.offset), f.value) << f.offset;
    EXPECT_EQ(b[8236], 0);  // Z
    EXPECT_EQ(b[8237], 1);  // N
    EXPECT_EQ(b[8238], 1);  // C
    for (uint32_t i = 0; i < 32; i++) {
        EXPECT_EQ(GetLE32(b.data() + 8239 + 4 * i), 0x03000000u * i + 0x30) << i;
        EXPECT_EQ(GetLE32(b.data() + 8367 + 4 * i), 0x00030000u * i + 0x40) << i;
    }
    EXPECT_EQ(b[8495], 1 | (1 << 1));
    // The 4×44 pipeline bytes sit at 8512, the pointers at 8688-8691, the scoreboard at 8692,
    // IMASKCleared at 8724 and prevR1 at 8725.
    for (int i = 0; i < 176; i++)
        EXPECT_EQ(b[8512 + i], (uint8_t)i) << i;
    EXPECT_EQ(b[8688], 0xF1);
    EXPECT_EQ(b[8689], 0xF2);
    EXPECT_EQ(b[8690], 0xF3);
    EXPECT_EQ(b[8691], 0xF4);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(b[8692 + i], 0x80 + i) << i;
    EXPECT_EQ(b[8724], 1);
}

TEST_F(DspTest, StateRoundTripIsByteIdentical)
{
    FillDspState();
    // A state load clears dsp_in_exec, so saving it as 0 is what makes the two blocks comparable.
    dsp_in_exec = 0;  // states are taken between execution calls
    std::vector<uint8_t> first(DSP_STATE_SIZE), second(DSP_STATE_SIZE);
    DSPStateSave(first.data());
    // DSPReset between save and load ensures every value in the second block came from the load.
    DSPReset();
    ASSERT_EQ(DSPStateLoad(first.data()), (uint32_t)DSP_STATE_SIZE);
    DSPStateSave(second.data());
    EXPECT_EQ(first, second);
    EXPECT_EQ(dsp_reg, dsp_reg_bank_1);
}

TEST_F(DspTest, StateLoadClearsTheNestingCounter)
{
    // A count saved as non-zero would refuse every later catch-up.
    FillDspState();
    std::vector<uint8_t> b(DSP_STATE_SIZE);
    DSPStateSave(b.data());
    ASSERT_EQ(GetLE32(b.data() + 8504), 1u);
    // The saved 1 at offset 8504 does not survive the load, while the time-slice release flag
    // does.
    DSPStateLoad(b.data());
    EXPECT_EQ(dsp_in_exec, 0);
    EXPECT_EQ(dsp_releaseTimeSlice_flag, 1);
}

TEST_F(DspTest, StateLoadClampsAndTakesTheBankFromItsByte)
{
    struct Case { uint8_t bits; uint32_t flags; bool bank1; int32_t retire; };
    // Bit 0 of byte 8495 picks bank 1, whatever REGPAGE says in D_FLAGS. Bits 1-2 are the retire
    // delay, capped at 2: 0x06>>1 = 3 becomes 2, and 0xFB gives bank 1 with delay 1.
    const Case cases[] = {
        {0x00, RISC_FLAG_REGPAGE, false, 0},  // the byte wins over D_FLAGS
        {0x01, 0, true, 0},
        {0x06, 0, false, 2},  // a saved count of 3 becomes 2
        {0x04, 0, false, 2},
        {0xFB, 0, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.bits);
        std::vector<uint8_t> b(DSP_STATE_SIZE, 0);
        PutLE32(b.data() + 8212, c.flags);
        b[8495] = c.bits;
        DSPStateLoad(b.data());
        EXPECT_EQ(dsp_reg, c.bank1 ? dsp_reg_bank_1 : dsp_reg_bank_0);
        EXPECT_EQ(dsp_alternate_reg, c.bank1 ? dsp_reg_bank_0 : dsp_reg_bank_1);
        EXPECT_EQ(dspFlagsRetireDelay, c.retire);
    }

    // An all-0xFF block limits the accumulator to 40 bits and both opcode parameters to below 32.
    // Opcode 0 then runs with those loaded values.
    std::vector<uint8_t> b(DSP_STATE_SIZE, 0xFF);
    DSPStateLoad(b.data());
    EXPECT_EQ(dsp_acc, 0xFFFFFFFFFFull);  // 40 bits only
    EXPECT_LT(dsp_opcode_first_parameter, 32u);
    EXPECT_LT(dsp_opcode_second_parameter, 32u);
    dsp_executeOpcode(0);
}

}  // namespace
