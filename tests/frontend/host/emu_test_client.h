// A small emulation client for the emulation-thread tests: it counts frames
// and the thread's calls, records command failures, and can hold the thread
// in threadStarted, in a frame or in threadStopping. Signal is a one-shot
// event for ordering two threads without sleeping, waited for within a
// bound.
#pragma once

#include "host/emu_thread.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

class Signal
{
public:
    void set()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
        cond_.notify_all();
    }
    // Waits for set(), at most bounded::kLimit: a wait in vain fails the
    // test at the caller's line and goes on as if set.
    void wait(std::source_location where = std::source_location::current())
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cond_.wait_for(lock, bounded::kLimit, [this] { return set_; }))
            ADD_FAILURE_AT(where.file_name(), (int)where.line())
                << "waited " << bounded::kLimit.count() << " s for this signal in vain";
    }
    bool isSet()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return set_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool set_ = false;
};

class TestClient : public cx::EmuThread::Client
{
public:
    std::atomic<bool> runnable{true};
    std::atomic<uint64_t> frames{0};
    std::atomic<int> startedCalls{0};
    std::atomic<int> stoppingCalls{0};
    std::atomic<int> afterCommandsCalls{0};
    std::atomic<bool> framesOnOtherThread{false};

    // When set, threadStarted announces itself and waits for startRelease.
    bool holdStart = false;
    Signal startEntered, startRelease;
    // When set, every frame announces itself and waits for frameRelease.
    std::atomic<bool> holdFrames{false};
    Signal frameEntered, frameRelease;
    // Runs inside threadStopping, on the emulation thread.
    std::function<void()> onStopping;

    std::thread::id emuThread;  // written in threadStarted
    std::atomic<int32_t> stateSeenAtStart{-1};
    cx::EmuThread *owner = nullptr;

    void threadStarted() override
    {
        emuThread = std::this_thread::get_id();
        if (owner)
            stateSeenAtStart = owner->state.load();
        startedCalls++;
        if (holdStart) {
            startEntered.set();
            startRelease.wait();
        }
    }
    void threadStopping() override
    {
        stoppingCalls++;
        record("stopping");
        if (onStopping)
            onStopping();
    }
    bool canRun() override { return runnable.load(); }
    double framePeriod() override { return 1.0 / 60.0; }
    double audioQueuedMs() override { return -1.0; }
    void runFrame() override
    {
        if (owner && !owner->onEmuThread() && owner->active())
            framesOnOtherThread = true;
        frames++;
        if (holdFrames.load()) {
            frameEntered.set();
            frameRelease.wait();
        }
    }
    void afterCommands() override { afterCommandsCalls++; }
    void commandFailed(const std::string &text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(text);
    }

    void record(const std::string &event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<std::string> failures()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::string> failures_;
};

// The thread tests run the emulation thread at normal priority: as root the
// real-time request is granted, and a test that runs frames back to back must
// not compete at real-time priority with the rest of a small CI machine.
struct NormalPriorityEmuThread : cx::EmuThread
{
    NormalPriorityEmuThread() { realTimePriority = false; }
};
