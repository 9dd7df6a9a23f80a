// The Audio scope's data apart from the drawing: a ring of the newest stereo
// frames the core produced, filled by a tap on the core host's audio
// callbacks, and the reduction of frames to pixel columns. The tap runs on
// the thread that runs the core; it returns at once while the scope is
// closed and otherwise copies under a mutex held only for the copy,
// allocating nothing, so the emulation never waits for the window.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace cx {

class ScopeRing
{
public:
    static constexpr size_t kFrames = 8192;

    ScopeRing();
    ScopeRing(const ScopeRing &) = delete;
    ScopeRing &operator=(const ScopeRing &) = delete;

    // Interleaved stereo frames (left, right) from the core; a batch longer
    // than the ring keeps its newest kFrames. Nothing while inactive.
    void tap(const int16_t *frames, size_t count);
    // Whether the tap takes frames (the scope is open).
    void setActive(bool on) { active_.store(on, std::memory_order_relaxed); }
    bool active() const { return active_.load(std::memory_order_relaxed); }
    void clear();
    // Frames held, at most kFrames.
    size_t size() const;
    // Frames taken since the last clear.
    uint64_t total() const;
    // The newest min(count, size()) frames, oldest first and interleaved,
    // into out (resized to twice that); returns that number of frames.
    size_t newest(size_t count, std::vector<int16_t> &out) const;

private:
    std::atomic<bool> active_{false};
    mutable std::mutex mutex_;
    std::vector<int16_t> ring_; // kFrames stereo frames
    size_t head_ = 0;           // the frame written next
    size_t size_ = 0;
    uint64_t total_ = 0;
};

// The scope's ring, one per process.
ScopeRing &scopeRing();

// One pixel column: the lowest and the highest sample of its frames.
struct ScopeColumn {
    int16_t low = 0;
    int16_t high = 0;
};

// Reduces one channel (0 left, 1 right) of count interleaved stereo frames
// to the given number of columns, spread evenly; a column that would cover
// no frame takes the frame under it. Nothing for no frames or no columns.
void scopeColumns(const int16_t *frames, size_t count, int channel, size_t columns, std::vector<ScopeColumn> &out);

}  // namespace cx
