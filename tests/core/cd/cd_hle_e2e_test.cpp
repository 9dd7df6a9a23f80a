// A disc boots end to end without any CD BIOS: the assembled boot stub
// (tests/support/programs/cd_hle_boot.s) reads a block of the game track
// through the HLE read service, waits for it with the poll entry and stores
// the sum of the loaded longs, all under retro_run.
#include "content/boot_config.h"
#include "cd/cdintf.h"
#include "tests/support/content_helpers.h"
#include "machine/crc32.h"
#include "cd/disc_control.h"
#include "tests/support/disc_fixtures.h"
#include "cd/jagcd_hle_internal.h"
#include "tests/support/libretro_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStubAddr = 0x5000, kGameTrack = 11520;
constexpr uint32_t kDest = 0x20000, kSumLen = 0x8000, kResult = 0x4F00, kDoneMagic = 0x600DF00D;

class HleEndToEndTest : public TempDirFixture<libretrotest::LibretroTest>
{
protected:
    void SetUp() override
    {
        TempDirFixture<libretrotest::LibretroTest>::SetUp();
        stub = content_test::M68kProgram("cd_hle_boot");
    }

    void TearDown() override
    {
        CDIntfCloseImage();
        bootConfig = BootConfig{};
        TempDirFixture<libretrotest::LibretroTest>::TearDown();
    }

    // Session 1: 100 sectors; session 2 from LBA 11500: the boot track (20
    // sectors) and the game track read by the stub (60 sectors).
    std::string WriteDisc()
    {
        using namespace disc_fixture;
        tracks = {MakeTrack(0, 1, 100, 0, 1), BootTrack(20, 0, kStubAddr, stub), MakeTrack(0, 2, 60, 0, 3)};
        return WriteCueMulti(dir, "game", tracks);
    }

    // The sum of the big-endian longs of the first kSumLen bytes of the game
    // track as the console sees them.
    uint32_t ExpectedSum() const
    {
        std::vector<uint8_t> b(tracks[2].bytes.begin(), tracks[2].bytes.begin() + kSumLen);
        disc_fixture::SwapWords(b.data(), b.size());
        uint32_t sum = 0;
        for (uint32_t i = 0; i < kSumLen; i += 4)
            sum += GetBE32(b.data() + i);
        return sum;
    }

    // What loading a disc will do, for this test only: the front-end's
    // system folder is empty, so no CD BIOS is staged and the automatic
    // boot mode falls back to the HLE strategy.
    bool OpenForTest(const std::string &cue, uint32_t readSpeed)
    {
        Start();
        if (!alloc_output_buffers(1))
            return false;
        CoreSettingsLoadDefaults();
        cxs.cdBootMode = 0;
        if (!CDIntfOpenImage(cue.c_str()))
            return false;
        jaguar_cd_mode = 1;
        stage_cd_bios();
        ResolveBootConfig(&bootConfig, 1, cd_bios_loaded_externally, cxs.cdBootMode, cxs.useBootRom);
        cxs.useBootRom = bootConfig.runBootRom;
        cxs.cdReadSpeed = readSpeed;
        return Reboot();
    }

    bool Reboot()
    {
        JaguarInit();
        JaguarSetScreenBuffer(videoBuffer);
        JaguarSetScreenPitch(game_width);
        if (!bootConfig.strategy || !bootConfig.strategy->boot(nullptr))
            return false;
        content_loaded = 1;
        return true;
    }

    static bool Done() { return machinetest::RamLong(kResult + 4) == kDoneMagic; }

    // Fields until the stub stored its sum, at most `limit`.
    static uint32_t RunUntilDone(uint32_t limit = 30)
    {
        uint32_t fields = 0;
        while (!Done() && fields < limit) {
            retro_run();
            fields++;
        }
        return fields;
    }

    std::vector<uint8_t> stub;
    std::vector<disc_fixture::Track> tracks;
};

