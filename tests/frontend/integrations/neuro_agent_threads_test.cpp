// The Neuro agent against the loopback WebSocket test server: connecting and
// reconnecting as the settings change, following the running game with the
// contexts the AI is told, restarts under an automatic game name, blocked
// input, dropped connections, the server's actions, and the hand-off of the
// queued input to a second thread that plays it. Every test runs the
// client's worker beside the server's thread.
#include "integrations/neuro.h"
#include "integrations/neuro_agent.h"

#include "host/neuro_json.h"
#include "tests/frontend/integrations/ws_test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Its own namespace: the test files are compiled together in batches.
namespace neuroagentthreadstest {

using cx::Ctl;
using cx::ctlBit;
using cx::neuro::Agent;
using cx::neuro::AgentSettings;
using cx::neuro::GameState;
using cx::neuro::Json;
using cx::neuro::WsClient;

namespace {

// Generous: it only ends a failing wait, and the ThreadSanitizer pass on a
// busy machine is many times slower than a normal run.
const int kAgentWaitMs = 20000;
const char *const kTempestAboutStart = "Tempest 2000 on the Atari Jaguar.";

GameState gameOf(const std::string &title, bool paused = false)
{
    GameState state;
    state.loaded = true;
    state.title = title;
    state.paused = paused;
    return state;
}

// One client message in short: "startup <game>", "register <names>",
// "unregister <names>", "context <text> (silent|loud)", "result <success>",
// "force", or the command.
std::string summary(const std::string &text)
{
    Json root;
    std::string error;
    if (!Json::parse(text, root, error))
        return "not JSON: " + error;
    const std::string command = root["command"].stringValue;
    const Json &data = root["data"];
    if (command == "startup")
        return "startup " + root["game"].stringValue;
    if (command == "context")
        return "context " + data["message"].stringValue + (data["silent"].boolValue ? " (silent)" : " (loud)");
    if (command == "actions/register") {
        std::string names;
        for (const Json &action : data["actions"].items)
            names += (names.empty() ? "" : ",") + action["name"].stringValue;
        return "register " + names;
    }
    if (command == "actions/unregister") {
        std::string names;
        for (const Json &name : data["action_names"].items)
            names += (names.empty() ? "" : ",") + name.stringValue;
        return "unregister " + names;
    }
    if (command == "action/result")
        return std::string("result ") + (data["success"].boolValue ? "true" : "false");
    return command;
}

class NeuroAgentThreads : public testing::Test
{
protected:
    NeuroAgentThreads()
    {
        agent.onNotice = [this](const std::string &text) { notices.push_back(text); };
        agent.onLog = [this](const std::string &line) { logged.push_back(line); };
        agent.client.timing.retryFirstMs = 50;
    }

    AgentSettings On(const std::string &gameName = "", const std::string &path = "/")
    {
        AgentSettings s;
        s.enabled = true;
        s.url = server.url(path);
        s.gameName = gameName;
        return s;
    }

