// A disc opened without the library while the emulation thread owns the
// core: the load on that thread waits for the checksum computed on the disc
// identities' thread and names the save RAM by it, and a disc put in the
// drive later is identified before the UI thread saves a state for it.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/library/disc_identity_wait.h"
#include "tests/frontend/shell/app_start.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

class AppDiscIdentityThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
        scripted::script().discControl = true;
        scripted::script().stateSize = 64;
        scripted::script().saveRamSize = 16;
    }

    std::string Disc(const std::string &stem, const std::string &bin)
    {
        WriteFile(Path(stem + ".bin"), bin);
        return cartridge(stem + ".cue", "FILE \"" + stem + ".bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    }

    static std::string CrcLine(const std::string &bin)
    {
        char text[32];
        snprintf(text, sizeof text, "crc=%08X\n", (unsigned)cx::lib::crc32Update(0, bin.data(), bin.size()));
        return text;
    }
};

TEST_F(AppDiscIdentityThreads, TheLoadOnTheThreadWaitsForTheChecksum)
{
    const std::string bin(2352 * 300, 'q'), extraBin(2352 * 200, 'x');
    const std::string disc = Disc("Quest", bin);
    const std::string extra = Disc("Bonus", extraBin);
    // Recorded for this disc by a start from the library.
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
    cx::lib::StateIdentity game;
    game.crc = cx::lib::crc32Update(0, bin.data(), bin.size());
    game.size = bin.size();
    const std::string srm = app.paths.savesDir + "Quest.srm";
    WriteFile(srm, std::string(16, 'L'));
    cx::lib::writeStateRecord(srm, game);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(disc));
    ASSERT_TRUE(app.saveState(0, true, {}));
    EXPECT_NE(ReadFile(app.statePath(0) + ".id").find(CrcLine(bin)), std::string::npos);
    // The save RAM was named and guarded as this game's on the thread.
    app.emu.submit([&app] {
        void *region = nullptr;
        size_t size = 0;
        if (app.host.memoryRegion(0, region, size))
            memset(region, 'T', size);
        app.host.flushSaveRam(true);
    });
    EXPECT_EQ(ReadFile(srm), std::string(16, 'T'));
    EXPECT_NE(ReadFile(srm + ".id").find(CrcLine(bin)), std::string::npos);

    ASSERT_TRUE(app.addDisc(extra));
    ASSERT_TRUE(app.saveState(1, true, {}));
    EXPECT_EQ(app.statePath(1), app.paths.statesDir + "Bonus.slot1.state");
    EXPECT_NE(ReadFile(app.statePath(1) + ".id").find(CrcLine(extraBin)), std::string::npos);
    testing::internal::GetCapturedStderr();
    app.stopEmuThread();
    // A disc whose file is gone: its identity fails on the thread, which
    // keeps SDL's error text until it hands it back.
    app.library.discIdentities.request(Path("Gone.cue"));
    cx::lib::StateIdentity gone;
    EXPECT_EQ(WaitDiscIdentity(app.library.discIdentities, Path("Gone.cue"), gone), cx::DiscIdentities::State::Failed);
    app.shutdown();
    EXPECT_FALSE(app.library.discIdentities.running()) << "the disc checksums' thread outlived SDL";
}

}  // namespace
