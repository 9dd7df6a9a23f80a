// The emulation thread: life cycle, hand-overs in inline and threaded mode,
// run-at-most-once submission with give-up predicates, the busy callback,
// advance frames, the debugger lane, the thread end and abandonment. Two
// threads are ordered through signals and counters, never through sleeps.
#include "host/emu_thread.h"

#include "tests/frontend/host/emu_test_client.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using cx::EmuCommands;
using cx::EmuThread;

// ---- inline mode: everything runs at once on the caller ----

TEST(EmuThreadTest, InlineModeRunsEveryHandOverAtOnce)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Inline, client));
    EXPECT_EQ(emu.state.load(), EmuThread::StateInline);

    int ran = 0;
    // Inline, post runs the command on the caller before it returns, so the count moves at once
    // with no queue in between.
    emu.post([&] { ran++; });
    EXPECT_EQ(ran, 1);
    emu.debugPost([&] { ran++; });
    EXPECT_EQ(ran, 2);
    // submit hands back the command's own return value, here 7, straight from the caller's thread.
    EXPECT_EQ(emu.submit([] { return 7; }), 7);
    // The Debug lane changes nothing inline; the command still runs before submit returns.
    emu.submit([&] { ran++; }, EmuCommands::Debug);
    EXPECT_EQ(ran, 3);
    // Even a 1 ms bound succeeds, because the command runs on the caller before there is anything
    // to wait for.
    EXPECT_TRUE(emu.callFor(1, [&] { ran++; }));
    EXPECT_EQ(ran, 4);
    // startedCalls counts threadStarted, which only a started emulation thread calls.
    EXPECT_EQ(client.startedCalls.load(), 0) << "no thread in inline mode";
}

TEST(EmuThreadTest, InlineAdvanceStepsFramesOnTheCaller)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    // Before start there is no client to run frames with, so advance reports failure.
    EXPECT_FALSE(emu.advance(1)) << "no client yet";
    ASSERT_TRUE(emu.start(EmuThread::Inline, client));

    // Zero frames succeed at once.
    EXPECT_TRUE(emu.advance(0));
    EXPECT_TRUE(emu.advance(3));
    EXPECT_EQ(client.frames.load(), 3u);
    // framesRun follows the client's own frame count: 3 after advance(3), then 4 after one
    // inlineStep.
    EXPECT_EQ(emu.framesRun.load(), 3u);
    emu.inlineStep();
    EXPECT_EQ(client.frames.load(), 4u);
    EXPECT_EQ(emu.framesRun.load(), 4u);

    // Once canRun answers false, advance(2) fails and inlineStep runs nothing, so the count stays
    // at 4.
    client.runnable = false;
    EXPECT_FALSE(emu.advance(2));
    emu.inlineStep();
    EXPECT_EQ(client.frames.load(), 4u);
    EXPECT_TRUE(emu.advance(0)) << "zero frames need no frame to run";
}

TEST(EmuThreadTest, InlineFailuresGoToTheirCallers)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Inline, client));
    // A posted command's exception goes to commandFailed with its what() text; a thrown
    // non-exception such as the int below becomes "unknown error".
    emu.post([] { throw std::runtime_error("bad state file"); });
    emu.debugPost([] { throw 3; });
    EXPECT_EQ(client.failures(), (std::vector<std::string>{"bad state file", "unknown error"}));
    // submit does not report through commandFailed; it rethrows to its caller, so the failure list
    // keeps only the two entries above.
    EXPECT_THROW(emu.submit([]() -> int { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(EmuThreadTest, InlineServeDebugLaneRunsWhatIsQueued)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Inline, client));
    int ran = 0;
    // commands.post queues straight onto the Debug lane instead of running inline like debugPost,
    // so serveDebugLane has something to take.
    emu.commands.post([&] { ran++; }, EmuCommands::Debug);
    emu.commands.post([&] { ran++; }, EmuCommands::Debug);
    // serveDebugLane returns how many commands it ran: the two queued above.
    EXPECT_EQ(emu.serveDebugLane(60000), 2u);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(emu.serveDebugLane(60000), 0u) << "inline it never waits";
}

