// The job-queue worker: order, the pending count, stop with running and
// queued jobs, restarts, and jobs that throw. Also the library service's
// network-busy test, which reads the network worker's queue.
#include "tests/frontend/library/library_service_fixture.h"

#include "library/library_service.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A job that holds until released, and tells when it has begun.
struct WorkerGate {
    // The job sets begun as soon as it starts on the worker thread, so the test can wait until a
    // job is running before it checks pending or calls stop.
    std::promise<void> begun;
    std::promise<void> release;
    // A promise hands out its future only once, so the shared future is taken here at
    // construction, and the job waits on it while the test sets release from its own thread.
    std::shared_future<void> released{release.get_future().share()};

    // The job captures this, so the gate must outlive every job it hands out. The job blocks until
    // release is set; if bounded::Ready gives up first, the expectation fails and the job returns
    // rather than hanging the worker.
    std::function<void()> job()
    {
        return [this] {
            begun.set_value();
            EXPECT_TRUE(bounded::Ready(released)) << "a job was held " << bounded::kLimit.count()
                                                  << " s: the test never let it go";
        };
    }
};

// Sets its promise when the job that captured it is destroyed, after it let
// go of the object it holds for the job.
struct WorkerDestroyedSignal {
    // signal is shared by every copy of this object, and held is whatever the test watches through
    // its use_count.
    std::shared_ptr<std::promise<void>> signal;
    std::shared_ptr<int> held;
    WorkerDestroyedSignal(std::shared_ptr<std::promise<void>> s, std::shared_ptr<int> h)
        : signal(std::move(s)), held(std::move(h))
    {
    }
    WorkerDestroyedSignal(const WorkerDestroyedSignal &) = default;
    WorkerDestroyedSignal(WorkerDestroyedSignal &&other) noexcept = default;
    ~WorkerDestroyedSignal()
    {
        // held is dropped before the promise is set, so a test woken by the promise already sees
        // the reduced count, for example token back at 1.
        held.reset();
        // Only the last copy tells.
        if (signal && signal.use_count() == 1)
            signal->set_value();
    }
};

