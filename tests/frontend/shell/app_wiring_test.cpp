// The hooks the application installs on the core host, the input manager
// and the debug session: audio counted and dropped, input handed over with
// its latency samples, option locks and saved values, the debugger table
// and the halt and resume notices.
#include "shell/app.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/sdl_clock_age.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Each test starts headless SDL and then calls wireHost. The tests then call the installed hooks
// directly, as the host, the input manager and the debugger would, with no window and no frame
// loop.
class AppWiring : public CoreHostTest
{
protected:
    // initSdl must succeed before wireHost can install anything. Its standard error is captured
    // and thrown away so the start-up lines stay out of the test's own output.
    void Start(cx::App &app)
    {
        cx::CliArgs args;
        args.headless = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app.initSdl(args));
        testing::internal::GetCapturedStderr();
        app.wireHost();
    }
};

TEST_F(AppWiring, EveryHookIsInstalledAndVerboseIsClearedForTheTableHandOver)
{
    cx::App app;
    // This is set before wiring, so the false read after Start shows that wiring cleared it.
    app.host.verbose = true;
    Start(app);
    EXPECT_FALSE(app.host.verbose);
    EXPECT_TRUE(app.host.audioSink);
    EXPECT_TRUE(app.host.inputPoll);
    EXPECT_TRUE(app.input.toast);
    EXPECT_TRUE(app.host.lockPolicy);
    EXPECT_TRUE(app.host.inputState);
    EXPECT_TRUE(app.host.audioStatus);
    EXPECT_TRUE(app.host.valueListener);
    EXPECT_TRUE(app.host.debugIfaceListener);
    EXPECT_TRUE(app.debug.callCoreHook);
    EXPECT_TRUE(app.debug.postCoreHook);
    EXPECT_TRUE(app.debug.haltedFrameHook);
    EXPECT_TRUE(app.debug.quitTest);
    EXPECT_TRUE(app.debug.core.wake);
    EXPECT_EQ(app.debug.core.haltListeners.size(), 1u);
    EXPECT_EQ(app.debug.core.resumeListeners.size(), 1u);
    EXPECT_EQ(app.debug.haltListeners.size(), 2u) << "the application's and the CPU window's";
    EXPECT_EQ(app.debug.resumeListeners.size(), 1u);
}

TEST_F(AppWiring, AudioIsCountedAndDroppedWhileMutedOrFastForwarding)
{
    // owner decides which pair of flags the sink reads. Without an owner it reads the UI's
    // settings.mute and fastForward. On the owning thread it reads muteCopy and fastForwardCopy.
    // queued tells whether any sound reached the device.
    struct Case {
        bool owner;            // the emulation thread owns the core
        bool mute, fast;       // the UI's flags
        bool muteCopy, fastCopy; // the copies for the emulation thread
        bool queued;
    };
    // In the fourth row both UI flags are set but both copies are clear, and sound still queues: a
    // threaded sink ignores the UI's flags. In the fifth row muteCopy alone drops the sound.
    const Case cases[] = {
        {false, false, false, true, true, true},   // inline: the UI's own flags
        {false, true, false, false, false, false},
        {false, false, true, false, false, false},
        {true, true, true, false, false, true},    // threaded: the copies
        {true, false, false, true, false, false},
        {true, false, false, false, true, false},
    };
    cx::App app;
    Start(app);
    if (!app.audio.open(48000))
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    // The buffer holds 800 frames of two samples each, every sample 100. The sink is told the
    // frame count, 800.
    std::vector<int16_t> samples(800 * 2, 100);
    uint64_t produced = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner << c.mute << c.fast << c.muteCopy << c.fastCopy);
        // The queue is emptied first, so queuedMs reflects only this case's push.
        app.audio.clear();
        app.settings.mute = c.mute;
        app.fastForward = c.fast;
        app.muteCopy = c.muteCopy;
        app.fastForwardCopy = c.fastCopy;
        // The current thread's id makes this thread the owner, as the emulation thread would be. A
        // default id means no owner, which is the inline case.
        app.host.setOwner(c.owner ? std::this_thread::get_id() : std::thread::id());
        app.host.audioSink(samples.data(), 800);
        produced += 800;
        // Every call is counted, whether its sound is dropped or not: after three cases the count
        // is 2400.
        EXPECT_EQ(app.audioFramesProduced.load(), produced);
        EXPECT_EQ(app.audio.queuedMs() > 0.0f, c.queued);
    }
    app.host.setOwner(std::thread::id());
    app.audio.close();
}

