/*
 * Reads the agent's input steps from JSON values. Each reader checks its value against the fixed
 * limits and writes to `out` only once the whole value has passed, so a failure leaves the
 * caller's data as it was. readSteps drives readStep, which uses readControls for the button list
 * and readWhole for the frame count; the first bad element stops the read with that element's
 * one-line error.
 */
#include "integrations/neuro_step_json.h"

#include "integrations/neuro_input.h"

#include <cmath>

namespace cx {
namespace neuro {

bool readWhole(const Json &value, uint32_t lo, uint32_t hi, uint32_t &out)
{
    if (value.type != Json::kNumberType)
        return false;
    const double v = value.numberValue;
    // The negated test also refuses NaN, which fails every comparison, and the floor test refuses
    // fractions such as 2.5. With lo 1 and hi 600, 600 passes while 0 and 601 fail.
    if (!(v >= lo && v <= hi) || v != std::floor(v))
        return false;
    out = (uint32_t)v;
    return true;
}

bool readControls(const Json &list, ControlSet &out, std::string &error)
{
    if (list.type != Json::kArrayType) {
        error = "\"buttons\" must be an array of button names";
        return false;
    }
    ControlSet controls = 0;
    for (const Json &item : list.items) {
        Ctl c;
        // A non-string item, or a name agentControlFromName does not resolve, is reported by its
        // JSON text.
        if (item.type != Json::kStringType || !agentControlFromName(item.stringValue, c)) {
            error = "unknown button " + item.dump();
            return false;
        }
        // Repeated names set the same bit, so ["b", "b"] is just b.
        controls |= ctlBit(c);
    }
    out = controls;
    return true;
}

bool readStep(const Json &step, Step &out, std::string &error)
{
    if (step.type != Json::kObjectType) {
        error = "a step is an object with \"buttons\" and \"frames\"";
        return false;
    }
    Step read;
    const Json &buttons = step["buttons"];
    if (buttons.type != Json::kNullType && !readControls(buttons, read.controls, error))
        return false;
    // Applied before the member is read, so an absent "frames" leaves 6.
    read.frames = kDefaultStepFrames;
    const Json &frames = step["frames"];
    if (frames.type != Json::kNullType && !readWhole(frames, 1, kMaxStepFrames, read.frames)) {
        error = "\"frames\" must be a whole number from 1 to " + std::to_string(kMaxStepFrames);
        return false;
    }
    out = read;
    return true;
}

bool readSteps(const Json &list, std::vector<Step> &out, std::string &error)
{
    if (list.type != Json::kArrayType || list.items.empty() || list.items.size() > kMaxSequenceSteps) {
        error = "\"steps\" must be a list of 1 to " + std::to_string(kMaxSequenceSteps) + " steps";
        return false;
    }
    std::vector<Step> steps;
    steps.reserve(list.items.size());
    uint32_t total = 0;
    for (const Json &item : list.items) {
        Step step;
        if (!readStep(item, step, error))
            return false;
        total += step.frames;  // at most 64 x 600: no overflow
        steps.push_back(step);
    }
    // The total is checked only after every step is read: 64 steps of 60 frames make 3840 and are
    // refused, though each step is within range.
    if (total > kMaxSequenceFrames) {
        error = "the steps last " + std::to_string(total) + " frames, more than " +
                std::to_string(kMaxSequenceFrames);
        return false;
    }
    out = std::move(steps);
    return true;
}

}  // namespace neuro
}  // namespace cx
