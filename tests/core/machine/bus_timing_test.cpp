// DRAM bus timing: MEMCON decoding, the charge formulas of each bus master,
// refresh and Object Processor time, and the charges the 68000 accessors make.
#include "machine/bus_arbiter.h"
#include "chips/tom.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from the power-on arbiter at a 100 % 68000 clock, with the long-access flags
// and the no-charge counter cleared and a 1000-cycle slice. Every charge below is therefore read
// as 1000 minus regs.sliceRemaining.
class BusTimingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus_arbiter_init();
        m68kClockScalePct = 100;
        m68kInLongRead = m68kInLongWrite = m68kBusNoCharge = 0;
        M68KResetRiscWordLatch();
        regs.pc = 0x00A00000;
        regs.sliceRemaining = 1000;
    }

    void TearDown() override
    {
        // busArbiter and m68kClockScalePct are globals shared by every test, so they go back to
        // their defaults here; a test that changes them would otherwise leak into the next one.
        bus_arbiter_init();
        m68kClockScalePct = 100;
    }
};

TEST_F(BusTimingTest, InitialValues)
{
    // The arbiter is zeroed before init, so the expected values must come from bus_arbiter_init
    // itself and not from SetUp. They match the MEMCON1 $1861 and MEMCON2 $35CC decodings tested
    // next.
    busArbiter = BusArbiter{};
    bus_arbiter_init();
    EXPECT_EQ(busArbiter.dramCycles, 3);
    EXPECT_EQ(busArbiter.romCycles, 10);
    EXPECT_EQ(busArbiter.refreshCycles, 3);
    EXPECT_EQ(busArbiter.refreshRate, 5);
    EXPECT_EQ(busArbiter.enabled, 0);
    EXPECT_EQ(busArbiter.scale, 1);
    EXPECT_EQ(busArbiter.m68kRemainder, 0u);
    EXPECT_EQ(busArbiter.refreshRemainder, 0u);
    EXPECT_EQ(busArbiter.opSlots, 0u);
    EXPECT_EQ(busArbiter.stallOwed, 0u);
}

TEST_F(BusTimingTest, Memcon1Decoding)
{
    struct Case { uint16_t memcon1; uint8_t dram, rom, refresh; };
    // Only the low byte decodes. Bits 5-6 give DRAM/refresh cycles 0→7/5, 1→7/4, 2→5/4, 3→3/3, and
    // bits 3-4 give ROM cycles 0→10, 1→8, 2→6, 3→5. Bit 7 forces ROM to 2 whatever bits 3-4 hold.
    // For example, $69 = 0110 1001 has bits 5-6 = 3 and bits 3-4 = 1, which gives 3, 8, 3.
    const Case cases[] = {
        {0x1861, 3, 10, 3},  // power-on value
        {0x0000, 7, 10, 5},
        {0x0020, 7, 10, 4},  // bits 5-6 = 1
        {0x0040, 5, 10, 4},  // bits 5-6 = 2
        {0x0060, 3, 10, 3},
        {0x0008, 7, 8, 5},   // bits 3-4 = 1
        {0x0010, 7, 6, 5},
        {0x0018, 7, 5, 5},
        {0x0080, 7, 2, 5},   // bit 7: fast ROM
        {0x0098, 7, 2, 5},
        {0xFFE1, 3, 2, 3},   // the high byte does not matter
        {0x1869, 3, 8, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "MEMCON1 $" << c.memcon1);
        bus_arbiter_update_memcon(c.memcon1);
        EXPECT_EQ(busArbiter.dramCycles, c.dram);
        EXPECT_EQ(busArbiter.romCycles, c.rom);
        EXPECT_EQ(busArbiter.refreshCycles, c.refresh);
    }
}

TEST_F(BusTimingTest, Memcon2Decoding)
{
    struct Case { uint16_t memcon2; uint8_t rate; };
    // The refresh rate is bits 8-11. $35CC gives 5, $F0FF gives 0 because the top nibble is
    // ignored, and $0100 gives 1.
    const Case cases[] = {{0x35CC, 5}, {0x0F00, 15}, {0xF0FF, 0}, {0x0100, 1}};
    for (const Case &c : cases) {
        bus_arbiter_update_memcon2(c.memcon2);
        EXPECT_EQ(busArbiter.refreshRate, c.rate) << std::hex << c.memcon2;
    }
}

