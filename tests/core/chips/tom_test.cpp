// TOM's register file: masks, the write-only read rule, folding, the CLUT
// mirror, INT1's latches and level 2, the interval timer, HC and the state
// block.
#include "tests/support/machine_fixture.h"

#include <string>

using namespace machinetest;

namespace {

// Each test runs on a freshly reset TOM with an empty event list and no pending 68000 interrupt
// request.
class TomTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        InitializeEventList();
        TOMReset();
        // Clearing the request flags here lets the first Raised() in a test report only what that
        // test caused.
        regs.haltedByStop = 0;
        checkForIRQToHandle = 0;
        IRQLevelToHandle = 0;
    }

    // Did TOM ask the 68000 for level 2 since the last call?
    bool Raised()
    {
        // Reads and clears the request. A call before an action drops older requests, and a call
        // after reports only that action. A request for any other level reads as false.
        bool r = checkForIRQToHandle && IRQLevelToHandle == 2;
        checkForIRQToHandle = 0;
        IRQLevelToHandle = 0;
        return r;
    }

    // PIT periods are counted in RISC cycles of the current standard, so expected times are built
    // from this value.
    static double RiscUs() { return JaguarGetVideoStandard()->riscCycleUs; }
};

// ---------------------------------------------------------------------------
// Reset

TEST_F(TomTest, ResetDefaultsOfBothStandards)
{
    struct Case { bool ntsc; uint16_t hp, vp, hbe, heq; };
    const Case cases[] = {{true, 0x034C, 0x020B, 0x007D, 0x0310}, {false, 0x0352, 0x026F, 0x009E, 0x0313}};
    for (const Case &c : cases) {
        // The standard is chosen before reset because the four timing registers take different
        // defaults in each. The other checks are the same for both standards.
        cxs.ntsc = c.ntsc;
        TOMReset();
        EXPECT_EQ(TomWord(0xF0002E), c.hp);
        EXPECT_EQ(TomWord(0xF0003E), c.vp);
        EXPECT_EQ(TomWord(0xF00032), c.hbe);
        EXPECT_EQ(TomWord(0xF00054), c.heq);
        EXPECT_EQ(TomWord(0xF00028), 0x06C1);  // VMODE
        EXPECT_EQ(TomWord(0xF00046), 0x0026);  // VDB
        EXPECT_EQ(TomWord(0xF00048), 0x0206);  // VDE
        EXPECT_EQ(TOMGetMEMCON1(), 0x1861);
        EXPECT_EQ(TOMGetMEMCON2(), 0x35CC);
        EXPECT_EQ(TOMGetVI(), 0);
        EXPECT_EQ(tomWidth, 0u);
        EXPECT_EQ(tomHeight, 0u);
    }
}

// ---------------------------------------------------------------------------
// Writes: masks and geometry

struct TomStoreCase
{
    const char *name;
    uint32_t addr;
    // 1 selects a byte write; any other value selects a word write.
    int size;
    uint16_t value;
    uint32_t word;       // word address to check
    uint16_t stored;
    bool geometry;       // tomWidth/tomHeight recomputed
};

// Word writes are masked per register: VDE and VI to 11 bits (0xF123 stores 0x0123), HP, HVS and
// HEQ to 10, and the rest kept whole. A byte write to VDE goes unmasked into the high byte, so
// 0xFF over the reset 0x0206 gives 0xFF06, and it does not recompute geometry. Writes at $F08000
// and up fold onto $F00000.
const TomStoreCase kTomStores[] = {
    {"VdeWordMasked", 0xF00048, 2, 0xFFFF, 0xF00048, 0x07FF, true},
    {"VdeByteUnmasked", 0xF00048, 1, 0xFF, 0xF00048, 0xFF06, false},
    {"HpWordTenBits", 0xF0002E, 2, 0xFFFF, 0xF0002E, 0x03FF, true},
    {"HvsWordTenBits", 0xF00036, 2, 0xFFFF, 0xF00036, 0x03FF, true},
    {"HeqWordTenBits", 0xF00054, 2, 0xFFFF, 0xF00054, 0x03FF, false},
    {"ViWordElevenBits", 0xF0004E, 2, 0xF123, 0xF0004E, 0x0123, true},
    {"VmodeWordWhole", 0xF00028, 2, 0xFFFF, 0xF00028, 0xFFFF, true},
    {"Bord1WordWhole", 0xF0002A, 2, 0xABCD, 0xF0002A, 0xABCD, true},
    {"BgWordWhole", 0xF00058, 2, 0xFFFF, 0xF00058, 0xFFFF, false},
    {"OlpWord", 0xF00020, 2, 0x1234, 0xF00020, 0x1234, false},
    {"MirrorFoldsOntoVmode", 0xF08028, 2, 0x0EC1, 0xF00028, 0x0EC1, true},
    {"MirrorFoldsOntoVde", 0xF08048, 2, 0xFFFF, 0xF00048, 0x07FF, true},
};

