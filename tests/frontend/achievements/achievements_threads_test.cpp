// The achievements client beside a real emulation thread: each rule of
// coreCall, corePost, the idle steps the pump posts while no frame runs, and
// sign-ins that reach the loopback server, come back through the pump and
// leave the password and the token out of the log.
#include "tests/frontend/achievements/ach_fixture.h"
#include "tests/frontend/host/emu_test_client.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using cx::EmuThread;

// A client whose frame can hold the thread the way the debugger does: inside
// the frame, serving only the debugger lane until released.
class HaltingClient : public TestClient
{
public:
    // halt asks the frame to hold, halted tells the test it is held, and emu is the thread whose
    // debugger lane is served meanwhile.
    std::atomic<bool> halt{false};
    Signal halted;
    cx::EmuThread *emu = nullptr;

    // After the normal frame, while halt is set, the thread stays inside the frame and serves only
    // the debugger lane in slices of 5, so lane 0 waits for the release. The deadline turns a
    // missing release into a failure instead of a hang.
    void runFrame() override
    {
        TestClient::runFrame();
        if (!halt.load())
            return;
        halted.set();
        const bounded::Deadline deadline;
        while (halt.load() && !deadline.passed("the test's release of the held frame"))
            emu->serveDebugLane(5);
    }
};

class AchievementsClientThreads : public AchievementsTest
{
protected:
    // The emulation thread is stopped first, so no frame or posted call runs while the base
    // teardown takes the App apart. app is checked because it may have been reset.
    void TearDown() override
    {
        if (app)
            app->emu.stop(10000);
        AchievementsTest::TearDown();
    }

    // The application's emulation thread, running the test client.
    void StartEmu(bool frames = false)
    {
        // Both point at the App's thread; emu is what runFrame uses to serve the debugger lane
        // while held.
        client.owner = &app->emu;
        client.emu = &app->emu;
        // runnable decides whether frames run. Without frames the game looks paused, which the
        // idle tests need.
        client.runnable = frames;
        app->emu.realTimePriority = false;
        ASSERT_TRUE(app->emu.start(EmuThread::Threaded, client));
    }

    // Waits for everything posted to lane 0 so far.
    void DrainLane0()
    {
        // submit returns only when its function has run, and lane 0 runs in order. So on return,
        // everything posted to lane 0 earlier has run too.
        app->emu.submit([] { return 0; });
    }

    HaltingClient client;
};

// Without an App there is no emulation thread. coreCall then runs the function at once on the
// caller's thread with clientMutex held, and corePost runs its function at once as well.
TEST_F(AchievementsClientThreads, WithoutAnApplicationACallRunsAtOnceUnderTheLock)
{
    cx::Achievements alone;
    std::thread::id ran;
    bool lockHeld = false;
    alone.coreCall([&] {
        ran = std::this_thread::get_id();
        // The lock is tried from a second thread because clientMutex is recursive: a try from the
        // same thread would succeed even while it is held.
        std::thread other([&] {
            lockHeld = !alone.clientMutex.try_lock();
            if (!lockHeld)
                alone.clientMutex.unlock();
        });
        other.join();
    });
    EXPECT_EQ(ran, std::this_thread::get_id());
    EXPECT_TRUE(lockHeld);

    bool posted = false;
    alone.corePost([&] { posted = true; });
    EXPECT_TRUE(posted) << "corePost without an application runs at once";
}

// While the thread is abandoned, coreCall and corePost both drop their function. The state is put
// back before the check, so teardown sees a normal thread.
TEST_F(AchievementsClientThreads, AnAbandonedThreadDropsTheCall)
{
    Init(Interactive());
    app->emu.state = EmuThread::StateAbandoned;
    bool ran = false;
    ach().coreCall([&] { ran = true; });
    ach().corePost([&] { ran = true; });
    app->emu.state = EmuThread::StateInline;
    EXPECT_FALSE(ran);
}

// From another thread, coreCall hands the function to the emulation thread and blocks until it
// ends. The 20 ms sleep means the caller would still see 0 if it did not wait.
TEST_F(AchievementsClientThreads, AnotherThreadsCallRunsOnTheEmulationThreadAndWaits)
{
    Init(Interactive());
    StartEmu(true);
    std::thread::id ran;
    int value = 0;
    ach().coreCall([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ran = std::this_thread::get_id();
        value = 42;
    });
    EXPECT_EQ(value, 42) << "the caller waited for the call";
    EXPECT_EQ(ran, client.emuThread);
    EXPECT_NE(ran, std::this_thread::get_id());

    std::thread::id posted;
    ach().corePost([&] { posted = std::this_thread::get_id(); });
    DrainLane0();
    EXPECT_EQ(posted, client.emuThread) << "corePost goes through the thread's queue";
}

