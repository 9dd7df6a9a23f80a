// The view slots between the thread that fills them and the interface that
// changes requests and reads buffers at the same time.
#include "debug/debug_views.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A one-shot gate: the filling thread parks inside the table's peek until
// the test has made its change.
struct PeekLatch {
    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false;
    bool open = false;

    void park()
    {
        std::unique_lock<std::mutex> lock(mutex);
        inside = true;
        cv.notify_all();
        EXPECT_TRUE(cv.wait_for(lock, 5s, [this] { return open; })) << "held 5 s inside peek: never let go";
    }
    bool waitInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 5s, [this] { return inside; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

cx::ViewRequest rangeRequest(uint32_t address, uint32_t length)
{
    cx::ViewRequest r;
    r.kind = cx::ViewRequest::Memory;
    r.address = address;
    r.length = length;
    return r;
}

class DebugViewsThreads : public testing::Test
{
protected:
    void SetUp() override { fakedebug::reset(); }
    void TearDown() override { fakedebug::reset(); }
};

TEST_F(DebugViewsThreads, ARequestChangedDuringTheFillDropsItsResult)
{
    cx::DebugViews views;
    const uint32_t id = views.set(0, rangeRequest(0x100, 16));
    PeekLatch latch;
    fakedebug::state().onPeek = [&latch] { latch.park(); };
    const cx_debug_iface *table = &fakedebug::state().table;
    std::atomic<int> written{-1};
    bounded::Thread filler("the fill", [&] { written = views.fill(table, 1); });

    ASSERT_TRUE(latch.waitInside()) << "the fill never read the table";
    // The window moves on while the core is being read for the old request.
    views.set(id, rangeRequest(0x200, 16));
    cx::ViewBuffer out;
    EXPECT_FALSE(views.read(id, out)) << "the request change reset the buffer";
    latch.release();
    filler.join();

    EXPECT_EQ(written.load(), 0);
    EXPECT_FALSE(views.read(id, out)) << "no data of the old request";
    EXPECT_TRUE(views.pending(1));
    fakedebug::state().onPeek = nullptr;
    EXPECT_EQ(views.fill(table, 1), 1);
    ASSERT_TRUE(views.read(id, out));
    EXPECT_EQ(out.address, 0x200u);
    EXPECT_EQ(out.bytes[0], fakedebug::state().memory[0x200]);
}

TEST_F(DebugViewsThreads, AReaderNeverSeesAHalfWrittenBuffer)
{
    cx::DebugViews views;
    const uint32_t id = views.set(0, rangeRequest(0, 4096));
    fakedebug::State &fake = fakedebug::state();
    // Each fill sees memory of one value throughout: the filler changes it
    // between fills only, on its own thread.
    std::fill(fake.memory.begin(), fake.memory.begin() + 4096, 0);
    const cx_debug_iface *table = &fake.table;
    std::atomic<bool> done{false};
    bounded::Thread filler("the 200 fills", [&] {
        for (uint64_t serial = 1; serial <= 200; ++serial) {
            std::fill(fake.memory.begin(), fake.memory.begin() + 4096, (uint8_t)serial);
            views.fill(table, serial);
        }
        done = true;
    });
    int torn = 0;
    const bounded::Deadline deadline;
    while (!done.load() && !deadline.passed("the 200 fills")) {
        std::shared_ptr<const cx::ViewBuffer> shared;
        if (!views.read(id, shared))
            continue;
        const std::vector<uint8_t> &bytes = shared->bytes;
        if (bytes.size() != 4096 || bytes.front() != (uint8_t)shared->serial ||
            std::count(bytes.begin(), bytes.end(), bytes.front()) != 4096)
            ++torn;
        cx::ViewBuffer copy;
        if (views.read(id, copy) && copy.bytes.size() != 4096)
            ++torn;
    }
    filler.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(views.serialOf(id), 200u);
}

}  // namespace
