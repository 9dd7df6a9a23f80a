// The homebrew workflow while the emulation thread owns the core: the plan
// is armed on the thread inside the load, and a halt does not hold back a
// reload.
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/shell/dev_debugger_stand_in.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class DevWorkflowThreads : public CoreHostTest
{
protected:
    void Start(cx::App &app)
    {
        StartHeadlessAppThread(app, Path("data"));
        debugger = std::make_shared<StandInDebugger>();
        debugger->table = {{"main", 0x4000}};
        app.devFlow.debugger = debugger;
    }

    std::shared_ptr<StandInDebugger> debugger;
};

TEST_F(DevWorkflowThreads, TheLoadArmsOnTheThreadAndAHaltDoesNotDelayAReload)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("game.j64");
    app.devFlow.breaks = {"main"};
    app.devFlow.arm = true;
    app.devFlow.reloadOnChange = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(game));
    EXPECT_EQ(debugger->Count("armOnCore"), 1u);
    EXPECT_EQ(debugger->armedCarry.breakpoints.size(), 1u);
    EXPECT_EQ(app.devFlow.contentWatch.path(), game);

    // The reload releases a halt of the running thread on the way.
    app.debug.halted = true;
    const auto was = std::filesystem::last_write_time(game);
    std::filesystem::last_write_time(game, was + std::chrono::seconds(1));
    for (int i = 0; i < 3; ++i) {
        app.devFlow.nextPoll = 0.0;
        app.pollContentChange();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 2) << err;
    EXPECT_FALSE(app.devFlow.reloadPending);
    EXPECT_EQ(debugger->Count("releaseHalt"), 0u);
    app.debug.halted = false;
}

}  // namespace