// While the frame is held, lane 0 is not served. coreCall still gets through because it uses the
// debugger lane, which the held frame keeps serving.
TEST_F(AchievementsClientThreads, ACallIsServedWhileTheDebuggerHoldsTheGame)
{
    Init(Interactive());
    StartEmu(true);
    client.halt = true;
    // Waits until the frame is held, so the post below is queued behind it.
    client.halted.wait();
    std::atomic<bool> laneZeroRan{false};
    app->emu.post([&] { laneZeroRan = true; });
    std::thread::id ran;
    ach().coreCall([&] { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, client.emuThread);
    EXPECT_FALSE(laneZeroRan.load()) << "the call took the debugger lane, the only one served";
    client.halt = false;
    DrainLane0();
    EXPECT_TRUE(laneZeroRan.load());
}

// On the emulation thread, coreCall runs its function directly. The recursive clientMutex lets a
// nested call take the lock again without a deadlock.
TEST_F(AchievementsClientThreads, OnTheEmulationThreadACallRunsInlineAndMayNest)
{
    Init(Interactive());
    StartEmu();
    std::vector<std::string> order;
    std::thread::id inner;
    const int result = app->emu.submit([&] {
        ach().coreCall([&] {
            order.push_back("outer");
            ach().coreCall([&] {
                inner = std::this_thread::get_id();
                order.push_back("inner");
            });
            order.push_back("outer again");
        });
        return 1;
    });
    EXPECT_EQ(result, 1) << "no deadlock";
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner", "outer again"}));
    EXPECT_EQ(inner, client.emuThread);

    // Nested from the UI thread: the outer call goes to the emulation
    // thread, the inner one runs there inline under the same lock.
    order.clear();
    ach().coreCall([&] {
        order.push_back("outer");
        ach().coreCall([&] { order.push_back("inner"); });
    });
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

// A throw in the function on the emulation thread is carried back and thrown again in the caller.
// The next call shows the lock was released and the lane still serves.
TEST_F(AchievementsClientThreads, WhatACallThrowsIsThrownInTheCaller)
{
    Init(Interactive());
    StartEmu();
    EXPECT_THROW(ach().coreCall([] { throw std::runtime_error("from the core's thread"); }), std::runtime_error);
    bool after = false;
    ach().coreCall([&] { after = true; });
    EXPECT_TRUE(after) << "the lock was released and the lane still serves";
}

// pump posts an idle step to the emulation thread only when no frame ran since the last pump, no
// step is pending and more than a second passed since the last step.
TEST_F(AchievementsClientThreads, AGameThatRunsNoFramesGetsOneIdleStepASecond)
{
    Init(Interactive());
    StartEmu();  // no frame runs: a paused game
    // frameMark equal to framesRun means no frame ran since the last pump.
    ach().frameMark = app->emu.framesRun.load();

    // More than a second since the last one: one step, on the emulation thread.
    ach().lastIdlePost = app->now() - 2.0;
    IdleProbe &first = Probe();
    ach().pump();
    // Right after pump the step may still be queued or may already have run, depending on how fast
    // the thread takes it.
    EXPECT_TRUE(ach().idlePending.load() || first.ran.load());
    DrainLane0();
    EXPECT_TRUE(first.ran.load());
    EXPECT_EQ(first.thread.load(), client.emuThread);
    EXPECT_FALSE(ach().idlePending.load());
    EXPECT_GT(ach().lastIdlePost, 0.0);

    struct Case {
        const char *name;
        double sinceLast;  // seconds since the last step
        bool pending;      // a step is still queued
        bool framesRan;
    };
    const Case quiet[] = {
        {"within the second", 0.5, false, false},
        {"a step still pending", 5.0, true, false},
        {"frames ran since the last pump", 5.0, false, true},
    };
    for (const Case &c : quiet) {
        SCOPED_TRACE(c.name);
        // A last step in the future counts as less than a second ago, however
        // slowly this test runs.
        ach().lastIdlePost = c.sinceLast < 1.0 ? app->now() + 1000.0 : app->now() - c.sinceLast;
        ach().idlePending = c.pending;
        // For framesRan, frameMark is one below framesRun, so pump sees a frame ran. pump then
        // sets frameMark back to framesRun, which is checked below.
        ach().frameMark = app->emu.framesRun.load() - (c.framesRan ? 1 : 0);
        const double before = ach().lastIdlePost;
        IdleProbe &probe = Probe();
        ach().pump();
        DrainLane0();
        EXPECT_FALSE(probe.ran.load()) << "no idle step";
        EXPECT_EQ(ach().lastIdlePost, before);
        EXPECT_EQ(ach().frameMark, app->emu.framesRun.load());
        // Reset, so each case starts only from what it sets itself.
        ach().idlePending = false;
        ach().emuIdle();  // lets the probe go before the next case
    }
}

// The test runs once quiet and once with --verbose. In both, the login reaches the server and
// comes back, its callback runs on the emulation thread, and neither password nor token is
// printed; the information line shows only with --verbose.
TEST_F(AchievementsClientThreads, APasswordSignInReachesTheServerAndComesBackOnTheCoresThread)
{
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "quiet");
        // The thread started in the last round is stopped before its App is replaced.
        app->emu.stop(10000);
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        httptest::Server server;
        server.serve(1, AchFixtureReply);
        UseHost(server);
        cx::CliArgs args = Interactive();
        args.verbose = verbose;
        Init(args);
        StartEmu();

        struct Outcome {
            std::atomic<bool> done{false};
            int result = -1;
            std::thread::id thread;
        } outcome;
        testing::internal::CaptureStderr();
        // The login is started through coreCall, so rcheevos is entered on the emulation thread
        // with clientMutex held.
        ach().coreCall([&] {
            rc_client_begin_login_with_password(
                ach().client, "MockUser", "hunter2-password",
                [](int result, const char *, rc_client_t *, void *data) {
                    Outcome *o = static_cast<Outcome *>(data);
                    o->result = result;
                    o->thread = std::this_thread::get_id();
                    o->done = true;
                },
                &outcome);
        });
        // Each pump passes any finished HTTP reply back to rcheevos, which then calls the callback
        // on the emulation thread.
        EXPECT_TRUE(AchWaitFor([&] {
            ach().pump();
            return outcome.done.load();
        }));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome.result, RC_OK);
        EXPECT_EQ(outcome.thread, client.emuThread) << "rcheevos sees its callbacks on the core's thread";
        EXPECT_TRUE(ach().signedIn());
        EXPECT_EQ(ach().userName(), "MockUser");
        const cx::Achievements::Snapshot s = ach().clientSnapshot();
        EXPECT_TRUE(s.signedIn);
        EXPECT_EQ(s.userName, "MockUser");
        // score, softcoreScore and unreadMessages come from the fixture reply; gameId is 0 because
        // no game is loaded.
        EXPECT_EQ(s.score, 1200u);
        EXPECT_EQ(s.softcoreScore, 35u);
        EXPECT_EQ(s.unreadMessages, 2u);
        EXPECT_EQ(s.gameId, 0u);

        server.finish();
        const std::vector<httptest::Request> got = server.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].head.substr(0, 5), "POST ");
        EXPECT_EQ(AchFormField(got[0].body, "r"), "login2");
        EXPECT_EQ(AchFormField(got[0].body, "p"), "hunter2-password");
        // Only this prefix of the agent is checked; the rcheevos version after "11." may change.
        const std::string agent = "\r\nUser-Agent: Corvane/3.13.1 rcheevos/11.";
        EXPECT_NE(got[0].head.find(agent), std::string::npos) << got[0].head;

        EXPECT_EQ(err.find("hunter2-password"), std::string::npos) << "the password stays out of the log";
        EXPECT_EQ(err.find("mock-login-token"), std::string::npos) << "so does the token";
        const bool infoShown = err.find("[ra] Attempting to log in MockUser (with password)\n") != std::string::npos;
        EXPECT_EQ(infoShown, verbose) << "information lines only with --verbose: " << err;
    }
}