TEST_F(BusTimingTest, TomResetAndMemconWritesDriveTheModel)
{
    // Both registers are first set to non-power-on values, so the expectations below pass only if
    // TOMReset pushes its power-on MEMCON values into the arbiter.
    bus_arbiter_update_memcon(0x0000);
    bus_arbiter_update_memcon2(0x0000);
    TOMReset();
    EXPECT_EQ(TOMGetMEMCON1(), 0x1861);
    EXPECT_EQ(TOMGetMEMCON2(), 0x35CC);
    EXPECT_EQ(busArbiter.dramCycles, 3);
    EXPECT_EQ(busArbiter.romCycles, 10);
    EXPECT_EQ(busArbiter.refreshCycles, 3);
    EXPECT_EQ(busArbiter.refreshRate, 5);

    // A 68000 word write to MEMCON1 at $F00000 must reach the arbiter. $18E1 sets bit 7, so ROM
    // drops to 2. Likewise $0ACC at $F00002 has bits 8-11 = $A, giving rate 10.
    m68k_write_memory_16(0xF00000, 0x18E1);
    EXPECT_EQ(busArbiter.romCycles, 2);
    m68k_write_memory_16(0xF00002, 0x0ACC);
    EXPECT_EQ(busArbiter.refreshRate, 10);
    // TearDown only resets the arbiter, so TOM's registers are reset here to keep the written
    // values out of later tests.
    TOMReset();
}

// ---------------------------------------------------------------------------
// The 68000 charge, through the accessors. Each row starts with no remainder
// at 100 %.

enum Op { R8, R16, R32, W8, W16, W32, D16, D32 };

// Performs one access of the given kind; writes store 0 and read results are discarded, since only
// the charge is measured.
void Access(Op op, uint32_t a)
{
    switch (op) {
    case R8: m68k_read_memory_8(a); break;
    case R16: m68k_read_memory_16(a); break;
    case R32: m68k_read_memory_32(a); break;
    case W8: m68k_write_memory_8(a, 0); break;
    case W16: m68k_write_memory_16(a, 0); break;
    case W32: m68k_write_memory_32(a, 0); break;
    case D16: m68k_read_disassembler_16(a); break;
    case D32: m68k_read_disassembler_32(a); break;
    }
}

struct ChargeCase
{
    uint16_t memcon1;
    Op op;
    uint32_t addr;
    int32_t cycles;      // 68000 cycles taken from the slice
    uint32_t remainder;  // left in m68kRemainder
};

// MEMCON1 $1861: DRAM 3 + 2 = 5 (free), ROM 10 (2 RISC cycles over a bus
// cycle). $1801: DRAM 7 + 2 = 9 (1 RISC cycle over).
const ChargeCase kCharges[] = {
    {0x1861, R16, 0x000000, 0, 0},
    {0x1861, R32, 0x001000, 0, 0},
    {0x1861, R16, 0x800000, 1, 0},   // (10 - 8) x 100 / 200
    {0x1861, R8, 0x800001, 1, 0},
    {0x1861, R32, 0x800000, 2, 0},   // one cartridge long: two words
    {0x1861, R32, 0xDFFEFE, 2, 0},
    {0x1861, R16, 0xE00000, 1, 0},   // boot ROM
    {0x1861, W16, 0x900000, 1, 0},
    {0x1861, W32, 0x900000, 2, 0},   // split write: one word at p, one at p + 2
    {0x1861, R32, 0xE00000, 2, 0},   // split read: each half charges
    {0x1861, R16, 0xF00000, 0, 0},   // registers
    {0x1861, R32, 0xF03000, 0, 0},   // GPU RAM
    {0x1861, R16, 0xF1B000, 0, 0},
    {0x1861, R16, 0x400000, 0, 0},
    {0x18E1, R16, 0x800000, 0, 0},   // fast ROM
    {0x18E1, R32, 0x800000, 0, 0},
    {0x1879, R16, 0x800000, 0, 0},   // ROM speed 5
    {0x1869, R16, 0x800000, 0, 0},   // ROM speed 8
    {0x1801, R16, 0x000000, 0, 100},
    {0x1801, W8, 0x000000, 0, 100},
    {0x1801, R32, 0x000000, 1, 0},
    {0x1801, W32, 0x1FFFFC, 1, 0},
    {0x1801, R16, 0x400000, 0, 100}, // other space below $F00000 is charged as DRAM
    {0x1801, R16, 0xE40000, 0, 100},
    {0x1801, R32, 0x7FFFFE, 1, 100}, // split: DRAM word 100 + ROM word 200
    {0x1801, W32, 0x7FFFFE, 1, 100},
    {0x1801, W32, 0xEFFFFE, 0, 100}, // DRAM-class word + register word
    {0x1801, W32, 0xFFFFFE, 0, 100}, // register word + RAM word at $000000
    {0x1861, D16, 0x800000, 0, 0},   // disassembler reads are free
    {0x1861, D32, 0xE00000, 0, 0},
};

