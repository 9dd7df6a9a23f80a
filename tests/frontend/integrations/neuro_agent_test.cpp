// The Neuro agent without a server: the decision table of its settings, the
// pause between moves kept sane, the game name it announces, blocked input,
// the programme published to the emulation thread and the progress taken
// back, the RAM range of the watches, and its two texts. The agent's
// connection to a server is in neuro_agent_threads_test.cpp.
#include "integrations/neuro_agent.h"

#include "input/core_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Its own namespace: the test files are compiled together in batches.
namespace neuroagenttest {

using cx::AgentProgram;
using cx::AgentProgress;
using cx::Ctl;
using cx::ctlBit;
using cx::neuro::Agent;
using cx::neuro::AgentSettings;
using cx::neuro::GameState;
using cx::neuro::Profile;
using cx::neuro::Step;
using cx::neuro::Watch;
using cx::neuro::WsClient;

namespace {

// The notice expected whenever a configure turns hardcore on for an enabled agent.
const std::string kHardcoreNotice = "Neuro is off while RetroAchievements hardcore is on";
// The notice expected whenever a restart drops a link that was connected.
const std::string kDisconnectedNotice = "Neuro disconnected";
// A one-character key, different from any real "title|crc" key and from the empty key the agent
// uses once no game is loaded; Restarted() looks for it.
const std::string kUnknownKey(1, '\x01');

// Three setups that stand for the combinations of the enabled and hardcore settings the tests use.
enum class Mode { Off, Hardcore, Active };

// Off clears enabled; Hardcore sets both enabled and hardcore; Active sets enabled alone.
AgentSettings settingsFor(Mode mode, const std::string &gameName = "")
{
    AgentSettings s;
    s.enabled = mode != Mode::Off;
    s.hardcore = mode == Mode::Hardcore;
    // Never started by these tests: a URL the client refuses to parse.
    s.url = "not a url";
    s.gameName = gameName;
    return s;
}

// The crc becomes part of the game key, as in "Watched|99".
GameState runningGame(const std::string &title, uint32_t crc = 0)
{
    GameState state;
    state.loaded = true;
    state.title = title;
    state.crc = crc;
    return state;
}

// A profile for "Watched" with a score watch and an own action.
Profile watchedProfile()
{
    // The source "test" tells this profile apart from the built-in one. The title "Watched" is
    // what a running game must carry to match it.
    Profile profile;
    profile.source = "test";
    profile.gameName = "Watched Game";
    profile.titles = {"Watched"};
    // Score covers 0x200–0x201 and lives 0x100, so the watch range test expects a start of 0x100
    // and a length of 0x202 − 0x100 = 0x102.
    profile.watches = {{"score", 0x200, 2, "dec", "points"}, {"lives", 0x100, 1, "dec", ""}};
    profile.actions = {{"fire", "Fire.", {{ctlBit(Ctl::B), 3}}, 0, 5}};
    return profile;
}

class NeuroAgent : public testing::Test
{
protected:
    NeuroAgent()
    {
        // Records every notice and log line, so tests can compare exactly what the agent reported.
        agent.onNotice = [this](const std::string &text) { notices.push_back(text); };
        agent.onLog = [this](const std::string &line) { logged.push_back(line); };
    }

    // Queued input and a followed game, so a restart shows.
    void Mark()
    {
        // Puts in one queued step and a known key, so Restarted() and Untouched() can tell
        // afterwards whether a configure reset the agent.
        agent.queue.push({ctlBit(Ctl::A), 5});
        agent.gameKey = "marker";
        // Clearing here leaves only the notices that the next configure produces.
        notices.clear();
    }
    bool Restarted() const { return agent.gameKey == kUnknownKey && agent.queue.steps().empty(); }
    bool Untouched() const { return agent.gameKey == "marker" && agent.queue.steps().size() == 1; }