class TomStoreTest : public TomTest, public ::testing::WithParamInterface<TomStoreCase>
{
};

TEST_P(TomStoreTest, StoresWithMaskAndGeometry)
{
    const TomStoreCase &c = GetParam();
    tomWidth = tomHeight = 7;  // sentinels: the reset geometry is 0
    if (c.size == 1)
        TOMWriteByte(c.addr, (uint8_t)c.value, WHO_M68K);
    else
        TOMWriteWord(c.addr, c.value, WHO_M68K);
    EXPECT_EQ(TomWord(c.word), c.stored);
    // Geometry counts as recomputed when either value has moved off the sentinel.
    EXPECT_EQ(tomWidth != 7, c.geometry);
    EXPECT_EQ(tomHeight != 7, c.geometry);
}

INSTANTIATE_TEST_SUITE_P(Registers, TomStoreTest, ::testing::ValuesIn(kTomStores),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TomTest, GeometryFromPixelWidthAndDisplayLines)
{
    struct Case { bool ntsc; uint16_t vmode, vdb, vde; uint32_t width, height; };
    // Width is the standard's clock count over PWIDTH + 1, where PWIDTH is VMODE bits 9-11. For
    // example, 0x06C1 gives 3, so 1409 / 4 = 352. Height is (VDE - VDB) / 2, here 0x1E0 / 2 = 240.
    // A reversed pair, 0x400 / 2 = 512 lines or less than one line all fall back to 240 or 256.
    const Case cases[] = {
        {true, 0x06C1, 0x26, 0x206, 352, 240},   // PWIDTH 3: 1409 / 4
        {false, 0x06C1, 0x26, 0x206, 345, 240},  // 1380 / 4
        {true, 0x0EC1, 0x26, 0x206, 352, 240},   // PWIDTH 7: 1409 / 8 doubled
        {true, 0x00C1, 0x10, 0x30, 1024, 16},    // PWIDTH 0: 1409 capped at 1024
        {true, 0x06C1, 0x206, 0x26, 352, 240},   // VDB above VDE: default height
        {false, 0x06C1, 0x206, 0x26, 345, 256},
        {true, 0x06C1, 0x00, 0x400, 352, 240},   // 512 lines is too many
        {true, 0x06C1, 0x10, 0x11, 352, 240},    // less than one line
    };
    for (const Case &c : cases) {
        cxs.ntsc = c.ntsc;
        // VMODE is written last, so the width and height checked are computed with the new VDB and
        // VDE already stored.
        TOMWriteWord(0xF00046, c.vdb, WHO_M68K);
        TOMWriteWord(0xF00048, c.vde, WHO_M68K);
        TOMWriteWord(0xF00028, c.vmode, WHO_M68K);
        EXPECT_EQ(tomWidth, c.width) << std::hex << c.vmode;
        EXPECT_EQ(tomHeight, c.height) << std::hex << c.vdb << " " << c.vde;
    }
}

TEST_F(TomTest, WritesOutsideTomSpaceAfterFoldingAreDropped)
{
    const std::vector<uint8_t> before(tomRam8, tomRam8 + TOM_RAM_SIZE);
    const std::vector<uint8_t> gpuBefore(gpu_ram_8, gpu_ram_8 + GPU_RAM_SIZE);
    // $F04000 and $F07FFE lie past TOM's space, $F0C000 and $F0FFFE fold onto them, and $F10000
    // and $000100 are outside it. Neither TOM RAM nor GPU RAM may change.
    for (uint32_t a : {0xF04000u, 0xF07FFEu, 0xF0C000u, 0xF0FFFEu, 0xF10000u, 0x000100u}) {
        TOMWriteWord(a, 0xA5A5, WHO_M68K);
        // The write at the odd address exercises the byte path as well.
        TOMWriteByte(a + 1, 0x5A, WHO_M68K);
    }
    EXPECT_EQ(memcmp(before.data(), tomRam8, TOM_RAM_SIZE), 0);
    EXPECT_EQ(memcmp(gpuBefore.data(), gpu_ram_8, GPU_RAM_SIZE), 0);
}

