// Discord rich presence. Not in this build yet: nothing connects to Discord;
// the presence only keeps the application id and the window's instance
// number it was configured with, for the Settings window's Discord tab.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

class App;

namespace discord {

// The connection to the local Discord client. No worker runs in this build.
class Client
{
public:
    // The worker thread runs.
    bool running() const { return false; }
    // 0 starting, 1 Discord not running (retrying), 2 connected, 3 the
    // application id was rejected.
    int status() const { return 0; }
};

class Presence
{
public:
    int64_t gameStarted = 0; // wall-clock seconds, 0 when no game runs
    std::string appId;       // the Discord application published under; empty: none
    int32_t instance = 1;    // the window's instance number when configured
    Client client;

    void configure(const std::string &id, int32_t instanceNumber)
    {
        appId = id;
        instance = instanceNumber;
    }
    // The status line of the Settings window's Discord tab.
    std::string statusText() const;
};

// The application id this build ships; empty: none, so a user's own id from
// "discord.app_id" is needed before anything can be published.
extern const char *const kBuiltInAppId;

}  // namespace discord

void discordShutdown(App &app);
void discordTick(App &app);
void discordNoteGameStarted(App &app);

}  // namespace cx
