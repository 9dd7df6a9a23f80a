// The filters of the program's native file dialogs. SDL reads a dialog's
// filters until the asynchronous dialog ends, so they live in static storage.
#pragma once

#include <SDL3/SDL_dialog.h>

#include <string>

namespace cx {

// Add disc: "Jaguar CD images" (cue, cdi, chd), then all files.
extern const SDL_DialogFileFilter kDiscDialogFilters[2];
// Import BIOS: "BIOS images" (j64, rom, bin, jag), then all files.
extern const SDL_DialogFileFilter kBiosDialogFilters[2];

// The open dialog's pattern: the core's "|"-separated extensions joined with
// ";", then m3u playlists and IPS patches.
std::string openDialogPattern(const std::string &coreExtensions);

// The open dialog's filters for that pattern: "Atari Jaguar games, discs and
// IPS patches", then all files. Each distinct pattern is kept for the whole
// run, so a dialog still open keeps valid filters when another one opens.
const SDL_DialogFileFilter *openDialogFilters(const std::string &pattern);

}  // namespace cx
