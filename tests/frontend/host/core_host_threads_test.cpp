// The owner-thread rule of the core host with a second thread: calls off the
// owner never reach the core, fail or do nothing, and are logged once per
// operation; work is handed to the owner only through the poster. The host
// logs each name once per process, so every operation name here belongs to
// one test only.
#include "host/core_host.h"

#include "tests/frontend/scripted_core/scripted_core.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

cx::CoreHost &host() { return cx::CoreHost::instance(); }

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
        host().setOwner(std::this_thread::get_id());
    }
    void TearDown() override
    {
        host().setOwner(std::thread::id());
        host().stopSession();
        host().poster = nullptr;
        host().uiWaiting = false;
        scripted::reset();
    }
    // Runs fn on a second thread and waits for it.
    static void offOwner(const std::function<void()> &fn)
    {
        std::thread t(fn);
        t.join();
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
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    int ran = 0;

    testing::internal::CaptureStderr();
    offOwner([&] { host().queue([&] { ran++; }); });
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(count(log, "[core_host] owner violation: queue without post"), 1u) << log;

    host().poster = [&](std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(std::move(fn));
    };
    offOwner([&] { host().queue([&] { ran++; }); });
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(ran, 0);
    posted.front()(); // the owner runs it
    EXPECT_EQ(ran, 1);
}

}  // namespace