// Each job bumps running on entry and drops it on exit, so any overlap between jobs shows up in
// overlaps, and order records the sequence in which they actually ran.
TEST(LibraryWorkerThreads, JobsRunInPostingOrderOneAtATime)
{
    cx::Worker worker;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    // Reading order without a lock relies on the done promise and stop, which both finish after
    // the last write.
    std::vector<int> order; // written by the worker thread only
    std::promise<void> done;
    worker.start();
    for (int i = 0; i < 200; ++i) {
        worker.post([&, i] {
            // fetch_add returns the previous count, so a nonzero value means another job was
            // inside at the same moment.
            if (running.fetch_add(1) != 0)
                overlaps.fetch_add(1);
            order.push_back(i);
            // The yield widens the window in which a second, concurrent job would be caught.
            std::this_thread::yield();
            running.fetch_sub(1);
        });
    }
    // This job fires last only if the worker keeps posting order.
    worker.post([&] { done.set_value(); });
    bounded::Await(done.get_future(), "the last job");
    worker.stop();
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(LibraryWorkerThreads, PendingCountsTheQueuedJobsAndTheRunningOne)
{
    cx::Worker worker;
    EXPECT_EQ(worker.pending(), 0u);
    WorkerGate gate;
    worker.post(gate.job());
    worker.post([] {});
    worker.post([] {});
    // Before start, all three jobs sit in the queue.
    EXPECT_EQ(worker.pending(), 3u) << "queued before start";
    worker.start();
    bounded::Await(gate.begun.get_future(), "the held job's start");
    // Counted as 1 held job running plus 2 queued, so the running job is included.
    EXPECT_EQ(worker.pending(), 3u) << "one running, two queued";
    std::promise<void> last;
    worker.post([&] { last.set_value(); });
    EXPECT_EQ(worker.pending(), 4u);
    gate.release.set_value();
    bounded::Await(last.get_future(), "the job posted last");
    worker.stop();
    // After stop, nothing is queued or running.
    EXPECT_EQ(worker.pending(), 0u);
}

TEST(LibraryWorkerThreads, StopWaitsForTheRunningJobAndDestroysTheQueued)
{
    cx::Worker worker;
    WorkerGate gate;
    std::atomic<bool> firstReturned{false};
    std::atomic<bool> queuedRan{false};
    auto token = std::make_shared<int>(7);
    auto destroyed = std::make_shared<std::promise<void>>();
    std::future<void> queuedDestroyed = destroyed->get_future();
    worker.start();
    worker.post([&] {
        gate.job()();
        firstReturned = true;
    });
    {
        // The test drops its own promise pointer, so only the copy inside the queued job keeps it.
        // Leaving this scope destroys the local copy, and the promise fires when the queue lets go
        // of the job.
        WorkerDestroyedSignal signal(destroyed, token);
        destroyed.reset();
        worker.post([&queuedRan, signal] { queuedRan = true; });
    }
    bounded::Await(gate.begun.get_future(), "the held job's start");
    // Counted as the test's token plus the queued job's copy of held.
    EXPECT_EQ(token.use_count(), 2);

    bool returnedBeforeStop = false;
    // stop blocks until the held job returns, so it runs on its own thread and the test stays free
    // to release the gate.
    bounded::Thread stopper("the worker's stop", [&] {
        worker.stop();
        returnedBeforeStop = firstReturned.load();
    });
    // stop destroys the queued job while the first one still runs.
    bounded::Await(queuedDestroyed, "the queued job's destruction");
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(firstReturned.load());
    gate.release.set_value();
    stopper.join();
    EXPECT_TRUE(returnedBeforeStop) << "stop returned before the running job";
    EXPECT_FALSE(queuedRan.load());
    EXPECT_EQ(worker.pending(), 0u);
}

TEST(LibraryWorkerThreads, StopOnANeverStartedWorkerEmptiesItsQueue)
{
    cx::Worker worker;
    auto token = std::make_shared<int>(1);
    bool ran = false;
    worker.post([token, &ran] { ran = true; });
    worker.post([token, &ran] { ran = true; });
    // Counted as the test's token plus one copy in each of the two queued lambdas.
    EXPECT_EQ(token.use_count(), 3);
    worker.stop();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(worker.pending(), 0u);
    // A second stop on a stopped worker leaves it empty and does not run anything.
    worker.stop();
    EXPECT_EQ(worker.pending(), 0u);
    EXPECT_FALSE(ran);
}

TEST(LibraryWorkerThreads, TheDestructorStopsTheWorker)
{
    // Never started: the queued jobs are dropped.
    auto token = std::make_shared<int>(1);
    bool ran = false;
    {
        cx::Worker worker;
        worker.post([token, &ran] { ran = true; });
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(ran);

    // Running: the destructor waits for the running job and drops the rest.
    auto worker = std::make_unique<cx::Worker>();
    WorkerGate gate;
    std::atomic<bool> gateReturned{false};
    auto destroyed = std::make_shared<std::promise<void>>();
    std::future<void> queuedDestroyed = destroyed->get_future();
    worker->start();
    worker->post([&] {
        gate.job()();
        gateReturned = true;
    });
    {
        // Only the moment of destruction matters here, so no object is held.
        WorkerDestroyedSignal signal(destroyed, nullptr);
        destroyed.reset();
        worker->post([&ran, signal] { ran = true; });
    }
    bounded::Await(gate.begun.get_future(), "the held job's start");
    bool returnedFirst = false;
    // Destroying the worker blocks on the held job, so the reset happens on another thread.
    bounded::Thread owner("the worker's destruction", [&] {
        worker.reset();
        returnedFirst = gateReturned.load();
    });
    bounded::Await(queuedDestroyed, "the queued job's destruction");
    gate.release.set_value();
    owner.join();
    EXPECT_TRUE(returnedFirst);
    EXPECT_FALSE(ran);
}

TEST(LibraryWorkerThreads, StartTwiceRunsOneThreadAndARestartRunsWhatWasPostedMeanwhile)
{
    cx::Worker worker;
    std::atomic<int> runs{0};
    std::thread::id first;
    std::promise<void> a;
    worker.start();
    // The second start comes before any job, and the test still expects exactly 2 runs in all.
    worker.start();
    worker.post([&] {
        first = std::this_thread::get_id();
        ++runs;
        a.set_value();
    });
    bounded::Await(a.get_future(), "the first job");
    worker.stop();

    std::thread::id second;
    std::promise<void> b;
    worker.post([&] {
        second = std::this_thread::get_id();
        ++runs;
        b.set_value();
    });
    // A job posted while the worker is stopped waits in the queue until the next start.
    EXPECT_EQ(worker.pending(), 1u) << "waits while stopped";
    worker.start();
    bounded::Await(b.get_future(), "the job posted while stopped");
    worker.stop();
    EXPECT_EQ(runs.load(), 2);
    // Neither job ran on the test's own thread, during post or during start.
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_NE(second, std::this_thread::get_id());
}

TEST(LibraryWorkerThreads, AJobThatThrowsIsReportedAndTheNextOneRuns)
{
    cx::Worker worker;
    std::promise<void> done;
    std::atomic<int> after{0};
    // Stderr is captured before start so that the worker's reports land in the capture.
    testing::internal::CaptureStderr();
    worker.start();
    worker.post([] { throw std::runtime_error("disk on fire"); });
    worker.post([&] { ++after; });
    // A thrown value that is not a std::exception is reported as "unknown error".
    worker.post([] { throw 42; });
    worker.post([&] {
        ++after;
        done.set_value();
    });
    bounded::Await(done.get_future(), "the last job");
    worker.stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(after.load(), 2);
    EXPECT_NE(err.find("[library] job failed: disk on fire\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[library] job failed: unknown error\n"), std::string::npos) << err;
}

TEST(LibraryWorkerThreads, AnEmptyJobIsSkipped)
{
    cx::Worker worker;
    std::promise<void> done;
    worker.start();
    // The empty std::function is posted between real jobs; the following job still runs and
    // nothing stays pending.
    worker.post(std::function<void()>());
    worker.post([&] { done.set_value(); });
    bounded::Await(done.get_future(), "the last job");
    worker.stop();
    EXPECT_EQ(worker.pending(), 0u);
}

using LibraryServiceThreads = LibraryServiceFixture;

TEST_F(LibraryServiceThreads, TheNetworkIsBusyWhileDownloadsOrItsJobsAreOutstanding)
{
    cx::LibraryService library;
    EXPECT_FALSE(library.netBusy());
    // The downloads counter alone makes the network busy, with no worker started.
    library.downloads = 1;
    EXPECT_TRUE(library.netBusy());
    library.downloads = 0;

    library.start(paths, config, false);
    WorkerGate gate;
    library.netWorker.post(gate.job());
    bounded::Await(gate.begun.get_future(), "the held job's start");
    EXPECT_TRUE(library.netBusy()) << "a job runs";
    // Jobs of the other workers do not count.
    WorkerGate scan;
    // The scan worker is held while the network worker goes idle, so netBusy must ignore it.
    library.scanWorker.post(scan.job());
    bounded::Await(scan.begun.get_future(), "the scan job's start");
    gate.release.set_value();
    std::promise<void> idle;
    library.netWorker.post([&] { idle.set_value(); });
    bounded::Await(idle.get_future(), "the network worker's last job");
    // The idle job may still count as running until it returns, so the worker is stopped before
    // netBusy is read.
    library.netWorker.stop();
    EXPECT_FALSE(library.netBusy());
    // The scan job is released before library.stop, which would otherwise wait on it.
    scan.release.set_value();
    library.stop();
}

TEST_F(LibraryServiceThreads, StopEndsTheWorkersWithTheirQueuedJobs)
{
    cx::LibraryService library;
    library.start(paths, config, false);
    WorkerGate gate;
    auto token = std::make_shared<int>(0);
    std::atomic<bool> ran{false};
    auto destroyed = std::make_shared<std::promise<void>>();
    std::future<void> queuedDestroyed = destroyed->get_future();
    library.diskWorker.post(gate.job());
    {
        WorkerDestroyedSignal signal(destroyed, token);
        destroyed.reset();
        library.diskWorker.post([&ran, signal] { ran = true; });
    }
    bounded::Await(gate.begun.get_future(), "the held job's start");
    // The cover job is let go once stop has dropped the queued ones.
    bounded::Thread releaser("the release after the queued job's destruction", [&] {
        bounded::Await(queuedDestroyed, "the queued job's destruction");
        gate.release.set_value();
    });
    library.stop();
    releaser.join();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(library.diskWorker.pending(), 0u);
    EXPECT_EQ(library.netWorker.pending(), 0u);
    EXPECT_TRUE(library.stopping.load());
    EXPECT_FALSE(library.started);
}

TEST_F(LibraryServiceThreads, PublishedCoversFromAWorkerReachThePump)
{
    cx::LibraryService library;
    InstallTextures(library);
    library.start(paths, config, false);
    // The first scan's result would replace the status line.
    WaitForScan(library);
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        // The slot is written under library.mutex because the service's threads are already
        // running.
        library.slots["a"].state = 1;
    }
    std::promise<void> done;
    library.diskWorker.post([&] {
        library.publish(Cover("a", 3, 2));
        library.setStatus("decoded");
        done.set_value();
    });
    bounded::Await(done.get_future(), "the last job");
    // pump runs on the test thread and uploads the 3x2 cover that the worker published, through
    // the textures installed above.
    library.pump();
    EXPECT_EQ(uploadSizes, (std::vector<std::pair<int, int>>{{3, 2}}));
    EXPECT_EQ(library.status(), "decoded");
    library.stop();
    // stop frees texture id 1 exactly once.
    EXPECT_EQ(freed, (std::map<unsigned, int>{{1, 1}}));
}

}  // namespace
