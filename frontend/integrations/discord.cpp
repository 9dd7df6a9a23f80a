#include "integrations/discord.h"

namespace cx {

void discordShutdown(App &) {}

void discordTick(App &) {}

void discordNoteGameStarted(App &) {}

}  // namespace cx
