// The Neuro agent bridge: a Neuro game-API server plays Player 1 through
// registered actions. Not in this build yet: the agent never connects and
// presses nothing.
#pragma once

#include "input/input.h"

#include <string>

namespace cx {

class App;
struct CliArgs;

namespace neuro {

class Agent
{
public:
    // The game-API server; a WebSocket address on this machine by default.
    std::string serverUrl = "ws://127.0.0.1:8000";
};

// The emulation side's view of the agent's current program.
struct AgentPlayer {
    uint64_t framesPlayed = 0;
};

// The controls the agent presses this frame; none.
ControlSet pollAgent(const InputSnapshot &snapshot, AgentPlayer &player);

}  // namespace neuro

void neuroInit(App &app, const CliArgs &args);
void neuroShutdown(App &app);
void neuroTick(App &app);
void neuroHeadlessReport(App &app);

}  // namespace cx
