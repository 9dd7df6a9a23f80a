// Which bytes of a memory window changed lately: the window's last bytes
// and, per byte, the update in which it last changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cx::memview {

class ChangeTracker
{
public:
    // A change stays visible for this many updates.
    uint32_t holdCount = 8;
    uint32_t base = 0;
    // Only grows; reset keeps it.
    uint32_t updateCounter = 0;
    std::vector<uint8_t> bytes;
    // Per byte: the update of its last change, 0 for none seen.
    std::vector<uint32_t> changedAt;

    void reset();
    // Takes the window of `n` bytes at `address`. Only a new update (fresh
    // data) counts changes; otherwise the old bytes stay the reference.
    void update(uint32_t address, const uint8_t *data, uint32_t n, bool newUpdate);
    bool changed(uint32_t address) const;
};

}  // namespace cx::memview