TEST_F(TomTest, MirrorWritesReachTheGpuButMirrorReadsAreStoredBytes)
{
    TOMWriteWord(0xF0B010, 0xBEEF, WHO_M68K);  // folds onto GPU RAM $F03010
    EXPECT_EQ(GetBE16(gpu_ram_8 + 0x10), 0xBEEF);
    // Bytes planted in TOM's own copy at $3010 show which storage a read uses.
    tomRam8[0x3010] = 0x12;
    tomRam8[0x3011] = 0x34;
    EXPECT_EQ(TOMReadWord(0xF0B010, WHO_M68K), 0x1234);  // reads do not fold
    // The direct address reads GPU RAM, not the planted bytes.
    EXPECT_EQ(TOMReadWord(0xF03010, WHO_M68K), 0xBEEF);
}

TEST_F(TomTest, ClutHalvesStayEqual)
{
    // A write to either half of the CLUT lands in both, by word or by byte. The mirror's $F087FE
    // folds to $F007FE and is copied down to $F005FE.
    TOMWriteWord(0xF00600, 0x1234, WHO_M68K);
    EXPECT_EQ(TomWord(0xF00400), 0x1234);
    EXPECT_EQ(TomWord(0xF00600), 0x1234);
    TOMWriteByte(0xF004FF, 0x56, WHO_M68K);
    EXPECT_EQ(tomRam8[0x4FF], 0x56);
    EXPECT_EQ(tomRam8[0x6FF], 0x56);
    TOMWriteWord(0xF087FE, 0x9ABC, WHO_M68K);  // the mirror's last entry
    EXPECT_EQ(TomWord(0xF005FE), 0x9ABC);
    EXPECT_EQ(TomWord(0xF007FE), 0x9ABC);
}

TEST_F(TomTest, MemconWritesReachTheBusTimingModel)
{
    // MEMCON1 bits 5-6 pick the DRAM row-miss cost: 0 -> 7, 3 -> 3 cycles.
    TOMWriteByte(0xF00001, 0x01, WHO_M68K);
    // This byte write sets MEMCON1's low byte to 0x01, whose bits 5-6 are clear, so the cost is 7
    // cycles.
    EXPECT_EQ(busArbiter.dramCycles, 7);
    TOMWriteWord(0xF00000, 0x1861, WHO_M68K);
    // The low byte 0x61 has bits 5 and 6 both set, value 3, so the cost is 3 cycles.
    EXPECT_EQ(busArbiter.dramCycles, 3);
    TOMWriteWord(0xF00002, 0x0A00, WHO_M68K);
    // The refresh rate comes from MEMCON2's high byte, whether written by word or by byte.
    EXPECT_EQ(busArbiter.refreshRate, 0x0A);
    TOMWriteByte(0xF00002, 0x03, WHO_M68K);
    EXPECT_EQ(busArbiter.refreshRate, 0x03);
}

// ---------------------------------------------------------------------------
// Reads

