/*
 * Handles the agent's control names and keeps InputQueue's bookkeeping. changes_ rises with any
 * edit, so publishTo can tell when to republish. epoch_ rises only with clear, so progress from an
 * older epoch can be recognized. consumed_ counts the frames trimmed within the current epoch.
 * program copies all of it into an AgentProgram.
 */
#include "integrations/neuro_input.h"

#include <algorithm>

namespace cx {
namespace neuro {

bool agentControlFromName(std::string_view name, Ctl &out)
{
    Ctl c;
    // The id must name a console control and also lie within kAgentControls.
    if (!ctlFromId(name, c) || (ctlBit(c) & kAgentControls) == 0)
        return false;
    out = c;
    return true;
}

std::string describe(ControlSet controls)
{
    std::string text;
    // Walks the controls in enum order up to Hash, so the output order does not depend on how the
    // set was built.
    for (unsigned n = 0; n <= (unsigned)Ctl::Hash; ++n) {
        if (!hasCtl(controls, (Ctl)n))
            continue;
        if (!text.empty())
            text += '+';
        text += ctlId((Ctl)n);
    }
    return text.empty() ? "nothing" : text;
}

void InputQueue::clear()
{
    steps_.clear();
    held_ = 0;
    consumed_ = 0;
    ++changes_;
    ++epoch_;
}

void InputQueue::trim(uint64_t frames)
{
    // consumed_ grows by the full request even when fewer frames are queued, so it keeps matching
    // the played count absorb compares it with. Steps of 5 and 10 frames trimmed by 7 leave one
    // step of 8.
    consumed_ += frames;
    bool changed = false;
    while (frames > 0 && !steps_.empty()) {
        Step &front = steps_.front();
        const uint64_t taken = std::min<uint64_t>(frames, front.frames);
        front.frames -= (uint32_t)taken;
        frames -= taken;
        if (front.frames == 0)
            steps_.pop_front();
        changed = true;
    }
    if (changed)
        ++changes_;
}

void InputQueue::push(Step step)
{
    // A step without frames is skipped, so it also does not raise the change count.
    if (step.frames == 0)
        return;
    steps_.push_back(step);
    ++changes_;
}

void InputQueue::setHeld(ControlSet controls)
{
    if (controls == held_)
        return;
    held_ = controls;
    ++changes_;
}

AgentProgram InputQueue::program(uint64_t sequence, bool live) const
{
    AgentProgram p;
    p.sequence = sequence;
    p.epoch = epoch_;
    p.consumed = consumed_;
    p.live = live;
    p.held = held_;
    p.steps.assign(steps_.begin(), steps_.end());
    return p;
}

}  // namespace neuro
}  // namespace cx
