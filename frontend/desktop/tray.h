// The icon with a menu in the system's notification area, over SDL's tray.
// The platform layer switches it on and off and hands it the tray menu built
// from the menu state; a click on an entry posts its native command, which
// the application runs on its next frame. UI thread only.
#pragma once

#include "desktop/commands_menu.h"

#include <SDL3/SDL_tray.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace cx {
namespace platform {
namespace tray {

// The SDL calls the tray makes, and the picture it decodes; tests put a
// recording stand-in here to run without a desktop.
struct Api {
    SDL_Tray *(*createTray)(SDL_Surface *icon, const char *tooltip);
    SDL_TrayMenu *(*createMenu)(SDL_Tray *tray);
    SDL_TrayMenu *(*getMenu)(SDL_Tray *tray);
    const SDL_TrayEntry **(*getEntries)(SDL_TrayMenu *menu, int *count);
    void (*removeEntry)(SDL_TrayEntry *entry);
    SDL_TrayEntry *(*insertEntry)(SDL_TrayMenu *menu, int pos, const char *label, SDL_TrayEntryFlags flags);
    SDL_TrayMenu *(*createSubmenu)(SDL_TrayEntry *entry);
    void (*setCallback)(SDL_TrayEntry *entry, SDL_TrayCallback callback, void *userdata);
    void (*destroyTray)(SDL_Tray *tray);
    const unsigned char *iconPng;
    size_t iconSize;
};

// SDL's calls and the built-in icon.
const Api &sdlApi();
// Replaces the calls; null puts SDL's back. Call it with no tray active.
void setApi(const Api *api);

// Creates the tray (tooltip "Corvane", an empty menu) when there is none;
// true when one exists afterwards. The window is not used.
bool enable(SDL_Window *window);
// Removes the tray and frees its picture; nothing when there is none.
void disable();
bool active();
// Replaces the whole menu with the items; nothing without a tray.
void render(const std::vector<MenuItem> &items);

// A command and its argument as one entry's user data: the command in the
// upper bits, the argument's low 16 bits below it. Arguments 0 to 65535
// survive; -1 arrives as 65535.
intptr_t packCommand(Cmd cmd, int32_t arg);
void unpackCommand(intptr_t packed, Cmd &cmd, int32_t &arg);

// The PNG decoded into a new RGBA surface; null when it does not decode.
SDL_Surface *decodeIcon(const unsigned char *png, size_t size);

}  // namespace tray
}  // namespace platform
}  // namespace cx
