#include "integrations/neuro.h"

#include "integrations/discord.h"
#include "shell/app.h"
#include "shell/host_reads.h"
#include "tv/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

const char kNeuroEnabledKey[] = "neuro.enabled";
const char kNeuroUrlKey[] = "neuro.url";
const char kNeuroAutoForceKey[] = "neuro.auto_force";
const char kNeuroForceIntervalKey[] = "neuro.force_interval";
const char kNeuroGameNameKey[] = "neuro.game_name";

std::string neuroDefaultUrl()
{
    const char *env = getenv("NEURO_SDK_WS_URL");
    return env && *env ? std::string(env) : std::string("ws://localhost:8000");
}

std::string neuroRemoteCheckUrl(const App &app, bool editing, const std::string &editText)
{
    if (editing)
        return editText;
    if (!app.neuroCliUrl.empty())
        return app.neuroCliUrl;
    return app.config.get(kNeuroUrlKey, neuroDefaultUrl());
}

namespace {

// The stored pause between moves as a single-precision value; no text, or
// text that is not a number, keeps the default pause.
double storedForceInterval(const Config &config)
{
    const std::string text = config.get(kNeuroForceIntervalKey, "");
    char *end = nullptr;
    const float value = strtof(text.c_str(), &end);
    return end == text.c_str() ? (double)kNeuroForceIntervalDefault : (double)value;
}

// The settings store's view of the agent; "--neuro" stands in for the
// stored switch and server for the whole run without touching them.
neuro::AgentSettings settingsFrom(const App &app)
{
    neuro::AgentSettings settings;
    if (!app.neuroCliUrl.empty()) {
        settings.enabled = true;
        settings.url = app.neuroCliUrl;
    } else {
        settings.enabled = app.config.getBool(kNeuroEnabledKey, kNeuroEnabledDefault);
        settings.url = app.config.get(kNeuroUrlKey, neuroDefaultUrl());
    }
    settings.autoForce = app.config.getBool(kNeuroAutoForceKey, kNeuroAutoForceDefault);
    settings.forceInterval = storedForceInterval(app.config);
    settings.gameName = app.config.get(kNeuroGameNameKey, "");
    settings.hardcore = app.achievements.hardcoreActive();
    return settings;
}

bool portOneIsMouse(const App &app)
{
    const DevKind kind = app.input.portKinds[0];
    return kind == DevKind::MouseSt || kind == DevKind::MouseAmiga || kind == DevKind::MouseAmigaAdapter;
}

// The running game as the agent sees it; the RAM is left to the caller.
neuro::GameState gameState(App &app)
{
    neuro::GameState state;
    state.loaded = hostGameLoaded(app.host);
    if (!state.loaded)
        return state;
    if (app.tvShell && app.tvShell->menuOpen)
        state.blockReason = neuro::kBlockedByMenu;
    else if (portOneIsMouse(app))
        state.blockReason = neuro::kBlockedByMouse;
    state.paused = app.paused || app.debug.halted;

    const std::string path = app.host.loadedPath();
    const lib::Entry *entry = path.empty() ? nullptr : discord::libraryEntry(app.library.entries, path);
    discord::PresenceInput described;
    discord::describeContent(described, path, app.emu.active() ? app.host.pinned.displayName : app.host.displayName,
                             entry);
    state.title = described.title;
    if (entry)
        state.crc = entry->file.crc2 != 0 ? entry->file.crc2 : entry->file.crc;
    return state;
}

// Step 10 of a tick: the RAM range the feed should keep a view slot on.
bool wantedWatch(App &app, uint32_t &address, uint32_t &length)
{
    address = 0;
    length = 0;
    if (!app.neuro.settings.active() || !hostGameLoaded(app.host))
        return false;
    return app.neuro.watchRange(address, length);
}

void absorbProgress(App &app)
{
    AgentProgress progress;
    {
        std::lock_guard<std::mutex> lock(app.inputHandOver.mutex);
        progress = app.inputHandOver.progress;
    }
    app.neuro.absorb(progress);
}

}  // namespace

void neuroInit(App &app, const CliArgs &args)
{
    app.neuroCliUrl = args.neuro;
    app.neuro.onLog = [](const std::string &line) { fprintf(stderr, "[neuro] %s\n", line.c_str()); };
    for (const std::string &line : app.neuro.loadProfiles(app.paths.dataDir + "neuro"))
        fprintf(stderr, "[neuro] profile skipped: %s\n", line.c_str());
    App *owner = &app;
    app.neuro.onNotice = [owner](const std::string &text) { owner->toast(text, 3.0, 1); };
    app.neuroSettings = settingsFrom(app);
    app.neuroSettingsAt = app.now();
    app.neuro.configure(app.neuroSettings);
}

void neuroTick(App &app)
{
    const double now = app.now();
    if (now - app.neuroSettingsAt >= 0.25) {
        app.neuroSettings = settingsFrom(app);
        app.neuroSettingsAt = now;
    }
    app.neuroSettings.hardcore = app.achievements.hardcoreActive();
    app.neuro.configure(app.neuroSettings);
    absorbProgress(app);
    app.neuroWatch.dropIfStale(app.debug.views);

    // The RAM (up to the whole main RAM) moves in and back out: no copy.
    neuro::GameState state = gameState(app);
    state.ram = std::move(app.neuroWatch.bytes);
    state.ramBase = app.neuroWatch.base;
    app.neuro.tick(now, state);
    app.neuroWatch.bytes = std::move(state.ram);
    app.neuro.publishTo(app.inputHandOver);

    uint32_t address = 0, length = 0;
    const bool want = wantedWatch(app, address, length);
    app.neuroWatch.update(app.debug.views, want, address, length, now);
}

void neuroShutdown(App &app)
{
    app.neuro.onNotice = nullptr;
    app.neuro.configure(neuro::AgentSettings());
    app.neuro.publishTo(app.inputHandOver);
    app.neuroWatch.release(app.debug.views);
}

void neuroHeadlessReport(App &app)
{
    absorbProgress(app);
    fprintf(stderr, "[neuro] headless: %llu frames of input played\n", (unsigned long long)app.neuro.framesPlayed);
    const double now = app.now();
    uint32_t address = 0, length = 0;
    const bool want = wantedWatch(app, address, length);
    // A quarter second ahead, so a read is due at once.
    app.neuroWatch.update(app.debug.views, want, address, length, now + 0.25);
    neuro::GameState state = gameState(app);
    state.ram = app.neuroWatch.bytes;
    state.ramBase = app.neuroWatch.base;
    std::string text = app.neuro.stateText(state);
    std::replace(text.begin(), text.end(), '\n', '|');
    fprintf(stderr, "[neuro] state: %s\n", text.c_str());
    fflush(stderr);
}

}  // namespace cx