TEST_F(TomTest, WriteOnlyRegistersReadAsMemcon1)
{
    // Each register gets a distinct value, so a read shows whether it returned its own word or
    // MEMCON1's 0x1A2B.
    TOMWriteWord(0xF00000, 0x1A2B, WHO_M68K);
    TOMWriteWord(0xF00028, 0x0EC1, WHO_M68K);
    TOMWriteWord(0xF00058, 0x4321, WHO_M68K);
    TOMWriteWord(0xF00020, 0x5678, WHO_M68K);
    TOMWriteWord(0xF00200, 0x9ABC, WHO_M68K);
    TOMWriteWord(0xF01000, 0xDEF0, WHO_M68K);
    TOMWriteWord(0xF00800, 0x1111, WHO_M68K);
    struct Case { uint32_t addr; uint16_t want; };
    const Case cases[] = {
        {0xF00028, 0x1A2B}, {0xF00030, 0x1A2B}, {0xF0004E, 0x1A2B}, {0xF00058, 0x1A2B},
        {0xF000E2, 0x1A2B}, {0xF00100, 0x1A2B}, {0xF00800, 0x1A2B}, {0xF00026, 0x1A2B},
        {0xF00020, 0x5678}, {0xF00200, 0x9ABC}, {0xF01000, 0xDEF0}, {0xF00000, 0x1A2B},
        {0xF08028, 0x0EC1},  // the mirror reads the stored bytes
        {0xF08058, 0x4321},
    };
    for (const Case &c : cases) {
        // A byte read at the address gives the high byte, and the next address gives the low byte.
        // OLP, $F00200, $F01000 and MEMCON1 read back their own values. The mirror reads stored
        // bytes even for write-only registers.
        EXPECT_EQ(TOMReadWord(c.addr, WHO_M68K), c.want) << std::hex << c.addr;
        EXPECT_EQ(TOMReadByte(c.addr, WHO_M68K), c.want >> 8) << std::hex << c.addr;
        EXPECT_EQ(TOMReadByte(c.addr + 1, WHO_M68K), c.want & 0xFF) << std::hex << c.addr;
    }
}

TEST_F(TomTest, VmodeReadsBackMemcon1AfterReset)
{
    // Right after reset, VMODE reads MEMCON1's reset value 0x1861, not its own 0x06C1.
    EXPECT_EQ(TOMReadWord(0xF00028, WHO_M68K), 0x1861);
}

TEST_F(TomTest, HcWithoutHalflineEventIsTheStoredValue)
{
    // With no halfline event pending, HC and its low byte read back the stored word.
    SetTomWord(0xF00004, 0x0456);
    EXPECT_EQ(TOMReadWord(0xF00004, WHO_M68K), 0x0456);
    EXPECT_EQ(TOMReadByte(0xF00005, WHO_M68K), 0x56);
}

TEST_F(TomTest, HcCountsThroughTheHalfline)
{
    // Halfline period in microseconds; each case places the halfline callback that many periods
    // times left from now.
    const double period = JaguarGetHalflinePeriodUs();
    struct Case { uint16_t hp; double left; uint16_t stored; uint16_t want; };
    const Case cases[] = {
        {0x34C, 0.5, 0x0000, 422},          // 845 counts, half-way: 422.5 -> 422
        {0x34C, 0.5, 0x0400, 0x400 | 422},  // second half of the line keeps bit 10
        {0x34C, 1.0, 0x0000, 0},            // just started
        {0x34C, 0.0, 0x0000, 0x34C},        // at the end: capped at HP
        {0x34C, 1.5, 0x0000, 0},            // more than a half-line left: 0
        {0x000, 0.5, 0x0000, 0},            // HP 0: no division by zero
        {0xFFFF, 0.25, 0x0000, 768},        // HP keeps 10 bits: 1024 counts
    };
    // An HC read gives stored bit 10 plus the elapsed share of HP + 1 counts, truncated and capped
    // at HP. For example, HP 0x34C gives 845 counts, and half elapsed gives 422. The mirror and
    // TOMGetHC keep the stored word.
    for (const Case &c : cases) {
        // A fresh event list per case leaves only this case's halfline callback pending.
        InitializeEventList();
        SetTomWord(0xF0002E, c.hp);
        SetTomWord(0xF00004, c.stored);
        SetCallbackTime(HalflineCallback, c.left * period, EVENT_MAIN);
        EXPECT_EQ(TOMReadWord(0xF00004, WHO_M68K), c.want) << c.hp << " " << c.left;
        EXPECT_EQ(TOMReadWord(0xF08004, WHO_M68K), c.stored);  // mirror: stored
        EXPECT_EQ(TOMGetHC(), c.stored);
    }
}

// ---------------------------------------------------------------------------
// Interrupts

