/*
 * Queues core events under one mutex and caps only the log lines. push evicts the oldest waiting
 * log line at the cap, take drains everything in order, and keepOptionEvents filters out all but
 * option changes. take and keepOptionEvents both leave no log lines behind, so they reset the
 * count.
 */
#include "host/core_events.h"

#include <utility>

namespace cx {

void CoreEventQueue::push(CoreEvent event)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (event.kind == 0) {
        // At the cap the count stays 512: one log line goes and one comes. Events of other kinds
        // never count toward the cap.
        if (logLines >= kMaxLogLines) {
            for (auto it = queue.begin(); it != queue.end(); ++it)
                if (it->kind == 0) {
                    queue.erase(it);
                    break;
                }
        } else {
            logLines++;
        }
    }
    queue.push_back(std::move(event));
}

std::vector<CoreEvent> CoreEventQueue::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<CoreEvent> out(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();
    logLines = 0;
    return out;
}

void CoreEventQueue::keepOptionEvents()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::deque<CoreEvent> kept;
    for (CoreEvent &e : queue)
        if (e.kind == 2 || e.kind == 3)
            kept.push_back(std::move(e));
    queue.swap(kept);
    logLines = 0;
}

}  // namespace cx
