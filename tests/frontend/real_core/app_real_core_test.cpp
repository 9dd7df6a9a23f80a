// The application with the real core linked in: a dropped homebrew
// cartridge opens, and the GDB stub option reaches the core unless
// achievements hardcore for the next game locks it off.
#include "shell/app.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kJagBall = std::string(CORVANE_TESTDATA) + "/homebrew/jag_ball.j64";

class AppRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!std::filesystem::exists(kJagBall))
            GTEST_SKIP() << "test data missing: " << kJagBall << " (../shared/testdata)";
    }
    void TearDown() override
    {
        cx::CoreHost &host = cx::CoreHost::instance();
        host.stopSession();
        host.setOwner(std::thread::id());
        host.overrides.clear();
        host.uiOverrides.clear();
        host.lockPolicy = nullptr;
        host.locks.clear();
        host.audioSink = nullptr;
        host.inputPoll = nullptr;
        host.inputState = nullptr;
        host.audioStatus = nullptr;
        host.valueListener = nullptr;
        host.debugIfaceListener = nullptr;
        cx::g_openLastDir.clear();
        TempDirTest::TearDown();
    }

    // A headless App on the test's data directory, wired, with the override
    // given, after the start-up probe of the core's options.
    void Start(cx::App &app, bool hardcore)
    {
        cx::CliArgs args;
        args.headless = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.initSdl(args));
        std::string error;
        ASSERT_TRUE(app.paths.resolve(Path("data"), error)) << error;
        app.loadConfig();
        app.wireHost();
        app.hardcoreNextGame = hardcore;
        app.host.overrideOption("corvane_gdb_stub", "enabled");
        app.host.probeOptions();
        testing::internal::GetCapturedStderr();
    }

    static void Drop(cx::App &app, const std::string &path)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_DROP_FILE;
        event.drop.data = path.c_str();
        app.handleEvent(event, true);
    }
};

TEST_F(AppRealCore, ADroppedHomebrewCartridgeOpensWithTheGdbStubAskedFor)
{
    cx::App app;
    Start(app, false);
    testing::internal::CaptureStderr();
    Drop(app, kJagBall);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.host.isLoaded()) << err;
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text, "Loaded jag_ball");
    ASSERT_FALSE(app.settings.recent.empty());
    EXPECT_EQ(app.settings.recent.front(), cx::absolutePath(kJagBall));
    EXPECT_TRUE(app.gdbStubEnabled.load());
    EXPECT_FALSE(app.optionOverrideError);
    EXPECT_NE(err.find("[GDB] stub"), std::string::npos) << err;
    app.shutdown();
}

TEST_F(AppRealCore, HardcoreForTheNextGameKeepsTheGdbStubOff)
{
    cx::App app;
    Start(app, true);
    testing::internal::CaptureStderr();
    Drop(app, kJagBall);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.host.isLoaded()) << err;
    EXPECT_EQ(app.notices.back().text, "Loaded jag_ball");
    EXPECT_FALSE(app.gdbStubEnabled.load());
    EXPECT_EQ(err.find("[GDB]"), std::string::npos) << err;
    EXPECT_TRUE(app.optionOverrideError);
    EXPECT_NE(err.find("option error: 'corvane_gdb_stub' is locked by the app; --option cannot change it"),
              std::string::npos)
        << err;
    app.shutdown();
}

}  // namespace
