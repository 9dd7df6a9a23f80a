/*
 * Runs the Neuro agent on the UI thread. configure applies settings and decides whether the
 * WebSocket client must be restarted. tick then drains the client's events into the link, follows
 * the running game, updates the input block, starts a pending connection and lets the link force
 * an action. Actions the link receives run on the ActionSet, which writes into the shared
 * InputQueue. publishTo hands a copy of that queue to the emulation thread whenever it changed,
 * and absorb takes back how many frames were played so the queue can be trimmed. A change of game
 * clears the queue, picks the matching profile and tells the AI.
 */
#include "integrations/neuro_agent.h"
#include "integrations/neuro_profiles.h"
#include "integrations/neuro_ws_url.h"

#include "host/text_util.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cx {
namespace neuro {

namespace {

// A stored "nan" or a huge pause would make every tick reconfigure or stall
// the forces: the pause is kept within 0 to 10 s.
double saneForceInterval(double seconds)
{
    // A non-finite value falls back to the 1 s default; finite values are clamped, so 25 becomes
    // 10 and -3 becomes 0.
    if (!std::isfinite(seconds))
        return 1.0;
    return std::clamp(seconds, 0.0, 10.0);
}

bool sameSettings(const AgentSettings &a, const AgentSettings &b)
{
    // All six fields of AgentSettings are compared, so configure returns early only for settings
    // identical in every field.
    return a.enabled == b.enabled && a.url == b.url && a.autoForce == b.autoForce &&
           a.forceInterval == b.forceInterval && a.gameName == b.gameName && a.hardcore == b.hardcore;
}

}  // namespace

std::string gameKeyOf(const GameState &state)
{
    // A game "Foo" with crc 1234 gives "Foo|1234". No game gives "", which differs from
    // kUnknownGame, so even a first tick without a game runs gameChanged, quietly.
    return state.loaded ? state.title + "|" + std::to_string(state.crc) : std::string();
}

Agent::Agent()
{
    // The link writes through the client and logs through onLog, so the Link itself needs no
    // socket.
    link.send = [this](const std::string &text) { client.send(text); };
    link.log = [this](const std::string &line) { log(line); };
    // loadProfiles also sets gameKey to kUnknownGame, so the first tick picks the profile without
    // telling the AI that a game was loaded.
    loadProfiles(std::string());
}

Agent::~Agent()
{
    // The worker thread goes before anything it could still hand events to.
    client.stop();
}

void Agent::log(const std::string &line) const
{
    if (onLog)
        onLog(line);
}

void Agent::notice(const std::string &text) const
{
    if (onNotice)
        onNotice(text);
}

void Agent::configure(AgentSettings next)
{
    // The interval is cleaned before the comparison: a NaN would never compare equal, and every
    // call would then look like a change.
    next.forceInterval = saneForceInterval(next.forceInterval);
    if (sameSettings(next, settings))
        return;

    // A new name needs a new connection, because the server learns the name only from the startup
    // message.
    const bool nameChanged = next.gameName != settings.gameName;
    const bool connected = link.connected;
    bool restart = false;
    bool disconnectNotice = false;
    bool hardcoreNotice = false;
    // Three cases follow the old settings: off, active, or enabled but held off by hardcore. For
    // example, going from enabled+hardcore to enabled without hardcore sets restart, and
    // startPending then becomes true.
    if (!settings.enabled) {
        restart = next.active() || nameChanged;
        hardcoreNotice = next.enabled && next.hardcore;
    } else if (settings.active()) {
        // Going inactive always restarts, which stops the client. The hardcore notice is given
        // only when the agent stays enabled, which means hardcore was just turned on.
        if (!next.active()) {
            restart = true;
            disconnectNotice = connected;
            hardcoreNotice = next.enabled;
        } else {
            restart = next.url != settings.url || nameChanged;
            disconnectNotice = restart && connected;
        }
    } else {
        // Held off by hardcore.
        restart = next.active() || nameChanged;
    }

    settings = std::move(next);
    // The link keeps its own copies of the force settings, so they are refreshed on every real
    // change.
    link.forceInterval = settings.forceInterval;
    link.autoForce = settings.autoForce;
    if (hardcoreNotice)
        notice("Neuro is off while RetroAchievements hardcore is on");
    // A restart drops the link state and the AI's input, and marks the game unknown so the next
    // tick re-follows it quietly. The client is started only at the next active tick, because
    // startPending is set only when active.
    if (restart) {
        link.onDisconnected();
        queue.clear();
        gameKey = kUnknownGame;
        client.stop();
        startPending = settings.active();
    }
    if (disconnectNotice)
        notice("Neuro disconnected");
}

void Agent::tick(double now, const GameState &state)
{
    // An inactive agent does nothing here, not even draining client events.
    if (!settings.active())
        return;
    pump();
    // The game is followed before a pending start, so link.game already holds the name the startup
    // message will announce.
    followGame(state);
    setInputBlock(state.blockReason);
    if (startPending) {
        startPending = false;
        if (wsUrlIsRemote(settings.url)) {
            // The game title, the AI's buttons and the RAM values travel in
            // the clear: the user is told as well as the log.
            const std::string warning = settings.url + " is not on this machine, and ws:// is not encrypted";
            log("neuro: " + warning);
            notice(warning);
        }
        client.start(settings.url);
    }
    // A force is allowed only while a game runs unpaused, no queued steps remain and input is not
    // blocked; held controls do not prevent it. The state text is built only when it could be
    // sent.
    const bool canForce = state.loaded && !state.paused && queue.steps().empty() && blockReason.empty();
    link.tick(now, canForce, canForce && link.connected ? stateText(state) : std::string());
}

void Agent::pump()
{
    WsClient::Event event;
    // Drains every queued event in one tick.
    while (client.poll(event)) {
        switch (event.kind) {
        case WsClient::kEventConnected:
            link.onConnected();
            // tellBlock sends only while connected, so it has to follow onConnected.
            if (!blockReason.empty())
                tellBlock();
            notice("Neuro connected: an AI is playing Player 1");
            break;
        case WsClient::kEventMessage:
            link.onMessage(event.text);
            break;
        case WsClient::kEventDisconnected:
            link.onDisconnected();
            queue.clear();
            // The reason may be the server's own close text.
            log("neuro: disconnected: " + cx::text::forLog(event.text));
            notice("Neuro disconnected");
            break;
        default:
            break;
        }
    }
    // The AI's input never outlives its connection.
    const bool inputLeft = !queue.steps().empty() || queue.held() != 0;
    // Leftover input is cleared only when something is left. Clearing raises the epoch and the
    // change count, so clearing an already empty queue on every tick would republish on every
    // tick.
    if (!link.connected && client.state.load() != WsClient::kConnected && inputLeft)
        queue.clear();
}

void Agent::followGame(const GameState &state)
{
    const std::string key = gameKeyOf(state);
    if (key != gameKey) {
        // Quiet when the previous game was unknown (at start, after a restart or a profile
        // reload), so the AI is not told that a game was loaded.
        const bool quiet = gameKey == kUnknownGame;
        gameChanged(state, quiet);
        gameKey = key;
        // lastPaused is set to the new state, so a game change is never also reported as a pause
        // change.
        lastPaused = state.paused;
    }
    if (state.loaded && lastPaused != state.paused)
        link.context(state.paused ? "The game is paused." : "The game is running again.", true);
    lastPaused = state.paused;
    lastLoaded = state.loaded;
}

void Agent::gameChanged(const GameState &state, bool quiet)
{
    // Any change of game, including closing one, drops the AI's queued and held input.
    queue.clear();
    actions.gameRunning = state.loaded;
    actions.setProfile(state.loaded ? findProfile(profiles, state.title, state.crc) : nullptr);

    const std::string name = wantedName(state);
    // If the name changed while the client runs, a reconnect announces it. The function returns
    // early because onConnected registers the new actions itself. With the client stopped, the
    // name is simply kept for the next start.
    if (name != link.game && client.state.load() != WsClient::kStopped) {
        // The server learns a game's name only from "startup": a new
        // connection announces it and registers the actions.
        link.game = name;
        link.onDisconnected();
        client.start(settings.url);
        return;
    }
    link.game = name;
    // Registers or unregisters only the difference between the old and new action names.
    link.actionsChanged();
    if (quiet)
        return;
    if (state.loaded)
        link.context("A new game was loaded: " + state.title + ".", false);
    else if (lastLoaded)
        link.context("The game was closed.", true);
    const Profile *profile = actions.profile();
    if (profile && !profile->about.empty())
        link.context(profile->about, true);
}

std::string Agent::wantedName(const GameState &state) const
{
    // Priority order: the name set in settings, then "Atari Jaguar" with no game, then the
    // profile's name, then the title, then "Atari Jaguar" again.
    if (!settings.gameName.empty())
        return settings.gameName;
    if (!state.loaded)
        return "Atari Jaguar";
    if (const Profile *profile = actions.profile())
        return profile->gameName;
    return state.title.empty() ? "Atari Jaguar" : state.title;
}

void Agent::setInputBlock(const char *reason)
{
    // A null reason means not blocked.
    const std::string text = reason ? reason : "";
    if (text == blockReason)
        return;
    blockReason = text;
    // Queued input is dropped when a block starts, so it does not play out once the block lifts.
    // The AI is told of every change, whether the block starts or ends.
    if (!blockReason.empty())
        queue.clear();
    tellBlock();
}

void Agent::tellBlock()
{
    if (!link.connected)
        return;
    if (!blockReason.empty())
        link.context("Your controller input is not reaching the game: " + blockReason + ".", true);
    else
        link.context("Your controller input reaches the game again.", true);
}

void Agent::publishTo(InputSnapshot &snapshot)
{
    const bool live = settings.active() && blockReason.empty();
    // clear raises both the change count and the epoch. Each publish gets the next sequence
    // number.
    if (queue.changes() == publishedVersion && queue.epoch() == publishedEpoch && live == publishedLive)
        return;
    ++publishSeq;
    snapshot.publishProgram(queue.program(publishSeq, live));
    publishedVersion = queue.changes();
    publishedEpoch = queue.epoch();
    publishedLive = live;
}

void Agent::absorb(const AgentProgress &progress)
{
    const uint64_t played = progress.framesPlayed;
    // Frame counts are per epoch. If the last report was 30 and this one is 50 in the same epoch,
    // 20 frames are added. A new epoch reporting 12 adds 12. A lower count in the same epoch adds
    // nothing.
    if (progress.epoch != progressEpoch)
        framesPlayed += played;
    else if (progressFrames < played)
        framesPlayed += played - progressFrames;
    progressEpoch = progress.epoch;
    progressFrames = played;
    // Progress from an older epoch must not trim the new queue.
    if (progress.epoch != queue.epoch()) {
        // Played before the queue was last cleared: nothing of it is ours.
        pressing = 0;
        return;
    }
    pressing = settings.active() ? progress.controls : 0;
    // Only frames not trimmed yet are removed: with 40 consumed and 55 played, 15 are trimmed.
    if (queue.consumed() < played)
        queue.trim(played - queue.consumed());
}

bool Agent::watchRange(uint32_t &address, uint32_t &length) const
{
    const Profile *profile = actions.profile();
    if (!profile || profile->watches.empty())
        return false;
    // 64-bit bounds keep address+size from wrapping. Watches at 0x1000 (2 bytes) and 0x1010 (4
    // bytes) give address 0x1000 and length 0x14.
    uint64_t low = UINT64_MAX, high = 0;
    for (const Watch &watch : profile->watches) {
        low = std::min<uint64_t>(low, watch.address);
        high = std::max<uint64_t>(high, (uint64_t)watch.address + watch.size);
    }
    address = (uint32_t)low;
    length = (uint32_t)(high - low);
    return true;
}

std::string Agent::stateText(const GameState &state) const
{
    if (!state.loaded)
        return "No game is running.";
    std::string text = "# " + (state.title.empty() ? std::string("Atari Jaguar game") : state.title) + "\n";
    text += std::string("- Status: ") + (state.paused ? "paused" : "running") + "\n";
    text += "- Held buttons: " + describe(queue.held()) + "\n";
    if (const Profile *profile = actions.profile()) {
        for (const Watch &watch : profile->watches) {
            text += "- " + watch.name + ": " + watchValue(watch, state.ram.data(), state.ram.size(), state.ramBase);
            if (!watch.note.empty())
                text += " " + watch.note;
            text += "\n";
        }
    }
    return text;
}

std::string Agent::statusText() const
{
    if (!settings.enabled)
        return "Off";
    if (settings.hardcore)
        return "Off while RetroAchievements hardcore is on";
    switch (client.state.load()) {
    case WsClient::kConnected:
        return "Connected to " + settings.url + " as \"" + link.game + "\"";
    case WsClient::kConnecting:
        return "Connecting to " + settings.url + "...";
    case WsClient::kWaitingToRetry: {
        const std::string error = client.lastError();
        return "Not connected (" + (error.empty() ? std::string("retrying") : error) + "); retrying";
    }
    case WsClient::kStopped: {
        const std::string error = client.lastError();
        return error.empty() ? "Stopped" : "Cannot connect: " + error;
    }
    default:
        return std::string();
    }
}

std::vector<std::string> Agent::loadProfiles(const std::string &folder)
{
    // The list is read before the pointer is cleared. The action set points into the old vector,
    // so it is let go before that vector is replaced, and the unknown key makes the next tick pick
    // a profile again quietly.
    ProfileList loaded = readProfiles(folder);
    // The action set points into the old list: let go of it first.
    actions.setProfile(nullptr);
    gameKey = kUnknownGame;
    profiles = std::move(loaded.profiles);
    return std::move(loaded.skipped);
}

}  // namespace neuro
}  // namespace cx
