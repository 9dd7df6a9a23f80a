// Discord rich presence. Not in this build yet: nothing connects to Discord.
#pragma once

#include <cstdint>

namespace cx {

class App;

namespace discord {

class Presence
{
public:
    int64_t gameStarted = 0; // wall-clock seconds, 0 when no game runs
};

}  // namespace discord

void discordShutdown(App &app);
void discordTick(App &app);
void discordNoteGameStarted(App &app);

}  // namespace cx