TEST_F(AppWiring, MuteOffQueuesTheNextField)
{
    cx::App app;
    Start(app);
    if (!app.audio.open(48000))
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    std::string error;
    // Each runFrame of the loaded cartridge hands the sink 800 frames. The counter reads 800 and
    // then 1600, but only the unmuted second field queues sound.
    ASSERT_TRUE(app.host.loadContent(cartridge("game.j64"), error)) << error;
    app.settings.mute = true;
    app.host.runFrame();
    EXPECT_EQ(app.audioFramesProduced.load(), 800u);
    EXPECT_EQ(app.audio.queuedMs(), 0.0f);
    app.settings.mute = false;
    app.host.runFrame();
    EXPECT_EQ(app.audioFramesProduced.load(), 1600u);
    EXPECT_GT(app.audio.queuedMs(), 0.0f);
    app.audio.close();
}

TEST_F(AppWiring, ThreadedPollTakesTheHandOverOnceWithItsStamps)
{
    cx::App app;
    Start(app);
    // With this thread as owner, inputPoll takes the threaded path and reads the hand-over instead
    // of the UI's input.
    app.host.setOwner(std::this_thread::get_id());
    {
        // The hand-over is filled under its mutex, the way the UI thread publishes it.
        std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
        app.inputHandOver.coreInput.ports[0].mouseX = 5;
        app.inputHandOver.coreInput.ports[0].mouseY = -3;
        app.inputHandOver.stamp = 42;
        // The input was published 1 ms ago, inside the 250 ms window, so this poll records one
        // latency sample.
        app.inputPublishNs = SdlTicksAgoNs(1);
    }
    app.host.inputPoll();
    EXPECT_EQ(app.emuInput.ports[0].mouseX, 5);
    EXPECT_EQ(app.emuInput.ports[0].mouseY, -3);
    EXPECT_EQ(app.inputHandOver.coreInput.ports[0].mouseX, 0) << "relative motion is delivered once";
    EXPECT_EQ(app.inputHandOver.coreInput.ports[0].mouseY, 0);
    EXPECT_EQ(app.inputHandOver.framesPolled, 1);
    EXPECT_EQ(app.lastInputStamp.load(), 42u);
    // Taking the hand-over zeroes its stamp and publish time. A later poll without a new
    // publication therefore adds no sample.
    EXPECT_EQ(app.inputHandOver.stamp, 0u);
    EXPECT_EQ(app.inputPublishNs, 0u);
    EXPECT_EQ(app.inputLatencyCount.load(), 1u);
    EXPECT_GT(app.inputLatencySumNs.load(), 0u);

    // No publication since: no sample, the motion stays taken, and the
    // next frame still carries the input's stamp (the UI may never show
    // the frame that first ran with it).
    app.host.inputPoll();
    EXPECT_EQ(app.emuInput.ports[0].mouseX, 0);
    EXPECT_EQ(app.inputHandOver.framesPolled, 2);
    EXPECT_EQ(app.inputLatencyCount.load(), 1u);
    EXPECT_EQ(app.lastInputStamp.load(), 42u);

    // A publication older than 250 ms is no sample.
    app.inputPublishNs = SdlTicksAgoNs(300);
    app.host.inputPoll();
    EXPECT_EQ(app.inputLatencyCount.load(), 1u);
    EXPECT_EQ(app.inputPublishNs, 0u);
    // The owner is cleared so the rest of the teardown sees the inline case again.
    app.host.setOwner(std::thread::id());
}

TEST_F(AppWiring, InlinePollSamplesRecentKeyEventsOnly)
{
    cx::App app;
    Start(app);
    // The key event is 2 ms old, so the single sample is at least 2,000,000 ns.
    const uint64_t recent = SdlTicksAgoNs(2);
    app.pendingKeyNs = recent;
    app.host.inputPoll();
    EXPECT_EQ(app.inputLatencyCount.load(), 1u);
    EXPECT_GE(app.inputLatencySumNs.load(), 2000000u);
    // The sampled key's time is kept for the input-to-present measurement. The pending stamp is
    // consumed.
    EXPECT_EQ(app.inputToPresentNs, recent);
    EXPECT_EQ(app.pendingKeyNs, 0u);

    // An older key event: no sample, and the waiting stamp is kept.
    app.pendingKeyNs = SdlTicksAgoNs(300);
    app.host.inputPoll();
    EXPECT_EQ(app.inputLatencyCount.load(), 1u);
    EXPECT_EQ(app.inputToPresentNs, recent);
    EXPECT_EQ(app.pendingKeyNs, 0u);
}

