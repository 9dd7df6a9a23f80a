// The job-queue thread: one job at a time, in posting order.
#include "library/library_worker.h"

#include <SDL3/SDL_thread.h>

#include <stdio.h>

#include <exception>

namespace cx {

Worker::~Worker()
{
    stop();
}

void Worker::start()
{
    if (thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopFlag = false;
    }
    thread = std::thread([this] { loop(); });
}

void Worker::post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(job));
    }
    wake.notify_one();
}

size_t Worker::pending() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size() + (busy ? 1 : 0);
}

void Worker::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopFlag = true;
        // Jobs that never ran release what they captured here.
        queue.clear();
    }
    wake.notify_all();
    // A job that stops its own worker cannot wait for itself: the loop ends
    // after that job returns, and the owner's next stop joins the thread.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void Worker::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A stop request wins over queued work.
            while (!stopFlag && queue.empty())
                wake.wait(lock);
            if (stopFlag)
                break;
            job = std::move(queue.front());
            queue.pop_front();
            busy = true;
        }
        // A job reports its own failures; one that throws anyway (out of
        // memory on a large file, a file-system error) must not end the
        // program, so it is logged and the next job runs.
        try {
            if (job)
                job();
        } catch (const std::exception &e) {
            fprintf(stderr, "[library] job failed: %s\n", e.what());
        } catch (...) {
            fprintf(stderr, "[library] job failed: unknown error\n");
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            busy = false;
        }
        // What the job captured is released here, outside the lock.
        job = nullptr;
    }
    // SDL keeps per-thread data (the error text of a failed file call) for
    // threads it did not start until they hand it back.
    SDL_CleanupTLS();
}

}  // namespace cx