// With a stored name and token, Init starts a token sign-in at once. The request carries the token
// in field t, and Init does not print it.
TEST_F(AchievementsClientThreads, AStoredTokenSignsInAtStartUp)
{
    httptest::Server server;
    server.serve(1, AchFixtureReply);
    UseHost(server);
    ASSERT_EQ(store->set(cx::secret::kService, "MockUser", "stored-token"), cx::secret::Done);
    app->config.set("ra.user", "MockUser");
    // Init returns what it printed, which is checked below for the token.
    const std::string err = Init(Interactive());
    EXPECT_TRUE(ach().signingIn.load());
    EXPECT_FALSE(ach().tokenSessionOnly);
    EXPECT_TRUE(AchWaitFor([&] {
        ach().pump();
        return !ach().signingIn.load();
    })) << "the reply ends the sign-in";
    EXPECT_TRUE(ach().signedIn());
    server.finish();
    const std::vector<httptest::Request> got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(AchFormField(got[0].body, "r"), "login2");
    EXPECT_EQ(AchFormField(got[0].body, "u"), "MockUser");
    EXPECT_EQ(AchFormField(got[0].body, "t"), "stored-token");
    EXPECT_EQ(err.find("stored-token"), std::string::npos);
}

// A port that refuses connections makes the transport fail. rcheevos gets an error whose message
// starts with the transport's reason, and no user signs in.
TEST_F(AchievementsClientThreads, AFailedReplyReachesRcheevosAsARetryableError)
{
    httptest::RefusingPort refusing;
    rc_client_set_host(nullptr, ("http://127.0.0.1:" + std::to_string(refusing.port())).c_str());
    Init(Interactive());
    struct Outcome {
        std::atomic<bool> done{false};
        int result = 0;
        std::string message;
    } outcome;
    testing::internal::CaptureStderr();
    ach().coreCall([&] {
        rc_client_begin_login_with_password(
            ach().client, "MockUser", "pw",
            [](int result, const char *message, rc_client_t *, void *data) {
                Outcome *o = static_cast<Outcome *>(data);
                o->result = result;
                o->message = message ? message : "";
                o->done = true;
            },
            &outcome);
    });
    EXPECT_TRUE(AchWaitFor([&] {
        ach().pump();
        return outcome.done.load();
    }));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(outcome.result, RC_OK);
    EXPECT_EQ(outcome.message.rfind("request failed: Failed to connect to 127.0.0.1", 0), 0u)
        << "the transport's reason is the body rcheevos reads: " << outcome.message;
    EXPECT_FALSE(ach().signedIn());
}