TEST_F(AppWiring, HardcoreForTheNextGameLocksTheGdbStubOff)
{
    struct Case {
        bool hardcore;
        std::string key;
        bool locked;
        std::string value;
    };
    // An option that is not held comes back without a value.
    const Case cases[] = {
        {true, "corvane_gdb_stub", true, "disabled"},
        {false, "corvane_gdb_stub", false, ""},
        {true, "corvane_region", false, ""},
    };
    cx::App app;
    Start(app);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key + (c.hardcore ? " hardcore" : ""));
        app.hardcoreNextGame = c.hardcore;
        // The value starts non-empty so the test sees the policy overwrite it. It becomes
        // "disabled" when the option is held and is cleared to empty otherwise.
        std::string value = "enabled";
        EXPECT_EQ(app.host.lockPolicy(c.key, value), c.locked);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(AppWiring, TheLockCallbackHoldsTheInputOptionsWithTheProControllerFlags)
{
    struct Case {
        bool pro1, pro2;
        std::string key;
        bool locked;
        std::string value;
    };
    // Each port's pro flag picks "pad_pro" for its own device option and "auto" otherwise. The
    // other input options are held at fixed values. The mouse sensitivity is not held, even with
    // both flags set.
    const Case cases[] = {
        {false, false, "corvane_p1_device", true, "auto"},
        {true, false, "corvane_p1_device", true, "pad_pro"},
        {true, false, "corvane_p2_device", true, "auto"},
        {false, true, "corvane_p2_device", true, "pad_pro"},
        {false, false, "corvane_alt_inputs", true, "disabled"},
        {false, false, "corvane_p2_retropad_b", true, ""},
        {true, true, "corvane_mouse_sensitivity", false, ""},
    };
    cx::App app;
    Start(app);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        app.proPort[0] = c.pro1;
        app.proPort[1] = c.pro2;
        std::string value;
        EXPECT_EQ(app.host.lockPolicy(c.key, value), c.locked);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(AppWiring, UserOptionChangesReachTheSettingsStore)
{
    cx::App app;
    Start(app);
    // The key is stored with an "opt." prefix. A true third argument removes the entry instead of
    // writing the empty value.
    app.host.valueListener("scripted_speed", "fast", false);
    EXPECT_EQ(app.config.get("opt.scripted_speed"), "fast");
    app.host.valueListener("scripted_speed", "", true);
    EXPECT_EQ(app.config.entries.count("opt.scripted_speed"), 0u);
}

TEST_F(AppWiring, TheDebuggerTableResynchronisesAtOnceOnlyWithoutAnOwner)
{
    fakedebug::reset();
    cx::App app;
    Start(app);
    // With no owner, the listener resynchronises on the calling thread at once.
    app.host.debugIfaceListener(&fakedebug::state().table);
    EXPECT_TRUE(app.debug.tableAttached) << "resynchronised at once";
    EXPECT_EQ(app.debug.seenGeneration, app.debug.core.generation());
    // With an owner, clearing the table only moves the core's generation past the seen one.
    // syncCore then does the resynchronisation, as the emulation thread's next frame would, and
    // detaches the table.
    app.host.setOwner(std::this_thread::get_id());
    app.host.debugIfaceListener(nullptr);
    EXPECT_TRUE(app.debug.tableAttached) << "the emulation thread's next frame resynchronises";
    EXPECT_NE(app.debug.seenGeneration, app.debug.core.generation());
    app.debug.syncCore();
    EXPECT_FALSE(app.debug.tableAttached);
    app.host.setOwner(std::thread::id());
    fakedebug::reset();
}

// Each halt but a single step is logged and shown in a notice naming F9 and
// F10; a headless run, which has no keys, prints the notice without them.
TEST_F(AppWiring, HaltsLogAndNotifyExceptForASingleStep)
{
    // The rows map reason 1 to breakpoint, 3 to break, 4 to watchpoint and 2 to a single step.
    // Targets 0, 1 and 2 are named 68000, GPU and DSP.
    struct Case {
        int32_t target;
        uint32_t address;
        int32_t reason;
        std::string line;   // on standard error, empty for none
        std::string notice; // empty for none
    };
    const Case cases[] = {
        {0, 0x802000, 1, "[debug] halt: 68000 at $802000 (breakpoint)\n", "Halted: 68000 at $802000"},
        {1, 0xF03010, 3, "[debug] halt: GPU at $F03010 (break)\n", "Halted: GPU at $F03010"},
        {2, 0x004000, 4, "[debug] halt: DSP at $004000 (watchpoint)\n", "Watchpoint: DSP touched $004000"},
        {0, 0x802004, 2, "", ""},
    };
    cx::App app;
    Start(app);
    for (bool headless : {false, true}) {
        app.headless = headless;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.reason) + (headless ? " headless" : " desktop"));
            const uint64_t before = app.toastCount;
            testing::internal::CaptureStderr();
            // The core's listener runs first, then the application's. After the pair, sound is
            // paused in every case, a single step included.
            app.debug.core.haltListeners[0](c.target, c.address, c.reason);
            app.debug.haltListeners[0](c.target, c.address, c.reason);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(app.audio.paused.load());
            if (c.notice.empty()) {
                EXPECT_EQ(err, c.line);
                EXPECT_EQ(app.toastCount, before);
                continue;
            }
            // A desktop run appends the key hint to the notice. A headless run instead echoes the
            // notice on standard error with an "[osd] " prefix.
            const std::string notice = headless ? c.notice : c.notice + " - F9 continues, F10 steps";
            EXPECT_EQ(err, c.line + (headless ? "[osd] " + notice + "\n" : std::string()));
            ASSERT_EQ(app.toastCount, before + 1);
            EXPECT_EQ(app.notices.back().text, notice);
            EXPECT_EQ(app.notices.back().duration, 4.0);
            EXPECT_EQ(app.notices.back().kind, 1);
        }
    }
}