    Agent agent;
    std::vector<std::string> notices, logged;
};

}  // namespace

TEST_F(NeuroAgent, StartsOffWithTheBuiltInProfileAndTheGameUnknown)
{
    EXPECT_FALSE(agent.settings.enabled);
    EXPECT_EQ(agent.settings.url, "ws://localhost:8000");
    EXPECT_TRUE(agent.settings.autoForce);
    EXPECT_EQ(agent.settings.forceInterval, 1.0);
    EXPECT_EQ(agent.client.state.load(), WsClient::kStopped);
    ASSERT_EQ(agent.profiles.size(), 1u);
    EXPECT_EQ(agent.profiles[0].source, "builtin-0");
    EXPECT_EQ(agent.gameKey, kUnknownKey);
    EXPECT_EQ(agent.actions.profile(), nullptr);
    EXPECT_TRUE(agent.actions.gameRunning);
    EXPECT_EQ(agent.link.game, "Atari Jaguar");
    // No progress has been taken in yet, so the epoch of the last progress starts at the largest
    // value.
    EXPECT_EQ(agent.progressEpoch, UINT64_MAX);
    EXPECT_EQ(agent.statusText(), "Off");

    // Off, a tick does nothing at all.
    agent.tick(1.0, runningGame("Tempest 2000"));
    EXPECT_EQ(agent.gameKey, kUnknownKey);
    EXPECT_EQ(agent.actions.profile(), nullptr);
}

TEST_F(NeuroAgent, ConfigureFollowsTheDecisionTable)
{
    struct Row {
        Mode from, to;
        bool rename;     // the game name changes as well
        bool connected;  // the link is connected before
        bool restart;
        std::vector<std::string> notices;
    };
    const std::string &H = kHardcoreNotice, &D = kDisconnectedNotice;
    // Leaving hardcore for Off, or entering it from Off, restarts only when the name changes as
    // well. Any change from Active restarts. The disconnect notice comes only when the link was
    // connected, and after the hardcore notice.
    const std::vector<Row> rows = {
        {Mode::Off, Mode::Active, false, false, true, {}},
        {Mode::Off, Mode::Hardcore, false, false, false, {H}},
        {Mode::Off, Mode::Hardcore, true, false, true, {H}},
        {Mode::Off, Mode::Off, true, false, true, {}},
        {Mode::Active, Mode::Off, false, false, true, {}},
        {Mode::Active, Mode::Off, false, true, true, {D}},
        {Mode::Active, Mode::Hardcore, false, false, true, {H}},
        {Mode::Active, Mode::Hardcore, false, true, true, {H, D}},
        {Mode::Active, Mode::Active, true, false, true, {}},
        {Mode::Active, Mode::Active, true, true, true, {D}},
        {Mode::Hardcore, Mode::Off, false, false, false, {}},
        {Mode::Hardcore, Mode::Off, true, false, true, {}},
        {Mode::Hardcore, Mode::Hardcore, true, false, true, {}},
        {Mode::Hardcore, Mode::Active, false, false, true, {}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        // A fresh agent for each row, so no row inherits the state of the one before.
        Agent fresh;
        fresh.onNotice = [this](const std::string &text) { notices.push_back(text); };
        fresh.configure(settingsFor(row.from, "Old"));
        fresh.queue.push({ctlBit(Ctl::A), 5});
        fresh.gameKey = "marker";
        // Marks the link as connected directly, standing for a live server, so the disconnect
        // notice can be checked without a network.
        fresh.link.connected = row.connected;
        notices.clear();

        AgentSettings next = settingsFor(row.to, row.rename ? "New" : "Old");
        // When neither the mode nor the name changes, the interval is changed instead, so
        // configure gets settings that really differ; identical settings would do nothing at all.
        if (!row.rename && row.from == row.to)
            next.forceInterval = 2.0;
        fresh.configure(next);
        EXPECT_EQ(notices, row.notices);
        EXPECT_EQ(fresh.gameKey == kUnknownKey, row.restart);
        EXPECT_EQ(fresh.queue.steps().empty(), row.restart);
        // A start is queued only when the agent restarts into settings that are active.
        EXPECT_EQ(fresh.startPending, row.restart && next.active());
        if (row.restart) {
            EXPECT_FALSE(fresh.link.connected);
        }
        EXPECT_EQ(fresh.settings.gameName, next.gameName);
        EXPECT_EQ(fresh.settings.hardcore, next.hardcore);
    }
}

TEST_F(NeuroAgent, OnlyTheUrlOrTheGameNameRestartAnActiveAgent)
{
    agent.configure(settingsFor(Mode::Active));
    EXPECT_TRUE(agent.startPending);

    AgentSettings s = agent.settings;
    s.forceInterval = 3.5;
    s.autoForce = false;
    Mark();
    // Only the interval and autoForce differ, so they go straight to the link with no restart.
    agent.configure(s);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(agent.link.forceInterval, 3.5);
    EXPECT_FALSE(agent.link.autoForce);

    // A different URL restarts the agent and queues a new start.
    s.url = "ws://127.0.0.1:9/";
    Mark();
    agent.configure(s);
    EXPECT_TRUE(Restarted());
    EXPECT_TRUE(agent.startPending);

    s.gameName = "Named";
    Mark();
    agent.configure(s);
    EXPECT_TRUE(Restarted());

    // The same settings again: nothing happens.
    Mark();
    agent.configure(s);
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(notices.empty());
}

TEST_F(NeuroAgent, ThePauseBetweenMovesIsKeptWithinTenSeconds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double given, kept;
    } cases[] = {{nan, 1.0}, {inf, 1.0}, {-inf, 1.0}, {-3.0, 0.0}, {99.0, 10.0}, {0.0, 0.0}, {2.5, 2.5}, {10.0, 10.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        AgentSettings s;
        s.forceInterval = 5.0;
        // Starting each case from a stored 5.0 makes the given value a real change, even when it
        // is kept at its default of 1.0.
        agent.configure(s);
        s.forceInterval = c.given;
        agent.configure(s);
        EXPECT_EQ(agent.settings.forceInterval, c.kept);
        EXPECT_EQ(agent.link.forceInterval, c.kept);
        // Applying the same stored value again is no change at all.
        agent.link.forceInterval = 42.0;
        // The link is not updated again, so the comparison uses the value after clamping: a NaN,
        // or 99 against a stored 10, would otherwise count as a change every time.
        agent.configure(s);
        EXPECT_EQ(agent.link.forceInterval, 42.0);
    }
}

TEST_F(NeuroAgent, TheAnnouncedNameComesFromTheSettingTheProfileOrTheTitle)
{
    const struct {
        const char *setting;
        GameState state;
        const char *name;
    } cases[] = {
        {"Chosen", runningGame("Tempest 2000"), "Chosen"},
        {"", GameState(), "Atari Jaguar"},
        {"", runningGame("tempest 2000"), "Tempest 2000"},
        {"", runningGame("Other Game"), "Other Game"},
        {"", runningGame(""), "Atari Jaguar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AgentSettings s;
        s.gameName = c.setting;
        agent.configure(s);
        agent.gameChanged(c.state, true);
        EXPECT_EQ(agent.wantedName(c.state), c.name);
        EXPECT_EQ(agent.link.game, c.name) << "stopped client: taken at once, without a restart";
    }
}

TEST_F(NeuroAgent, FollowingAGameSetsItsProfileAndRunningFlag)
{
    // Put in front of the built-in profile, so it is matched first.
    agent.profiles.insert(agent.profiles.begin(), watchedProfile());
    agent.queue.push({ctlBit(Ctl::A), 5});
    agent.followGame(runningGame("Watched", 99));
    EXPECT_EQ(agent.gameKey, "Watched|99");
    EXPECT_TRUE(agent.queue.steps().empty()) << "a game change drops queued input";
    ASSERT_NE(agent.actions.profile(), nullptr);
    EXPECT_EQ(agent.actions.profile()->source, "test");
    EXPECT_TRUE(agent.actions.gameRunning);
    EXPECT_TRUE(agent.lastLoaded);

    // An unloaded game gives the empty key, not the unknown one, and clears the running flag.
    agent.followGame(GameState());
    EXPECT_EQ(agent.gameKey, "");
    EXPECT_EQ(agent.actions.profile(), nullptr);
    EXPECT_FALSE(agent.actions.gameRunning);
    EXPECT_FALSE(agent.lastLoaded);
    EXPECT_EQ(cx::neuro::gameKeyOf(runningGame("Tempest 2000", 1234)), "Tempest 2000|1234");
}

TEST_F(NeuroAgent, ABlockDropsQueuedInputAndMakesTheProgrammeNotLive)
{
    cx::InputSnapshot snapshot;
    agent.configure(settingsFor(Mode::Active));
    agent.queue.push({ctlBit(Ctl::B), 4});
    // A block empties the queue, and the programme stops being live while the block lasts.
    agent.setInputBlock(cx::neuro::kBlockedByMenu);
    EXPECT_EQ(agent.blockReason, "the in-game menu is open");
    EXPECT_TRUE(agent.queue.steps().empty());
    agent.publishTo(snapshot);
    EXPECT_FALSE(snapshot.program.live);

    // The same reason again changes nothing; input queued since stays.
    agent.queue.push({ctlBit(Ctl::B), 4});
    agent.setInputBlock(cx::neuro::kBlockedByMenu);
    EXPECT_EQ(agent.queue.steps().size(), 1u);

    agent.setInputBlock(nullptr);
    EXPECT_EQ(agent.blockReason, "");
    EXPECT_EQ(agent.queue.steps().size(), 1u) << "the end of a block drops nothing";
    agent.publishTo(snapshot);
    EXPECT_TRUE(snapshot.program.live);
    EXPECT_EQ(std::string(cx::neuro::kBlockedByMouse), "Player 1 is set to a mouse, which has no controller buttons");
}

TEST_F(NeuroAgent, PublishesOnlyWhenTheQueueOrItsLivenessChanged)
{
    cx::InputSnapshot snapshot;
    // Nothing changed since construction, so the sequence stays at 0.
    agent.publishTo(snapshot);
    EXPECT_EQ(snapshot.publishedSequence.load(), 0u) << "nothing changed since construction";

    agent.queue.push({ctlBit(Ctl::B), 3});
    agent.queue.setHeld(ctlBit(Ctl::Up));
    agent.publishTo(snapshot);
    agent.publishTo(snapshot);
    EXPECT_EQ(snapshot.publishedSequence.load(), 1u) << "twice without a change: one publication";
    EXPECT_EQ(snapshot.program.sequence, 1u);
    EXPECT_FALSE(snapshot.program.live) << "an agent that is off never plays";
    EXPECT_EQ(snapshot.program.held, ctlBit(Ctl::Up));
    EXPECT_EQ(snapshot.program.steps, (std::vector<Step>{{ctlBit(Ctl::B), 3}}));

    // Turning on restarts (a new epoch) and makes it live.
    agent.configure(settingsFor(Mode::Active));
    agent.publishTo(snapshot);
    EXPECT_EQ(snapshot.publishedSequence.load(), 2u);
    EXPECT_TRUE(snapshot.program.live);
    EXPECT_EQ(snapshot.program.epoch, agent.queue.epoch());
    EXPECT_TRUE(snapshot.program.steps.empty());

    agent.queue.push({ctlBit(Ctl::C), 6});
    // Trimming 2 of the 6 frames leaves 4 and reports 2 consumed.
    agent.queue.trim(2);
    agent.publishTo(snapshot);
    EXPECT_EQ(snapshot.publishedSequence.load(), 3u);
    EXPECT_EQ(snapshot.program.consumed, 2u);
    EXPECT_EQ(snapshot.program.steps, (std::vector<Step>{{ctlBit(Ctl::C), 4}}));

    // Hardcore: no longer live, published once.
    AgentSettings hard = agent.settings;
    hard.hardcore = true;
    // Hardcore leaves the programme not live. The second publishTo finds no change, and publishSeq
    // follows the count.
    agent.configure(hard);
    agent.publishTo(snapshot);
    agent.publishTo(snapshot);
    EXPECT_EQ(snapshot.publishedSequence.load(), 4u);
    EXPECT_FALSE(snapshot.program.live);
    EXPECT_EQ(agent.publishSeq, 4u);
}

TEST_F(NeuroAgent, AbsorbingProgressCountsFramesAndTrimsOnlyItsOwnEpoch)
{
    agent.configure(settingsFor(Mode::Active));
    agent.queue.push({ctlBit(Ctl::B), 10});
    const uint64_t epoch = agent.queue.epoch();
    auto progress = [](uint64_t e, uint32_t played, cx::ControlSet controls) {
        AgentProgress p;
        p.epoch = e;
        p.framesPlayed = played;
        p.controls = controls;
        return p;
    };

    // 3 of the 10 frames played, leaving 7 in the front step.
    agent.absorb(progress(epoch, 3, ctlBit(Ctl::B)));
    EXPECT_EQ(agent.framesPlayed, 3u);
    EXPECT_EQ(agent.queue.consumed(), 3u);
    EXPECT_EQ(agent.queue.steps().front().frames, 7u);
    EXPECT_EQ(agent.pressing, ctlBit(Ctl::B));

    // The same report again counts nothing more; a later one the difference.
    agent.absorb(progress(epoch, 3, ctlBit(Ctl::B)));
    EXPECT_EQ(agent.framesPlayed, 3u);
    agent.absorb(progress(epoch, 5, ctlBit(Ctl::B)));
    EXPECT_EQ(agent.framesPlayed, 5u);
    EXPECT_EQ(agent.queue.steps().front().frames, 5u);

    // Progress of an older epoch is counted but never trims the new queue.
    agent.queue.clear();
    agent.queue.push({ctlBit(Ctl::C), 4});
    // The old epoch's total grows from 5 to 8, adding 3 frames. But the queue now has a new epoch,
    // so nothing is trimmed and the old controls do not show as pressed.
    agent.absorb(progress(epoch, 8, ctlBit(Ctl::B)));
    EXPECT_EQ(agent.framesPlayed, 8u);
    EXPECT_EQ(agent.queue.steps().front().frames, 4u);
    EXPECT_EQ(agent.queue.consumed(), 0u);
    EXPECT_EQ(agent.pressing, 0u);

    // A new epoch counts its frames from its start.
    agent.absorb(progress(agent.queue.epoch(), 4, ctlBit(Ctl::C)));
    EXPECT_EQ(agent.framesPlayed, 12u);
    EXPECT_TRUE(agent.queue.steps().empty());

    // Off, nothing shows as pressed.
    agent.configure(settingsFor(Mode::Off));
    // Even with C reported as pressed, an agent that is off shows nothing pressed.
    agent.absorb(progress(agent.queue.epoch(), 0, ctlBit(Ctl::C)));
    EXPECT_EQ(agent.pressing, 0u);
}

TEST_F(NeuroAgent, TheWatchRangeSpansEveryWatchOfTheCurrentProfile)
{
    // Starting values that show a false result leaves both outputs untouched.
    uint32_t address = 77, length = 88;
    EXPECT_FALSE(agent.watchRange(address, length));
    agent.profiles.insert(agent.profiles.begin(), watchedProfile());
    // "Tempest 2000" matches the built-in profile, which has no watches.
    agent.followGame(runningGame("Tempest 2000"));
    EXPECT_FALSE(agent.watchRange(address, length)) << "a profile without watches";
    EXPECT_EQ(address, 77u);
    EXPECT_EQ(length, 88u);

    agent.followGame(runningGame("Watched"));
    ASSERT_TRUE(agent.watchRange(address, length));
    EXPECT_EQ(address, 0x100u);
    EXPECT_EQ(length, 0x102u);
}

TEST_F(NeuroAgent, TheStateTextDescribesTheGameAndItsWatches)
{
    Profile profile;
    profile.gameName = "Tempest 2000";
    profile.titles = {"Tempest 2000"};
    profile.watches = {{"score", 0x1000, 2, "dec", "points"}};
    agent.profiles = {profile};
    GameState state = runningGame("Tempest 2000");
    // Two bytes at the watch address read high byte first: 0x04B0 = 1200.
    state.ram = {0x04, 0xB0};
    state.ramBase = 0x1000;
    agent.followGame(state);
    EXPECT_EQ(agent.stateText(state), "# Tempest 2000\n- Status: running\n- Held buttons: nothing\n- score: 1200 points\n");

    state.paused = true;
    // With no RAM, the value is shown as "?".
    state.ram.clear();
    agent.queue.setHeld(ctlBit(Ctl::Left) | ctlBit(Ctl::B));
    EXPECT_EQ(agent.stateText(state), "# Tempest 2000\n- Status: paused\n- Held buttons: " +
                                          cx::neuro::describe(ctlBit(Ctl::Left) | ctlBit(Ctl::B)) +
                                          "\n- score: ? points\n");

    EXPECT_EQ(agent.stateText(GameState()), "No game is running.");
    agent.followGame(runningGame(""));
    // The profiles were replaced, so nothing matches an empty title: a generic heading and no
    // watch lines.
    EXPECT_EQ(agent.stateText(runningGame("")), "# Atari Jaguar game\n- Status: running\n- Held buttons: nothing\n");
}

TEST_F(NeuroAgent, TheStatusLineNamesWhatTheAgentIsDoing)
{
    EXPECT_EQ(agent.statusText(), "Off");
    AgentSettings s = settingsFor(Mode::Hardcore);
    agent.configure(s);
    EXPECT_EQ(agent.statusText(), "Off while RetroAchievements hardcore is on");

    s.hardcore = false;
    agent.configure(s);
    // Configure only queues the start; the client stays stopped until a tick.
    EXPECT_EQ(agent.statusText(), "Stopped") << "not started before the next tick";

    // A URL the client cannot parse: stopped with the reason, not retried.
    agent.tick(0.0, GameState());
    ASSERT_EQ(agent.client.state.load(), WsClient::kStopped);
    ASSERT_FALSE(agent.client.lastError().empty());
    EXPECT_EQ(agent.statusText(), "Cannot connect: " + agent.client.lastError());
    EXPECT_TRUE(logged.empty()) << "an unparsable URL is not reported as remote";

    // Waiting to retry without an error text.
    Agent other;
    other.configure(settingsFor(Mode::Active));
    other.client.state.store(WsClient::kWaitingToRetry);
    EXPECT_EQ(other.statusText(), "Not connected (retrying); retrying");
    // Setting the client state directly checks the text for each state; an unknown state value
    // gives an empty line.
    other.client.state.store(7);
    EXPECT_EQ(other.statusText(), "");
    // Puts the client back to the stopped state it really has before other goes out of scope.
    other.client.state.store(WsClient::kStopped);
}

}  // namespace neuroagenttest