// 200 tracker updates are raised on the emulation thread while the UI thread drains every 16th.
// The last value for each id wins, e.g. 199 % 4 == 3 gives id 3 "v199", so the final map holds
// only if events arrive in the order raised.
TEST_F(AchievementsClientThreads, EventsRaisedOnTheEmulationThreadReachTheUiThreadInOrder)
{
    Init(Interactive());
    StartEmu();
    rc_client_t *rc = ach().client;
    for (int i = 0; i < 200; ++i) {
        // As rcheevos raises them inside a frame, while the UI thread drains.
        ach().corePost([rc, i] {
            // The tracker and event live on the emulation thread's stack only during this call, so
            // the values that reach trackers must have been copied out by the callback.
            rc_client_leaderboard_tracker_t tracker{};
            tracker.id = (uint32_t)(i % 4);
            snprintf(tracker.display, sizeof tracker.display, "v%d", i);
            rc_client_event_t event{};
            event.type = RC_CLIENT_EVENT_LEADERBOARD_TRACKER_UPDATE;
            event.leaderboard_tracker = &tracker;
            cx::AchCallbacks::event(&event, rc);
        });
        // Draining partway through lets UI-thread reads interleave with emulation-thread writes.
        if (i % 16 == 0)
            ach().drainEvents();
    }
    DrainLane0();
    ach().drainEvents();
    EXPECT_EQ(ach().trackers,
              (std::map<uint32_t, std::string>{{0, "v196"}, {1, "v197"}, {2, "v198"}, {3, "v199"}}));
}