#define NEED_STUB()                                                                                         \
    if (stub.empty())                                                                                       \
    GTEST_SKIP() << "68000 test program cd_hle_boot was not built (needs m68k-linux-gnu-as and "            \
                    "m68k-linux-gnu-objcopy at configure time)"

TEST_F(HleEndToEndTest, BootsWithoutACdBiosAndReadsAtTheDriveSpeed)
{
    NEED_STUB();
    ASSERT_TRUE(std::filesystem::is_empty(fe.systemDir));
    ASSERT_TRUE(OpenForTest(WriteDisc(), 2));
    ASSERT_EQ(CDIntfGetSession2TrackLBA(1), kGameTrack) << "the stub reads 02:35:45";
    EXPECT_EQ(bootConfig.strategy, &cd_boot_strategy_hle);
    EXPECT_NE(fe.FindLog(content_test::Format("[CD-HLE] Injected boot stub: $%X bytes at $005000", (unsigned)stub.size()),
                         RETRO_LOG_INFO),
              nullptr)
       ;
    EXPECT_NE(fe.FindLog("[CD-HLE] Boot complete -- PC=$005000 SP=$200000", RETRO_LOG_INFO), nullptr);

    // 32 KB at 2x: 2923 half-lines of data after a 160-half-line seek end
    // in the sixth field; summing 8192 longs (about 200,000 cycles) takes
    // the 68000 most of the seventh.
    const uint32_t fields = RunUntilDone();
    ASSERT_TRUE(Done()) << "the stub did not finish";
    EXPECT_EQ(fields, 7u);
    EXPECT_EQ(machinetest::RamLong(kResult), ExpectedSum());

    // A second boot of the same disc runs the same way to the same RAM.
    const uint32_t crc = crc32_calcCheckSum(jaguarMainRAM, JAG_RAM_SIZE);
    ASSERT_TRUE(Reboot());
    EXPECT_FALSE(Done());
    EXPECT_EQ(RunUntilDone(), fields);
    EXPECT_EQ(crc32_calcCheckSum(jaguarMainRAM, JAG_RAM_SIZE), crc);
}

TEST_F(HleEndToEndTest, InstantReadsFinishInTheFirstField)
{
    NEED_STUB();
    ASSERT_TRUE(OpenForTest(WriteDisc(), 0));
    EXPECT_EQ(RunUntilDone(), 1u);
    EXPECT_EQ(machinetest::RamLong(kResult), ExpectedSum());
}

TEST_F(HleEndToEndTest, StateSavedMidStreamResumesToTheSameSum)
{
    NEED_STUB();
    ASSERT_TRUE(OpenForTest(WriteDisc(), 2));
    for (int i = 0; i < 10 && !(JaguarCDHLEStreamActive() && hleStream.delivered > 0); i++)
        retro_run();
    ASSERT_TRUE(JaguarCDHLEStreamActive());
    ASSERT_GT(hleStream.delivered, 0u);

    std::vector<uint8_t> hle(JaguarCDHLEStateSize()), cpu(1 << 16);
    ASSERT_EQ(JaguarCDHLEStateSave(hle.data()), hle.size());
    M68KStateSave(cpu.data());
    const std::vector<uint8_t> ram(jaguarMainRAM, jaguarMainRAM + JAG_RAM_SIZE);

    RunUntilDone();
    ASSERT_TRUE(Done());
    const uint32_t sum = machinetest::RamLong(kResult);
    EXPECT_EQ(sum, ExpectedSum());

    memcpy(jaguarMainRAM, ram.data(), ram.size());
    cd_boot_strategy_hle.reset();
    hle_active = true;
    ASSERT_EQ(JaguarCDHLEStateLoad(hle.data()), hle.size());
    M68KStateLoad(cpu.data());
    ASSERT_FALSE(Done());
    RunUntilDone();
    ASSERT_TRUE(Done());
    EXPECT_EQ(machinetest::RamLong(kResult), sum);
}

}  // namespace
