// The actions the Neuro agent offers the AI, and their running: the generic
// controller actions ("press_buttons", "button_sequence", "hold_buttons",
// "release_all") and the current game profile's own actions, each turned into
// steps or held controls in the agent's input queue for Player 1.
#pragma once

#include "host/neuro_json.h"
#include "integrations/neuro_input.h"
#include "integrations/neuro_profile_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace neuro {

// Queued input beyond this many frames (ten minutes) is refused, so a server
// that sends action after action cannot grow the queue without end.
constexpr uint64_t kMaxQueuedFrames = 36000;

// True for the name of one of the generic controller actions.
bool isGenericActionName(const std::string &name);

struct ActionResult {
    bool success = false;
    std::string message;  // for the AI: what was done, or why nothing was
};

class ActionSet
{
public:
    explicit ActionSet(InputQueue &queue) : queue_(queue) {}

    // Off while no game runs: nothing is offered and everything is refused.
    // The agent sets it directly.
    bool gameRunning = true;

    // The generic actions (without a profile, or when it keeps them), then
    // the profile's in its order; empty while no game runs.
    std::vector<std::string> names() const;
    // One object per offered action, in the order of names(): "name",
    // "description" and, for actions with parameters, a JSON "schema".
    Json definitions() const;
    // Runs an action with its parameters as a JSON object text (empty: none).
    // A refusal changes nothing.
    ActionResult execute(const std::string &name, const std::string &parameters);

    // Not copied: the owner sets it to nullptr before the profile goes away.
    void setProfile(const Profile *profile) { profile_ = profile; }
    const Profile *profile() const { return profile_; }

private:
    bool genericOffered() const;
    ActionResult pressButtons(const Json &params);
    ActionResult buttonSequence(const Json &params);
    ActionResult holdButtons(const Json &params);
    ActionResult releaseAll();
    ActionResult runMacro(const Macro &macro, const Json &params);
    // Refuses steps that would take the queue past kMaxQueuedFrames.
    bool roomFor(uint64_t frames, ActionResult &refusal) const;

    InputQueue &queue_;
    const Profile *profile_ = nullptr;
};

}  // namespace neuro
}  // namespace cx
