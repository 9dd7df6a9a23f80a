// The interactive loop's last save-RAM flush, with the scripted core and
// SDL's dummy drivers: it writes changed save RAM inline and on the
// emulation thread, a flush that throws is reported and the end goes on, and
// an abandoned emulation thread is not waited for; the periodic flush is
// never queued twice.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>

namespace {

// A generous bound for a call on the emulation thread: it only ends a wait
// that failed, and a sanitizer build on a busy machine is many times slower.
const uint32_t kCallMs = 60000;

class AppQuitFlush : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scripted::script().saveRamSize = 16;
        scripted::script().saveRamFill = 0x5A;
        scripted::script().onMemory = [this] {
            ++reads;
            if (failure == 1)
                throw std::runtime_error("the card is full");
            if (failure == 2)
                throw 42;
        };
    }
    void TearDown() override
    {
        scripted::script().onMemory = nullptr;
        CoreHostTest::TearDown();
    }

    // A headless App on the test's data directory with a game loaded.
    void Start(cx::App &app, bool thread)
    {
        cx::CliArgs args;
        args.headless = true;
        testing::internal::CaptureStderr();
        const bool up = app.initSdl(args);
        std::string error;
        const bool resolved = app.paths.resolve(Path("data"), error);
        app.loadConfig();
        app.wireHost();
        if (thread)
            app.startEmuThread();
        WriteFile(Path("game.j64"), "scripted content");
        const bool opened = app.openContent(Path("game.j64"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(up);
        ASSERT_TRUE(resolved) << error;
        ASSERT_EQ(app.emu.active(), thread);
        ASSERT_TRUE(opened);
        savePath = app.host.saveRamPath();
        ASSERT_FALSE(savePath.empty());
    }

    // The game writes its save RAM (on the thread that owns the core), so
    // the flush has something to write.
    static void GameSaves(cx::App &app)
    {
        EXPECT_TRUE(app.emu.callFor(kCallMs, [] { scripted::record().saveRam.assign(16, 0x11); }));
    }

    static std::string Flush(cx::App &app)
    {
        testing::internal::CaptureStderr();
        app.flushSaveRamAtQuit();
        return testing::internal::GetCapturedStderr();
    }

    int reads = 0;
    int failure = 0; // 1 a standard exception, 2 anything else
    std::string savePath;
};

TEST_F(AppQuitFlush, InlineFlushWritesTheSaveRamAndReportsFailures)
{
    cx::App app;
    Start(app, false);
    GameSaves(app);
    EXPECT_EQ(Flush(app), "");
    EXPECT_EQ(ReadFile(savePath), std::string(16, '\x11'));

    failure = 1;
    EXPECT_EQ(Flush(app), "[emu] save RAM flush failed: the card is full\n");
    failure = 2;
    EXPECT_EQ(Flush(app), "[emu] save RAM flush failed: unknown error\n");
    failure = 0;
}

TEST_F(AppQuitFlush, AnAbandonedThreadIsNotWaitedFor)
{
    cx::App app;
    Start(app, false);
    reads = 0;
    GameSaves(app);
    app.emu.state.store(cx::EmuThread::StateAbandoned);
    EXPECT_EQ(Flush(app), "[emu] the save RAM flush did not complete within 1 s; going on\n");
    EXPECT_EQ(reads, 0) << "the core of an abandoned thread was touched";
    EXPECT_FALSE(std::filesystem::exists(savePath));
    // Back to inline, so that the App's shutdown unloads normally.
    app.emu.state.store(cx::EmuThread::StateInline);
}

using AppQuitFlushThreads = AppQuitFlush;

TEST_F(AppQuitFlushThreads, FlushRunsOnTheEmulationThreadAndItsFailureComesBack)
{
    cx::App app;
    Start(app, true);
    GameSaves(app);
    EXPECT_EQ(Flush(app), "");
    EXPECT_EQ(ReadFile(savePath), std::string(16, '\x11'));

    failure = 1;
    EXPECT_EQ(Flush(app), "[emu] save RAM flush failed: the card is full\n");
    failure = 2;
    EXPECT_EQ(Flush(app), "[emu] save RAM flush failed: unknown error\n");
    failure = 0;
    EXPECT_TRUE(app.emu.active());
}

TEST_F(AppQuitFlushThreads, ThePeriodicFlushIsNeverQueuedTwice)
{
    cx::App app;
    Start(app, true);
    app.settings.autosave = true;
    GameSaves(app);
    // The emulation thread is held inside a command, so what is posted waits.
    std::promise<void> entered, release;
    std::shared_future<void> go = release.get_future().share();
    app.emu.post([&entered, go] {
        entered.set_value();
        EXPECT_TRUE(bounded::Ready(go)) << "the command was held " << bounded::kLimit.count() << " s: never let go";
    });
    bounded::Await(entered.get_future(), "the held command's start");
    const size_t before = app.emu.commands.queued(cx::EmuCommands::App);
    for (int i = 0; i < 3; i++) {
        app.lastFlush = app.now() - 10.0;
        app.flushSaveRamWhenDue(true);
    }
    EXPECT_EQ(app.emu.commands.queued(cx::EmuCommands::App), before + 1) << "one flush waits, not three";
    EXPECT_TRUE(app.flushPending.load());
    release.set_value();
    ASSERT_TRUE(app.emu.callFor(kCallMs, [] {})); // queued after the flush
    EXPECT_FALSE(app.flushPending.load());
    EXPECT_EQ(ReadFile(savePath), std::string(16, '\x11'));

    // Once the queued one has run, the next one is queued again and writes
    // what the game saved since.
    ASSERT_TRUE(app.emu.callFor(kCallMs, [] { scripted::record().saveRam.assign(16, 0x22); }));
    app.lastFlush = app.now() - 10.0;
    const double stamp = app.now();
    app.flushSaveRamWhenDue(true);
    ASSERT_TRUE(app.emu.callFor(kCallMs, [] {}));
    EXPECT_FALSE(app.flushPending.load());
    EXPECT_GE(app.lastFlush, stamp) << "the flush took the time it was queued at";
    EXPECT_EQ(ReadFile(savePath), std::string(16, '\x22'));
}

}  // namespace
