// The insert check while the emulation thread owns the core, with a core
// whose debugger halts the game during the insert: the listener cannot be
// taken out at once, later lines reach the listener that was there before,
// nothing writes into the finished check, and that listener is back in
// place afterwards.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// The listener in place before the check; the core's thread calls it.
struct DiscCheckThreadListener {
    std::mutex *mutex;
    std::vector<std::string> *heard;
    void operator()(int, const std::string &text) const
    {
        std::lock_guard<std::mutex> lock(*mutex);
        heard->push_back(text);
    }
};

class AppDiscChecksThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        unsetenv("CX_TEST_EMU_START_FAIL");
        unsetenv("CX_TEST_SLOW_CALL_MS");
        scripted::script().discControl = true;
        scripted::script().logInserts = true;
    }

    void Start(cx::App &app)
    {
        StartHeadlessAppThread(app, Path("data"));
    }
};

TEST_F(AppDiscChecksThreads, AHaltDuringTheInsertLeavesNoListenerBehind)
{
    cx::App app;
    Start(app);
    std::mutex mutex;
    std::vector<std::string> heard;
    // The debugger halts the game as the disc goes in, and the next frame
    // logs a line and lets the game go on.
    scripted::script().onInsert = [&app](unsigned) { cx::debug_core_test::noteHalt(app.debug.core, 0, 0x802000, 3); };
    scripted::script().onRun = [&app] {
        if (!app.debug.core.halt().halted)
            return;
        scripted::log(1, "a line while halted");
        cx::debug_core_test::noteResume(app.debug.core);
    };
    app.emu.submit([&] { app.host.logListener = DiscCheckThreadListener{&mutex, &heard}; });
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.bootBios(2, ""));

    testing::internal::CaptureStdout();
    const bool passed = app.discInsertHeadlessCheck(Path("b.cue"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed);
    EXPECT_EQ(out, "DISC insert " + Path("b.cue") + " into the empty tray (emulation thread): disk control: inserted '" +
                       Path("b.cue") + "', booting via 'scripted'\n");
    EXPECT_FALSE(app.debug.core.halt().halted);

    // After the check: a line on the core's thread reaches the listener that
    // was there before, which is back in place.
    bool restored = false;
    app.emu.submit([&] {
        scripted::log(1, "a line after the check");
        restored = app.host.logListener.target<DiscCheckThreadListener>() != nullptr;
    });
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(restored);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(heard, (std::vector<std::string>{"[CD] disk control: inserted '" + Path("b.cue") +
                                                       "', booting via 'scripted'",
                                                   "a line while halted", "a line after the check"}));
    }
    app.emu.submit([&] { app.host.logListener = nullptr; });
    app.stopEmuThread();
    scripted::script().onRun = nullptr;
    scripted::script().onInsert = nullptr;
    app.shutdown();
}

}  // namespace
