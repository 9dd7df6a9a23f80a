// The Discord hooks: the application id, the game's start time, the half-
// second tick that configures the presence and builds its input, and the
// stop at shutdown.
#include "integrations/discord.h"

#include "host/paths.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_time.h>


#ifndef CX_DISCORD_APP_ID
// A build may define CX_DISCORD_APP_ID; this fallback applies only when it does not.
#define CX_DISCORD_APP_ID ""
#endif

namespace cx {
namespace discord {

// Used by discordConfiguredAppId when the config key is blank after trimming.
const char *const kBuiltInAppId = CX_DISCORD_APP_ID;

void describeContent(PresenceInput &input, const std::string &path, const std::string &contentName,
                     const lib::Entry *entry)
{
    // A library entry decides CD or cartridge by its section; without one, the file extension
    // decides.
    input.isCd = entry ? entry->section == lib::Cd : lib::isDiscExt(pathExt(path));
    // Title order: no path means the BIOS, then the library title, then a title parsed from the
    // content name's or path's stem.
    if (path.empty()) {
        input.title = "Jaguar BIOS";
    } else if (entry && !entry->title.empty()) {
        input.title = displayTitle(entry->title);
    } else {
        const std::string stem = !contentName.empty() ? contentName : lib::stemOf(path);
        input.title = displayTitle(input.isCd ? lib::titleFromDiscStem(stem) : lib::titleFromFileStem(stem));
    }
}

// Linear search for the first exact path match. The pointer is valid only while entries is
// unchanged.
const lib::Entry *libraryEntry(const std::vector<lib::Entry> &entries, const std::string &path)
{
    for (const lib::Entry &e : entries)
        if (e.file.path == path)
            return &e;
    return nullptr;
}

std::string netplayRoleText(int32_t role, int32_t link)
{
    if (role == NetHost)
        return "hosting";
    // A joiner reads as joined only when link is 2, otherwise as waiting. Any other role gives an
    // empty string.
    if (role == NetJoin)
        return link == 2 ? "joined" : "waiting";
    return "";
}

void addAchievements(PresenceInput &input, const Achievements::Snapshot &snapshot, bool hardcore)
{
    // A game id of 0 adds nothing. Counts are added only when signed in.
    if (snapshot.gameId == 0)
        return;
    input.raGameId = snapshot.gameId;
    input.hardcore = hardcore;
    if (snapshot.signedIn) {
        input.achievementsUnlocked = snapshot.summary.num_unlocked_achievements;
        input.achievementsTotal = snapshot.summary.num_core_achievements;
    }
}

}  // namespace discord

namespace {

// Unix seconds now; 0 when the clock cannot be read.
int64_t unixSeconds()
{
    SDL_Time ns = 0;
    // SDL_GetCurrentTime gives nanoseconds since the Unix epoch, so dividing by 10^9 gives whole
    // seconds.
    return SDL_GetCurrentTime(&ns) ? (int64_t)(ns / 1000000000) : 0;
}

}  // namespace

const char kDiscordAppIdKey[] = "discord.app_id";
const char kDiscordEnabledKey[] = "discord.enabled";
const char kDiscordArtKey[] = "discord.art";
const char kDiscordButtonsKey[] = "discord.buttons";

namespace {

const char *discordSwitchKey(DiscordSwitch which)
{
    switch (which) {
    case DiscordSwitch::Enabled: return kDiscordEnabledKey;
    case DiscordSwitch::Art: return kDiscordArtKey;
    case DiscordSwitch::Buttons: return kDiscordButtonsKey;
    }
    // Reached only for a value outside the three enumerators.
    return kDiscordEnabledKey;
}

}  // namespace

bool discordSwitchOn(const Config &config, DiscordSwitch which)
{
    // A missing key reads as on, so each switch defaults to enabled.
    return config.getBool(discordSwitchKey(which), true);
}

void setDiscordSwitch(Config &config, DiscordSwitch which, bool on)
{
    config.setBool(discordSwitchKey(which), on);
}

std::string discordConfiguredAppId(const Config &config)
{
    const std::string value = trim(config.get(kDiscordAppIdKey, ""));
    return value.empty() ? trim(discord::kBuiltInAppId) : value;
}

void discordNoteGameStarted(App &app)
{
    app.discordGameStart = unixSeconds();
}

void discordTick(App &app)
{
    discordTickAt(app, app.now());
}

void discordTickAt(App &app, double now)
{
    // Ticks closer than half a second to the last one do nothing.
    if (now - app.discordLastTick < 0.5)
        return;
    app.discordLastTick = now;
    // The session start is taken once, on the first tick that passes the throttle.
    if (app.discordSessionStart == 0)
        app.discordSessionStart = unixSeconds();

    discord::PresenceSettings settings;
    settings.appId = discordConfiguredAppId(app.config);
    settings.enabled = discordSwitchOn(app.config, DiscordSwitch::Enabled);
    settings.instance = app.paths.instance;
    settings.pid = (uint32_t)processId();
    // Configured on every tick, before the running check, so switching the setting or id takes
    // effect. Without a running client nothing is sent.
    app.discord.configure(settings);
    if (!app.discord.client || !app.discord.client->running())
        return;

    discord::PresenceInput input;
    input.version = CORVANE_VERSION;
    input.artEnabled = discordSwitchOn(app.config, DiscordSwitch::Art);
    input.buttonsEnabled = discordSwitchOn(app.config, DiscordSwitch::Buttons);
    input.inGame = hostGameLoaded(app.host);
    // Outside a game the presence shows the session time only.
    if (!input.inGame) {
        input.startTime = app.discordSessionStart;
        app.discord.update(input);
        return;
    }
    // A game start of 0 falls back to the session start.
    input.startTime = app.discordGameStart ? app.discordGameStart : app.discordSessionStart;
    input.paused = app.paused;

    const std::string path = app.host.loadedPath();
    const lib::Entry *entry = path.empty() ? nullptr : discord::libraryEntry(app.library.entries, path);
    // While emulation is active, the pinned display name is used instead of the host's current
    // one.
    discord::describeContent(input, path,
                             app.emu.active() ? app.host.pinned.displayName : app.host.displayName, entry);

    // The art is looked up again when the content changes, or every 5 s
    // while none was found, so art the library downloads later shows up.
    const std::string thumbName = entry ? entry->title : std::string();
    // The key ties the cached art to both the path and the library title.
    const std::string key = path + "|" + thumbName;
    if (key != app.discordArtKey || (app.discordArtUrl.empty() && now - app.discordArtCheck > 5.0)) {
        app.discordArtKey = key;
        app.discordArtCheck = now;
        app.discordArtUrl = discord::chooseArtUrl(input.isCd ? lib::Cd : lib::Cart, thumbName, app.paths.dataDir,
                                                  app.library.thumbBase, app.library.mirrorBase, fileExists);
    }
    input.artUrl = app.discordArtUrl;
    // Role and link are atomics read once each for this tick.
    input.netplayRole = discord::netplayRoleText(app.netplay.role.load(), app.netplay.link.load());
    discord::addAchievements(input, app.achievements.clientSnapshot(), app.achievements.hardcoreActive());
    app.discord.update(input);
}

void discordShutdown(App &app)
{
    app.discord.shutdown();
}

}  // namespace cx
