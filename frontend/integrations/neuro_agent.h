// The Neuro agent: lets an AI that speaks the Neuro game API play Player 1.
// It applies its settings (connecting, reconnecting, staying off under
// RetroAchievements hardcore), follows the running game and tells the AI
// about it, blocks the AI's input while it cannot reach the game, publishes
// its input programme to the emulation thread and takes the played frames
// back, and describes the game and itself in text. UI thread only; input
// reaches the emulation thread only through the InputSnapshot.
#pragma once

#include "input/core_input.h"
#include "integrations/neuro_actions.h"
#include "integrations/neuro_input.h"
#include "integrations/neuro_link.h"
#include "integrations/neuro_profile_format.h"
#include "integrations/neuro_ws_client.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx {
namespace neuro {

// Why controller input cannot reach the game; the application reports one
// of these (or none) in the game state.
inline constexpr const char *kBlockedByMenu = "the in-game menu is open";
inline constexpr const char *kBlockedByMouse = "Player 1 is set to a mouse, which has no controller buttons";

struct AgentSettings {
    bool enabled = false;
    std::string url = "ws://localhost:8000";
    bool autoForce = true;
    double forceInterval = 1.0;  // seconds of forceable idle time before a force
    std::string gameName;        // empty: chosen from the running game
    bool hardcore = false;       // RetroAchievements hardcore is in force now

    // Only an active agent connects, follows the game and drives input.
    bool active() const { return enabled && !hardcore; }
};

// What the application reports about the running game at each tick.
struct GameState {
    bool loaded = false;
    bool paused = false;                // by the user or at a debugger halt
    std::string title;                  // empty when not loaded
    uint32_t crc = 0;                   // 0: unknown
    std::vector<uint8_t> ram;           // main RAM for the profile's watches; may be empty
    uint32_t ramBase = 0;               // address of ram[0]
    const char *blockReason = nullptr;  // kBlockedBy..., or none
};

class Agent
{
public:
    // The game key that marks the followed game as unknown: the next tick
    // matches it again without telling the AI a new game was loaded.
    static inline const std::string kUnknownGame = std::string(1, '\x01');

    Agent();
    ~Agent();
    Agent(const Agent &) = delete;
    Agent &operator=(const Agent &) = delete;

    std::function<void(const std::string &)> onLog;
    std::function<void(const std::string &)> onNotice;
    AgentSettings settings;
    WsClient client;
    InputQueue queue;
    ActionSet actions{queue};
    std::string blockReason;      // as last reported; empty: not blocked
    Link link{actions};
    std::vector<Profile> profiles;
    std::string gameKey;          // "title|crc" of the followed game, "" for none, or kUnknownGame
    bool lastLoaded = false;
    bool lastPaused = false;
    bool startPending = false;    // the client starts at the next tick
    uint64_t publishSeq = 0;
    uint64_t publishedVersion = 0;
    uint64_t publishedEpoch = 0;
    bool publishedLive = false;
    uint64_t framesPlayed = 0;    // frames of AI input played so far
    uint64_t progressEpoch = UINT64_MAX;
    uint64_t progressFrames = 0;
    ControlSet pressing = 0;      // what the emulation thread applied on its last frame

    // Applies settings; returns at once when nothing changed. The pause
    // between moves is kept within 0 to 10 s (1 s when not a number).
    void configure(AgentSettings next);
    void tick(double now, const GameState &state);
    // Handles every pending event of the client.
    void pump();
    void followGame(const GameState &state);
    void gameChanged(const GameState &state, bool quiet);
    void setInputBlock(const char *reason);
    void tellBlock();
    std::string wantedName(const GameState &state) const;
    // Publishes the input programme when the queue or its liveness changed.
    void publishTo(InputSnapshot &snapshot);
    void absorb(const AgentProgress &progress);
    // The main-RAM range the current profile's watches cover; false, leaving
    // both untouched, without a profile or watches.
    bool watchRange(uint32_t &address, uint32_t &length) const;
    std::string stateText(const GameState &state) const;
    std::string statusText() const;
    // Rebuilds the profile list from the built-in profiles and the folder's
    // files; returns one line per profile left out.
    std::vector<std::string> loadProfiles(const std::string &folder);

private:
    void log(const std::string &line) const;
    void notice(const std::string &text) const;
};

// The game key of a state: "" when nothing is loaded, else title "|" crc.
std::string gameKeyOf(const GameState &state);

}  // namespace neuro
}  // namespace cx
