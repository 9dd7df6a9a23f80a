/*
 * Keeps the newest kFrames stereo frames of audio in a ring shared by the thread that taps samples
 * and the one that reads them, and reduces a run of frames to min/max columns for drawing. tap
 * copies only while active_ is set, and every ring field is read and written under mutex_.
 */
#include "debug/scope.h"

#include <algorithm>
#include <cstring>

namespace cx {

ScopeRing::ScopeRing() : ring_(kFrames * 2, 0) {}

void ScopeRing::tap(const int16_t *frames, size_t count)
{
    if (!active_.load(std::memory_order_relaxed))
        return;
    if (!frames || !count)
        return;
    const uint64_t taken = count;
    // A batch longer than the ring keeps only its last kFrames frames, while total_ still counts
    // every frame offered.
    if (count > kFrames) {
        frames += (count - kFrames) * 2;
        count = kFrames;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t first = std::min(count, kFrames - head_);
    memcpy(ring_.data() + head_ * 2, frames, first * 2 * sizeof(int16_t));
    if (count > first)
        memcpy(ring_.data(), frames + first * 2, (count - first) * 2 * sizeof(int16_t));
    head_ = (head_ + count) % kFrames;
    // size_ grows until the ring is full and then stays at kFrames; head_ always points at the
    // slot the next frame goes to.
    size_ = std::min(kFrames, size_ + count);
    total_ += taken;
}

void ScopeRing::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = 0;
    size_ = 0;
    total_ = 0;
}

size_t ScopeRing::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

uint64_t ScopeRing::total() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

size_t ScopeRing::newest(size_t count, std::vector<int16_t> &out) const
{
    // Sized before the lock: the tap never waits for an allocation.
    count = std::min(count, kFrames);
    out.resize(count * 2);
    size_t n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = std::min(count, size_);
        // The n newest frames end just before head_. Example: kFrames 8, head_ 2, n 3 gives start
        // 7, so frame 7 is copied, then frames 0 and 1.
        const size_t start = (head_ + kFrames - n) % kFrames;
        const size_t first = std::min(n, kFrames - start);
        memcpy(out.data(), ring_.data() + start * 2, first * 2 * sizeof(int16_t));
        if (n > first)
            memcpy(out.data() + first * 2, ring_.data(), (n - first) * 2 * sizeof(int16_t));
    }
    out.resize(n * 2);
    return n;
}

ScopeRing &scopeRing()
{
    static ScopeRing ring;
    return ring;
}

void scopeColumns(const int16_t *frames, size_t count, int channel, size_t columns, std::vector<ScopeColumn> &out)
{
    if (!frames || !count || !columns) {
        out.clear();
        return;
    }
    out.resize(columns);
    const size_t c = channel ? 1 : 0;
    for (size_t i = 0; i < columns; ++i) {
        // Frames are split evenly across the columns. Example: 10 frames in 4 columns give [0,2),
        // [2,5), [5,7) and [7,10).
        const size_t begin = (size_t)((uint64_t)i * count / columns);
        size_t end = (size_t)((uint64_t)(i + 1) * count / columns);
        // With fewer frames than columns, each column still takes one frame: 2 frames in 4 columns
        // read frames 0, 0, 1 and 1.
        if (end <= begin)
            end = begin + 1;
        int16_t low = frames[begin * 2 + c], high = low;
        for (size_t f = begin + 1; f < end; ++f) {
            const int16_t s = frames[f * 2 + c];
            low = std::min(low, s);
            high = std::max(high, s);
        }
        out[i].low = low;
        out[i].high = high;
    }
}

}  // namespace cx
