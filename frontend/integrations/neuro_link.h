// The Neuro game-API message layer. It turns the agent's situation into the
// messages a Neuro server expects (start-up, action registration, contexts,
// forces asking for the next move, action results) and the server's messages
// into actions run by the action set. It owns no socket: every text leaves
// through `send`, one call per WebSocket message, and the owner hands it the
// client's events. UI thread only.
//
// Every message is one compact JSON object {"command", "data", "game"}, its
// members in key order, "data" left out when there is none:
//   out: "startup" (no data), "actions/register" {"actions": [definitions]},
//        "actions/unregister" {"action_names"}, "context" {"message", "silent"},
//        "actions/force" {"action_names", "ephemeral_context": true,
//        "priority": "low", "query", "state" when not empty},
//        "action/result" {"id", "message" when not empty, "success"}
//   in:  "action" {"id", "name", "data": parameters as JSON text},
//        "actions/reregister_all"; anything else is logged and ignored.
#pragma once

#include "host/neuro_json.h"
#include "integrations/neuro_actions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx {
namespace neuro {

struct Link {
    explicit Link(ActionSet &actions) : actionSet(actions) {}

    std::function<void(const std::string &)> send;  // one message; empty: nothing is sent
    std::function<void(const std::string &)> log;   // one log line; empty: dropped
    bool autoForce = true;                          // ask for moves by itself
    double forceInterval = 1.0;                     // seconds of forceable time before a force
    double forceTimeout = 60.0;                     // a pending force older than this is given up
    std::string forceQuery = "The game is running in real time. Choose your next move.";
    ActionSet &actionSet;
    std::string game = "Atari Jaguar";              // sent in every message
    bool connected = false;
    std::vector<std::string> registered;            // names the server knows, in registration order
    bool forcePending = false;                      // a force went out, no action succeeded since
    double forceSentAt = 0.0;
    double idleSince = -1.0;                        // forceable since; -1: not counting
    uint32_t actionsReceived = 0;                   // refused ones included
    uint32_t forcesSent = 0;
    std::string lastAction;                         // name, parameters and refusal of the last action

    void onConnected();
    // Forgets the connection (registrations, pending force); sends nothing.
    void onDisconnected();
    void onMessage(const std::string &text);
    // Runs the payload of one "action" and answers it while connected.
    void handleAction(const Json &data);
    // The auto-force step: `now` in seconds, `canForce` when the game waits
    // for a move, `state` the text sent with a force.
    void tick(double now, bool canForce, const std::string &state);
    // Unregisters the actions gone from the action set, then registers the new ones.
    void actionsChanged();
    void context(const std::string &text, bool silent);
    void out(const std::string &command, const Json &data);

    std::string startupMessage() const;
    // The action set's definitions of these names, in the action set's order.
    std::string registerMessage(const std::vector<std::string> &names) const;
    std::string unregisterMessage(const std::vector<std::string> &names) const;
    std::string forceMessage(const std::string &state) const;
    std::string resultMessage(const std::string &id, bool success, const std::string &message) const;

private:
    void say(const std::string &line) const;
    void transmit(const std::string &text) const;
};

}  // namespace neuro
}  // namespace cx
