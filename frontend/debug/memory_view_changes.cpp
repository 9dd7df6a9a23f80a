/*
 * Keeps a copy of the bytes last seen in a memory window and, for each byte, the update counter
 * value at its last change, so the grid can highlight recent writes. update replaces the window
 * and carries the marks over for addresses that both windows share; changed answers from those
 * marks and holdCount.
 */
#include "debug/memory_view_changes.h"

namespace cx::memview {

void ChangeTracker::reset()
{
    bytes.clear();
    changedAt.clear();
    base = 0;
}

void ChangeTracker::update(uint32_t address, const uint8_t *data, uint32_t n, bool newUpdate)
{
    if (newUpdate)
        ++updateCounter;
    if (!data)
        n = 0;
    std::vector<uint8_t> window(data, data + n);
    std::vector<uint32_t> marks(n, 0);
    const uint64_t oldEnd = (uint64_t)base + bytes.size();
    for (uint32_t j = 0; j < n; ++j) {
        const uint64_t at = (uint64_t)address + j;
        if (at < base || at >= oldEnd)
            continue;
        const size_t k = (size_t)(at - base);
        marks[j] = changedAt[k];
        // Without fresh data the old byte stays the reference, so the next fill is compared with
        // what was last counted, not with this redelivery.
        if (!newUpdate)
            window[j] = bytes[k];
        else if (bytes[k] != window[j])
            marks[j] = updateCounter;
    }
    base = address;
    bytes = std::move(window);
    changedAt = std::move(marks);
}

bool ChangeTracker::changed(uint32_t address) const
{
    if (address < base || (uint64_t)address >= (uint64_t)base + bytes.size())
        return false;
    const uint32_t at = changedAt[address - base];
    // Example: with a byte marked at update 10 and holdCount 8, the byte reads as changed through
    // update 17.
    return at != 0 && updateCounter - at < holdCount;
}

}  // namespace cx::memview