// The halt's notice stays only while the halt does: the halt's end, or the
// next halt, takes it off the screen; other notices stay.
TEST_F(AppWiring, TheHaltNoticeLeavesWhenTheHaltEnds)
{
    cx::App app;
    Start(app);
    app.headless = false;
    // This unrelated notice must survive both halts and the resume.
    app.toast("Saved to slot 1", 3.0, 1);
    app.debug.haltListeners[0](0, 0x802000, 3);
    ASSERT_EQ(app.notices.back().text, "Halted: 68000 at $802000 - F9 continues, F10 steps");
    app.debug.haltListeners[0](0, 0x802010, 1);
    ASSERT_EQ(app.notices.size(), 2u) << "the next halt's notice replaces the last";
    EXPECT_EQ(app.notices.back().text, "Halted: 68000 at $802010 - F9 continues, F10 steps");
    // The loop walks a copy of the listener list, so it does not depend on the list staying
    // unchanged while a listener runs.
    const auto listeners = app.debug.resumeListeners;
    for (const auto &listener : listeners)
        listener();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices.front().text, "Saved to slot 1");
}

TEST_F(AppWiring, ResumingHoldsTheSoundOnlyWhileTheGameIsPaused)
{
    cx::App app;
    Start(app);
    app.headless = false;
    for (bool paused : {true, false}) {
        app.paused = paused;
        // Sound is paused before each resume. The core's resume listener releases it unless the
        // game itself is paused, and it always releases it when headless.
        app.audio.setPaused(true);
        app.debug.core.resumeListeners[0]();
        EXPECT_EQ(app.audio.paused.load(), paused);
    }
    app.headless = true;
    app.paused = true;
    app.debug.core.resumeListeners[0]();
    EXPECT_FALSE(app.audio.paused.load()) << "a headless run never holds it";

    {
        // The shared display state is set under its mutex. The application's resume listener
        // clears it and stamps the resume time.
        std::lock_guard<std::mutex> lock(app.displayShare.mutex);
        app.displayShare.active = true;
        app.displayShare.refreshCount = 9;
    }
    app.debug.resumeListeners[0]();
    EXPECT_FALSE(app.displayShare.active);
    EXPECT_EQ(app.displayShare.refreshCount, 0u);
    EXPECT_GT(app.displayResumedAt, 0.0);
}

TEST_F(AppWiring, InputMessagesBecomeNoticesAndTheQuitTestSeesQuitting)
{
    cx::App app;
    Start(app);
    // A message from the input manager becomes a notice lasting 3 seconds with kind 1.
    app.input.toast("Pad 1 connected");
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices.back().text, "Pad 1 connected");
    EXPECT_EQ(app.notices.back().duration, 3.0);
    EXPECT_EQ(app.notices.back().kind, 1);

    // quitTest answers true on either app.quitting or the process-wide g_signalQuit. Each flag is
    // reset after use so later tests start clear.
    EXPECT_FALSE(app.debug.quitTest());
    app.quitting = true;
    EXPECT_TRUE(app.debug.quitTest());
    app.quitting = false;
    cx::g_signalQuit = true;
    EXPECT_TRUE(app.debug.quitTest());
    cx::g_signalQuit = false;
}

TEST_F(AppWiring, DebuggerCallsRunOnceWithoutAThread)
{
    cx::App app;
    Start(app);
    int calls = 0;
    // With no owning thread, each hook runs its function at once on the caller. Two hooks make two
    // calls.
    app.debug.callCoreHook([&calls] { ++calls; });
    app.debug.postCoreHook([&calls] { ++calls; });
    EXPECT_EQ(calls, 2);
}

}  // namespace
