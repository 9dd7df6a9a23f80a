// The cheat hooks with the real core: a command-line code lands in the core's
// cheat list and in main RAM, a one-time code is a bus write into main RAM,
// and hardcore (reported by its hook, or switched on by the user) leaves the
// core's list empty.
#include "cheats/cheats.h"
#include "shell/app.h"
#include "shell/cli.h"

#include "libretro/libretro.h"
#include "libretro/libretro_core.h"

#include "tests/frontend/achievements/ach_hardcore_state.h"
#include "tests/frontend/real_core/real_core_app_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const std::string kCheatBall = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";

class CheatsRealCore : public ProbedRealCoreAppTest
{
protected:
    // Skips before the base SetUp runs, so no app is built when the cartridge is missing.
    void SetUp() override
    {
        if (!std::filesystem::exists(kCheatBall))
            GTEST_SKIP() << "test data missing: " << kCheatBall << " (../shared/testdata)";
        ProbedRealCoreAppTest::SetUp();
    }

    // Cheats are initialised from the arguments before the cartridge opens, so command-line codes
    // are in place for the load; stderr is captured so the load's output appears only when opening
    // fails.
    void OpenWith(const cx::CliArgs &args)
    {
        cx::App &app = *owned;
        testing::internal::CaptureStderr();
        cx::cheatsInit(app, args);
        const bool opened = app.openContent(kCheatBall);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened) << err;
    }

    // Reads main RAM straight from the core's libretro memory region; answers 0xEE when the region
    // is absent or the address lies past its size, so a missing byte fails the comparison instead
    // of reading out of bounds.
    static uint8_t RamByte(uint32_t address)
    {
        const uint8_t *ram = (const uint8_t *)retro_get_memory_data(RETRO_MEMORY_SYSTEM_RAM);
        return ram && address < retro_get_memory_size(RETRO_MEMORY_SYSTEM_RAM) ? ram[address] : 0xEE;
    }
};

TEST_F(CheatsRealCore, ACommandLineCodeIsInTheCoreListAndInRam)
{
    cx::CliArgs args;
    args.cheats = {"00001000:AB"};
    ASSERT_NO_FATAL_FAILURE(OpenWith(args));
    ASSERT_EQ(cx_cheats.count, 1u);
    EXPECT_EQ(cx_cheats.entries[0].address, 0x1000u);
    EXPECT_EQ(cx_cheats.entries[0].value, 0xABu);
    EXPECT_EQ(cx_cheats.entries[0].index, 10000);
    // Frames run before the RAM check, since a listed code is expected in RAM only after the core
    // has run.
    for (int i = 0; i < 3; ++i)
        owned->host.runFrame();
    EXPECT_EQ(RamByte(0x1000), 0xAB);
    cx::cheatsShutdown(*owned);
}

TEST_F(CheatsRealCore, AOnceCodeWritesMainRamAndStaysOutOfTheList)
{
    cx::CliArgs args;
    args.cheatOnce = {"00001234:5A"};
    ASSERT_NO_FATAL_FAILURE(OpenWith(args));
    // Checked with no frame run: the one-time code's write has already happened by the time the
    // content is open.
    EXPECT_EQ(RamByte(0x1234), 0x5A);
    EXPECT_EQ(cx_cheats.count, 0u);
    cx::cheatsShutdown(*owned);
}

TEST_F(CheatsRealCore, HardcoreLeavesTheCoreListEmpty)
{
    cx::CliArgs args;
    args.cheats = {"00001000:AB"};
    ASSERT_NO_FATAL_FAILURE(OpenWith(args));
    ASSERT_EQ(cx_cheats.count, 1u);
    // The hardcore state and the hook are both set; the hook alone empties the core's list, and
    // the matching pair with false puts the one code back.
    AchSetHardcoreState(*owned, true);
    owned->achievements.hardcoreHook(true);
    EXPECT_EQ(cx_cheats.count, 0u);
    AchSetHardcoreState(*owned, false);
    owned->achievements.hardcoreHook(false);
    EXPECT_EQ(cx_cheats.count, 1u);
    cx::cheatsShutdown(*owned);
}

TEST_F(CheatsRealCore, SwitchingHardcoreOnEmptiesTheCoreListWithANotice)
{
    cx::CliArgs args;
    args.cheats = {"00001000:AB"};
    ASSERT_NO_FATAL_FAILURE(OpenWith(args));
    ASSERT_EQ(cx_cheats.count, 1u);
    // Signing in while the game loads, hardcore not wanted yet.
    cx::Achievements &ach = owned->achievements;
    AchSetHardcoreState(*owned, false);
    ach.signingIn = true;
    ach.gameLoading = true;
    ASSERT_FALSE(ach.hardcoreActive());

    testing::internal::CaptureStderr();
    // Wanting hardcore while signing in and loading makes it active at once, which clears the list
    // and queues a notice also echoed to stderr.
    ach.setHardcoreWanted(true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ach.hardcoreActive());
    EXPECT_EQ(cx_cheats.count, 0u);
    EXPECT_EQ(ach.notices,
              std::vector<std::string>{
                  "Cheats are off: Hardcore mode: no cheat reaches the game. Your saved cheats come back when it ends."});
    EXPECT_NE(err.find("[ra] Cheats are off: "), std::string::npos) << err;
    // Running frames shows that nothing per-frame restores the codes while hardcore stays on.
    for (int i = 0; i < 3; ++i)
        owned->host.runFrame();
    EXPECT_EQ(cx_cheats.count, 0u) << "nothing brings them back while hardcore holds";

    testing::internal::CaptureStderr();
    // Dropping hardcore restores the saved code and adds a second notice with the count applied
    // again.
    ach.setHardcoreWanted(false);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cx_cheats.count, 1u);
    EXPECT_EQ(ach.notices.back(), "Cheats are back: 1 cheat applied again (hardcore ended).");
    cx::cheatsShutdown(*owned);
}

TEST_F(CheatsRealCore, PackCodesAnywhereOnTheBusRunSixtyFields)
{
    cx::CliArgs args;
    // Three addresses spread over the bus, each kept in the list; only the last is read back, as
    // the one RamByte reaches in main RAM, after sixty fields have run with all three active.
    args.cheats = {"00FFFFFF:01", "00A00000:02", "001FFFFF:03"};
    ASSERT_NO_FATAL_FAILURE(OpenWith(args));
    EXPECT_EQ(cx_cheats.count, 3u);
    for (int i = 0; i < 60; ++i)
        owned->host.runFrame();
    EXPECT_EQ(RamByte(0x1FFFFF), 0x03);
    cx::cheatsShutdown(*owned);
}

}  // namespace