TEST(EmuThreadTest, StopWithoutAThreadIsTrueAndChangesNothing)
{
    // A thread that was never started reads as StateInline.
    NormalPriorityEmuThread emu;
    // Even with a zero timeout stop succeeds, since there is no thread to join.
    EXPECT_TRUE(emu.stop(0));
    EXPECT_EQ(emu.state.load(), EmuThread::StateInline);
    emu.waitFinished();  // returns at once without a thread
}

// ---- threaded mode ----
// Suites ending in "Threads" run again under ThreadSanitizer.

TEST(EmuThreadThreads, StartHandsShakeBeforeTheFirstCommand)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    // With owner set, threadStarted can record the state it sees, which shows start runs it while
    // still in StateStarting and moves to StateRunning only afterwards.
    client.owner = &emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    EXPECT_EQ(emu.state.load(), EmuThread::StateRunning);
    EXPECT_EQ(client.startedCalls.load(), 1);
    EXPECT_EQ(client.stateSeenAtStart.load(), EmuThread::StateStarting);
    // threadStarted ran on its own thread, not the caller's.
    EXPECT_NE(client.emuThread, std::this_thread::get_id());

    struct Seen {
        int32_t state;
        bool onEmu;
        std::thread::id id;
    };
    // The command takes the state, onEmuThread and thread id from inside the emulation thread;
    // submit carries the local struct back by value.
    const Seen seen = emu.submit([&] { return Seen{emu.state.load(), emu.onEmuThread(), std::this_thread::get_id()}; });
    EXPECT_EQ(seen.state, EmuThread::StateRunning);
    EXPECT_TRUE(seen.onEmu);
    EXPECT_EQ(seen.id, client.emuThread);
    EXPECT_FALSE(emu.onEmuThread());

    // A running thread refuses a second start in either mode.
    EXPECT_FALSE(emu.start(EmuThread::Threaded, client)) << "already running";
    EXPECT_FALSE(emu.start(EmuThread::Inline, client)) << "already running";
    EXPECT_TRUE(emu.stop(60000));
    // stop joins the thread, so the state ends at StateJoined and threadStopping has run exactly
    // once.
    EXPECT_EQ(emu.state.load(), EmuThread::StateJoined);
    EXPECT_EQ(client.stoppingCalls.load(), 1);

    // A joined thread may start again, with its queue reopened.
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    // A result from submit after the restart shows the queue takes work again.
    EXPECT_EQ(emu.submit([] { return 5; }), 5);
    EXPECT_TRUE(emu.stop(60000));
    // Each start and stop pair calls threadStarted and threadStopping once, so two rounds give 2
    // of each.
    EXPECT_EQ(client.startedCalls.load(), 2);
    EXPECT_EQ(client.stoppingCalls.load(), 2);
    // From StateJoined the object may also go back to inline mode.
    ASSERT_TRUE(emu.start(EmuThread::Inline, client)) << "inline again from joined";
    EXPECT_EQ(emu.state.load(), EmuThread::StateInline);
}

TEST(EmuThreadThreads, StopWhileStartingReturnsTrueAndChangesNothing)
{
    TestClient client;
    // holdStart blocks threadStarted, so start stays stuck in StateStarting until startRelease is
    // set.
    client.holdStart = true;
    NormalPriorityEmuThread emu;
    bool started = false;
    // start runs on its own thread because it does not return until threadStarted has finished.
    bounded::Thread starter("the start", [&] { started = emu.start(EmuThread::Threaded, client); });
    client.startEntered.wait();
    EXPECT_EQ(emu.state.load(), EmuThread::StateStarting);
    // A stop during the start neither waits nor tears anything down; the later checks show the
    // start still completes.
    EXPECT_TRUE(emu.stop(0));
    EXPECT_EQ(emu.state.load(), EmuThread::StateStarting);
    // Releasing threadStarted lets start finish and the state reach StateRunning.
    client.startRelease.set();
    starter.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(emu.state.load(), EmuThread::StateRunning);
    EXPECT_TRUE(emu.stop(60000));
    EXPECT_EQ(emu.state.load(), EmuThread::StateJoined);
}

