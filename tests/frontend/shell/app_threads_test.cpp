// Shutdown of the application while the emulation thread owns the core: the
// unload runs on that thread, then the thread is stopped and joined.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/host/emu_test_client.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Makes the emulation thread the core's owner while it runs, as the
// application's own client does.
class OwningClient : public TestClient
{
public:
    void threadStarted() override
    {
        cx::CoreHost::instance().setOwner(std::this_thread::get_id());
        TestClient::threadStarted();
    }
    void threadStopping() override
    {
        TestClient::threadStopping();
        cx::CoreHost::instance().setOwner(std::thread::id());
    }
};

using AppShutdownThreads = CoreHostTest;

TEST_F(AppShutdownThreads, UnloadsOnTheEmulationThreadThenStopsIt)
{
    cx::App app;
    cx::CliArgs args;
    args.headless = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.initSdl(args));
    testing::internal::GetCapturedStderr();
    std::string error;
    WriteFile(Path("game.j64"), "JAGUAR");
    ASSERT_TRUE(app.host.loadContent(Path("game.j64"), error)) << error;

    OwningClient client;
    client.owner = &app.emu;
    app.emu.realTimePriority = false;
    ASSERT_TRUE(app.emu.start(cx::EmuThread::Threaded, client));
    app.host.poster = [&app](std::function<void()> fn) { app.emu.post(std::move(fn)); };

    app.shutdown();
    // Off the owner the unload would have been refused and the game would
    // still be loaded.
    EXPECT_FALSE(app.host.isLoaded());
    EXPECT_EQ(app.emu.state.load(), cx::EmuThread::StateJoined);
    EXPECT_EQ(client.stoppingCalls.load(), 1);
    EXPECT_FALSE(app.host.poster);
    EXPECT_TRUE(app.quitting.load());
    EXPECT_FALSE(app.sdlUp);

    // The second shutdown finds everything down.
    app.shutdown();
    EXPECT_EQ(client.stoppingCalls.load(), 1);
}

}  // namespace
