// The owner-thread rule of the core host with a second thread: calls off the
// owner never reach the core, fail or do nothing, and are logged once per
// operation; work is handed to the owner only through the poster. The host
// logs each name once per process: every test starts with a host that has
// logged nothing.
#include "host/core_host.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/scripted_core/scripted_core.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

class CoreHostThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        scripted::reset();
        host().stopSession();
        host().poster = nullptr;
        host().uiWaiting = false;
        host().forgetNotesForTest();
        host().setOwner(std::this_thread::get_id());
    }
    void TearDown() override
    {
        host().setOwner(std::thread::id());
        host().stopSession();
        host().poster = nullptr;
        host().uiWaiting = false;
        host().uiEventListener = nullptr;
        host().events.take();
        host().takeMessages();
        scripted::reset();
    }
    // Runs fn on a second thread and waits for it.
    static void offOwner(const std::function<void()> &fn)
    {
        bounded::Thread("a call off the owner thread", fn).join();
    }
};

TEST_F(CoreHostThreads, LoadsOffTheOwnerFailAndAreLoggedOnce)
{
    std::string first, second, noContent;
    bool ok1 = true, ok2 = true, ok3 = true;
    testing::internal::CaptureStderr();
    offOwner([&] {
        ok1 = host().loadContent("/nowhere/game.j64", first);
        ok2 = host().loadContent("/nowhere/game.j64", second);
        ok3 = host().loadNoContent(noContent);
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok1);
    EXPECT_FALSE(ok2);
    EXPECT_FALSE(ok3);
    EXPECT_EQ(first, "called off the emulation thread");
    EXPECT_EQ(second, "called off the emulation thread");
    EXPECT_EQ(noContent, "called off the emulation thread");
    EXPECT_EQ(count(log, "[core_host] owner violation: loadContent called off the emulation thread\n"), 1u) << log;
    EXPECT_EQ(count(log, "[core_host] owner violation: loadNoContent called off the emulation thread\n"), 1u) << log;
    // The core never saw any of it.
    EXPECT_EQ(scripted::record().setEnvironmentCalls, 0);
    EXPECT_EQ(scripted::record().initCalls, 0);
    EXPECT_FALSE(host().sessionStarted);
}

TEST_F(CoreHostThreads, FrameCallsOffTheOwnerDoNothing)
{
    std::string error;
    const std::vector<uint8_t> image = {1, 2, 3};
    ASSERT_TRUE(host().loadContent("/virtual/game.j64", error, &image)) << error;
    testing::internal::CaptureStderr();
    offOwner([&] {
        host().runFrame();
        host().runFrame();
        host().reset();
        host().unloadContent();
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().runCalls, 0);
    EXPECT_EQ(scripted::record().resetCalls, 0);
    EXPECT_EQ(scripted::record().unloadCalls, 0);
    EXPECT_TRUE(host().isLoaded());
    EXPECT_EQ(count(log, "owner violation: runFrame called off the emulation thread"), 1u) << log;
    EXPECT_EQ(count(log, "owner violation: reset called off the emulation thread"), 1u) << log;
    EXPECT_EQ(count(log, "owner violation: unloadContent called off the emulation thread"), 1u) << log;

    host().runFrame(); // on the owner it runs
    EXPECT_EQ(scripted::record().runCalls, 1);
}

TEST_F(CoreHostThreads, OnOwnerIsTrueOnTheOwnerAndEverywhereWithoutOne)
{
    EXPECT_TRUE(host().onOwner());
    bool other = true, otherNoted = false;
    offOwner([&] { other = host().onOwner(); });
    EXPECT_FALSE(other);
    EXPECT_FALSE(host().noteOffOwner("onOwnerCheck")); // on the owner: no violation

    host().setOwner(std::thread::id());
    offOwner([&] {
        other = host().onOwner();
        otherNoted = host().noteOffOwner("onOwnerCheck");
    });
    EXPECT_TRUE(other);
    EXPECT_FALSE(otherNoted);
}

TEST_F(CoreHostThreads, WaitingReadsAreNotedOnlyWhileTheUiWaits)
{
    bool noted = true;
    testing::internal::CaptureStderr();
    offOwner([&] { noted = host().noteWaitingRead("stagedBios"); });
    EXPECT_FALSE(noted);
    host().uiWaiting = true;
    bool again = false;
    offOwner([&] {
        noted = host().noteWaitingRead("stagedBios");
        again = host().noteWaitingRead("stagedBios");
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(noted);
    EXPECT_TRUE(again);
    EXPECT_EQ(count(log, "[core_host] owner violation: stagedBios while the UI waits in a call\n"), 1u) << log;
    EXPECT_EQ(count(log, "stagedBios called off"), 0u) << log;
}

TEST_F(CoreHostThreads, QueuedWorkGoesThroughThePosterOrIsDropped)
{
    PostedQueue posted;
    int ran = 0;

    testing::internal::CaptureStderr();
    offOwner([&] { host().queue([&] { ran++; }); });
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(count(log, "[core_host] owner violation: queue without post"), 1u) << log;

    posted.install();
    offOwner([&] { host().queue([&] { ran++; }); });
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(ran, 0);
    posted.runAll(); // the owner runs it
    EXPECT_EQ(ran, 1);
}

// The services that may be called from any thread queue themselves to the
// owner and run there; the owner-only ones are refused with their text.
TEST_F(CoreHostThreads, ServicesOffTheOwnerQueueThemselvesOrAreRefused)
{
    PostedQueue posted;
    posted.install();
    scripted::script().discControl = true;
    scripted::script().discs = {"/d/one.cue", "/d/two.cue"};
    scripted::script().saveRamSize = 16;
    scripted::script().stateSize = 32;
    std::string error;
    const std::vector<uint8_t> image = {1, 2, 3};
    ASSERT_TRUE(host().loadContent("/virtual/game.j64", error, &image)) << error;
    const size_t keysAtLoad = scripted::record().keys.size();

    std::string saveError, loadError;
    bool saved = true, loaded = true, flushed = true, region = true;
    int appended = 0;
    cx::CoreHost::DiscInfo info;
    info.count = 99;
    testing::internal::CaptureStderr();
    offOwner([&] {
        host().sendKeyEvent(true, 32, ' ', 0);
        host().setControllerDevice(1, 1);
        host().discSetEject(true);
        host().discSetIndex(1);
        host().discSetEject(false);
        saved = host().saveStateToFile("/tmp/never.state", saveError);
        loaded = host().loadStateFromFile("/tmp/never.state", loadError);
        flushed = host().flushSaveRam(true);
        void *data = nullptr;
        size_t size = 0;
        region = host().memoryRegion(0, data, size);
        appended = host().discAppend("/d/three.cue");
        info = host().discInfo();
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(region);
    EXPECT_EQ(appended, -1);
    EXPECT_EQ(saveError, "called off the emulation thread");
    EXPECT_EQ(loadError, "called off the emulation thread");
    for (const char *name : {"saveStateToFile", "loadStateFromFile", "flushSaveRam", "memoryRegion", "discAppend"})
        EXPECT_EQ(count(log, std::string("owner violation: ") + name + " called off the emulation thread"), 1u)
            << name << "\n" << log;
    // Nothing was pinned since the load: the pinned record is still the
    // empty one of the owner change before it.
    EXPECT_EQ(info.count, 0u);
    EXPECT_FALSE(info.active);

    // Nothing reached the core until the owner runs the queued work, in order.
    EXPECT_EQ(scripted::record().keys.size(), keysAtLoad);
    EXPECT_TRUE(scripted::record().devices.empty());
    EXPECT_EQ(scripted::record().discIndex, 0u);
    ASSERT_EQ(posted.size(), 5u);
    const uint32_t changes = host().discChangeCount;
    posted.runAll();
    ASSERT_EQ(scripted::record().keys.size(), keysAtLoad + 1);
    EXPECT_EQ(scripted::record().keys.back().keycode, 32u);
    ASSERT_EQ(scripted::record().devices.size(), 1u);
    EXPECT_EQ(scripted::record().discIndex, 1u);
    EXPECT_FALSE(scripted::record().trayOpen);
    EXPECT_EQ(host().discChangeCount, changes + 1);
    EXPECT_EQ(host().mountedPath, "/d/two.cue");
    EXPECT_EQ(host().discInfo().count, 2u) << "on the owner the live record";
}

// An epoch change from the UI thread reaches the owner through its queue:
// what the owner emits before that carries the old epoch.
TEST_F(CoreHostThreads, AnEpochBumpReachesTheOwnerOnlyThroughItsQueue)
{
    PostedQueue posted;
    posted.install();
    host().uiEventListener = [](const cx::CoreEvent &) {};
    const uint32_t old = host().ownerEpoch.load();
    uint32_t bumped = 0;
    offOwner([&] { bumped = host().eventEpochBump(); });
    EXPECT_EQ(bumped, host().uiEpoch.load());
    EXPECT_EQ(host().ownerEpoch.load(), old);

    host().emitLogLine(1, "before");
    ASSERT_EQ(posted.size(), 1u);
    posted.runAll();
    EXPECT_EQ(host().ownerEpoch.load(), bumped);
    host().emitLogLine(1, "after");

    std::vector<cx::CoreEvent> got;
    offOwner([&] { got = host().events.take(); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].epoch, old);
    EXPECT_LT(got[0].epoch, bumped) << "a listener holding the new epoch ignores it";
    EXPECT_EQ(got[1].epoch, bumped);
    host().uiEventListener = nullptr;
}

// Events emitted off the owner go straight to the listener on that thread;
// option changes are dropped there (the caller changed the UI copies).
TEST_F(CoreHostThreads, EventsOffTheOwnerGoStraightToTheListener)
{
    std::thread::id heardOn;
    int heard = 0;
    host().uiEventListener = [&](const cx::CoreEvent &) {
        heard++;
        heardOn = std::this_thread::get_id();
    };
    std::thread::id other;
    offOwner([&] {
        other = std::this_thread::get_id();
        host().emitLogLine(2, "from elsewhere");
        cx::CoreEvent option;
        option.kind = 2;
        host().emitUi(option);
        host().pushMessage("any thread", 1000, 1);
    });
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(heardOn, other);
    EXPECT_TRUE(host().events.take().empty());
    EXPECT_EQ(host().takeMessages().size(), 1u);
    host().uiEventListener = nullptr;
}

}  // namespace