// Every row runs with the model on and a cleared remainder. The charge is (bus cost − 8 RISC
// cycles) × clock % / 200 per word, with the rest kept in m68kRemainder. At $1801 DRAM costs 9, so
// one word leaves 100 and a long gives 200, which is one cycle.
TEST_F(BusTimingTest, M68KAccessCharges)
{
    for (const ChargeCase &c : kCharges) {
        SCOPED_TRACE(testing::Message() << std::hex << "MEMCON1 $" << c.memcon1 << " op " << c.op << " addr $" << c.addr);
        bus_arbiter_update_memcon(c.memcon1);
        // Charging only happens while enabled is 1, as the next test shows.
        busArbiter.enabled = 1;
        // Without this reset, a $1801 row's leftover 100 would carry into the next row and turn
        // its 100 into a whole cycle.
        busArbiter.m68kRemainder = 0;
        regs.sliceRemaining = 1000;
        Access(c.op, c.addr);
        EXPECT_EQ(1000 - regs.sliceRemaining, c.cycles);
        EXPECT_EQ(busArbiter.m68kRemainder, c.remainder);
    }
}

TEST_F(BusTimingTest, NothingIsChargedWhileTheModelIsOff)
{
    // The remainder is never reset in this loop; it stays at SetUp's 0 only because no access
    // charges anything while the model is off.
    for (const ChargeCase &c : kCharges) {
        bus_arbiter_update_memcon(c.memcon1);
        busArbiter.enabled = 0;
        regs.sliceRemaining = 1000;
        Access(c.op, c.addr);
        EXPECT_EQ(regs.sliceRemaining, 1000);
        EXPECT_EQ(busArbiter.m68kRemainder, 0u);
    }
}

TEST_F(BusTimingTest, NoChargeCounterSuppressesCharges)
{
    busArbiter.enabled = 1;
    // A nonzero m68kBusNoCharge suppresses every read and write size, even for cartridge ROM at
    // $800000, which otherwise costs one cycle per word at power-on timing.
    m68kBusNoCharge = 1;
    for (Op op : {R8, R16, R32, W8, W16, W32})
        Access(op, 0x800000);
    m68kBusNoCharge = 0;
    EXPECT_EQ(regs.sliceRemaining, 1000);
}

TEST_F(BusTimingTest, RemainderCarriesBetweenAccesses)
{
    // Each DRAM word here is 9 − 8 = 1 RISC cycle over. The first word leaves 100 with no cycle
    // taken; the second brings the remainder to 200, which takes one cycle and leaves 0.
    bus_arbiter_update_memcon(0x1801);  // d = 9: one RISC cycle per word
    busArbiter.enabled = 1;
    m68k_read_memory_16(0x001000);
    EXPECT_EQ(regs.sliceRemaining, 1000);
    EXPECT_EQ(busArbiter.m68kRemainder, 100u);
    m68k_read_memory_16(0x001002);
    EXPECT_EQ(regs.sliceRemaining, 999);
    EXPECT_EQ(busArbiter.m68kRemainder, 0u);
}

TEST_F(BusTimingTest, ClockScaleAndChargeScale)
{
    struct Case { uint32_t pct; uint8_t scale; int reads; int32_t cycles; uint32_t remainder; };
    // The power-on ROM word is 2 RISC cycles over. That overage is multiplied by scale, then by
    // the clock %, then divided by 200. At 150 % one read gives 300, so 1 cycle with 100 left, and
    // two reads give 600, so 3 cycles. At scale 16 one read gives 2 × 16 × 100 / 200 = 16. Scale 0
    // behaves like 1.
    const Case cases[] = {
        {200, 1, 1, 2, 0},    // 2 x 200 / 200
        {50, 1, 1, 0, 100},
        {50, 1, 2, 1, 0},
        {150, 1, 1, 1, 100},
        {150, 1, 2, 3, 0},
        {100, 2, 1, 2, 0},    // (10 - 8) x 2
        {100, 16, 1, 16, 0},
        {100, 0, 1, 1, 0},    // scale below 2 leaves the charge alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pct " << c.pct << " scale " << int(c.scale) << " reads " << c.reads);
        bus_arbiter_update_memcon(0x1861);
        busArbiter.enabled = 1;
        busArbiter.scale = c.scale;
        busArbiter.m68kRemainder = 0;
        m68kClockScalePct = c.pct;
        regs.sliceRemaining = 1000;
        for (int i = 0; i < c.reads; i++)
            m68k_read_memory_16(0x800000 + 2 * i);
        EXPECT_EQ(1000 - regs.sliceRemaining, c.cycles);
        EXPECT_EQ(busArbiter.m68kRemainder, c.remainder);
    }
}