TEST_F(TomTest, Int1EnableAndAcknowledge)
{
    struct Case
    {
        const char *name;
        uint8_t oldEnable;
        int size;
        uint32_t addr;
        uint16_t value;
        bool raised;
        uint16_t latchAfter;
    };
    const Case cases[] = {
        {"enable with latch pending", 0x00, 2, 0xF000E0, 0x0001, true, 1},
        {"acknowledge then enable", 0x00, 2, 0xF000E0, 0x0101, false, 0},
        {"already enabled", 0x01, 2, 0xF000E0, 0x0001, false, 1},
        {"enable byte", 0x00, 1, 0xF000E1, 0x01, true, 1},
        {"acknowledge byte", 0x01, 1, 0xF000E0, 0x01, false, 0},
        {"other source enabled", 0x00, 2, 0xF000E0, 0x0002, false, 1},
        {"acknowledge other source", 0x01, 2, 0xF000E0, 0x1E01, false, 1},
        {"mirror", 0x00, 2, 0xF080E0, 0x0001, true, 1},
    };
    // The old enable byte is set straight in TOM RAM and the video latch is set again each case.
    // The low byte enables and the high byte acknowledges. Level 2 is asked for only when a write
    // newly enables bit 0 while its latch is set. Acknowledging in the same write, enabling
    // another source or re-enabling bit 0 raises nothing.
    for (const Case &c : cases) {
        tomRam8[0xE1] = c.oldEnable;
        tom_video_int_pending = 1;
        // Drops any request left over from the previous case.
        Raised();
        if (c.size == 1)
            TOMWriteByte(c.addr, (uint8_t)c.value, WHO_M68K);
        else
            TOMWriteWord(c.addr, c.value, WHO_M68K);
        EXPECT_EQ(Raised(), c.raised) << c.name;
        EXPECT_EQ(tom_video_int_pending, c.latchAfter) << c.name;
    }
}

TEST_F(TomTest, Int1ReadsPendingBits)
{
    tom_video_int_pending = 1;
    tom_object_int_pending = 1;
    tom_jerry_int_pending = 1;
    // Latches read in the low byte at their bits: video 0, object 2 and JERRY 4, giving 0x15. The
    // high byte reads 0.
    EXPECT_EQ(TOMReadWord(0xF000E0, WHO_M68K), 0x15);
    EXPECT_EQ(TOMReadByte(0xF000E0, WHO_M68K), 0x00);
    EXPECT_EQ(TOMReadByte(0xF000E1, WHO_M68K), 0x15);
}

TEST_F(TomTest, SourcesLatchAndRaiseOnlyWhenEnabled)
{
    struct Source { void (*set)(void); uint16_t *latch; int bit; };
    const Source sources[] = {
        {TOMSetPendingVideoInt, &tom_video_int_pending, 0},
        {TOMSetPendingGPUInt, &tom_gpu_int_pending, 1},
        {TOMSetPendingObjectInt, &tom_object_int_pending, 2},
    };
    for (const Source &s : sources) {
        for (bool enabled : {false, true}) {
            // Each pass starts from reset and enables only the source under test, or nothing.
            TOMReset();
            Raised();
            TOMWriteByte(0xF000E1, enabled ? (uint8_t)(1 << s.bit) : 0, WHO_M68K);
            EXPECT_EQ(TOMIRQEnabled(s.bit) != 0, enabled);
            EXPECT_FALSE(TOMIRQRequestActive());
            // The latch is set whether or not the source is enabled. Only an enabled source asks
            // for level 2 and makes the request active.
            s.set();
            EXPECT_EQ(*s.latch, 1) << s.bit;
            EXPECT_EQ(Raised(), enabled) << s.bit;
            EXPECT_EQ(TOMIRQRequestActive() != 0, enabled) << s.bit;
            TOMWriteByte(0xF000E0, (uint8_t)(1 << s.bit), WHO_M68K);  // acknowledge
            EXPECT_EQ(*s.latch, 0) << s.bit;
            EXPECT_FALSE(TOMIRQRequestActive());
        }
    }
    // Bits 5 and -1 both report as not enabled.
    EXPECT_EQ(TOMIRQEnabled(5), 0);
    EXPECT_EQ(TOMIRQEnabled(-1), 0);
}

// ---------------------------------------------------------------------------
// Interval timer

TEST_F(TomTest, PitZeroPrescalerNeverFires)
{
    // PIT1 is written first. Writing PIT0 as 0 leaves no timer event, and both halves then read 0.
    TOMWriteWord(0xF00052, 5, WHO_M68K);
    TOMWriteWord(0xF00050, 0, WHO_M68K);
    EXPECT_LT(GetCallbackTime(TOMPITCallback, EVENT_MAIN), 0.0);
    EXPECT_EQ(TOMReadWord(0xF00050, WHO_M68K), 0);
    EXPECT_EQ(TOMReadWord(0xF00052, WHO_M68K), 0);
}

