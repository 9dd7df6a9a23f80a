// A diagnostic probe for stalls of the UI thread. It records nothing in this
// program: every operation is empty, so the loop and the late-latch wait can
// call it without cost.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

class StallProbe
{
public:
    StallProbe() = default;
    StallProbe(const StallProbe &) = delete;
    StallProbe &operator=(const StallProbe &) = delete;
    ~StallProbe() {}

    bool start(const std::string &) { return false; }
    void stop() {}
    void enter(uint64_t, uint8_t, uint64_t) {}
    void leave() {}
};

}  // namespace cx
