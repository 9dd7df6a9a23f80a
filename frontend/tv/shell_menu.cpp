// The in-game menu's pages and what its rows do: opening asks the host to
// hold the game, every page is rebuilt from the host when it is shown,
// screens shown inside the menu are retired like base screens, and a launch
// asked for while a game runs waits on a confirmation page.
#include "tv/shell.h"

#include "tv/screens.h"

#include <string>
#include <utility>

namespace cx {
namespace tv {

namespace {

// Save and Load pages always list slots 0 to 9; a host slot outside that range is never marked as
// used.
constexpr int kMenuSlotCount = 10;

using Kind = Shell::Row::Kind;

// Non-slot rows keep slot -1; only the Load page passes enabled as false.
Shell::Row menuRow(Kind kind, std::string label, int32_t slot = -1, bool enabled = true)
{
    Shell::Row row;
    row.kind = kind;
    row.label = std::move(label);
    row.slot = slot;
    row.enabled = enabled;
    return row;
}

}  // namespace

// Returns true at once when already open, so requestLaunch can call it either way; when the host
// refuses to pause, its reason is toasted and the menu stays closed.
bool Shell::openMenu()
{
    if (menuOpen)
        return true;
    std::string why;
    if (!host.menuPause(why)) {
        host.toast(why);
        return false;
    }
    menuOpen = true;
    // Lets drawMenu give the window focus on its next frame only.
    menuJustOpened = true;
    // Drops held keys and pad state, so the press that opened the menu does not carry into menu
    // navigation.
    input.reset();
    enter(Page::Root, Kind::Resume);
    return true;
}

void Shell::closeMenu()
{
    if (!menuOpen)
        return;
    menuOpen = false;
    // Both the shown menu screen and a screen parked behind a launch confirmation are released
    // before the host resumes the game.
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

// Any menu or parked screen is retired first, so a page always replaces what was shown;
// requestLaunch moves its screen out before calling this and parks it afterwards.
void Shell::enter(Page which, Row::Kind focusKind)
{
    retire(std::move(menuScreen));
    retire(std::move(parkedScreen));
    page = which;
    rows.clear();
    switch (which) {
    case Page::Root:
        buildRoot();
        break;
    case Page::Save:
    case Page::Load: {
        const bool load = which == Page::Load;
        title = load ? "Load state" : "Save state";
        bool used[kMenuSlotCount] = {};
        for (const SlotInfo &info : host.slots())
            if (info.slot >= 0 && info.slot < kMenuSlotCount && info.exists)
                used[info.slot] = true;
        for (int n = 0; n < kMenuSlotCount; n++)
            rows.push_back(menuRow(Kind::Slot, "Slot " + std::to_string(n), n, !load || used[n]));
        break;
    }
    case Page::ConfirmReset:
    case Page::ConfirmClose:
    case Page::ConfirmLaunch:
        if (which == Page::ConfirmReset)
            title = "Reset the game?";
        else if (which == Page::ConfirmClose)
            title = "Close the game?";
        else
            title = "Close " + host.gameTitle() + " and start " + pendingGame.title + "?";
        rows.push_back(menuRow(Kind::Yes, "Yes"));
        rows.push_back(menuRow(Kind::No, "No"));
        break;
    }
    menuFocus = LinearFocus();
    menuFocus.count = (int32_t)rows.size();
    // Focus goes to the first enabled row of focusKind. Example: Load with slots 2 and 5 saved and
    // focusKind Slot puts focus on index 2, since rows 0 and 1 are disabled.
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i].kind == focusKind && rows[i].enabled) {
            menuFocus.index = (int32_t)i;
            break;
        }
}

void Shell::buildRoot()
{
    title = host.gameTitle();
    // These two are recorded so keepRootCurrent can tell when the root rows would differ.
    rootCanLoad = host.canLoadState();
    rootTvRow = tvRowState();
    rows.clear();
    rows.push_back(menuRow(Kind::Resume, "Resume"));
    rows.push_back(menuRow(Kind::SaveState, "Save state"));
    if (rootCanLoad)
        rows.push_back(menuRow(Kind::LoadState, "Load state"));
    rows.push_back(menuRow(Kind::Library, "Library"));
    rows.push_back(menuRow(Kind::Achievements, "Achievements"));
    rows.push_back(menuRow(Kind::Overlays, "Overlays"));
    rows.push_back(menuRow(Kind::Settings, "Settings"));
    rows.push_back(menuRow(Kind::Controls, "Controls"));
    // A tvRowState of 0 hides the row; 2 offers leaving TV mode, any other value entering it.
    if (rootTvRow != 0)
        rows.push_back(menuRow(Kind::TvMode, rootTvRow == 2 ? "Exit TV mode" : "Enter TV mode"));
    rows.push_back(menuRow(Kind::Reset, "Reset"));
    rows.push_back(menuRow(Kind::CloseGame, "Close game"));
}

// Rebuilds the root only while it is shown directly and the load or TV row would change, keeping
// focus on the same kind of row: with Library focused at index 3, losing the Load row moves it to
// index 2 and focus follows.
void Shell::keepRootCurrent()
{
    if (!menuOpen || menuScreen || page != Page::Root)
        return;
    if (host.canLoadState() == rootCanLoad && tvRowState() == rootTvRow)
        return;
    const int i = menuFocus.index;
    const Kind focused = i >= 0 && (size_t)i < rows.size() ? rows[(size_t)i].kind : Kind::Resume;
    enter(Page::Root, focused);
}

void Shell::intent(Intent which)
{
    if (!menuOpen)
        return;
    // A menu screen gets every intent but None; when it does not handle Back itself, the root
    // returns with focus on the row that opened the screen.
    if (menuScreen) {
        if (which == Intent::Back) {
            if (!menuScreen->back())
                enter(Page::Root, menuScreenKind);
        } else if (which != Intent::None) {
            menuScreen->intent(which);
        }
        return;
    }
    switch (which) {
    case Intent::Confirm:
        accept();
        return;
    case Intent::Back:
        back();
        return;
    case Intent::Up:
        menuFocus.move(-1);
        return;
    case Intent::Down:
        menuFocus.move(1);
        return;
    default:
        return;
    }
}

// Each sub-page returns to the root focused on the row that led to it; on the launch confirmation,
// No and Back both restore the parked Library screen.
void Shell::back()
{
    switch (page) {
    case Page::Root:
        closeMenu();
        return;
    case Page::Save:
        enter(Page::Root, Kind::SaveState);
        return;
    case Page::Load:
        enter(Page::Root, Kind::LoadState);
        return;
    case Page::ConfirmReset:
        enter(Page::Root, Kind::Reset);
        return;
    case Page::ConfirmClose:
        enter(Page::Root, Kind::CloseGame);
        return;
    case Page::ConfirmLaunch:
        declineLaunch();
        return;
    }
}

void Shell::accept()
{
    const int i = menuFocus.index;
    // A disabled or out-of-range focus makes Confirm do nothing.
    if (i < 0 || (size_t)i >= rows.size() || !rows[(size_t)i].enabled)
        return;
    // Most actions rebuild the rows.
    const Row row = rows[(size_t)i];
    switch (row.kind) {
    case Kind::Resume:
        closeMenu();
        return;
    case Kind::SaveState:
        enter(Page::Save, Kind::Slot);
        return;
    case Kind::LoadState:
        enter(Page::Load, Kind::Slot);
        return;
    case Kind::Library:
        // The row kind is stored with the screen so leaving it refocuses this row.
        menuPushScreen(makeLibraryScreen(host, *this), Kind::Library);
        return;
    case Kind::Achievements:
        menuPushScreen(makeAchievementsScreen(host, *this, 0), Kind::Achievements);
        return;
    case Kind::Overlays:
        menuPushScreen(makeOverlaysScreen(host, *this), Kind::Overlays);
        return;
    case Kind::Settings:
        menuPushScreen(makeSettingsScreen(host, *this), Kind::Settings);
        return;
    case Kind::Controls:
        closeMenu();
        host.showControlsOverlay();
        return;
    case Kind::TvMode:
        // The root is rebuilt so the row's label flips between Enter and Exit while focus stays on
        // it.
        host.setTvActive(!host.tvActive());
        enter(Page::Root, Kind::TvMode);
        return;
    case Kind::Reset:
        // Confirmation pages start on No, so a second press of Confirm does not reset or close the
        // game.
        enter(Page::ConfirmReset, Kind::No);
        return;
    case Kind::CloseGame:
        enter(Page::ConfirmClose, Kind::No);
        return;
    case Kind::Slot:
        // A failed save or load keeps the slot page open; a successful save returns to the root, a
        // successful load resumes the game.
        if (page == Page::Save) {
            if (host.saveState(row.slot))
                enter(Page::Root, Kind::SaveState);
        } else if (page == Page::Load) {
            if (host.loadState(row.slot))
                closeMenu();
        }
        return;
    case Kind::No:
        if (page == Page::ConfirmLaunch)
            declineLaunch();
        else if (page == Page::ConfirmReset)
            enter(Page::Root, Kind::Reset);
        else if (page == Page::ConfirmClose)
            enter(Page::Root, Kind::CloseGame);
        return;
    case Kind::Yes:
        acceptYes();
        return;
    }
}

void Shell::acceptYes()
{
    switch (page) {
    case Page::ConfirmReset:
        host.reset();
        closeMenu();
        return;
    case Page::ConfirmClose:
        host.closeGame();
        // The menu may already be closed by the host's closeGame; when the game is still loaded
        // afterwards the root is shown again.
        if (!menuOpen)
            return;
        if (host.gameLoaded())
            enter(Page::Root, Kind::CloseGame);
        else
            closeMenu();
        return;
    case Page::ConfirmLaunch: {
        const GameRef game = pendingGame;
        const bool withState = pendingHasState;
        const StateRef state = pendingState;
        const bool queued = withState ? host.launchState(game, state) : host.launch(game);
        launched();
        // A queued launch closes the menu when its content opens; only a
        // launch that could not even be queued goes back to the Library.
        if (!queued && menuOpen)
            declineLaunch();
        return;
    }
    default:
        return;
    }
}

void Shell::menuPushScreen(std::unique_ptr<Screen> screen, Row::Kind kind)
{
    // Ignored while the menu is closed or for a null screen.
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
    // Removes the menu screen by rebuilding the root, focused on the row that opened it.
    enter(Page::Root, menuScreenKind);
}

void Shell::setMenuFocus(int index)
{
    if (menuOpen && index >= 0 && (size_t)index < rows.size())
        menuFocus.index = index;
}

void Shell::requestLaunch(const GameRef &game, const StateRef *state)
{
    // With no game running, the launch happens at once with no confirmation page.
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
    // Taken out before enter, which would retire it, then parked so declining can bring it back.
    std::unique_ptr<Screen> shown = std::move(menuScreen);
    enter(Page::ConfirmLaunch, Kind::No);
    parkedScreen = std::move(shown);
}

void Shell::declineLaunch()
{
    // Moved out first because enter retires the parked screen; it returns as the Library screen
    // only while the menu is still open.
    std::unique_ptr<Screen> parked = std::move(parkedScreen);
    enter(Page::Root, Kind::Library);
    if (!parked)
        return;
    if (menuOpen) {
        parked->inMenu = true;
        menuScreen = std::move(parked);
        menuScreenKind = Kind::Library;
    }
    // With the menu closed the parked screen is no longer running: it goes.
}

}  // namespace tv
}  // namespace cx
