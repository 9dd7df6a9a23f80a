// News from the core host to the UI thread: core log lines, private extension
// events and option value changes, queued on the owner thread and taken by
// the UI thread once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace cx {

struct CoreEvent {
    // 0 core log line, 1 private extension event, 2 user option value set
    // or erased, 3 option override set or erased.
    uint8_t kind = 0;
    uint32_t epoch = 0;
    int32_t level = 0; // kind 0: the log level; kind 1: 1
    int32_t eventKind = 0;
    int32_t eventValue = 0;
    uint32_t eventA = 0;
    uint32_t eventB = 0;
    int32_t eventC = 0;
    std::string text;  // log text, event text, or the option key
    std::string value; // kinds 2 and 3: the option value
    bool erased = false;
};

struct CoreEventQueue {
    // Log lines waiting at most; other kinds are never dropped.
    static constexpr size_t kMaxLogLines = 512;

    std::mutex mutex;
    std::deque<CoreEvent> queue;
    size_t logLines = 0; // events of kind 0 in the queue

    // Appends the event; a log line that finds kMaxLogLines waiting first
    // drops the oldest waiting log line.
    void push(CoreEvent event);
    // Moves every queued event out, in order, and leaves the queue empty.
    std::vector<CoreEvent> take();
    // A new core session: the option changes (kinds 2 and 3) stay queued in
    // order, since the UI copies of the values must still follow them; log
    // lines and extension events of the old session go.
    void keepOptionEvents();
};

}  // namespace cx
