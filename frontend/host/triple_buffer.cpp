// Frames through three slots and one exchanged index word.
#include "host/triple_buffer.h"

#include <algorithm>

namespace cx {

bool TripleBuffer::publish(uint32_t width, uint32_t height, const uint32_t *pixels, const Meta &meta)
{
    if (width == 0 || height == 0 || !pixels)
        return false;
    Frame &slot = slots_[back_];
    const size_t count = (size_t)width * height;
    // resize keeps the capacity, so a steady picture size never allocates.
    slot.pixels.resize(count);
    std::copy(pixels, pixels + count, slot.pixels.begin());
    slot.width = width;
    slot.height = height;
    slot.serial = meta.serial;
    slot.aspect = meta.aspect;
    slot.epoch = meta.epoch;
    slot.inputStamp = meta.inputStamp;
    slot.displayTick = meta.displayTick;
    // Release makes the slot's contents visible to the consumer that takes
    // it; acquire makes the consumer's last reads of the returned slot
    // happen before this side writes it again.
    const uint32_t old = word_.exchange(back_ | kFresh, std::memory_order_acq_rel);
    back_ = old & 3u;
    return true;
}

bool TripleBuffer::take()
{
    // Only this side clears the fresh bit, so a set bit stays set until the
    // exchange below.
    if (!(word_.load(std::memory_order_relaxed) & kFresh))
        return false;
    const uint32_t old = word_.exchange(held_, std::memory_order_acq_rel);
    held_ = old & 3u;
    holding_ = true;
    return true;
}

const Frame &TripleBuffer::shown(uint64_t epoch) const
{
    if (holding_ && slots_[held_].epoch == epoch)
        return slots_[held_];
    return emptyFrame();
}

const Frame &TripleBuffer::emptyFrame()
{
    static const Frame empty;
    return empty;
}

}  // namespace cx
