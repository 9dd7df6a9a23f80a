// The job-queue thread of the library's scans, art and downloads, of the
// cheat store and of the checksums of discs opened outside the library.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cx {

// A thread that runs posted jobs one at a time, in posting order. Jobs hand
// results back through state they share with their owner.
class Worker
{
public:
    Worker() = default;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;
    // Stops the worker: queued jobs are destroyed, a running one finishes.
    ~Worker();

    // Starts the thread unless it runs; jobs posted meanwhile then run.
    void start();
    // Queues the job in any state; it runs once the worker runs.
    void post(std::function<void()> job);
    // Queued jobs plus the one running.
    size_t pending() const;
    // Whether the thread runs (started and not yet stopped); owner's thread.
    bool running() const { return thread.joinable(); }
    // Destroys the queued jobs, waits for the running one and ends the
    // thread. Repeatable, and fine on a worker that never started.
    void stop();

private:
    void loop();

    std::thread thread;
    mutable std::mutex mutex; // guards the queue and both flags
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopFlag = false;
    bool busy = false; // a job was taken off the queue and has not returned
};

}  // namespace cx
