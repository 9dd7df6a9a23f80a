// One step of the Neuro agent's input: controls held together for a number
// of frames. A plain value, so programmes of steps copy between threads.
#pragma once

#include "input/remap.h"

#include <cstdint>

namespace cx {
namespace neuro {

struct Step {
    ControlSet controls = 0;
    uint32_t frames = 0;

    bool operator==(const Step &) const = default;
};

}  // namespace neuro
}  // namespace cx
