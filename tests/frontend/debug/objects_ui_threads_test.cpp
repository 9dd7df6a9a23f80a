// The Object list with its core calls on a thread of their own, as the
// emulation thread runs them: the capture and the preview arrive while the
// window keeps drawing, and a selection changed while a render runs drops
// that render's reply and asks for exactly one more.
#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/objects_ui.h"
#include "debug/objects_window.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/op_lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs posted jobs one at a time in order, on its own thread.
class OtCoreThread
{
public:
    // The worker loop waits until a job is queued or stop is set, and runs each job in posting
    // order.
    OtCoreThread()
    {
        thread = bounded::Thread("the core thread's jobs", [this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    cv.wait(lock, [this] { return stop || !jobs.empty(); });
                    // The loop exits only once the queue is empty, so jobs that were posted before
                    // stop still run before join returns.
                    if (jobs.empty())
                        return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                // The job runs outside the lock, so other threads can keep posting while it runs,
                // and a job can post more work without deadlocking on the mutex.
                job();
                // The count goes up only after the job returns, so a job held at the gate is not
                // counted yet.
                posted.fetch_add(1);
            }
        });
    }
    // Setting stop under the lock and then notifying means the worker cannot miss the wake-up.
    // join then waits for every queued job to run.
    ~OtCoreThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        cv.notify_all();
        thread.join();
    }
    void post(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
        cv.notify_all();
    }
    // Blocks the caller until the job has run on the core thread, bounded by bounded::Await.
    // Because it goes through post, each call also adds one to posted.
    void call(const std::function<void()> &job)
    {
        std::promise<void> done;
        post([&] {
            job();
            done.set_value();
        });
        bounded::Await(done.get_future(), "a job called on the core thread");
    }

    // Counts every finished job, including those wrapped by call. The selection test compares it
    // before and after to count renders.
    std::atomic<int> posted{0};

private:
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool stop = false;
    bounded::Thread thread;
};

// A gate the core thread waits at inside peek while it is shut.
struct OtGate {
    std::mutex mutex;
    std::condition_variable cv;
    // Read without the lock, so an unarmed pass returns at once and ordinary peeks pay nothing.
    std::atomic<bool> armed{false};
    bool inside = false;
    bool open = false;

    // Called from the fake table's peek on the core thread. When armed, it records that it is
    // inside and wakes waitInside. It then blocks until release opens the gate, failing the
    // expectation after 10 s.
    void pass()
    {
        if (!armed.load())
            return;
        std::unique_lock<std::mutex> lock(mutex);
        inside = true;
        cv.notify_all();
        EXPECT_TRUE(cv.wait_for(lock, 10s, [this] { return open; })) << "held 10 s at the gate: never opened";
    }
    // Runs on the test thread and returns false if the core thread does not reach the gate within
    // 10 s.
    bool waitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 10s, [this] { return inside; });
    }
    // Disarming stops later peeks from waiting at all. Setting open lets a peek already held in
    // pass return.
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed.store(false);
        open = true;
        cv.notify_all();
    }
};

// Stands in for texture creation and always returns handle 7, which the first test expects as the
// window's texture.
uint32_t OtCreate(const void *, int, int) { return 7; }
void OtDestroy(uint32_t) {}

class ObjectsUiThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::resetAsConsole(0xF20000);
        cx::debug_textures_test::replace({OtCreate, OtDestroy});
        // A bitmap of 8 x 2 16-bit pixels, then a GPU object and a stop.
        oplist::Header h;
        h.ypos = 10;
        h.height = 2;
        h.data = 0x9000;
        oplist::Layout l;
        l.depth = 4;
        // Depth 4 is 16 bits per pixel, so a phrase of 64 bits holds 4 pixels. An IWIDTH of 2
        // phrases gives the 8-pixel rows.
        l.iwidth = 2;
        l.dwidth = 2;
        fakedebug::State &s = fakedebug::state();
        s.ops = {oplist::Record(0x2000, 0, 2, oplist::Phrase1(h), oplist::Phrase2(l)),
                 oplist::Record(0x2018, 2, 1, oplist::GpuObject(1)), oplist::Record(0x2020, 4, 1, oplist::Stop(false))};
        s.opAnswer = 3;
        // Every peek goes through the gate, which does nothing until a test arms it.
        s.onPeek = [this] { gate.pass(); };
        core = std::make_unique<OtCoreThread>();
        session = std::make_unique<cx::DebugSession>();
        OtCoreThread *thread = core.get();
        // Synchronous core calls block the window thread on call; posted ones return at once and
        // run later on the core thread. The core thread is created first, so both hooks point at a
        // live thread.
        session->callCoreHook = [thread](std::function<void()> job) { thread->call(job); };
        session->postCoreHook = [thread](std::function<void()> job) { thread->post(std::move(job)); };
        cx::registerObjectsTool(*session);
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(true);
    }
    void TearDown() override
    {
        // Releasing first lets a core thread held at the gate finish its job. Otherwise the join
        // in core.reset would wait out the gate's 10 s limit.
        gate.release();
        cx::objOnClose(cx::objectsWindow(), *session, "closed");
        cx::releaseObjectsTextures();
        core.reset(); // every posted job has run
        // Reset after the core thread, so the session outlives every job the core thread drains.
        session.reset();
        cx::debug_textures_test::replace({});
        fakedebug::reset();
    }

    void Frame()
    {
        ui.frame([&] { cx::drawObjectsWindow(*session, frame); });
    }
    // Draws frames until done() holds, for at most 10 s.
    template <class Done>
    bool FramesUntil(Done done)
    {
        // done() is checked once more after the deadline, so the result reflects the last frame
        // drawn.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    cx::ObjectsWindowState &W() { return cx::objectsWindow(); }

    OtGate gate;
    std::unique_ptr<OtCoreThread> core;
    std::unique_ptr<cx::DebugSession> session;
    ImGuiHarness ui;
    cx::ObjectsFrame frame;
};

TEST_F(ObjectsUiThreads, TheListAndThePreviewArriveFromTheCoreThread)
{
    session->findTool("objects")->toggle();
    ASSERT_TRUE(FramesUntil([this] { return W().captured; }));
    // Opening the window arms the capture exactly once, even though many frames were drawn while
    // waiting.
    EXPECT_EQ(fakedebug::state().opArmCalls.load(), 1);
    // One row for each record: the bitmap, the GPU object and the stop.
    ASSERT_EQ(W().objects.size(), 3u);
    cx::objSelect(W(), 0);
    ASSERT_TRUE(FramesUntil([this] { return W().answered; }));
    ASSERT_TRUE(W().ok) << W().error;
    ASSERT_EQ(W().image.width, 8);
    ASSERT_EQ(W().image.height, 2);
    const std::vector<uint8_t> &memory = fakedebug::state().memory;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(W().image.raw[(size_t)i], (uint32_t)(memory[0x9000 + 2 * i] << 8 | memory[0x9000 + 2 * i + 1]))
            << i;
    // The preview was uploaded through OtCreate, whose handle is 7.
    EXPECT_EQ(cx::objects_test::texture(), 7u);
}

TEST_F(ObjectsUiThreads, ASelectionChangedDuringARenderDropsItsReply)
{
    session->findTool("objects")->toggle();
    ASSERT_TRUE(FramesUntil([this] { return W().captured; }));
    // Armed only after the capture, so the capture's peeks pass freely and the next peek, the
    // bitmap render's, is held.
    gate.armed.store(true);
    cx::objSelect(W(), 0);
    Frame();
    ASSERT_TRUE(gate.waitInside()) << "the bitmap's render reads its data";
    // Taken while the held render is still running, so that render is not yet counted.
    const int before = core->posted.load();
    // Selects the GPU object while the bitmap's render is held at the gate.
    cx::objSelect(W(), 1);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(W().answered) << "nothing shown while the render for the old selection runs";
    gate.release();
    ASSERT_TRUE(FramesUntil([this] { return W().answered; }));
    EXPECT_FALSE(W().ok);
    // The reply shown belongs to row 1, the GPU object, which the renderer refuses.
    EXPECT_EQ(W().error, "not a bitmap object") << "the bitmap's reply was dropped";
    EXPECT_EQ(W().image.width, 0);
    // The held render and exactly one more ran.
    ASSERT_TRUE(FramesUntil([&] { return core->posted.load() >= before + 2; }));
    for (int i = 0; i < 3; ++i)
        Frame();
    // After further frames the count has not moved, so the changed selection asked for no third
    // render.
    EXPECT_EQ(core->posted.load(), before + 2);
}

}  // namespace