    // Ticks with the state until done holds; the clock stands still, so the
    // link never forces a move on its own.
    bool TickUntil(const GameState &state, const std::function<bool()> &done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAgentWaitMs);
        for (;;) {
            agent.tick(0.0, state);
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    bool Connected(const GameState &state, int connection = 1)
    {
        return TickUntil(state, [&] { return agent.link.connected && server.handshakes() >= connection; });
    }

    // The summaries of the client's text messages from the index on.
    std::vector<std::string> Said(size_t from = 0) const
    {
        std::vector<std::string> texts;
        for (const wstest::ClientFrame &frame : server.frames())
            if (frame.opcode == 1)
                texts.push_back(summary(frame.payload));
        return std::vector<std::string>(texts.begin() + (long)std::min(from, texts.size()), texts.end());
    }

    // Waits until the server holds at least `count` text messages.
    bool Heard(size_t count) const
    {
        return server.waitUntil([&] { return Said().size() >= count; });
    }

    // What the agent said from the index on, up to a pause and its end that
    // the test has it announce: once they arrived, every message sent before
    // them has, so an empty answer means nothing was said.
    std::vector<std::string> SaidBeforeAPause(size_t from, const std::string &title)
    {
        agent.followGame(gameOf(title, true));
        agent.followGame(gameOf(title, false));
        const std::vector<std::string> marker = {"context The game is paused. (silent)",
                                                 "context The game is running again. (silent)"};
        EXPECT_TRUE(server.waitUntil([&] {
            const std::vector<std::string> said = Said(from);
            return said.size() >= 2 && std::vector<std::string>(said.end() - 2, said.end()) == marker;
        }));
        std::vector<std::string> said = Said(from);
        said.resize(said.size() >= 2 ? said.size() - 2 : 0);
        return said;
    }

    wstest::Server server;
    Agent agent;
    std::vector<std::string> notices, logged;
};

}  // namespace

TEST_F(NeuroAgentThreads, FollowsTheGameAndTellsTheAi)
{
    agent.configure(On("Test Game"));
    ASSERT_TRUE(Connected(GameState()));
    EXPECT_EQ(notices, (std::vector<std::string>{"Neuro connected: an AI is playing Player 1"}));
    EXPECT_EQ(logged, (std::vector<std::string>{"neuro: connected as \"Test Game\", 0 actions"}));
    EXPECT_EQ(agent.statusText(), "Connected to " + server.url() + " as \"Test Game\"");

    agent.tick(0.0, gameOf("Tempest 2000"));
    ASSERT_TRUE(Heard(4));
    std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0], "startup Test Game");
    EXPECT_EQ(said[1], "register press_buttons,button_sequence,hold_buttons,release_all,fire,move_left,move_right,"
                       "fire_moving_left,fire_moving_right,superzapper,jump");
    EXPECT_EQ(said[2], "context A new game was loaded: Tempest 2000. (loud)");
    EXPECT_EQ(said[3].rfind(std::string("context ") + kTempestAboutStart, 0), 0u);
    EXPECT_EQ(said[3].substr(said[3].size() - 9), " (silent)");

    // Pauses and their end, then closing the game.
    agent.tick(0.0, gameOf("Tempest 2000", true));
    agent.tick(0.0, gameOf("Tempest 2000", true));
    agent.tick(0.0, gameOf("Tempest 2000", false));
    agent.tick(0.0, GameState());
    ASSERT_TRUE(Heard(8));
    EXPECT_EQ(Said(4), (std::vector<std::string>{
                           "context The game is paused. (silent)",
                           "context The game is running again. (silent)",
                           "unregister press_buttons,button_sequence,hold_buttons,release_all,fire,move_left,"
                           "move_right,fire_moving_left,fire_moving_right,superzapper,jump",
                           "context The game was closed. (silent)",
                       }));

    // A game that starts paused: its pause is not announced, its end is.
    agent.tick(0.0, gameOf("Other Game", true));
    agent.tick(0.0, gameOf("Other Game", false));
    ASSERT_TRUE(Heard(11));
    EXPECT_EQ(Said(8), (std::vector<std::string>{
                           "register press_buttons,button_sequence,hold_buttons,release_all",
                           "context A new game was loaded: Other Game. (loud)",
                           "context The game is running again. (silent)",
                       }));
    EXPECT_EQ(server.handshakes(), 1) << "a fixed game name never reconnects";
}