TEST(EmuThreadThreads, DestructorStopsARunningThread)
{
    TestClient client;
    {
        NormalPriorityEmuThread emu;
        ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
        // The post is still queued or running when emu leaves scope.
        emu.post([&] { client.record("posted"); });
    }
    EXPECT_EQ(client.stoppingCalls.load(), 1);
    // The destructor let the posted command run before threadStopping, so queued work is drained
    // first.
    EXPECT_EQ(client.events(), (std::vector<std::string>{"posted", "stopping"}));
}

TEST(EmuThreadThreads, FailedCommandsAreReportedAndTheNextOneRuns)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    bool nextRan = false;
    // A throwing command does not end the thread; the next post still runs.
    emu.post([] { throw std::runtime_error("disk full"); });
    emu.debugPost([] { throw 7; });
    emu.post([&] { nextRan = true; });
    emu.submit([] {}, EmuCommands::Debug);  // lane 1 runs after lane 0 in a turn
    // This App submit queues behind the App posts above, so once it returns nextRan has been set.
    emu.submit([] {});
    EXPECT_TRUE(nextRan);
    // A turn may begin between the two posts and take the debug lane's
    // command first, so the two failures come in either order.
    std::vector<std::string> failures = client.failures();
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, (std::vector<std::string>{"disk full", "unknown error"}));
    // afterCommands runs after the thread has worked through commands.
    EXPECT_GE(client.afterCommandsCalls.load(), 1);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, SubmitReturnsTheResultAndRethrowsTheFailure)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    // submit works for any result type, here a std::string.
    EXPECT_EQ(emu.submit([] { return std::string("done"); }), "done");
    EXPECT_EQ(emu.submit([] { return 11; }, EmuCommands::Debug), 11);
    try {
        // The exception thrown on the emulation thread comes back to this caller with its message
        // intact.
        emu.submit([]() -> int { throw std::runtime_error("core rejected"); });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "core rejected");
    }
    EXPECT_TRUE(client.failures().empty()) << "a submitted command's failure belongs to its caller";
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, SubmitWithAGiveUpAlreadyTrueNeverQueues)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    bool ran = false;
    // The give-up answers true on its first ask, so submit returns 0 and the command is never
    // queued.
    EXPECT_EQ(emu.submit([&] { ran = true; return 1; }, EmuCommands::App, [] { return true; }), 0);
    // This empty submit runs after anything queued before it on the App lane, so a queued command
    // would have run by now.
    emu.submit([] {});
    EXPECT_FALSE(ran);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, GivenUpBeforeTheThreadReachesItNeverRuns)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    Signal blockerRunning, release;
    // The blocker holds the thread inside a command, so the next submit's command waits unclaimed
    // in the queue.
    emu.post([&] {
        blockerRunning.set();
        release.wait();
    });
    blockerRunning.wait();

    std::atomic<bool> ran{false};
    int asks = 0;
    // False when submit first asks (so the command is queued), true at the
    // first check while it waits behind the blocker.
    const int result = emu.submit([&] { ran = true; return 1; }, EmuCommands::App, [&] { return ++asks >= 2; });
    // Given up, submit returns 0 after exactly two asks: one before queueing and one while
    // waiting.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asks, 2);

    release.set();
    emu.submit([] {});  // the thread has dequeued the given-up command by now
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, ClaimedByTheThreadTheCallerWaitsDespiteGivingUp)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    Signal blockerRunning, releaseBlocker, commandRunning, answered;
    emu.post([&] {
        blockerRunning.set();
        releaseBlocker.wait();
    });
    blockerRunning.wait();

    std::atomic<bool> completed{false};
    int asks = 0;
    // Trace: the first ask answers false and the command is queued; the second frees the blocker,
    // waits until the thread has started the command, lets it finish, then answers true. Because
    // the thread already claimed it, submit ignores the give-up and returns the command's 9.
    const int result = emu.submit(
        [&] {
            commandRunning.set();
            answered.wait();  // finishes only after the caller gave up
            completed = true;
            return 9;
        },
        EmuCommands::App,
        [&] {
            if (++asks == 1)
                return false;  // let it be queued
            // Asked while still unclaimed: let the thread claim it first,
            // then answer that the caller wants to give up.
            releaseBlocker.set();
            commandRunning.wait();
            answered.set();
            return true;
        });
    // asks stays at 2: once claimed, the give-up is not asked again.
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(result, 9);
    EXPECT_TRUE(completed.load()) << "returned normally after the claim, so it saw the command complete";
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, EverySubmittedCommandRunsAtMostOnce)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    // 3 callers with 200 submits each make 600 commands, numbered t * 200 + i.
    constexpr int kThreads = 3, kEach = 200;
    std::vector<std::atomic<int>> runs(kThreads * kEach);
    // -1 marks a submit that has not returned.
    std::vector<int> returned(kThreads * kEach, -1);
    std::vector<bounded::Thread> callers;
    for (int t = 0; t < kThreads; t++)
        callers.emplace_back("a caller's submits", [&, t] {
            for (int i = 0; i < kEach; i++) {
                const int n = t * kEach + i;
                int asks = 0;
                EmuThread::GiveUp giveUp;
                // Odd i give up on their second ask; even i have no give-up and must run.
                if (i % 2)
                    giveUp = [&asks] { return ++asks >= 2; };
                // Each command bumps its own counter and returns the new count, so a return of 1
                // means it ran once; i % 3 == 0 goes to the Debug lane, others to App.
                returned[n] = emu.submit([&runs, n] { return ++runs[n]; }, i % 3 ? EmuCommands::App : EmuCommands::Debug,
                                         giveUp);
            }
        });
    for (bounded::Thread &c : callers)
        c.join();
    // Empty submits on both lanes come after every queued command, so given-up ones have been
    // dequeued before the counts are read.
    emu.submit([] {}, EmuCommands::App);
    emu.submit([] {}, EmuCommands::Debug);
    // Each command ran at most once; a return of 1 means it ran, and any other return must be 0,
    // which means it was given up.
    for (int n = 0; n < kThreads * kEach; n++) {
        ASSERT_LE(runs[n].load(), 1) << "command " << n;
        if (returned[n] == 1)
            EXPECT_EQ(runs[n].load(), 1);
        else
            ASSERT_EQ(returned[n], 0) << "command " << n;
        if ((n % kEach) % 2 == 0) {
            EXPECT_EQ(returned[n], 1) << "without a give-up it runs exactly once";
        }
    }
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, BusyCallbackCadenceAndNoReentry)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    struct Call {
        double seconds;
        uint32_t count;
    };
    std::vector<Call> calls;
    int depth = 0, reentries = 0;
    Signal release;
    std::atomic<bool> nestedRan{false};
    int nestedAsks = 0;
    // busy is called while submit waits, with the seconds waited and a call count starting at 0;
    // depth detects a call made from inside another.
    emu.busy = [&](double seconds, uint32_t count) {
        if (depth++)
            reentries++;
        calls.push_back({seconds, count});
        // The first call makes a nested submit that gives up on its eighth ask; that wait must not
        // call busy again.
        if (count == 0) {
            // A submit from inside the callback waits well past 250 ms behind
            // the blocked thread, then gives up; it must not call back.
            emu.submit([&] { nestedRan = true; }, EmuCommands::App, [&] { return ++nestedAsks >= 8; });
        }
        // The blocking command is released only after the third call, so the outer submit waits
        // long enough to see three calls.
        if (count >= 2)
            release.set();
        depth--;
    };
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    // The outer command waits for release, holding the thread and making the submit wait.
    EXPECT_EQ(emu.submit([&] {
        release.wait();
        return 4;
    }),
              4);
    // This empty submit runs after anything left queued, so a queued nested command would have run
    // by now.
    emu.submit([] {});
    EXPECT_EQ(reentries, 0);
    // The nested submit asked eight times and gave up; the thread was blocked, so its command
    // never ran.
    EXPECT_EQ(nestedAsks, 8);
    EXPECT_FALSE(nestedRan.load());
    ASSERT_GE(calls.size(), 3u);
    // The first busy call comes no sooner than 0.25 s into the wait.
    EXPECT_GE(calls[0].seconds, 0.25);
    for (size_t i = 0; i < calls.size(); i++) {
        // Counts run 0, 1, 2 in order, and the seconds never go back.
        EXPECT_EQ(calls[i].count, i);
        if (i) {
            EXPECT_GE(calls[i].seconds, calls[i - 1].seconds);
        }
    }
    EXPECT_GE(calls[1].seconds, calls[0].seconds + 0.35) << "the nested submit's wait lies between them";
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, HandOversFromTheEmulationThreadRunAtOnce)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    client.owner = &emu;
    emu.paused = true;  // only frames asked for by advance run, no free-running ones
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    std::vector<std::string> order;
    // advanced starts true so that a false result proves advance refused.
    bool advanced = true, called = false;
    // On the emulation thread every hand-over runs at once in call order; order shows post and
    // debugPost finishing before the next line, not after the command.
    emu.submit([&] {
        order.push_back("outer");
        emu.post([&] { order.push_back("post"); });
        emu.debugPost([&] { order.push_back("debugPost"); });
        order.push_back(std::to_string(emu.submit([] { return 3; })));
        called = emu.callFor(0, [&] { order.push_back("callFor"); });
        advanced = emu.advance(1);
        order.push_back("end");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "post", "debugPost", "3", "callFor", "end"}));
    EXPECT_TRUE(called);
    EXPECT_FALSE(advanced) << "advance on the emulation thread would wait for itself";
    // advance(1) refused, so no frame ran.
    EXPECT_EQ(client.frames.load(), 0u);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, CallForTimesOutAndTheCommandRunsLater)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    Signal blockerRunning, release;
    emu.post([&] {
        blockerRunning.set();
        release.wait();
    });
    blockerRunning.wait();
    std::atomic<bool> late{false};
    // With the thread blocked, a 20 ms bound times out and callFor returns false, but the command
    // stays queued.
    EXPECT_FALSE(emu.callFor(20, [&] { late = true; }));
    release.set();
    // This submit queues after the timed-out command, so it has run by the time this returns.
    emu.submit([] {});
    EXPECT_TRUE(late.load()) << "a timed-out command stays queued";

    bool ran = false;
    // With the thread free, callFor runs the command within its bound and returns true.
    EXPECT_TRUE(emu.callFor(60000, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    // Like submit, callFor rethrows the command's exception to the caller.
    EXPECT_THROW(emu.callFor(60000, [] { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, AdvanceRunsFramesOnTheThreadEvenWhilePaused)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    client.owner = &emu;
    emu.paused = true;  // only frames asked for by advance run, no free-running ones
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    // Zero frames succeed without running one.
    EXPECT_TRUE(emu.advance(0));
    EXPECT_TRUE(emu.advance(5));
    EXPECT_EQ(client.frames.load(), 5u);
    // framesAdvanced counts only frames asked for by advance, framesRun counts all frames, and
    // pendingFrames is back to 0 once advance returns.
    EXPECT_EQ(emu.framesAdvanced.load(), 5u);
    EXPECT_EQ(emu.framesRun.load(), 5u);
    EXPECT_EQ(emu.pendingFrames.load(), 0u);

    EXPECT_TRUE(emu.advance(3));
    EXPECT_EQ(client.frames.load(), 8u);
    // runFrame sets this if it ran off the emulation thread while the thread was active; it stays
    // false.
    EXPECT_FALSE(client.framesOnOtherThread.load());

    emu.inlineStep();  // a running thread owns the frames
    EXPECT_EQ(client.frames.load(), 8u);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, AdvanceWhileTheClientCannotRunReturnsFalse)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    emu.paused = true;  // only frames asked for by advance run, no free-running ones
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    // canRun turns false after start, so the thread finds it cannot run the frames it is asked
    // for.
    client.runnable = false;
    EXPECT_FALSE(emu.advance(4));
    EXPECT_EQ(client.frames.load(), 0u);
    EXPECT_EQ(emu.pendingFrames.load(), 0u) << "the thread cancels frames it cannot run";
    client.runnable = true;
    // Once the client can run again, advance works again.
    EXPECT_TRUE(emu.advance(1));
    EXPECT_EQ(client.frames.load(), 1u);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, AdvanceGivesUpWhileAFrameHangs)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    emu.paused = true;  // only frames asked for by advance run, no free-running ones
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    // The first frame of the two blocks inside runFrame until frameRelease.
    client.holdFrames = true;
    // The give-up turns true as soon as the frame is entered, so advance returns false with frames
    // still pending.
    EXPECT_FALSE(emu.advance(2, [&] { return client.frameEntered.isSet(); }));
    client.holdFrames = false;
    // Released, the held frame finishes and the second pending one runs without holding; with the
    // new frame that makes 1 + 1 + 1 = 3.
    client.frameRelease.set();
    EXPECT_TRUE(emu.advance(1)) << "counts the frames still pending from before";
    EXPECT_EQ(client.frames.load(), 3u);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, ServeDebugLaneRunsDebuggerCommandsInsideAHaltedCommand)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    client.owner = &emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));
    EXPECT_EQ(emu.serveDebugLane(60000), 0u) << "other threads do not serve the lane";

    Signal halted;
    std::atomic<bool> appRan{false}, debugOnEmu{false};
    size_t served = 0;
    // It starts true so that false shows the App post had not run when the lane was served.
    bool appRanWhenServed = true;
    // This App command stands in the debug wait on the emulation thread until a Debug command
    // arrives.
    emu.post([&] {
        // A debugger halt loop holding the thread inside the core.
        halted.set();
        served = emu.serveDebugLane(60000);
        appRanWhenServed = appRan.load();
    });
    halted.wait();
    emu.post([&] { appRan = true; });  // does not end the debugger wait
    // The Debug command runs inside the halted command and ends its wait.
    emu.debugPost([&] { debugOnEmu = emu.onEmuThread(); });
    // This App submit runs only after the halted command returned and the App post ran.
    emu.submit([] {});
    EXPECT_EQ(served, 1u);
    EXPECT_FALSE(appRanWhenServed);
    EXPECT_TRUE(appRan.load());
    EXPECT_TRUE(debugOnEmu.load());

    // Commands already queued are served without waiting.
    Signal blockerRunning, release;
    size_t queuedServed = 0;
    // The blocker holds the thread until both Debug posts are queued, so serveDebugLane finds them
    // already waiting and counts 2.
    emu.post([&] {
        blockerRunning.set();
        release.wait();
        queuedServed = emu.serveDebugLane(60000);
    });
    blockerRunning.wait();
    emu.debugPost([] {});
    emu.debugPost([] {});
    release.set();
    emu.submit([] {});
    EXPECT_EQ(queuedServed, 2u);
    EXPECT_TRUE(emu.stop(60000));
}

