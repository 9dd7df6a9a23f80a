#include "integrations/discord.h"

#include "shell/app.h"

namespace cx {
namespace discord {

const char *const kBuiltInAppId = "";

std::string Presence::statusText() const
{
    if (instance > 1)
        return "Off: only the first window publishes.";
    if (appId.empty())
        return "Off: no application ID.";
    return "Not running: this build does not connect to Discord yet.";
}

}  // namespace discord

void discordShutdown(App &) {}

// The presence follows the settings: the id typed in the Settings window
// (or the build's own) and this window's instance number.
void discordTick(App &app)
{
    app.discord.configure(app.config.get("discord.app_id", discord::kBuiltInAppId), app.paths.instance);
}

void discordNoteGameStarted(App &) {}

}  // namespace cx