TEST_F(NeuroAgentThreads, AnAutomaticNameReconnectsUnderTheGamesNameAndRematchesQuietly)
{
    agent.configure(On());
    ASSERT_TRUE(Connected(GameState()));
    ASSERT_TRUE(Heard(1));
    EXPECT_EQ(Said(), (std::vector<std::string>{"startup Atari Jaguar"}));

    // The profile's game name is announced through a new connection.
    const GameState tempest = gameOf("Tempest 2000");
    ASSERT_TRUE(Connected(tempest, 2));
    ASSERT_TRUE(Heard(4));
    std::vector<std::string> said = Said(1);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "startup Tempest 2000");
    EXPECT_EQ(said[1].rfind("register press_buttons,", 0), 0u);
    EXPECT_EQ(said[2].rfind(std::string("context ") + kTempestAboutStart, 0), 0u);
    for (const std::string &text : Said())
        EXPECT_EQ(text.find("A new game was loaded"), std::string::npos) << text;

    // A profile reload matches the running game again without a word.
    EXPECT_TRUE(agent.loadProfiles(std::string()).empty());
    agent.tick(0.0, tempest);
    EXPECT_EQ(agent.actions.profile()->gameName, "Tempest 2000");
    EXPECT_TRUE(SaidBeforeAPause(4, "Tempest 2000").empty());

    // So does a restart: hardcore on and off again.
    AgentSettings s = agent.settings;
    s.hardcore = true;
    agent.configure(s);
    s.hardcore = false;
    agent.configure(s);
    const size_t before = Said().size();
    ASSERT_TRUE(Connected(tempest, 3));
    ASSERT_TRUE(Heard(before + 3));
    said = Said(before);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "startup Tempest 2000");
    EXPECT_EQ(said[1].rfind("register press_buttons,", 0), 0u);
    EXPECT_EQ(said[2].rfind(std::string("context ") + kTempestAboutStart, 0), 0u);
    EXPECT_TRUE(SaidBeforeAPause(before + 3, "Tempest 2000").empty());
}

TEST_F(NeuroAgentThreads, HardcoreDropsTheConnectionAndItsEndReconnects)
{
    agent.configure(On("Test Game"));
    ASSERT_TRUE(Connected(gameOf("Tempest 2000")));
    AgentSettings s = agent.settings;
    s.hardcore = true;
    agent.configure(s);
    EXPECT_EQ(notices, (std::vector<std::string>{"Neuro connected: an AI is playing Player 1",
                                                 "Neuro is off while RetroAchievements hardcore is on",
                                                 "Neuro disconnected"}));
    EXPECT_EQ(agent.client.state.load(), WsClient::kStopped);
    EXPECT_EQ(agent.statusText(), "Off while RetroAchievements hardcore is on");
    EXPECT_TRUE(server.waitClientGone(1));

    notices.clear();
    s.hardcore = false;
    agent.configure(s);
    EXPECT_TRUE(notices.empty());
    ASSERT_TRUE(Connected(gameOf("Tempest 2000"), 2));
    EXPECT_EQ(notices, (std::vector<std::string>{"Neuro connected: an AI is playing Player 1"}));
}

TEST_F(NeuroAgentThreads, OnlyTheUrlOrTheNameReconnect)
{
    agent.configure(On("Test Game"));
    ASSERT_TRUE(Connected(GameState()));
    AgentSettings s = agent.settings;
    s.forceInterval = 4.0;
    s.autoForce = false;
    agent.configure(s);
    EXPECT_TRUE(agent.link.connected);
    EXPECT_EQ(agent.client.state.load(), WsClient::kConnected);

    s.url = server.url("/other");
    agent.configure(s);
    EXPECT_EQ(notices.back(), "Neuro disconnected");
    ASSERT_TRUE(Connected(GameState(), 2));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].find("GET /other "), std::string::npos);
    EXPECT_TRUE(server.waitConnections(2));
}

