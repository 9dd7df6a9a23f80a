// The Neuro agent bridge: a Neuro game-API server plays Player 1 through
// registered actions. The agent (integrations/neuro_agent.h) lives on the UI
// thread; the emulation side's player here plays every programme it
// publishes in the input hand-off. The application's hooks start it, tick it
// every frame, stop it at shutdown and report at the end of a headless run.
#pragma once

#include "input/input.h"
#include "integrations/neuro_agent.h"

#include <string>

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

// The agent's settings in the settings store. A switch or the pause between
// moves that is not stored reads as its default below; a server that is not
// stored as neuroDefaultUrl(); a game name that is not stored as empty
// (announce the running game's own).
extern const char kNeuroEnabledKey[];
extern const char kNeuroUrlKey[];
extern const char kNeuroAutoForceKey[];
extern const char kNeuroForceIntervalKey[];
extern const char kNeuroGameNameKey[];
inline constexpr bool kNeuroEnabledDefault = false;
inline constexpr bool kNeuroAutoForceDefault = true;
inline constexpr float kNeuroForceIntervalDefault = 1.0f; // seconds

// The server address used when kNeuroUrlKey is not stored: the environment's
// NEURO_SDK_WS_URL when set and not empty, else ws://localhost:8000.
std::string neuroDefaultUrl();
// The address the settings page checks for being remote: the field's text
// while it is edited, else the "--neuro" address, else the stored one.
std::string neuroRemoteCheckUrl(const App &app, bool editing, const std::string &editText);

void neuroInit(App &app, const CliArgs &args);
void neuroShutdown(App &app);
void neuroTick(App &app);
void neuroHeadlessReport(App &app);

}  // namespace cx
