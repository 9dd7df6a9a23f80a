// Pause and resume: the pause key and command, and the pause the TV in-game
// menu takes while it is open. Achievements in hardcore mode may refuse a
// pause; resuming is never refused.
#include "shell/app.h"

#include <string>

namespace cx {

namespace {

const char kPauseHardcoreRefusal[] = "Hardcore: pausing is available again in 3 s";

}  // namespace

bool App::pauseAllowed(std::string &reason)
{
    if (forceHardcoreRefusal) {
        reason = kPauseHardcoreRefusal;
        return false;
    }
    return achievements.allowPause(reason);
}

void App::togglePause()
{
    // While the menu is open the menu decides: its close restores the game.
    if (menuPaused) {
        toast("Close the menu to resume", 1.5, 1);
        return;
    }
    if (menuRefused) {
        toast("The menu has the controller", 1.5, 1);
        return;
    }
    if (!paused) {
        std::string reason;
        if (!pauseAllowed(reason)) {
            toast(reason, 2.5, 2);
            return;
        }
    }
    paused = !paused;
    audio.setPaused(paused);
    syncEmuFlags();
    toast(paused ? "Paused" : "Resumed", 1.2, 1);
}

bool App::menuPause(std::string &reason)
{
    if (menuPaused || menuRefused)
        return true;
    // Link play runs on while the menu is open: the other side keeps going.
    if (tvHost && tvHost->netplayActive()) {
        input.suspended = true;
        return true;
    }
    if (!paused) {
        if (!pauseAllowed(reason)) {
            menuRefused = true;
            input.suspended = true;
            return true;
        }
        pausedBeforeMenu = false;
        paused = true;
        audio.setPaused(true);
    } else {
        pausedBeforeMenu = true;
    }
    menuPaused = true;
    input.suspended = true;
    return true;
}

void App::menuResume()
{
    input.suspended = false;
    menuRefused = false;
    if (!menuPaused)
        return;
    menuPaused = false;
    if (pausedBeforeMenu != paused) {
        paused = pausedBeforeMenu;
        audio.setPaused(paused);
    }
}

}  // namespace cx