TEST_F(BusTimingTest, M68KChargeWithRomCyclesZeroIsFree)
{
    busArbiter.romCycles = 0;
    // The accessor is called directly here, with no enable flag set. A ROM cost of 0 makes the
    // charge 0 and stores no remainder.
    EXPECT_EQ(bus_arbiter_m68k_access(0x800000, 2, 100), 0u);
    EXPECT_EQ(busArbiter.m68kRemainder, 0u);
}

// ---------------------------------------------------------------------------
// GPU and DSP charges.

TEST_F(BusTimingTest, GpuCharges)
{
    struct Case { uint8_t rom, scale; uint32_t kind, addr, cycles; };
    // Rows compare kind 0 with kind 1. Kind 0 costs nothing in $F03000–$F1CFFF, while kind 1 costs
    // 2 there. Addresses below $800000 and at $E40000 cost 5, and $800000–$E3FFFF cost romCycles.
    // Anything else from $F00000 upward costs 2. Scale multiplies the result: 10 × 3 = 30. In
    // these rows kind 1 costs 2 even at ROM with romCycles 0.
    const Case cases[] = {
        {10, 1, 0, 0xF03000, 0}, {10, 1, 1, 0xF03000, 2}, {10, 1, 1, 0xF1B000, 2}, {10, 1, 0, 0xF1CFFF, 0},
        {10, 1, 0, 0x000000, 5}, {10, 1, 0, 0x1FFFFF, 5}, {10, 1, 0, 0x400000, 5}, {10, 1, 0, 0xE40000, 5},
        {10, 1, 0, 0x800000, 10}, {10, 1, 0, 0xE3FFFF, 10}, {10, 1, 0, 0xF00000, 2}, {10, 1, 1, 0xF1A100, 2},
        {10, 1, 0, 0xFFFFFF, 2}, {0, 1, 0, 0x800000, 0}, {0, 1, 1, 0x800000, 2},
        {10, 3, 0, 0x000000, 15}, {10, 3, 1, 0xF03000, 6}, {10, 3, 0, 0xF00000, 6}, {10, 3, 0, 0x800000, 30},
        {10, 1, 0, 0x01000000, 5},  // masked to 24 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "kind " << c.kind << " addr $" << c.addr << " rom " << int(c.rom));
        busArbiter.romCycles = c.rom;
        busArbiter.scale = c.scale;
        EXPECT_EQ(bus_arbiter_charge_access(c.kind, c.addr), c.cycles);
    }
}

TEST_F(BusTimingTest, DspCharges)
{
    struct Case { uint8_t rom; uint32_t addr; int write; uint32_t cycles; };
    // A DSP read costs c: 5 for DRAM-class space, romCycles for ROM (2 when romCycles is 0), and 2
    // for registers and GPU RAM. A write costs 2c + 1 when bit 23 of the 24-bit address is set,
    // else c + 3. So ROM at 10 gives 21, $E40000 gives 2 × 5 + 1 = 11, and $001000 gives 5 + 3 =
    // 8.
    const Case cases[] = {
        {10, 0xF18000, 0, 0}, {10, 0xF1FFFF, 1, 0}, {10, 0xF1B000, 1, 0},  // JERRY's own range
        {10, 0x001000, 0, 5}, {10, 0x001000, 1, 8},                       // DRAM
        {10, 0xF00000, 0, 2}, {10, 0xF00000, 1, 5}, {10, 0xF10000, 1, 5}, // registers
        {10, 0xF03000, 0, 2}, {10, 0xF03000, 1, 5},                       // GPU RAM: 2c + 1
        {10, 0x800000, 0, 10}, {10, 0x800000, 1, 21},
        {0, 0x800000, 0, 2}, {0, 0xE00000, 1, 5},
        {10, 0x400000, 0, 5}, {10, 0x400000, 1, 8},                       // c + 3 without bit 23
        {10, 0xE40000, 0, 5}, {10, 0xE40000, 1, 11},
        {10, 0x01001000, 1, 8},
    };
    busArbiter.scale = 4;  // the DSP's charge is never scaled
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "addr $" << c.addr << " write " << c.write);
        busArbiter.romCycles = c.rom;
        EXPECT_EQ(bus_arbiter_dsp_access(c.addr, c.write), c.cycles);
    }
}

