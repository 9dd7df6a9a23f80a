// The application with the real core linked in: a dropped homebrew
// cartridge opens, the GDB stub option reaches the core unless achievements
// hardcore for the next game locks it off, and a save state of the game
// round-trips with its thumbnail.
#include "shell/app.h"

#include "host/png_read.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/gdb_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const std::string kJagBall = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";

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
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // A headless App on the test's data directory, wired, with the override
    // given, after the start-up probe of the core's options.
    void Start(cx::App &app, bool hardcore)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        testing::internal::CaptureStderr();
        app.hardcoreNextGame = hardcore;
        app.host.overrideOption("corvane_gdb_stub", "enabled");
        {
            gdbclient::PortHolder probe;
            ASSERT_TRUE(probe.Hold(0));
            gdbPort = probe.port;
        }
        app.host.overrideOption("corvane_gdb_port", std::to_string(gdbPort));
        app.host.probeOptions();
        testing::internal::GetCapturedStderr();
    }

    // A headless App on the test's data directory, wired, with the core's
    // own option values.
    void StartPlain(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        testing::internal::CaptureStderr();
        app.host.probeOptions();
        testing::internal::GetCapturedStderr();
    }

    int gdbPort = 0;  // a free loopback port for the stub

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
    gdbclient::Client client;
    EXPECT_TRUE(client.Connect(gdbPort)) << "the stub listens\n" << err;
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

TEST_F(AppRealCore, ASaveStateRoundTripsWithAThumbnailOfItsFrame)
{
    cx::App app;
    StartPlain(app);
    testing::internal::CaptureStderr();
    Drop(app, kJagBall);
    ASSERT_TRUE(app.host.isLoaded()) << testing::internal::GetCapturedStderr();
    app.runInlineFrames(300);
    const std::vector<uint32_t> saved = app.host.framePixels;
    const uint32_t width = app.host.frameWidth, height = app.host.frameHeight;
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(app.saveState(0, false, {}));
    EXPECT_EQ(app.notices.back().text, "State saved to Slot 0");

    const std::string state = ReadFile(Path("data/states/jag_ball.slot0.state"));
    ASSERT_EQ(state.size(), 0x280000u);
    EXPECT_EQ(state.substr(0, 4), "SSXC");

    // The thumbnail is the saved frame at its own size.
    std::vector<uint8_t> rgba;
    int pngWidth = 0, pngHeight = 0;
    ASSERT_TRUE(cx::readPngRgba(Path("data/states/jag_ball.slot0.png"), rgba, pngWidth, pngHeight));
    ASSERT_EQ(pngWidth, (int)width);
    ASSERT_EQ(pngHeight, (int)height);
    for (size_t i = 0; i < saved.size(); ++i) {
        ASSERT_EQ(rgba[i * 4 + 0], (uint8_t)(saved[i] >> 16)) << i;
        ASSERT_EQ(rgba[i * 4 + 1], (uint8_t)(saved[i] >> 8)) << i;
        ASSERT_EQ(rgba[i * 4 + 2], (uint8_t)saved[i]) << i;
    }

    // The frame after the state is the same whether it follows the save or
    // the load.
    app.runInlineFrames(1);
    const std::vector<uint32_t> afterSave = app.host.framePixels;
    app.runInlineFrames(30);
    ASSERT_TRUE(app.saveState(2, true, {}));
    ASSERT_FALSE(ReadFile(Path("data/states/jag_ball.slot2.state")) == state) << "the machine moved on";
    ASSERT_TRUE(app.loadState(0));
    EXPECT_EQ(app.notices.back().text, "State loaded from Slot 0");
    // Saved again at once, the loaded machine gives the same state.
    ASSERT_TRUE(app.saveState(1, true, {}));
    EXPECT_TRUE(ReadFile(Path("data/states/jag_ball.slot1.state")) == state);
    app.runInlineFrames(1);
    EXPECT_TRUE(app.host.framePixels == afterSave);
    testing::internal::GetCapturedStderr();
    app.shutdown();
}

// The automatic state taken when the player quits, or opens another file,
// is what the resume offer of the next start brings back: the game goes on
// from the same frame.
TEST_F(AppRealCore, QuittingOrOpeningAnotherFileKeepsTheGameForTheResumeOffer)
{
    const std::string other = std::string(testpaths::kTestData) + "/homebrew/poly_engine.j64";
    if (!std::filesystem::exists(other))
        GTEST_SKIP() << "test data missing: " << other << " (../shared/testdata)";
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "another file opened");
        std::filesystem::remove_all(Path("data"));
        std::vector<uint32_t> next;
        {
            cx::App app;
            StartPlain(app);
            app.headless = false; // only desktop runs keep automatic states
            testing::internal::CaptureStderr();
            Drop(app, kJagBall);
            ASSERT_TRUE(app.host.isLoaded()) << testing::internal::GetCapturedStderr();
            app.runInlineFrames(400);
            // The frame that follows the point of leaving, found through a
            // state taken there and loaded back.
            ASSERT_TRUE(app.saveState(0, true, {}));
            app.runInlineFrames(1);
            next = app.host.framePixels;
            ASSERT_FALSE(next.empty());
            ASSERT_TRUE(app.loadState(0));
            if (!quit)
                Drop(app, other);
            testing::internal::GetCapturedStderr();
            app.shutdown();
        }
        ASSERT_TRUE(std::filesystem::exists(Path("data/states/jag_ball.auto.state")));
        cx::App app;
        StartPlain(app);
        app.headless = false;
        app.settings.resumeMode = 1; // ask
        testing::internal::CaptureStderr();
        Drop(app, kJagBall);
        ASSERT_TRUE(app.host.isLoaded()) << testing::internal::GetCapturedStderr();
        ASSERT_TRUE(app.resumePrompt.open);
        app.answerResume(true, false);
        EXPECT_EQ(app.notices.back().text, "State loaded from Auto-save");
        app.runInlineFrames(1);
        EXPECT_TRUE(app.host.framePixels == next) << "the resumed game is not where it was left";
        testing::internal::GetCapturedStderr();
        app.shutdown();
    }
}

// The landscape engine runs its GPU on from local RAM into code in main RAM:
// no watchdog finding flags it, so leaving it keeps its automatic state.
TEST_F(AppRealCore, PolyEngineIsNoRunawayAndKeepsItsResumePoint)
{
    const std::string poly = std::string(testpaths::kTestData) + "/homebrew/poly_engine.j64";
    if (!std::filesystem::exists(poly))
        GTEST_SKIP() << "test data missing: " << poly << " (../shared/testdata)";
    {
        cx::App app;
        StartPlain(app);
        app.headless = false; // only desktop runs keep automatic states
        testing::internal::CaptureStderr();
        Drop(app, poly);
        ASSERT_TRUE(app.host.isLoaded()) << testing::internal::GetCapturedStderr();
        app.runInlineFrames(600);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.host.watchdogCount.load(), 0u) << err;
        EXPECT_EQ(err.find("[CRASH-DETECT]"), std::string::npos) << err;
        app.shutdown();
    }
    EXPECT_TRUE(std::filesystem::exists(Path("data/states/poly_engine.auto.state")));
}

}  // namespace
