/*
 * Runs the notification-area tray through a table of function pointers, so every SDL tray call
 * goes through g_trayApi and can be swapped. enable decodes the compiled-in PNG once into
 * g_trayIcon and creates the tray with an empty menu. render empties that menu and refills it from
 * the menu items, and disable destroys the tray and frees the surface. Each clickable entry
 * carries its command packed into the callback's user-data pointer, which trayOnClick unpacks and
 * posts. render does nothing until enable has succeeded, because all of these share the two
 * globals.
 */
#include "desktop/tray.h"

#include "desktop/events.h"
#include "desktop/tray_icon.h"
#include "host/png_read.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_surface.h>

#include <stdio.h>
#include <string.h>

namespace cx {
namespace platform {
namespace tray {

namespace {

// Null when there is no tray; enable, active and render all test it.
SDL_Tray *g_trayHandle = nullptr;
// Survives a failed enable, so a later attempt reuses the decoded picture; only disable frees it.
SDL_Surface *g_trayIcon = nullptr;

const Api kSdlTrayApi = {
    SDL_CreateTray,     SDL_CreateTrayMenu,       SDL_GetTrayMenu, SDL_GetTrayEntries, SDL_RemoveTrayEntry,
    SDL_InsertTrayEntryAt, SDL_CreateTraySubmenu, SDL_SetTrayEntryCallback, SDL_DestroyTray, kIcon, kIconSize,
};
const Api *g_trayApi = &kSdlTrayApi;

// The user data is not an address but the value packCommand made; the clicked entry itself is not
// needed.
void SDLCALL trayOnClick(void *userdata, SDL_TrayEntry *)
{
    Cmd cmd = Cmd::None;
    int32_t arg = 0;
    unpackCommand((intptr_t)userdata, cmd, arg);
    postCommand(cmd, arg);
}

// Entries are appended (position -1) in item order; submenus fill recursively, and an entry SDL
// refuses is skipped together with its children.
void trayFill(SDL_TrayMenu *menu, const std::vector<MenuItem> &items)
{
    for (const MenuItem &item : items) {
        if (item.separator) {
            g_trayApi->insertEntry(menu, -1, nullptr, 0);
            continue;
        }
        // Each entry gets the disabled bit plus exactly one kind: submenu wins over checked, and
        // an unchecked item that is not a submenu becomes a plain button rather than an empty
        // checkbox.
        SDL_TrayEntryFlags flags = item.enabled ? 0 : SDL_TRAYENTRY_DISABLED;
        if (item.submenu)
            flags |= SDL_TRAYENTRY_SUBMENU;
        else if (item.checked)
            flags |= SDL_TRAYENTRY_CHECKBOX | SDL_TRAYENTRY_CHECKED;
        else
            flags |= SDL_TRAYENTRY_BUTTON;
        // The shortcut text has no place in a tray menu.
        SDL_TrayEntry *entry = g_trayApi->insertEntry(menu, -1, item.label.c_str(), flags);
        if (!entry)
            continue;
        if (item.submenu) {
            if (SDL_TrayMenu *sub = g_trayApi->createSubmenu(entry))
                trayFill(sub, item.children);
        } else {
            // Only leaf entries get a callback; a submenu entry only opens its children.
            g_trayApi->setCallback(entry, trayOnClick, (void *)packCommand(item.cmd, item.arg));
        }
    }
}

}  // namespace

const Api &sdlApi()
{
    return kSdlTrayApi;
}

void setApi(const Api *api)
{
    g_trayApi = api ? api : &kSdlTrayApi;
}

intptr_t packCommand(Cmd cmd, int32_t arg)
{
    // Shifted as an unsigned value: a left shift of a negative number is
    // undefined, the bits are the same.
    const uintptr_t high = (uintptr_t)(intptr_t)(int32_t)cmd << 16;
    // Example: command 3 with argument 7 gives 0x30007; argument -1 keeps only 0xFFFF in the low
    // bits.
    return (intptr_t)(high | ((uintptr_t)(uint32_t)arg & 0xFFFFu));
}

void unpackCommand(intptr_t packed, Cmd &cmd, int32_t &arg)
{
    cmd = (Cmd)(int32_t)(packed >> 16);
    // Reverses packCommand: 0x30007 gives command 3 and argument 7, and the argument is never
    // negative.
    arg = (int32_t)((uintptr_t)packed & 0xFFFFu);
}

SDL_Surface *decodeIcon(const unsigned char *png, size_t size)
{
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!readPngRgbaMemory(png, size, rgba, width, height))
        return nullptr;
    SDL_Surface *surface = SDL_CreateSurface(width, height, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return nullptr;
    // Copied row by row because the surface's pitch may be wider than the decoded row of width * 4
    // bytes.
    const size_t row = (size_t)width * 4;
    for (int y = 0; y < height; y++)
        memcpy((uint8_t *)surface->pixels + (size_t)y * (size_t)surface->pitch, rgba.data() + (size_t)y * row, row);
    return surface;
}

bool enable(SDL_Window *)
{
    if (g_trayHandle)
        return true;
    // A picture that does not decode gives a tray without one.
    if (!g_trayIcon)
        g_trayIcon = decodeIcon(g_trayApi->iconPng, g_trayApi->iconSize);
    g_trayHandle = g_trayApi->createTray(g_trayIcon, "Corvane");
    if (!g_trayHandle) {
        fprintf(stderr, "tray: not available (%s)\n", SDL_GetError());
        return false;
    }
    if (!g_trayApi->createMenu(g_trayHandle)) {
        fprintf(stderr, "tray: no menu (%s)\n", SDL_GetError());
        // Without a menu the tray is destroyed, so active stays false and the next enable tries
        // again; the picture is kept.
        g_trayApi->destroyTray(g_trayHandle);
        g_trayHandle = nullptr;
        return false;
    }
    return true;
}

void disable()
{
    if (g_trayHandle) {
        g_trayApi->destroyTray(g_trayHandle);
        g_trayHandle = nullptr;
    }
    if (g_trayIcon) {
        SDL_DestroySurface(g_trayIcon);
        g_trayIcon = nullptr;
    }
}

bool active()
{
    return g_trayHandle != nullptr;
}

void render(const std::vector<MenuItem> &items)
{
    if (!g_trayHandle)
        return;
    SDL_TrayMenu *menu = g_trayApi->getMenu(g_trayHandle);
    if (!menu)
        return;
    int count = 0;
    const SDL_TrayEntry **entries = g_trayApi->getEntries(menu, &count);
    if (entries && count > 0) {
        // A copy: each removal changes SDL's own list.
        std::vector<SDL_TrayEntry *> old;
        for (int i = 0; i < count; i++)
            old.push_back(const_cast<SDL_TrayEntry *>(entries[i]));
        for (size_t i = old.size(); i-- > 0;)
            g_trayApi->removeEntry(old[i]);
    }
    trayFill(menu, items);
}

}  // namespace tray
}  // namespace platform
}  // namespace cx