TEST_F(NeuroAgentThreads, BlockedInputIsDroppedAndToldAlsoWhenItBeganOffline)
{
    // A block that began before the connection is told once it opens.
    GameState blocked = gameOf("Tempest 2000");
    blocked.blockReason = cx::neuro::kBlockedByMenu;
    agent.configure(On("Test Game"));
    ASSERT_TRUE(Connected(blocked));
    ASSERT_TRUE(Heard(4));
    std::vector<std::string> said = Said();
    EXPECT_EQ(said[0], "startup Test Game");
    EXPECT_EQ(said[3], "context Your controller input is not reaching the game: the in-game menu is open. (silent)");

    agent.tick(0.0, gameOf("Tempest 2000"));
    ASSERT_TRUE(Heard(5));
    EXPECT_EQ(Said(4), (std::vector<std::string>{"context Your controller input reaches the game again. (silent)"}));

    // Queued input goes with a new block.
    agent.queue.push({ctlBit(Ctl::B), 9});
    GameState mouse = gameOf("Tempest 2000");
    mouse.blockReason = cx::neuro::kBlockedByMouse;
    agent.tick(0.0, mouse);
    EXPECT_TRUE(agent.queue.steps().empty());
    ASSERT_TRUE(Heard(6));
    EXPECT_EQ(Said(5), (std::vector<std::string>{"context Your controller input is not reaching the game: Player 1 is "
                                                 "set to a mouse, which has no controller buttons. (silent)"}));
}

TEST_F(NeuroAgentThreads, AServerActionQueuesInputAndADropClearsIt)
{
    const GameState tempest = gameOf("Tempest 2000");
    agent.configure(On("Test Game"));
    ASSERT_TRUE(Connected(tempest));
    ASSERT_TRUE(Heard(3)) << "start-up, actions and the about text";

    server.sendText(R"({"command":"action","data":{"id":"a1","name":"fire","data":"{\"times\":2}"}})");
    ASSERT_TRUE(TickUntil(tempest, [&] { return !agent.queue.steps().empty(); }));
    uint32_t frames = 0;
    for (const cx::neuro::Step &step : agent.queue.steps())
        frames += step.frames;
    EXPECT_EQ(frames, 9u) << "two shots of 3 frames with a gap of 3";
    ASSERT_TRUE(Heard(4));
    EXPECT_EQ(Said(3), (std::vector<std::string>{"result true"}));

    // The client may be back before the next tick: the notice tells the drop.
    server.drop();
    ASSERT_TRUE(TickUntil(tempest, [&] {
        return std::find(notices.begin(), notices.end(), "Neuro disconnected") != notices.end();
    }));
    EXPECT_TRUE(agent.queue.steps().empty());
    ASSERT_FALSE(logged.empty());
    bool toldLog = false;
    for (const std::string &line : logged)
        toldLog |= line.rfind("neuro: disconnected: ", 0) == 0;
    EXPECT_TRUE(toldLog);
    EXPECT_EQ(notices.back(), "Neuro disconnected");
    // The client reconnects by itself.
    ASSERT_TRUE(Connected(tempest, 2));
}

TEST_F(NeuroAgentThreads, TheServersCloseReasonReachesTheLogWithItsControlsEscaped)
{
    const GameState tempest = gameOf("Tempest 2000");
    agent.configure(On("Test Game"));
    ASSERT_TRUE(Connected(tempest));
    // ESC itself already reads "?" in the reason; its one-character form,
    // CSI (U+009B), is a character of UTF-8 that only the log escapes.
    server.sendClose(4000, "bye \x1B[2J \xC2\x9B" "31m red");
    ASSERT_TRUE(TickUntil(tempest, [&] {
        return std::find(notices.begin(), notices.end(), "Neuro disconnected") != notices.end();
    }));
    std::vector<std::string> told;
    for (const std::string &line : logged)
        if (line.rfind("neuro: disconnected: ", 0) == 0)
            told.push_back(line);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "neuro: disconnected: closed by the server (4000 bye ?[2J \\xC2\\x9B31m red)"}));
}

