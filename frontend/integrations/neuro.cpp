#include "integrations/neuro.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace cx {

namespace neuro {

namespace {

// Continues the player with a newer programme. Frames of the same epoch that
// the player already played beyond what the programme counts as consumed are
// skipped, so a republication never replays them; a new epoch is played from
// its beginning (after the frames its programme already counts as consumed).
void loadAgentProgram(AgentPlayer &player, AgentProgram next)
{
    const bool sameEpoch = player.taken && next.epoch == player.program.epoch;
    if (!sameEpoch || player.framesPlayed < next.consumed)
        player.framesPlayed = next.consumed;
    uint64_t skip = player.framesPlayed - next.consumed;
    player.program = std::move(next);
    player.front = 0;
    player.taken = true;
    std::vector<Step> &steps = player.program.steps;
    while (player.front < steps.size()) {
        Step &step = steps[player.front];
        const uint64_t taken = std::min<uint64_t>(skip, step.frames);
        step.frames -= (uint32_t)taken;
        skip -= taken;
        if (step.frames != 0)
            break;
        ++player.front;
    }
}

// One frame of the programme: the held controls and the front step's.
ControlSet playAgentFrame(AgentPlayer &player)
{
    if (!player.program.live)
        return 0;
    ControlSet controls = player.program.held;
    std::vector<Step> &steps = player.program.steps;
    while (player.front < steps.size() && steps[player.front].frames == 0)
        ++player.front;
    if (player.front < steps.size()) {
        Step &step = steps[player.front];
        controls |= step.controls;
        if (--step.frames == 0)
            ++player.front;
        ++player.framesPlayed;
    }
    return controls;
}

}  // namespace

ControlSet pollAgent(InputSnapshot &snapshot, AgentPlayer &player)
{
    // The one check of a frame without news: the programme itself is copied
    // under the mutex only when its sequence changed.
    if (snapshot.publishedSequence.load(std::memory_order_acquire) != snapshot.takenSequence) {
        AgentProgram next;
        {
            std::lock_guard<std::mutex> lock(snapshot.mutex);
            next = snapshot.program;
            snapshot.takenSequence = next.sequence;
        }
        loadAgentProgram(player, std::move(next));
    }
    if (!player.taken)
        return 0;
    const ControlSet controls = playAgentFrame(player);
    AgentProgress progress;
    progress.sequence = player.program.sequence;
    progress.epoch = player.program.epoch;
    progress.framesPlayed = (uint32_t)std::min<uint64_t>(player.framesPlayed, UINT32_MAX);
    progress.exhausted = player.front >= player.program.steps.size();
    progress.controls = controls;
    std::lock_guard<std::mutex> lock(snapshot.mutex);
    snapshot.progress = progress;
    return controls;
}

}  // namespace neuro

void neuroInit(App &, const CliArgs &) {}

void neuroShutdown(App &) {}

void neuroTick(App &) {}

void neuroHeadlessReport(App &) {}

}  // namespace cx
