// The Cheat scanner window with the fills on a second thread, as the
// emulation thread runs them: a "game" thread runs frames that add to a
// counter in the fake table's RAM, fills the view slots after each frame and
// runs the jobs the session posts, while the window is drawn and clicked on
// the test's thread. "Increased" keeps the counter, and every scan saw RAM
// read after its press.
#include "cheats/cheats.h"
#include "debug/debug_session.h"
#include "debug/scanner_ui.h"
#include "debug/scanner_window.h"
#include "host/core_host.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

const uint32_t kCounter = 0x1234;

// The game's side: frames, fills after each and the posted jobs between them.
class GameThread
{
public:
    explicit GameThread(cx::DebugSession &session) : session_(session)
    {
        session_.postCoreHook = [this](std::function<void()> job) {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        };
        thread_ = bounded::Thread("the game thread's frames", [this] { run(); });
    }
    ~GameThread()
    {
        stop_.store(true);
        thread_.join();
        session_.postCoreHook = nullptr;
    }
    uint64_t frames() const { return frames_.load(); }

private:
    void run()
    {
        while (!stop_.load()) {
            // A frame: the counter goes up by a few, big-endian.
            std::vector<uint8_t> &ram = fakedebug::state().memory;
            uint32_t value = (uint32_t)ram[kCounter] << 24 | (uint32_t)ram[kCounter + 1] << 16 |
                             (uint32_t)ram[kCounter + 2] << 8 | ram[kCounter + 3];
            value += 3;
            for (int i = 0; i < 4; ++i)
                ram[kCounter + i] = (uint8_t)(value >> (24 - 8 * i));
            frames_.fetch_add(1);
            session_.fillViews();
            std::deque<std::function<void()>> jobs;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                jobs.swap(jobs_);
            }
            for (std::function<void()> &job : jobs)
                job();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::function<void()> &job : jobs_)
            job();
        jobs_.clear();
    }

    cx::DebugSession &session_;
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> frames_{0};
    bounded::Thread thread_;
};

class ScannerUiThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        cx::scannerWindow() = cx::ScannerWindowState();
        cx::registerScannerTool(session);
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
    }
    void TearDown() override
    {
        cx::scanOnClose(cx::scannerWindow(), session, "closed");
        cx::scannerWindow() = cx::ScannerWindowState();
        fakedebug::reset();
    }

    void Frame()
    {
        ui.frame([&] { cx::drawScanner(session, cheats, cx::CoreHost::instance()); });
    }
    // Polls frame by frame; bounded only so that a fault cannot hang the suite.
    bool Until(const std::function<bool()> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            Frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool Click(const std::string &label)
    {
        Frame(); // the layout as the test's choices left it
        const ImGuiHarness::Item *item = ui.find(label);
        if (!item || item->disabled())
            return false;
        ui.clickAt(item->rect.GetCenter(), [&] { Frame(); });
        return true;
    }

    cx::DebugSession session;
    cx::CheatManager cheats;
    ImGuiHarness ui;
};

TEST_F(ScannerUiThreads, IncreasedKeepsTheCounterTheOtherThreadRaises)
{
    cx::ScannerWindowState &w = cx::scannerWindow();
    GameThread game(session);
    w.open = true;
    ASSERT_TRUE(Until([&] { return w.slot != 0; }));
    w.widthIndex = 2;
    w.aligned = true;
    w.mode = (int)cx::ScanMode::Unknown;
    ASSERT_TRUE(Click("New search"));
    ASSERT_TRUE(Until([&] { return !w.waiting; }));
    ASSERT_EQ(w.message, "");
    ASSERT_EQ(w.scan.count(), 0x80000u);
    int64_t last = w.scan.previous(kCounter);

    w.mode = (int)cx::ScanMode::Increased;
    for (int round = 0; round < 3; ++round) {
        // The game runs a frame after the RAM of the last scan was read.
        const uint64_t seen = game.frames();
        ASSERT_TRUE(Until([&] { return game.frames() >= seen + 2; }));
        ASSERT_TRUE(Click("Next scan")) << round;
        ASSERT_TRUE(Until([&] { return !w.waiting; })) << round;
        ASSERT_EQ(w.message, "") << round;
        EXPECT_EQ(w.scan.count(), 1u) << "only the counter rises";
        EXPECT_TRUE(w.scan.isCandidate(kCounter)) << round;
        const int64_t now = w.scan.previous(kCounter);
        EXPECT_GT(now, last) << round;
        last = now;
    }
}

}  // namespace
