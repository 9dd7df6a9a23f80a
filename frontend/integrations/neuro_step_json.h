// Reading the agent's input steps out of JSON, shared by the actions the AI
// sends and the game profiles' own actions: control lists, one step of
// {"buttons", "frames"}, and lists of steps, each checked against the limits
// below before anything is queued.
#pragma once

#include "host/neuro_json.h"
#include "integrations/neuro_step.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace neuro {

constexpr uint32_t kDefaultStepFrames = 6;
constexpr uint32_t kMaxStepFrames = 600;      // ten seconds
constexpr size_t kMaxSequenceSteps = 64;
constexpr uint32_t kMaxSequenceFrames = 3600; // one minute

// True, and `out` set, for a number that is whole and within [lo, hi].
bool readWhole(const Json &value, uint32_t lo, uint32_t hi, uint32_t &out);

// An array of control names ("up", "b", "k7"...) into one set; false with a
// one-line reason for anything else.
bool readControls(const Json &list, ControlSet &out, std::string &error);

// One step object: "buttons" (absent: none, a pause) and "frames" (1 to 600,
// 6 when absent).
bool readStep(const Json &step, Step &out, std::string &error);

// 1 to 64 steps lasting at most 3600 frames in all. The count is checked
// before any step is read.
bool readSteps(const Json &list, std::vector<Step> &out, std::string &error);

}  // namespace neuro
}  // namespace cx