TEST(EmuThreadThreads, CommandsPostedDuringTheLastDrainStillRunOnTheThread)
{
    TestClient client;
    NormalPriorityEmuThread emu;
    client.owner = &emu;
    ASSERT_TRUE(emu.start(EmuThread::Threaded, client));

    Signal blockerRunning;
    // The blocker spins until stopRequested, so the post after it is still queued when stop begins
    // and runs in the last drain.
    emu.post([&] {
        blockerRunning.set();
        // Hold this turn until stop has been asked for, so that the next
        // command is left for the thread's last drain.
        const bounded::Deadline deadline;
        while (!emu.stopRequested.load() && !deadline.passed("the stop request"))
            std::this_thread::yield();
    });
    blockerRunning.wait();
    std::atomic<bool> lateOnEmu{false};
    // This command, run in the last drain, posts from another thread and joins it; that post still
    // runs on the emulation thread.
    emu.post([&] {
        client.record("last drain");
        bounded::Thread other("a post from another thread", [&] {
            emu.post([&] {
                lateOnEmu = emu.onEmuThread();
                client.record("posted during it");
            });
        });
        // Joining first makes sure the post is queued before this command ends.
        other.join();
    });

    // After the queue closed: threadStopping hands a post to another thread,
    // which runs it itself once the body has finished.
    bounded::Thread closedPoster;
    Signal posting;
    std::atomic<bool> afterCloseOnPoster{false}, closedWhenRun{false};
    client.onStopping = [&] {
        closedPoster = bounded::Thread("the post after the queue closed", [&] {
            const std::thread::id self = std::this_thread::get_id();
            posting.set();
            // self lets the command check that it ran on the posting thread, not the emulation
            // thread.
            emu.post([&, self] {
                afterCloseOnPoster = std::this_thread::get_id() == self;
                closedWhenRun = emu.commands.closed();
                client.record("after close");
            });
        });
        // threadStopping waits until the poster has started before it returns.
        posting.wait();
    };
    EXPECT_TRUE(emu.stop(60000));
    // Joining the poster makes sure "after close" is recorded before the events are read.
    closedPoster.join();
    // The events run in order: the drain command, the post made during it, threadStopping, then
    // the post made after the queue closed.
    EXPECT_EQ(client.events(),
              (std::vector<std::string>{"last drain", "posted during it", "stopping", "after close"}));
    EXPECT_TRUE(lateOnEmu.load());
    EXPECT_TRUE(afterCloseOnPoster.load());
    EXPECT_TRUE(closedWhenRun.load());
    EXPECT_GE(client.afterCommandsCalls.load(), 1);
}

