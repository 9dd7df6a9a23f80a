// The core host with the real core linked in: a session captures the core's
// option table, the shared homebrew cartridge loads and runs, and a tiny
// cartridge without the boot ROM it needs is refused.
#include "host/core_host.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string kHomebrew = std::string(CORVANE_TESTDATA) + "/homebrew";

cx::CoreHost &host() { return cx::CoreHost::instance(); }

class CoreHostRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        host().stopSession();
        // Empty folders: no BIOS files, no saves.
        std::filesystem::create_directories(Path("system"));
        std::filesystem::create_directories(Path("saves"));
        host().setDirectories(Path("system/"), Path("saves/"));
    }
    void TearDown() override
    {
        host().stopSession();
        host().audioSink = nullptr;
        TempDirTest::TearDown();
    }
};

TEST_F(CoreHostRealCore, ASessionKeepsTheKeysOfTheCoresOptions)
{
    std::string error;
    ASSERT_TRUE(host().startSession(error)) << error;
    ASSERT_EQ(host().defs.size(), 118u);
    for (const cx::OptionDef &def : host().defs) {
        EXPECT_EQ(def.key.rfind("corvane_", 0), 0u) << def.key;
        EXPECT_FALSE(def.values.empty()) << def.key;
        EXPECT_FALSE(def.defaultValue.empty()) << def.key;
    }
    EXPECT_EQ(host().categories.size(), 10u);
    // The core opens disc images itself.
    EXPECT_EQ(host().fullpathExtensions, "cue|cdi|chd");
    EXPECT_TRUE(host().supportsNoGame);
    EXPECT_NE(host().validExtensions().find("j64"), std::string::npos);
    host().stopSession();
    EXPECT_FALSE(host().sessionStarted);
}

TEST_F(CoreHostRealCore, JagBallLoadsAndDeliversFrames352PixelsWide)
{
    const std::string cart = kHomebrew + "/jag_ball.j64";
    if (!std::filesystem::exists(cart))
        GTEST_SKIP() << "test data missing: " << cart << " (../shared/testdata)";

    size_t soundFrames = 0;
    host().audioSink = [&](const int16_t *, size_t count) { soundFrames += count; };
    std::string error;
    ASSERT_TRUE(host().loadContent(cart, error)) << error;
    EXPECT_TRUE(host().isLoaded());
    EXPECT_EQ(host().displayName, "jag_ball");
    EXPECT_EQ(host().saveStem, "jag_ball");
    EXPECT_GT(host().avInfo.timing.fps, 0.0);

    for (int i = 0; i < 30; i++)
        host().runFrame();
    uint32_t w = 0, h = 0;
    const uint32_t *pixels = nullptr;
    uint64_t serial = 0;
    ASSERT_TRUE(host().frame(w, h, pixels, serial));
    EXPECT_EQ(w, 352u);
    EXPECT_GT(h, 0u);
    EXPECT_EQ(serial, 30u);
    EXPECT_GT(soundFrames, 0u);
    EXPECT_GT(host().aspectLive(), 0.0f);
}

TEST_F(CoreHostRealCore, ATinyCartridgeWithoutItsBootRomIsRejected)
{
    // 16 zero bytes count as a GPU-only cartridge, which cannot start without
    // the boot ROM, and the empty system folder has none.
    const std::string junk = Path("junk.j64");
    WriteFile(junk, std::string(16, '\0'));
    std::string error;
    EXPECT_FALSE(host().loadContent(junk, error));
    EXPECT_EQ(error, "the core rejected " + junk);
    EXPECT_FALSE(host().isLoaded());
    EXPECT_FALSE(host().sessionStarted);
    EXPECT_EQ(host().mountedPath, "");
    EXPECT_EQ(host().displayName, "");
}

}  // namespace
