// One emulated picture as it travels from the thread that ran the frame to
// the UI thread that shows it.
#pragma once

#include <cstdint>
#include <vector>

namespace cx {

struct Frame {
    uint32_t width = 0;  // 0 for no picture
    uint32_t height = 0;
    std::vector<uint32_t> pixels; // width x height, as the core host delivers them
    uint64_t serial = 0;          // the core host's frame serial
    float aspect = 0.0f;          // display aspect of the picture
    uint64_t epoch = 0;           // the application's frame epoch at publication
    uint64_t inputStamp = 0;      // stamp of the newest input the frame ran with
    uint64_t displayTick = 0;     // refresh it was paced to in match-display pacing, else 0
};

}  // namespace cx
