// The Discord presence's hooks in the application: the UI loop ticks it,
// content opening notes the game's start and shutdown stops it. The tick
// reads the settings and, twice a second, what is being played from the core
// host, the library, netplay and the achievements client. UI thread only.
#pragma once

#include "achievements/achievements.h"
#include "integrations/discord_presence.h"

#include <string>
#include <vector>

namespace cx {

class App;
class Config;

namespace discord {

// The build's own application id (CMake's CX_DISCORD_APP_ID); empty: none,
// so kDiscordAppIdKey must be set before anything is published.
extern const char *const kBuiltInAppId;

// The title and kind of the content at `path` (empty: a boot without
// content). `entry` is its library entry, or null; `contentName` the core
// host's name for it.
void describeContent(PresenceInput &input, const std::string &path, const std::string &contentName,
                     const lib::Entry *entry);
// The first library entry whose file is `path`, byte for byte; null if none.
const lib::Entry *libraryEntry(const std::vector<lib::Entry> &entries, const std::string &path);
// "hosting", "joined" with the link up, "waiting" before; "" otherwise.
std::string netplayRoleText(int32_t role, int32_t link);
// The RetroAchievements game, hardcore and (signed in only) the counts.
void addAchievements(PresenceInput &input, const Achievements::Snapshot &snapshot, bool hardcore);

}  // namespace discord

// The Discord application the presence publishes under, in the settings.
extern const char kDiscordAppIdKey[];
// kDiscordAppIdKey without surrounding whitespace, else the build's id.
std::string discordConfiguredAppId(const Config &config);

// The presence's switches in the settings ("Show what I'm playing", game
// artwork, buttons), each on until turned off.
enum class DiscordSwitch : int32_t { Enabled = 0, Art = 1, Buttons = 2 };
extern const char kDiscordEnabledKey[];
extern const char kDiscordArtKey[];
extern const char kDiscordButtonsKey[];
bool discordSwitchOn(const Config &config, DiscordSwitch which);
void setDiscordSwitch(Config &config, DiscordSwitch which, bool on);
void discordNoteGameStarted(App &app);
void discordTick(App &app);
// discordTick at a reading of App::now() given by the caller.
void discordTickAt(App &app, double now);
void discordShutdown(App &app);

}  // namespace cx
