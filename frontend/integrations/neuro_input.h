// The AI's input as the Neuro agent queues it: steps played front first and
// controls held on every frame, with the counters that let the emulation
// thread's copy and the queue agree on how far it was played. The control
// names the agent reads and writes are the console controls' settings ids.
#pragma once

#include "input/core_input.h"
#include "integrations/neuro_step.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace cx {
namespace neuro {

// The controls the agent may press: up to hash, the console's 21.
constexpr ControlSet kAgentControls = (ControlSet(1) << ((unsigned)Ctl::Hash + 1)) - 1;

// True, and `out` set, for the id of one of the agent's controls ("up",
// "b", "k7", "hash"...); false for any other text.
bool agentControlFromName(std::string_view name, Ctl &out);

// The names of the agent's controls in the set, in control order, joined by
// "+"; "nothing" when it holds none.
std::string describe(ControlSet controls);

class InputQueue
{
public:
    // Removes every step and the held controls, and starts a new epoch
    // whose consumed count is 0.
    void clear();
    // Removes `frames` frames from the front (shortening or removing steps)
    // and counts them as consumed.
    void trim(uint64_t frames);
    // Appends a step; one without frames is not queued.
    void push(Step step);
    void setHeld(ControlSet controls);
    // The programme to hand to the emulation thread.
    AgentProgram program(uint64_t sequence, bool live) const;

    const std::deque<Step> &steps() const { return steps_; }
    ControlSet held() const { return held_; }
    uint64_t changes() const { return changes_; }
    uint64_t epoch() const { return epoch_; }
    uint64_t consumed() const { return consumed_; }

private:
    std::deque<Step> steps_;
    ControlSet held_ = 0;
    uint64_t changes_ = 0;   // raised by every change of the steps or held controls
    uint64_t epoch_ = 0;     // raised by clear only
    uint64_t consumed_ = 0;  // frames trimmed since the last clear
};

}  // namespace neuro
}  // namespace cx