// setHardcoreWanted passes the switch to rcheevos and the core on the emulation thread. The core
// sees one cheat reset for the switch and one for the edge, and the hook sees both edges.
TEST_F(AchievementsClientThreads, TheHardcoreSwitchReachesRcheevosAndTheCoreOnTheEmulationThread)
{
    Init(Interactive());
    StartEmu();
    ach().signingIn = true;
    ach().gameLoading = true;
    std::vector<bool> edges;
    ach().hardcoreHook = [&](bool on) { edges.push_back(on); };
    scripted::record().cheatCalls.clear();
    testing::internal::CaptureStderr();
    ach().setHardcoreWanted(true);
    // The emulation thread asks as the cheats and the debugger do.
    EXPECT_TRUE(app->emu.submit([&] { return ach().hardcoreActive(); }));
    DrainLane0();
    EXPECT_EQ(scripted::record().cheatCalls, (std::vector<std::string>{"reset", "reset"}))
        << "the switch's and the edge's, on the emulation thread";
    std::string reason;
    EXPECT_TRUE(ach().allowPause(reason)) << "no game in rcheevos: nothing to ration";
    ach().setHardcoreWanted(false);
    testing::internal::GetCapturedStderr();
    DrainLane0();
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
    {
        // The client is read with clientMutex held, the lock the client's calls are made under.
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        EXPECT_EQ(rc_client_get_hardcore_enabled(ach().client), 0);
    }
    // Switching hardcore off leaves a "Softcore mode" notice last.
    EXPECT_EQ(ach().toasts.back().title, "Softcore mode");
}

}  // namespace

namespace {

// The console's RAM as the real core publishes it: one big-endian system RAM
// descriptor of 2 MB at address 0.
struct ThreadsRam {
    // 0x200000 bytes, all zero, make the 2 MB system RAM; address 0x1FFFFF is its last byte.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x200000, 0);
    retro_memory_descriptor descriptor{};
    retro_memory_map map{};
    ThreadsRam()
    {
        descriptor.flags = RETRO_MEMDESC_BIGENDIAN | RETRO_MEMDESC_SYSTEM_RAM;
        descriptor.ptr = bytes.data();
        descriptor.len = bytes.size();
        map.descriptors = &descriptor;
        map.num_descriptors = 1;
    }
};

// On the emulation thread, readMemory reads live RAM. Off it, readMemory answers from the memory
// map, gives zeros for the bytes asked, stops at the end of RAM and prints its notice once.
TEST_F(AchievementsClientThreads, AddressChecksReadLiveRamOnlyOnTheEmulationThread)
{
    Init(Interactive());
    ThreadsRam ram;
    ram.bytes[0x1234] = 0x5A;
    ram.bytes[0x1235] = 0xC3;
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        // The map is set up under clientMutex before the thread starts; memoryReady then marks it
        // usable for readMemory.
        ASSERT_TRUE(rc_libretro_memory_init(&ach().memory, &ram.map, nullptr, cx::Achievements::kJaguar));
        ach().memoryReady = true;
    }
    StartEmu();

    uint32_t counts[2] = {};
    uint8_t live[2] = {};
    std::thread::id thread;
    ach().coreCall([&] {
        thread = std::this_thread::get_id();
        counts[0] = cx::AchCallbacks::readMemory(0x1234, live, 2, ach().client);
        // 0x200000 is one past the last byte, so the read returns 0.
        counts[1] = cx::AchCallbacks::readMemory(0x200000, live, 1, ach().client);
    });
    EXPECT_EQ(thread, client.emuThread);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(live[0], 0x5A);
    EXPECT_EQ(live[1], 0xC3);
    EXPECT_EQ(counts[1], 0u) << "nothing past the end of RAM";

    testing::internal::CaptureStderr();
    uint8_t off[4] = {7, 7, 7, 7};
    // Off the emulation thread the bytes come back 0, although RAM holds 0x5A and 0xC3 there.
    EXPECT_EQ(cx::AchCallbacks::readMemory(0x1234, off, 2, ach().client), 2u);
    EXPECT_EQ(off[0], 0);
    EXPECT_EQ(off[1], 0);
    EXPECT_EQ(off[2], 7) << "only what was asked for";
    // From 0x1FFFFF only one byte remains before the end, so a read of 4 returns 1.
    EXPECT_EQ(cx::AchCallbacks::readMemory(0x1FFFFF, off, 4, ach().client), 1u) << "only what the map holds";
    EXPECT_EQ(cx::AchCallbacks::readMemory(0x200000, off, 1, ach().client), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "[ra] address check off the emulation thread answered from the memory map\n";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    // find and rfind meet at the same place only when the line appears once.
    EXPECT_EQ(err.find(line), err.rfind(line)) << "printed once a run";
}

}  // namespace