TEST_F(TomTest, PitCountsDownThroughItsPeriod)
{
    // $F00052 is PIT1 and $F00050 is PIT0.
    TOMWriteWord(0xF00052, 9, WHO_M68K);
    TOMWriteWord(0xF00050, 3, WHO_M68K);
    // (3 + 1) x (9 + 1) = 40 RISC periods.
    EXPECT_NEAR(GetCallbackTime(TOMPITCallback, EVENT_MAIN), 40 * RiscUs(), 1e-9);
    EXPECT_EQ(TOMReadWord(0xF00052, WHO_M68K), 9);
    EXPECT_EQ(TOMReadWord(0xF00050, WHO_M68K), 3);
    struct Step { double elapsed; uint16_t pit0, pit1; };
    // n periods left read PIT0 = (n - 1) mod 4, PIT1 = (n - 1) div 4.
    const Step steps[] = {{1, 2, 9}, {4, 2, 8}, {30, 0, 1}, {4, 0, 0}};
    // Elapsed times add up. After 1, 39 periods are left, reading 38 mod 4 = 2 and 38 div 4 = 9.
    // After 5, 35 are left, giving 2 and 8. After 35, 5 are left, giving 0 and 1. After 39, 1 is
    // left, giving 0 and 0.
    for (const Step &s : steps) {
        SubtractEventTimes(s.elapsed * RiscUs(), EVENT_MAIN);
        EXPECT_EQ(TOMReadWord(0xF00050, WHO_M68K), s.pit0);
        EXPECT_EQ(TOMReadWord(0xF00052, WHO_M68K), s.pit1);
        EXPECT_EQ(TOMReadByte(0xF00051, WHO_M68K), s.pit0);
        // Both counts stay below 256, so the high byte reads 0.
        EXPECT_EQ(TOMReadByte(0xF00050, WHO_M68K), 0);
    }
}

TEST_F(TomTest, PitBytesReplaceHalvesAndRestart)
{
    TOMWriteByte(0xF00053, 0x01, WHO_M68K);  // PIT1 = 1, PIT0 still 0: stopped
    EXPECT_LT(GetCallbackTime(TOMPITCallback, EVENT_MAIN), 0.0);
    TOMWriteByte(0xF00050, 0x01, WHO_M68K);  // PIT0 = $0100
    // The period is (PIT0 + 1) x (PIT1 + 1) RISC periods: 257 x 2 now, and 259 x 2 once the low
    // byte is written.
    EXPECT_NEAR(GetCallbackTime(TOMPITCallback, EVENT_MAIN), 257.0 * 2 * RiscUs(), 1e-9);
    TOMWriteByte(0xF00051, 0x02, WHO_M68K);  // PIT0 = $0102
    EXPECT_NEAR(GetCallbackTime(TOMPITCallback, EVENT_MAIN), 259.0 * 2 * RiscUs(), 1e-9);
    EXPECT_EQ(eventCount, 1u);  // restarted, not added
    EXPECT_EQ(tomTimerPrescaler, 0x0102u);
    EXPECT_EQ(tomTimerDivider, 1u);
    EXPECT_EQ(tomRam8[0x50], 0);  // not kept in TOM RAM
}

TEST_F(TomTest, PitRearmsItselfAndRaisesGpuLineTwo)
{
    gpu_control = GPU_CTRL_GO;
    gpu_flags = 0;  // no GPU interrupt enabled: the line stays latched
    // Enables the timer source in INT1, so its expiry also asks for level 2.
    TOMWriteByte(0xF000E1, 1 << TOM_IRQ_TIMER, WHO_M68K);
    // (4 + 1) x (1 + 1) = 10 RISC periods, which is also the time the event is rearmed at after it
    // fires.
    TOMWriteWord(0xF00052, 1, WHO_M68K);
    TOMWriteWord(0xF00050, 4, WHO_M68K);
    Raised();
    // Runs the pending PIT event, the single event in the list.
    HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(tom_timer_int_pending, 1);
    EXPECT_TRUE(Raised());
    // The GPU side shows up as bit 0x100 of gpu_control.
    EXPECT_NE(gpu_control & (0x40u << 2), 0u);
    EXPECT_NEAR(GetCallbackTime(TOMPITCallback, EVENT_MAIN), 10 * RiscUs(), 1e-9);
    EXPECT_EQ(eventCount, 1u);

    // Disabled: latched, but level 2 is not asked for.
    TOMWriteByte(0xF000E1, 0, WHO_M68K);
    TOMWriteByte(0xF000E0, 1 << TOM_IRQ_TIMER, WHO_M68K);
    HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(tom_timer_int_pending, 1);
    EXPECT_FALSE(Raised());
}

