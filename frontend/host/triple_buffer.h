// The hand-over of finished frames from the thread that runs the core to the
// UI thread, without a lock: three frame slots and one atomic index word.
// The producer owns its back slot, the consumer its held slot, and the third
// sits in the word; each side swaps its slot with the word in one atomic
// exchange. So the producer never writes the slot the consumer reads, the
// consumer always gets the newest finished frame, and no frame is taken as
// new twice.
//
// One producer thread and one consumer thread; either may be the same thread.
#pragma once

#include "host/frame.h"

#include <atomic>
#include <cstdint>

namespace cx {

class TripleBuffer
{
public:
    // Bit 2 of the index word: a frame waits to be taken.
    static constexpr uint32_t kFresh = 4;

    // What travels with the picture.
    struct Meta {
        uint64_t serial = 0;
        float aspect = 0.0f;
        uint64_t epoch = 0;
        uint64_t inputStamp = 0;
        uint64_t displayTick = 0;
    };

    // Producer: copies the picture into the back slot, reusing the slot's
    // pixel storage, and hands the slot over. A picture with a width or
    // height of 0 (or no pixels) is not published: the consumer keeps the
    // last one. True when published.
    bool publish(uint32_t width, uint32_t height, const uint32_t *pixels, const Meta &meta);

    // Consumer: takes the newest frame when one waits; true when it did.
    bool take();
    // Consumer: the held frame when one was taken and it belongs to the
    // epoch, else an empty frame (width and height 0).
    const Frame &shown(uint64_t epoch) const;
    // Consumer: a frame was taken at least once.
    bool holding() const { return holding_; }

    // For tests and benchmarks: a slot by index (0 to 2), and which slot each
    // side has. Read only while neither side runs.
    const Frame &slot(uint32_t index) const { return slots_[index % 3]; }
    uint32_t backSlot() const { return back_; }
    uint32_t heldSlot() const { return held_; }

    static const Frame &emptyFrame();

private:
    Frame slots_[3];
    std::atomic<uint32_t> word_{1};
    uint32_t back_ = 0;  // producer only
    uint32_t held_ = 2;  // consumer only
    bool holding_ = false;
};

}  // namespace cx
