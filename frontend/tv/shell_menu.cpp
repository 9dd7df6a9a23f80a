// The in-game menu's side of the shell: closing it hands the game back,
// screens shown in it are retired like base screens, and a launch asked for
// while a game runs waits in it for confirmation. The menu's pages, their
// rows and its drawing are not in this build: the menu never opens (the
// host is not even asked to pause), its pages hold no rows and it draws
// nothing.
#include "tv/shell.h"

#include <utility>

namespace cx {
namespace tv {

bool Shell::openMenu()
{
    return menuOpen;
}

void Shell::closeMenu()
{
    if (!menuOpen)
        return;
    menuOpen = false;
    retire(std::move(menuScreen));
    retire(std::move(parkedScreen));
    input.reset();
    host.menuResume();
    host.armReleaseGuard();
    host.clearHolds();
}

void Shell::toggleMenu()
{
    if (menuOpen)
        closeMenu();
    else
        openMenu();
}

void Shell::enter(Page which, Row::Kind)
{
    retire(std::move(menuScreen));
    retire(std::move(parkedScreen));
    page = which;
    rows.clear();
    title.clear();
    menuFocus = LinearFocus();
}

void Shell::buildRoot() {}

void Shell::intent(Intent) {}

void Shell::accept() {}

void Shell::back() {}

void Shell::menuPushScreen(std::unique_ptr<Screen> screen, Row::Kind kind)
{
    if (!menuOpen || !screen)
        return;
    screen->inMenu = true;
    retire(std::move(menuScreen));
    retire(std::move(parkedScreen));
    menuScreen = std::move(screen);
    menuScreenKind = kind;
}

void Shell::clearMenuScreen()
{
    enter(Page::Root, menuScreenKind);
}

void Shell::setMenuFocus(int index)
{
    if (menuOpen && index >= 0 && (size_t)index < rows.size())
        menuFocus.index = index;
}

void Shell::requestLaunch(const GameRef &game, const StateRef *state)
{
    if (!host.gameLoaded()) {
        if (state)
            host.launchState(game, *state);
        else
            host.launch(game);
        launched();
        return;
    }
    // A refusal was shown by openMenu; the launch is dropped.
    if (!openMenu())
        return;
    pendingGame = game;
    pendingHasState = state != nullptr;
    if (state)
        pendingState = *state;
    std::unique_ptr<Screen> shown = std::move(menuScreen);
    enter(Page::ConfirmLaunch, Row::Kind::No);
    parkedScreen = std::move(shown);
}

void Shell::declineLaunch()
{
    std::unique_ptr<Screen> parked = std::move(parkedScreen);
    enter(Page::Root, Row::Kind::Library);
    if (!parked)
        return;
    if (menuOpen) {
        parked->inMenu = true;
        menuScreen = std::move(parked);
        menuScreenKind = Row::Kind::Library;
    }
    // With the menu closed the parked screen is no longer running: it goes.
}

void Shell::drawMenu(ImVec2, ImVec2) {}

}  // namespace tv
}  // namespace cx
