// The Neuro agent bridge: a Neuro game-API server plays Player 1 through
// registered actions. The agent (integrations/neuro_agent.h) lives on the UI
// thread; the emulation side's player here plays every programme it
// publishes in the input hand-off. The application's hooks do nothing yet.
#pragma once

#include "input/input.h"
#include "integrations/neuro_agent.h"

namespace cx {

class App;
struct CliArgs;

namespace neuro {

// The emulation side's copy of the agent's programme, played frame by frame.
// Touched only by the thread that runs frames.
struct AgentPlayer {
    AgentProgram program;    // its steps lose frames as they are played
    size_t front = 0;        // the step being played
    uint64_t framesPlayed = 0; // step frames played in program.epoch, from its start
    bool taken = false;      // a programme was ever taken
};

// Called for every frame by the thread that runs frames: takes a newly
// published programme, plays one frame of it and reports the progress into
// the snapshot. Returns the controls the agent presses this frame.
ControlSet pollAgent(InputSnapshot &snapshot, AgentPlayer &player);

}  // namespace neuro

void neuroInit(App &app, const CliArgs &args);
void neuroShutdown(App &app);
void neuroTick(App &app);
void neuroHeadlessReport(App &app);

}  // namespace cx
