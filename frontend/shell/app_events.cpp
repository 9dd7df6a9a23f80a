// Event routing: every SDL event of the UI thread is offered in a fixed order
// to Dear ImGui, the debugger's step key, the input manager's hold tracking,
// TV mode, the desktop gamepad navigation and the input manager; what none of
// them takes is acted on by type: quitting, display and full-screen changes,
// dropped files, the program's own events and the keys (app_hotkeys.cpp).
#include "shell/app.h"

#include "cheats/ips.h"
#include "desktop/events.h"
#include "desktop/theme.h"
#include "host/paths.h"
#include "shell/dialog_result.h"
#include "shell/events.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_version.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>

#include <stdio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace cx {

namespace {

// The path an event carries as an SDL_strdup copy, freed here; empty when
// the event carries none.
std::string takeEventPath(const SDL_Event &event)
{
    char *path = static_cast<char *>(event.user.data1);
    if (!path)
        return {};
    const std::string file(path);
    SDL_free(path);
    return file;
}

int32_t eventSlot(const SDL_Event &event)
{
    return (int32_t)(intptr_t)event.user.data2 - 1000;
}

bool routedIsInput(uint32_t type)
{
    switch (type) {
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
        return true;
    default:
        return false;
    }
}

// The window an event of another platform window carries; 0 for an event
// that belongs to no window.
SDL_WindowID routedWindowOf(const SDL_Event &event)
{
    const uint32_t type = event.type;
    if (type >= SDL_EVENT_WINDOW_SHOWN && type <= SDL_EVENT_WINDOW_HDR_STATE_CHANGED)
        return event.window.windowID;
    switch (type) {
    case SDL_EVENT_MOUSE_MOTION:
        return event.motion.windowID;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
        return event.button.windowID;
    case SDL_EVENT_MOUSE_WHEEL:
        return event.wheel.windowID;
    case SDL_EVENT_DROP_FILE:
    case SDL_EVENT_DROP_POSITION:
        return event.drop.windowID;
    default:
        return 0;
    }
}

// Dear ImGui is up and its IO says so.
bool routedImguiWants(bool imguiUp, bool ImGuiIO::*flag)
{
    return imguiUp && ImGui::GetCurrentContext() && ImGui::GetIO().*flag;
}

void routeDroppedFile(App &app, const SDL_Event &event)
{
    const std::string path = event.drop.data;
    const std::string ext = pathExt(path);
    const LibraryService::Tile *tile = nullptr;
    if ((ext == "png" || ext == "ips") && app.imguiUp && ImGui::GetCurrentContext() &&
        (app.homeVisible() || app.library.visible)) {
        float x = event.drop.x, y = event.drop.y;
        if (x == 0.0f && y == 0.0f) {
            x = app.dropX;
            y = app.dropY;
        }
        const ImVec2 origin = ImGui::GetMainViewport()->Pos;
        tile = app.library.tileAt(x + origin.x, y + origin.y, (uint64_t)ImGui::GetFrameCount());
    }
    if (tile && ext == "png") {
        app.library.setCoverKey(tile->coverKey, path);
        return;
    }
    if (tile) {
        // Only an entry that is the tile's one cartridge is the patch's base.
        std::string base;
        int found = 0;
        for (const lib::Entry &entry : app.library.entries)
            if (ips::cartridgePath(entry.file.path) && lib::coverKey(entry) == tile->coverKey) {
                base = entry.file.path;
                ++found;
            }
        app.openIpsPatch(path, found == 1 ? base : std::string());
        return;
    }
    app.handleDrop(path);
}

// Keys the input manager and TV mode left: hotkeys first, then the game's
// keyboard. A release always reaches the game, so a key never sticks down
// there when the TV menu or an interface text field took the keyboard while
// it was held; the same holds for Tab's fast-forward.
void routeKeyToGame(App &app, const SDL_KeyboardEvent &key)
{
    if (key.down && routedImguiWants(app.imguiUp, &ImGuiIO::WantCaptureKeyboard))
        return;
    if (key.down && !key.repeat)
        app.handleHotkey(key);
    if (hostGameLoaded(app.host) && (!key.down || !app.tvShell->menuOpen)) {
        const uint32_t code = app.input.retroKey(key.scancode);
        Binding binding;
        binding.kind = Binding::Key;
        binding.code = (int32_t)key.scancode;
        if (code != 0 && !(key.down && app.input.holds.withholds(0, binding)))
            app.host.sendKeyEvent(key.down, code, 0, 0);
    }
    if (key.scancode == SDL_SCANCODE_TAB)
        app.fastForward = key.down;
}

void routeUserEvent(App &app, const SDL_Event &event)
{
    platform::Cmd cmd = platform::Cmd::None;
    int arg = 0;
    if (platform::decodeCommandEvent(event, cmd, arg)) {
        app.runNativeCommand(cmd, arg);
        return;
    }
    const uint32_t code = (uint32_t)event.user.code;
    // Each payload is ours to free whatever its operation does; an event
    // without one is ignored.
    if (code == kEventOpenFile) {
        const std::string file = takeEventPath(event);
        if (file.empty())
            return;
        app.launchNoResume = event.user.data2 != nullptr;
        app.handleDrop(file);
        app.launchNoResume = false;
    } else if (code == kEventOpenWithState) {
        const std::string file = takeEventPath(event);
        if (!file.empty())
            app.openAndLoadState(file, eventSlot(event), std::string());
    } else if (code == kEventOpenWithStatePrompt) {
        const std::unique_ptr<PlaylistStateLaunch> launch(static_cast<PlaylistStateLaunch *>(event.user.data1));
        if (launch)
            app.openAndLoadState(launch->playlistPath, eventSlot(event), launch->discPath);
    } else if (code == kEventImportBios) {
        const std::string file = takeEventPath(event);
        if (!file.empty())
            app.importBios(file, true);
    } else if (code == kEventIpsAction) {
        // The IPS window's buttons send no path.
        const std::string file = takeEventPath(event);
        app.ipsDialogResult((int)(int32_t)(intptr_t)event.user.data2, file);
    } else if (code == kEventAddDisc) {
        const std::string file = takeEventPath(event);
        if (!file.empty())
            app.addDisc(file);
    } else if (code == kEventDialogFailed) {
        const std::string notice = takeDialogFailure(event);
        if (notice.empty())
            return;
        fprintf(stderr, "[dialog] %s\n", notice.c_str());
        app.toast(notice, 8.0, 3);
    }
}

}  // namespace