// ---------------------------------------------------------------------------
// Object Processor slots, refresh and the half-line stall.

TEST_F(BusTimingTest, ObjectProcessorSlots)
{
    // Charges accumulate until taken: 3 + 4 = 7. Taking clears the count, so a second take returns
    // 0. At scale 2, a charge of 5 comes back as 10.
    bus_arbiter_op_charge(3);
    bus_arbiter_op_charge(4);
    EXPECT_EQ(bus_arbiter_op_take(), 7u);
    EXPECT_EQ(bus_arbiter_op_take(), 0u);
    busArbiter.scale = 2;
    bus_arbiter_op_charge(5);
    EXPECT_EQ(bus_arbiter_op_take(), 10u);
}

TEST_F(BusTimingTest, OpLongAccessesCountSlotsOnlyWhileOn)
{
    // While the model is off, Object Processor long accesses count nothing.
    JaguarReadLong(0x001000, WHO_OP);
    JaguarWriteLong(0x001000, 0, WHO_OP);
    EXPECT_EQ(busArbiter.opSlots, 0u);
    busArbiter.enabled = 1;
    // Once enabled, only the Object Processor's long read and long write count, one slot each. The
    // GPU long read and the Object Processor word read add none.
    JaguarReadLong(0x001000, WHO_OP);
    JaguarWriteLong(0x001000, 0, WHO_OP);
    JaguarReadLong(0x001000, WHO_GPU);
    JaguarReadWord(0x001000, WHO_OP);
    EXPECT_EQ(busArbiter.opSlots, 2u);
}

TEST_F(BusTimingTest, RefreshCharges)
{
    struct Step { uint32_t cycles; uint32_t charged; uint32_t remainderAfter; };
    struct Case { uint8_t rate, refresh, scale; std::vector<Step> steps; };
    // For rates 5 and 15 the period is 64 × (rate + 1) clocks, i.e. 384 or 1024, and each
    // completed period costs refreshCycles × scale. With 851 clocks at period 384, the first step
    // gives 2 periods, charge 6, remainder 83. The fifth step has 332 + 851 = 1183, which is 3
    // periods, charge 9, remainder 31. Rate 0 charges nothing and keeps no remainder.
    const Case cases[] = {
        {5, 3, 1, {{851, 6, 83}, {851, 6, 166}, {851, 6, 249}, {851, 6, 332}, {851, 9, 31}}},  // PAL: period 384
        {5, 3, 1, {{845, 6, 77}}},                                // NTSC
        {0, 3, 1, {{851, 0, 0}}},                                 // no refresh
        {15, 5, 1, {{851, 0, 851}, {851, 5, 678}}},               // period 1024
        {5, 3, 2, {{851, 12, 83}}},
        {0x0, 3, 1, {{100000, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << int(c.rate) << " cycles " << int(c.refresh) << " scale " << int(c.scale));
        busArbiter.refreshRate = c.rate;
        busArbiter.refreshCycles = c.refresh;
        busArbiter.scale = c.scale;
        busArbiter.refreshRemainder = 0;
        for (const Step &s : c.steps) {
            EXPECT_EQ(bus_arbiter_refresh_clocks(s.cycles), s.charged);
            EXPECT_EQ(busArbiter.refreshRemainder, s.remainderAfter);
        }
    }
}

TEST_F(BusTimingTest, HalflineStallIsCappedAtTheHalfline)
{
    struct Case { uint32_t slots, halfline, added; };
    const Case cases[] = {
        {10, 851, 16},      // 10 slots + 6 refresh
        {0, 845, 6},
        {5000, 851, 851},   // capped
        {5000, 845, 845},
        {0xFFFFFFF0u, 845, 845},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "slots " << c.slots << " half-line " << c.halfline);
        // stallOwed starts at 100 so the test shows bus_arbiter_halfline adds to it rather than
        // replacing it.
        busArbiter.stallOwed = 100;
        // With the fixture's rate 5 and 3 refresh cycles, and a zero remainder, both half-line
        // lengths hold exactly two periods of 384, so refresh adds 6.
        busArbiter.refreshRemainder = 0;
        busArbiter.opSlots = c.slots;
        // The return value is min(opSlots + refresh charge, half-line length); opSlots is cleared
        // afterwards. For example, 10 + 6 gives 16, while 5000 + 6 is capped at 851.
        EXPECT_EQ(bus_arbiter_halfline(c.halfline), c.added);
        EXPECT_EQ(busArbiter.stallOwed, 100 + c.added);
        EXPECT_EQ(busArbiter.opSlots, 0u);
    }
}

} // namespace
