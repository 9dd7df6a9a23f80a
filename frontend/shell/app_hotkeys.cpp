// The keyboard hotkeys: full screen, the menu bar, save-state slots, pause,
// the debugger's break and resume, and the Ctrl (or GUI) shortcuts of the
// menus. Keys are SDL key codes, so letters follow the keyboard layout.
#include "shell/app.h"

#include "desktop/desktop.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_keycode.h>

#include <string>

namespace cx {

namespace {

constexpr int32_t kSlotCount = 10;

}  // namespace

void App::handleHotkey(const SDL_KeyboardEvent &key)
{
    const SDL_Keymod mod = key.mod;
    const bool ctrlOrGui = (mod & (SDL_KMOD_CTRL | SDL_KMOD_GUI)) != 0;
    const bool shift = (mod & SDL_KMOD_SHIFT) != 0;
    // A native menu's accelerators run these themselves.
    const bool menuKeys = ctrlOrGui && !platform::nativeMenuActive();

    switch (key.key) {
    case SDLK_RETURN:
        if (mod & SDL_KMOD_ALT)
            setFullscreen(!fullscreen);
        return;
    case SDLK_ESCAPE:
        // Escape is TV mode's back key until it is at its root.
        if (fullscreen && !(tvShell->ownsInput() && !tvShell->backAtRoot()))
            setFullscreen(false);
        return;
    case SDLK_F1:
        if (fullscreen && settings.fullscreenAutohideMenu) {
            if (!autoHideActive) {
                pinBeforeAutoHide = menuPinned;
                autoHideActive = true;
                menuPinned = true;
            } else {
                menuPinned = !menuPinned;
            }
            pinnedByKey = true;
        } else if (platform::nativeMenuActive()) {
            settings.menubarInWindow = !settings.menubarInWindow;
        } else {
            menuPinned = !menuPinned;
        }
        return;
    case SDLK_F5:
        saveState(currentSlot, false, EmuThread::GiveUp());
        return;
    case SDLK_F6:
    {
        // A slot from outside (a launch event) may lie outside 0 to 9.
        const int32_t slot = (currentSlot % kSlotCount + kSlotCount) % kSlotCount;
        currentSlot = (slot + (shift ? kSlotCount - 1 : 1)) % kSlotCount;
        toast("State slot " + std::to_string(currentSlot), 1.2, 1);
        return;
    }
    case SDLK_F7:
        loadState(currentSlot);
        return;
    case SDLK_F8:
        togglePause();
        return;
    case SDLK_F9:
        if (debug.halted)
            debug.resume();
        else if (debug.usable())
            debug.breakNow(0);
        return;
    case SDLK_F11:
        setFullscreen(!fullscreen);
        return;
    default:
        break;
    }
    if (!menuKeys)
        return;
    switch (key.key) {
    case SDLK_COMMA:
        if (settingsWindowOpen)
            settingsWindowOpen = false;
        else
            openSettings();
        return;
    case SDLK_L:
        openLibrary();
        return;
    case SDLK_N:
        newWindow();
        return;
    case SDLK_O:
        showOpenDialog();
        return;
    case SDLK_R:
        reset();
        return;
    case SDLK_T:
        if (shift && !input.capturingBinding() && !imguiWantsKeyboard)
            tvMode.toggle();
        return;
    default:
        return;
    }
}

}  // namespace cx
