// The UI-frame profiler of --perf-frames. Its measurement is not in this
// build yet; the application owns one and the video output will read the
// shader output size from it.
#pragma once

#include <cstdint>

namespace cx {

struct Perf {
    bool active = false;    // --perf-frames N given with N > 0
    bool gpuFinish = false; // --perf-gpu
    uint32_t warmupFrames = 120;
    uint32_t shaderOutWidth = 0;
    uint32_t shaderOutHeight = 0;
    uint32_t frames = 0;
    uint32_t frameIndex = 0;
    // Measuring (after the warm-up): frames counted in the window and the
    // time spent in the core's frame.
    bool measuring = false;
    uint64_t framesThisTurn = 0;
    uint64_t framesInWindow = 0;
    double retroRunMs = 0.0;
    double retroRunMaxMs = 0.0;
};

}  // namespace cx