// ---------------------------------------------------------------------------
// State block

TEST_F(TomTest, StateBlockRoundTripsWithItsLayout)
{
    // Distinct values in every nonzero field, including a negative counter, so the layout checks
    // can tell fields apart and the load can be compared field by field.
    tomTimerPrescaler = 0x1234;
    tomTimerDivider = 0x5678;
    tomTimerCounter = -2;
    tom_jerry_int_pending = 1;
    tom_timer_int_pending = 0;
    tom_object_int_pending = 1;
    tom_gpu_int_pending = 0;
    tom_video_int_pending = 1;
    tomWidth = 352;
    tomHeight = 240;
    uint8_t block[TOM_STATE_SIZE + 4];
    // The block is four bytes longer than TOM_STATE_SIZE and filled with 0xEE, so a write past the
    // 30 bytes would show at block[30].
    memset(block, 0xEE, sizeof block);
    ASSERT_EQ(TOMStateSave(block), 30u);
    EXPECT_EQ(block[30], 0xEE);  // nothing past the block
    // Layout: three little-endian 32-bit timer words, five 16-bit latches from offset 12, then
    // width at 22 and height at 26. Only the set latches are checked.
    EXPECT_EQ(GetLE32(block + 0), 0x1234u);
    EXPECT_EQ(GetLE32(block + 4), 0x5678u);
    EXPECT_EQ(GetLE32(block + 8), 0xFFFFFFFEu);
    EXPECT_EQ(GetLE16(block + 12), 1);  // JERRY
    EXPECT_EQ(GetLE16(block + 16), 1);  // object
    EXPECT_EQ(GetLE16(block + 20), 1);  // video
    EXPECT_EQ(GetLE32(block + 22), 352u);
    EXPECT_EQ(GetLE32(block + 26), 240u);

    // Reset comes first, so every restored value comes from the block rather than from what was
    // already there.
    TOMReset();
    ASSERT_EQ(TOMStateLoad(block), 30u);
    EXPECT_EQ(tomTimerPrescaler, 0x1234u);
    EXPECT_EQ(tomTimerDivider, 0x5678u);
    EXPECT_EQ(tomTimerCounter, -2);
    EXPECT_EQ(tom_jerry_int_pending, 1);
    EXPECT_EQ(tom_timer_int_pending, 0);
    EXPECT_EQ(tom_object_int_pending, 1);
    EXPECT_EQ(tom_gpu_int_pending, 0);
    EXPECT_EQ(tom_video_int_pending, 1);
    EXPECT_EQ(tomWidth, 352u);
    EXPECT_EQ(tomHeight, 240u);
    EXPECT_LT(GetCallbackTime(TOMPITCallback, EVENT_MAIN), 0.0);  // nothing rescheduled
}

TEST_F(TomTest, HostileStateBlockIsClamped)
{
    uint8_t block[TOM_STATE_SIZE];
    // With all-0xFF input, the timer words are limited to 0xFFFF, the latches to 1, the width to
    // 1024 and the height to 512. INT1 then reads all five latch bits, 0x1F.
    memset(block, 0xFF, sizeof block);
    TOMStateLoad(block);
    EXPECT_EQ(tomTimerPrescaler, 0xFFFFu);
    EXPECT_EQ(tomTimerDivider, 0xFFFFu);
    EXPECT_EQ(tom_video_int_pending, 1);
    EXPECT_EQ(tom_jerry_int_pending, 1);
    EXPECT_EQ(tomWidth, 1024u);
    EXPECT_EQ(tomHeight, 512u);
    EXPECT_EQ(TOMReadWord(0xF000E0, WHO_M68K), 0x1F);
}

}  // namespace