TEST_F(NeuroAgentThreads, AForceCarriesTheStateText)
{
    const GameState tempest = gameOf("Tempest 2000");
    agent.configure(On("Test Game"));
    ASSERT_TRUE(Connected(tempest));
    ASSERT_TRUE(Heard(3));
    agent.tick(10.0, tempest);
    agent.tick(11.5, tempest);
    ASSERT_TRUE(Heard(4));
    EXPECT_EQ(Said(3), (std::vector<std::string>{"actions/force"}));
    Json force;
    std::string error;
    std::string last;
    for (const wstest::ClientFrame &frame : server.frames())
        if (frame.opcode == 1)
            last = frame.payload;
    ASSERT_TRUE(Json::parse(last, force, error)) << error;
    EXPECT_EQ(force["command"].stringValue, "actions/force");
    EXPECT_EQ(force["data"]["state"].stringValue, "# Tempest 2000\n- Status: running\n- Held buttons: nothing\n");
}

TEST_F(NeuroAgentThreads, TheStatusLineFollowsTheClient)
{
    wstest::HangingPort hanging;
    AgentSettings s = On("Test Game");
    s.url = "ws://127.0.0.1:" + std::to_string(hanging.port()) + "/";
    agent.configure(s);
    agent.tick(0.0, GameState());
    EXPECT_EQ(agent.statusText(), "Connecting to " + s.url + "...");

    server.setHandshake(wstest::Handshake::Refuse);
    agent.client.timing.retryFirstMs = 30000;
    agent.configure(On("Test Game"));
    ASSERT_TRUE(TickUntil(GameState(), [&] { return agent.client.state.load() == WsClient::kWaitingToRetry; }));
    const std::string error = agent.client.lastError();
    ASSERT_FALSE(error.empty());
    // The state may move on between the two reads; the text follows it.
    const std::string status = agent.statusText();
    EXPECT_TRUE(status == "Not connected (" + error + "); retrying" || status == "Connecting to " + server.url() + "...")
        << status;
    EXPECT_TRUE(logged.empty()) << "loopback URLs are not reported";
}

TEST_F(NeuroAgentThreads, ARemoteUrlIsReportedOnceWhenTheClientStarts)
{
    AgentSettings s = On("Test Game");
    s.url = "ws://192.0.2.1:8000/";
    agent.configure(s);
    agent.tick(0.0, GameState());
    agent.tick(0.0, GameState());
    const std::string warning = "ws://192.0.2.1:8000/ is not on this machine, and ws:// is not encrypted";
    EXPECT_EQ(logged, (std::vector<std::string>{"neuro: " + warning}));
    EXPECT_EQ(notices, (std::vector<std::string>{warning}));
    agent.configure(AgentSettings());
    EXPECT_EQ(agent.client.state.load(), WsClient::kStopped);
}

TEST_F(NeuroAgentThreads, TheEmulationThreadPlaysThePublishedInput)
{
    // Active without a connection: the input is published and played, but
    // no tick runs, which would drop input left without a connection.
    AgentSettings s;
    s.enabled = true;
    s.url = "not a url";
    agent.configure(s);
    agent.gameChanged(gameOf("Tempest 2000"), false);
    ASSERT_TRUE(agent.actions.execute("fire", R"({"times":2})").success);

    cx::InputSnapshot snapshot;
    std::atomic<bool> stop{false};
    std::vector<cx::ControlSet> played;
    std::thread emulation([&] {
        cx::neuro::AgentPlayer player;
        while (!stop.load()) {
            played.push_back(cx::neuro::pollAgent(snapshot, player));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAgentWaitMs);
    while (std::chrono::steady_clock::now() < until && !(agent.queue.steps().empty() && agent.framesPlayed >= 9)) {
        agent.publishTo(snapshot);
        agent.absorb(snapshot.agentProgress());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop.store(true);
    emulation.join();

    EXPECT_TRUE(agent.queue.steps().empty());
    EXPECT_EQ(agent.framesPlayed, 9u);
    EXPECT_EQ(agent.queue.consumed(), 9u);
    size_t pressedB = 0;
    for (cx::ControlSet controls : played)
        pressedB += (controls & ctlBit(Ctl::B)) != 0;
    EXPECT_EQ(pressedB, 6u);
}

}  // namespace neuroagentthreadstest