bool App::fromExtraWindow(const SDL_Event &event) const
{
    if (!viewportsOn || !window)
        return false;
    const SDL_WindowID id = routedWindowOf(event);
    return id != 0 && id != SDL_GetWindowID(window);
}

bool App::homeVisible() const
{
    return settings.homeLibrary && !host.isLoaded() && !tvMode.isOn();
}

void App::handleEvent(const SDL_Event &event, bool headlessRun)
{
    const uint32_t type = event.type;
    if (type == SDL_EVENT_USER && (uint32_t)event.user.code == kEventEndWait)
        return;
    // Keys pressed from outside (a test driving the window through the X
    // server) reach the game and the menus only from here on.
    if (type == SDL_EVENT_WINDOW_FOCUS_GAINED && !headlessRun && window)
        fputs("[window] keyboard focus gained\n", stderr);
    if (!headlessRun && imguiUp)
        ImGui_ImplSDL3_ProcessEvent(&event);
#if CX_IMGUI_DOCKING
    // Dear ImGui alone serves its own platform windows.
    if (fromExtraWindow(event))
        return;
#endif
    if (pendingKeyNs == 0 && routedIsInput(type))
        pendingKeyNs = event.common.timestamp;

    const bool keyDown = type == SDL_EVENT_KEY_DOWN && !event.key.repeat;
    // The step key works even when F10 is bound for the game.
    if (keyDown && event.key.scancode == SDL_SCANCODE_F10 && debug.halted &&
        !routedImguiWants(imguiUp, &ImGuiIO::WantTextInput)) {
        debug.step();
        return;
    }

    input.feedHoldEdges(event);
    tvHost->noteInput(event);
    if (type == SDL_EVENT_GAMEPAD_BUTTON_DOWN && tvAutoPadPress(event))
        return;
    if (tvMoreSettingsHandleEvent(*this, event, SDL_GetTicks()))
        return;
    if (tvShell->ownsInput() && !input.capturingBinding() && tvShell->handleEvent(event, SDL_GetTicks()))
        return;
    if (type == SDL_EVENT_MOUSE_MOTION && !(window && SDL_GetWindowRelativeMouseMode(window)))
        tvMode.onMouseMove(event.motion.xrel, event.motion.yrel);
    if (keyDown && (event.key.mod & (SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI)) == 0 &&
        !routedImguiWants(imguiUp, &ImGuiIO::WantCaptureKeyboard)) {
        const SDL_Keycode key = SDL_GetKeyFromScancode(event.key.scancode, SDL_KMOD_NONE, false);
        if (key >= 0x20 && key <= 0x7E)
            tvMode.onNonNavKey();
    }
    if (deskPadHandleEvent(*this, event, SDL_GetTicks()))
        return;
    if (input.handleEvent(event))
        return;

    switch (type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        quitRequested = true;
        return;
    case SDL_EVENT_SYSTEM_THEME_CHANGED:
        theme::handleEvent(event);
        return;
    case SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
        displayChanged();
        return;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        // The release of Tab goes to the window that has the focus now.
        fastForward = false;
        return;
    case SDL_EVENT_WINDOW_ENTER_FULLSCREEN:
        displayChanged(true);
        fullscreen = true;
        engageAutoHide(settings.fullscreenAutohideMenu);
        tvFullscreenEdge();
        return;
    case SDL_EVENT_WINDOW_LEAVE_FULLSCREEN:
        displayChanged(true);
        fullscreen = false;
        engageAutoHide(false);
        tvFullscreenEdge();
        return;
    case SDL_EVENT_DROP_POSITION:
        dropX = event.drop.x;
        dropY = event.drop.y;
        return;
    case SDL_EVENT_DROP_FILE:
        if (event.drop.data)
            routeDroppedFile(*this, event);
        return;
#if SDL_VERSION_ATLEAST(3, 4, 0)
    case SDL_EVENT_PINCH_UPDATE:
        if (imguiUp && ImGui::GetCurrentContext() && (homeVisible() || library.visible) &&
            !ImGui::GetIO().WantTextInput && ImGui::GetFrameCount() - library.gridFrame <= 1) {
            library.tileScale = lib::pinchTileScale(library.tileScale, event.pinch.scale);
            library.zoomChanged();
        }
        return;
#endif
    case SDL_EVENT_USER:
        routeUserEvent(*this, event);
        return;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        routeKeyToGame(*this, event.key);
        return;
    default:
        return;
    }
}

}  // namespace cx
