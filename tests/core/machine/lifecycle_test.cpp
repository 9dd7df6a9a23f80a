// Power-on, reset, tear-down and the generator behind the power-on fill.
#include "tests/support/machine_fixture.h"
#include "machine/dac.h"

#include <string>
#include <vector>

using namespace machinetest;

namespace {

class LifecycleTest : public MachineTest
{
};

TEST_F(LifecycleTest, PowerOnFillsRamWithTheXorshiftRun)
{
    EXPECT_EQ(RamLong(0), 0xC6E5747Au);
    EXPECT_EQ(jaguarMainRAM[0], 0xC6);  // big-endian
    uint32_t x = 0xC6E5747A;
    uint32_t mismatches = 0;
    for (uint32_t a = 4; a < JAG_RAM_SIZE; a += 4) {
        x = RefXorshift(x);
        if (a != 0x804 && RamLong(a) != x)
            mismatches++;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(RamLong(0x804), 0xFFFFFFFFu);
    // The generator carries on from the last long of RAM: the GPU's reset
    // draws the next 1024 values for its local RAM, least significant byte
    // first; the DSP's RAM stays clear without the boot ROM.
    mismatches = 0;
    for (uint32_t o = 0; o < GPU_RAM_SIZE; o += 4) {
        x = RefXorshift(x);
        if (GetLE32(gpu_ram_8 + o) != x)
            mismatches++;
    }
    EXPECT_EQ(mismatches, 0u);
    for (uint32_t o = 0; o < DSP_RAM_SIZE; o++)
        ASSERT_EQ(dsp_ram_8[o], 0) << o;
    EXPECT_EQ(jaguar_prng_state, x);
    EXPECT_EQ(JaguarRand(), RefXorshift(x));
    EXPECT_EQ(JaguarRand(), RefXorshift(RefXorshift(x)));
}

TEST_F(LifecycleTest, PowerOnBuildsTheDevices)
{
    EXPECT_EQ(emulation_initialized, 1);
    EXPECT_EQ(lowerField, 0);
    EXPECT_EQ(TOMGetVP(), 523);
    EXPECT_EQ(TOMGetMEMCON1(), 0x1861);
}

TEST_F(LifecycleTest, SeedingTheGenerator)
{
    struct Case { uint32_t seed, state; };
    const Case cases[] = {{0, 1}, {1, 1}, {12345, 12345}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Case &c : cases) {
        JaguarSeedPRNG(c.seed);
        EXPECT_EQ(jaguar_prng_state, c.state) << c.seed;
        EXPECT_EQ(JaguarRand(), RefXorshift(c.state)) << c.seed;
    }
    // From state 1: 1 ^ 1<<13 = $2001; >>17 adds nothing; ^ $2001<<5 = $42021.
    JaguarSeedPRNG(0);
    EXPECT_EQ(JaguarRand(), 0x42021u);
}

TEST_F(LifecycleTest, DoneTearsDownAndPowerOnRebuilds)
{
    memset(jaguarMainROM, 0x5A, JAG_CART_WINDOW_SIZE);
    jagMemSpace[0x800000 + JAG_CART_WINDOW_SIZE] = 0x77;  // first byte after the window
    JaguarDone();
    EXPECT_EQ(emulation_initialized, 0);
    uint32_t nonzero = 0;
    for (uint32_t i = 0; i < JAG_CART_WINDOW_SIZE; i++)
        nonzero += jaguarMainROM[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(jagMemSpace[0x800000 + JAG_CART_WINDOW_SIZE], 0x77);

    JaguarInit();
    EXPECT_EQ(emulation_initialized, 1);
    EXPECT_NE(cpuFunctionTable[0x4E71], nullptr);
}

// ---------------------------------------------------------------------------
// Reset

const uint32_t kBootSP = 0x001FF000, kBootPC = 0x00E00100;
const uint8_t kImageByte = 0xA5;

struct ResetCase
{
    const char *name;
    bool bootRom, cart, cd, ntsc;
    uint32_t imageStart, imageEnd;  // executable in RAM, none when start >= end
    uint32_t runAddress;
    uint32_t sp, pc;                // 68000 after reset
    uint32_t vector2, vector4;      // RAM longs $8 and $10
    uint16_t word1000;              // RAM word $1000
    bool noBootRomSetUp;            // what the boot ROM would have left behind
};

const ResetCase kResetCases[] = {
    {"cartWithoutBootRom", false, true, false, true, 0, 0, 0x802000,
     0x4000, 0x802000, 0x400, 0x404, 0x0000, true},
    {"cartWithoutBootRomPAL", false, true, false, false, 0, 0, 0x802000,
     0x4000, 0x802000, 0x400, 0x404, 0x0000, true},
    {"cartWithoutBootRomAndExecutable", false, true, false, true, 0x4000, 0x8000, 0x802000,
     0x200000, 0x802000, 0x400, 0x404, 0x0000, true},
    {"nothingInserted", false, false, false, true, 0, 0, 0x802000,
     0x4000, 0x802000, 0, 0x1000, 0x60FE, false},
    {"discWithoutCart", false, false, true, true, 0, 0, 0x802000,
     0x4000, 0x802000, 0, 0, 0, false},
    {"executableAboveTheTrap", false, false, false, true, 0x4000, 0x10000, 0x4000,
     0x200000, 0x4000, 0, 0x1000, 0x60FE, false},
    {"executableCoveringTheTrap", false, false, false, true, 0x800, 0x3000, 0x800,
     0x200000, 0x800, 0, 0, 0xA5A5, false},
    {"executableEndingAtVector4", false, false, false, true, 0, 0x10, 0x802000,
     0x200000, 0x802000, 0xA5A5A5A5, 0x1000, 0x60FE, false},
    {"executableStartingAt1001", false, false, false, true, 0x1001, 0x3000, 0x2000,
     0x200000, 0x2000, 0, 0, 0x00A5, false},
    {"executableStartingAt1002", false, false, false, true, 0x1002, 0x3000, 0x1002,
     0x200000, 0x1002, 0, 0x1000, 0x60FE, false},
    {"bootRomWithCart", true, true, false, true, 0, 0, 0x802000,
     kBootSP, kBootPC, 0xE005DC, 0xE005DC, 0, false},
    {"bootRomWithCartAndDisc", true, true, true, true, 0, 0, 0x802000,
     kBootSP, kBootPC, 0, 0, 0, false},
    {"bootRomWithoutCart", true, false, false, true, 0, 0, 0x802000,
     0x4000, 0x802000, 0, 0x1000, 0x60FE, false},
};

class ResetTest : public MachineTest, public ::testing::WithParamInterface<ResetCase>
{
protected:
    void Prepare(const ResetCase &c)
    {
        cxs.ntsc = c.ntsc;
        TOMReset();  // VP follows the standard chosen above
        cxs.useBootRom = c.bootRom;
        jaguarCartInserted = c.cart;
        bootConfig.cdContent = c.cd;
        jaguarLoadedRAMStart = c.imageStart;
        jaguarLoadedRAMEnd = c.imageEnd;
        jaguarRunAddress = c.runAddress;

        const uint8_t boot[8] = {0x00, 0x1F, 0xF0, 0x00, 0x00, 0xE0, 0x01, 0x00};
        memcpy(jagMemSpace + JAG_BOOTROM_OFFSET, boot, 8);
        jaguarMainROM[0x400] = 0x0F;  // width bits $0E go into MEMCON1
        if (c.imageStart < c.imageEnd)
            memset(jaguarMainRAM + c.imageStart, kImageByte, c.imageEnd - c.imageStart);

        // State the reset must replace.
        lowerField = 1;
        m68kRiscLatchAddr = 0xF03000;
        m68kRiscLatchData = 0x1234;
        jgdWriteEnabled = 1;
        SetCallbackTime(HalflineCallback, 5.0, EVENT_MAIN);
        SetCallbackTime(JERRYPIT1Callback, 5.0, EVENT_JERRY);
        regs.reg[15] = 0x12345678;
    }
};

TEST_P(ResetTest, StartsTheMachine)
{
    const ResetCase &c = GetParam();
    Prepare(c);
    JaguarReset();

    EXPECT_EQ(regs.reg[15], c.sp);
    EXPECT_EQ(regs.pc, c.pc);
    EXPECT_EQ(RamLong(0x8), c.vector2);
    EXPECT_EQ(RamLong(0x10), c.vector4);
    EXPECT_EQ(RamWord(0x1000), c.word1000);

    EXPECT_EQ(lowerField, 0);
    EXPECT_EQ(m68kRiscLatchAddr, 0xFFFFFFFFu);
    EXPECT_EQ(m68kRiscLatchData, 0);
    EXPECT_EQ(jgdWriteEnabled, 0);
    // Only the first half-line is scheduled, and the I2S clock when the
    // cartridge set-up programmed SCLK.
    EXPECT_EQ(eventCount, 1u);
    EXPECT_EQ(eventCountJERRY, c.noBootRomSetUp ? 1u : 0u);
    EXPECT_DOUBLE_EQ(GetCallbackTime(HalflineCallback, EVENT_MAIN), c.ntsc ? 31.777777777 : 32.0);
    EXPECT_EQ(TOMGetVP(), c.ntsc ? 523 : 623);

    // Main RAM is cleared, a loaded executable survives.
    bool image = c.imageStart < c.imageEnd;
    EXPECT_EQ(RamLong(0x1FFFFC), 0u);
    EXPECT_EQ(RamLong(0x100000), 0u);
    if (image) {
        EXPECT_EQ(jaguarMainRAM[c.imageEnd - 1], kImageByte);
        EXPECT_EQ(jaguarMainRAM[c.imageEnd], 0);
        // Below the image RAM is cleared (or holds the trap's branch).
        uint8_t below = c.imageStart - 1 == 0x1001 && c.word1000 == 0x60FE ? 0xFE : 0;
        if (c.imageStart > 8) {
            EXPECT_EQ(jaguarMainRAM[c.imageStart - 1], below);
        }
    }

    if (c.bootRom && c.cart) {
        EXPECT_EQ(memcmp(jaguarMainRAM, jagMemSpace + JAG_BOOTROM_OFFSET, 8), 0);
    }
    if (c.bootRom && c.cart && !c.cd) {
        EXPECT_EQ(RamLong(0x3FC), 0xE005DCu);
    }

    if (c.noBootRomSetUp) {
        const uint8_t at400[6] = {0x50, 0x8F, 0x4E, 0x73, 0x4E, 0x73};
        EXPECT_EQ(memcmp(jaguarMainRAM + 0x400, at400, 6), 0);
        EXPECT_EQ(RamLong(0xC), 0x400u);
        EXPECT_EQ(RamLong(0x3FC), 0x404u);
        const uint8_t at1000[8] = {0, 0, 0, 0, 0, 0, 0, 4};
        EXPECT_EQ(memcmp(jaguarMainRAM + 0x1000, at1000, 8), 0);
        EXPECT_EQ(RamLong(0x804), 1u);

        EXPECT_EQ(TOMGetMEMCON1(), 0x1861 | 0x0E);
        // Stored without TOM's side effect: the bus model still has the
        // ROM speed of MEMCON1 $1861.
        EXPECT_EQ(busArbiter.romCycles, 10);
        EXPECT_EQ(JerryWord(0xF10014), 4);
        EXPECT_EQ(JerryWord(0xF10012), c.ntsc ? 181 : 226);
        EXPECT_EQ(gpu_data_organization, 0x00070007u);  // G_END
        EXPECT_EQ(dsp_data_organization, 0x00070007u);  // D_END, written as two words
        EXPECT_EQ(GetBE32(tomRam8 + 0x20), 0x10000000u);
        EXPECT_EQ(GetBE32(tomRam8 + 0x2A), 0u);
        EXPECT_EQ(TOMGetVI(), TomWord(0xF00048) + 1);
        EXPECT_EQ(TomWord(0xF000E0), 0x1F00);
        // Both timers stopped; internal I2S clock with SCLK 19.
        EXPECT_EQ(JERRYPIT1Prescaler | JERRYPIT1Divider | JERRYPIT2Prescaler | JERRYPIT2Divider, 0u);
        EXPECT_EQ(GetCallbackTime(JERRYPIT1Callback, EVENT_JERRY), -1.0);
        EXPECT_EQ(smode, 0x15u);
        EXPECT_EQ(sclk, 0x13);
        EXPECT_GT(GetCallbackTime(JERRYI2SCallback, EVENT_JERRY), 0.0);
        EXPECT_EQ(tomLastRequester, (uint32_t)WHO_M68K);
        EXPECT_EQ(jerryLastRequester, (uint32_t)WHO_M68K);
    } else {
        EXPECT_EQ(RamWord(0x400), image && c.imageStart <= 0x400 && c.imageEnd > 0x400 ? 0xA5A5 : 0);
        EXPECT_EQ(TOMGetMEMCON1(), 0x1861);
        EXPECT_EQ(sclk, 8);
        if (!image || c.imageEnd <= 0x804 || c.imageStart > 0x804) {
            EXPECT_EQ(RamLong(0x804), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResetTest, ::testing::ValuesIn(kResetCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An executable that reaches past the end of main RAM keeps its RAM part; one
// that starts outside RAM protects nothing.
TEST_F(LifecycleTest, ResetKeepsOnlyTheRamPartOfAnImage)
{
    struct Case { uint32_t start, end; bool kept; };
    const Case cases[] = {{0x1F0000, 0x300000, true}, {0x200000, 0x300000, false}, {0x300000, 0x200000, false}};
    for (const Case &c : cases) {
        memset(jaguarMainRAM + 0x1F0000, kImageByte, 0x10000);
        jaguarLoadedRAMStart = c.start;
        jaguarLoadedRAMEnd = c.end;
        JaguarReset();
        EXPECT_EQ(jaguarMainRAM[0x1F0000], c.kept ? kImageByte : 0) << std::hex << c.start;
        EXPECT_EQ(jaguarMainRAM[0x1FFFFF], c.kept ? kImageByte : 0) << std::hex << c.start;
        EXPECT_EQ(jaguarMainRAM[0x1EFFFF], 0) << std::hex << c.start;
        EXPECT_EQ(RamLong(0), c.start < c.end ? 0x200000u : 0x4000u) << std::hex << c.start;
    }
}

std::vector<std::string> strategyCalls;
bool RecordingHook(uint32_t pc) { return false; }
void RecordingReset(void)
{
    // The strategy is reset before RAM is cleared and the devices reset.
    strategyCalls.push_back(RamLong(0x100000) == 0xDEADBEEF ? "reset-before-clear" : "reset-after-clear");
}

TEST_F(LifecycleTest, ResetCallsTheStrategyResetFirst)
{
    const CDBootStrategy withReset = {"test", nullptr, RecordingHook, RecordingReset};
    const CDBootStrategy withoutReset = {"test", nullptr, RecordingHook, nullptr};
    strategyCalls.clear();
    SetBE32(jaguarMainRAM + 0x100000, 0xDEADBEEF);
    bootConfig.strategy = &withReset;
    JaguarReset();
    ASSERT_EQ(strategyCalls.size(), 1u);
    EXPECT_EQ(strategyCalls[0], "reset-before-clear");

    bootConfig.strategy = &withoutReset;
    JaguarReset();  // no reset operation: nothing to call
    EXPECT_EQ(strategyCalls.size(), 1u);
    bootConfig.strategy = nullptr;
}

TEST_F(LifecycleTest, ApplyHLEBIOSState)
{
    struct Case { bool bootRom, cart; uint32_t before, after; };
    const Case cases[] = {
        {false, true, 0, 1}, {false, true, 5, 5}, {false, true, 0xFFFFFFFF, 0xFFFFFFFF},
        {true, true, 0, 0},  {false, false, 0, 0}, {true, false, 0, 0},
    };
    for (const Case &c : cases) {
        cxs.useBootRom = c.bootRom;
        jaguarCartInserted = c.cart;
        SetBE32(jaguarMainRAM + 0x804, c.before);
        JaguarApplyHLEBIOSState();
        EXPECT_EQ(RamLong(0x804), c.after) << c.bootRom << c.cart << c.before;
    }
}

}  // namespace