// An abandoned thread is detached and may still use its object and client,
// so this test leaves them alive.
struct Abandoned {
    // Client, thread object and signal live together on the heap, where the detached thread can
    // keep using them.
    TestClient client;
    NormalPriorityEmuThread emu;
    Signal blockerRunning;
};
// A heap vector that is never freed keeps every abandoned object alive for the rest of the
// process.
std::vector<Abandoned *> *gAbandoned = new std::vector<Abandoned *>;

TEST(EmuThreadThreads, AnAbandonedThreadTakesNoMoreWork)
{
    Abandoned *a = new Abandoned;
    gAbandoned->push_back(a);
    EmuThread &emu = a->emu;
    emu.paused = true;  // no free-running frame may slip in before the blocker
    ASSERT_TRUE(emu.start(EmuThread::Threaded, a->client));
    // The blocker never returns, so stop can never join the thread.
    emu.post([a] {
        a->blockerRunning.set();
        for (;;)  // a core that never returns
            std::this_thread::sleep_for(std::chrono::hours(1));
    });
    a->blockerRunning.wait();

    // Waiters that are already waiting when the thread is abandoned.
    std::atomic<bool> queuedRan{false};
    int submitted = -1;
    bool advanced = true;
    // These three waiters are already waiting when stop abandons the thread.
    bounded::Thread submitter("a submit to the abandoned thread",
                              [&] { submitted = emu.submit([&] { queuedRan = true; return 1; }); });
    bounded::Thread advancer("an advance of the abandoned thread", [&] { advanced = emu.advance(1); });
    bounded::Thread finisher("a wait for the abandoned thread", [&] { emu.waitFinished(); });

    // stop gives up after 100 ms, marks the thread abandoned and returns false; the waiters are
    // then released, with submit returning 0 and advance false.
    EXPECT_FALSE(emu.stop(100));
    EXPECT_EQ(emu.state.load(), EmuThread::StateAbandoned);
    submitter.join();
    advancer.join();
    finisher.join();
    EXPECT_EQ(submitted, 0);
    EXPECT_FALSE(advanced);

    EXPECT_FALSE(emu.stop(100)) << "abandoned stays abandoned";
    EXPECT_FALSE(emu.start(EmuThread::Threaded, a->client));
    EXPECT_FALSE(emu.start(EmuThread::Inline, a->client));
    // The App queue length before the posts shows they were dropped instead of queued.
    const size_t queuedBefore = emu.commands.queued(EmuCommands::App);
    bool ran = false;
    emu.post([&] { ran = true; });
    emu.debugPost([&] { ran = true; });
    EXPECT_EQ(emu.commands.queued(EmuCommands::App), queuedBefore) << "dropped, not queued";
    // Every later hand-over refuses at once: submit returns 0, advance and callFor are false,
    // serveDebugLane runs nothing.
    EXPECT_EQ(emu.submit([&] { ran = true; return 2; }), 0);
    EXPECT_FALSE(emu.advance(2));
    EXPECT_FALSE(emu.callFor(60000, [&] { ran = true; }));
    EXPECT_EQ(emu.serveDebugLane(60000), 0u);
    // inlineStep runs no frame, since the client's frame count stays 0.
    emu.inlineStep();
    emu.waitFinished();
    EXPECT_FALSE(ran);
    // The command queued before the abandonment never ran, since the thread is still stuck in the
    // blocker.
    EXPECT_FALSE(queuedRan.load());
    EXPECT_EQ(a->client.frames.load(), 0u);
}

}  // namespace
