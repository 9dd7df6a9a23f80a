// The debugger against the real core on the emulation thread: a headless
// App with a cartridge image opened and the session usable, frames run on
// a second thread (which stays inside a halted frame) and the interface's
// wait for a halt.
#pragma once

#include "shell/app.h"

#include "tests/frontend/debug/session_halt_wait.h"
#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class DebugRealCoreThreadsTest : public TempDirTest
{
protected:
    void TearDown() override
    {
        if (advancer.joinable())
            advancer.join();
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // Opens the image as a cartridge with the session usable.
    void StartAndOpen(cx::App &app, const std::vector<uint8_t> &image, bool breakAtBoot = false)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        if (breakAtBoot)
            app.setBreakAtBoot(true);
        WriteFile(Path("game.j64"), std::string(image.begin(), image.end()));
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, Path("game.j64")));
        ASSERT_NE(app.debug.core.table(), nullptr) << "the core handed its table over";
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
    }

    // Runs one frame on another thread (it stays inside while halted).
    void AdvanceInBackground(cx::App &app)
    {
        if (advancer.joinable())
            advancer.join();
        advancer = bounded::Thread("the frame on the emulation thread", [&app] { app.emu.advance(1); });
    }

    static bool WaitShown(cx::App &app, uint64_t after) { return WaitSessionHalt(app.debug, after); }

    // Joined within bounded::kLimit.
    bounded::Thread advancer;
};
