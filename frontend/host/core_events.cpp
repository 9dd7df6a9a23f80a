#include "host/core_events.h"

#include <utility>

namespace cx {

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
