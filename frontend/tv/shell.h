// The spine of TV mode: everything TV mode shows and every navigation input
// it takes goes through one shell. It keeps the base layer's four sections,
// each a stack of screens whose top screen receives the intents, the in-game
// menu's state, the navigation input and the focus memory shared by all
// screens, and a retire list: a screen that leaves view is destroyed only at
// the start of the next frame, so a screen may push, pop or change section
// from inside its own calls. The App feeds it events while it owns input,
// calls frame once per UI frame and draw for each layer; everything it needs
// from the application goes through the host. UI thread only, no locks.
#pragma once

#include "tv/focus.h"
#include "tv/host.h"
#include "tv/nav_input.h"
#include "tv/screen.h"
#include "tv/widgets.h"

#include <SDL3/SDL_events.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cx {
namespace tv {

class Shell
{
public:
    // The in-game menu's pages.
    enum class Page : int32_t { Root = 0, Save = 1, Load = 2, ConfirmReset = 3, ConfirmClose = 4, ConfirmLaunch = 5 };

    // One row of a menu page.
    struct Row {
        enum class Kind : int32_t {
            Resume = 0,
            SaveState = 1,
            LoadState = 2,
            Library = 3,
            Achievements = 4,
            Overlays = 5,
            Settings = 6,
            Controls = 7,
            TvMode = 8,
            Reset = 9,
            CloseGame = 10,
            Slot = 11,
            No = 12,
            Yes = 13,
        };
        Kind kind = Kind::Resume;
        std::string label;
        int32_t slot = -1; // the save-state slot of a Slot row
        bool enabled = true;
    };

    explicit Shell(Host &host) : host(host) {}
    Shell(const Shell &) = delete;
    Shell &operator=(const Shell &) = delete;

    // TV mode has the input: the menu is open, or the base shows and no
    // desktop window is open over it.
    bool ownsInput() const;
    // TV mode is on with no game loaded: the base layer replaces the desktop.
    bool baseActive() const;
    // Back has nothing left to leave inside TV mode (the App's Escape may
    // act): never while the menu is open.
    bool backAtRoot() const;
    bool showingLibrary() const;
    std::string focusLabel();
    std::string focusGroup();
    // The top base screen's id, also while the menu is open; empty without one.
    std::string screenId() const;
    std::string menuScreenId() const;
    // 0 TV mode unavailable (setting Off), 1 off, 2 on.
    int tvRowState() const;

    // The base stack; null screens and sections outside 0 to 3 change nothing.
    // Replaces the whole stack by the screen.
    void openSection(Section which, std::unique_ptr<Screen> screen);
    void setSection(Section which);
    // The neighbouring section; no wrap-around.
    void stepSection(int delta);
    void push(std::unique_ptr<Screen> screen);
    // Never removes the root.
    void pop();
    void retire(std::unique_ptr<Screen> screen);
    // After a screen started a game by other means than requestLaunch: the
    // buttons still held must not reach the game.
    void launched();
    // Starts a game, at once from the base, after confirming in the menu
    // while another game runs. state may be null.
    void requestLaunch(const GameRef &game, const StateRef *state);

    // Input and frames (called by the App). True when the event was taken.
    bool handleEvent(const SDL_Event &event, uint64_t nowMs);
    void frame(uint64_t nowMs);
    // Whether a key-capture prompt runs; a change forgets all held input.
    void noteCapture(bool capture);
    void draw(Layer layer, ImVec2 origin, ImVec2 size);
    void baseIntent(Intent intent);
    // Show TV mode's Settings or Library: in the menu over a running game,
    // else as the base section. False while TV mode is off or the menu
    // refused to open.
    bool openSettings();
    bool openLibrary();

    // The in-game menu (shell_menu.cpp).
    // False, with the host's reason as a notice, when the host refuses.
    bool openMenu();
    void closeMenu();
    void toggleMenu();
    void enter(Page which, Row::Kind focusKind);
    void buildRoot();
    void intent(Intent intent);
    void accept();
    void back();
    // Shows the screen inside the open menu, opened by the root row `kind`.
    void menuPushScreen(std::unique_ptr<Screen> screen, Row::Kind kind);
    void clearMenuScreen();
    void setMenuFocus(int index);
    void declineLaunch();
    void drawMenu(ImVec2 origin, ImVec2 size);
    // The base layer's chrome around the section's screens (shell_base.cpp).
    void drawBase(ImVec2 origin, ImVec2 size);

    Host &host;
    bool menuOpen = false;
    Page page = Page::Root;
    std::string title; // the menu page's heading
    std::vector<Row> rows;
    LinearFocus menuFocus;
    NavInput input;
    widgets::FocusTweens menuTweens;
    float menuWheel = 0.0f; // unspent fraction of wheel movement over the menu
    bool menuJustOpened = false;
    bool rootCanLoad = false; // Host::canLoadState when the root was built
    std::unique_ptr<Screen> menuScreen;
    std::unique_ptr<Screen> parkedScreen; // set aside while a launch is confirmed
    GameRef pendingGame;
    StateRef pendingState;
    bool pendingHasState = false;
    Row::Kind menuScreenKind = Row::Kind::Resume;
    int32_t rootTvRow = 0; // tvRowState when the root was built
    std::vector<std::unique_ptr<Screen>> stack; // the base stack, top last
    std::vector<std::unique_ptr<Screen>> retired; // destroyed at the next frame
    Section section = Section::Home;
    uint32_t generation = 0; // one more per change of the base stack
    FocusMemory focus;
    bool capturing = false;
    bool repeating = false;  // the intent being delivered is an auto-repeat
    bool baseOwned = false;  // the base owned input at the last frame
    bool padActive = false;  // the last navigation input came from a gamepad

private:
    // The top base screen; null with an empty stack.
    Screen *top() const;
    // The character offer of a key press; true when a screen took it.
    bool offerKey(Screen *screen, const SDL_KeyboardEvent &key);
    bool keyEvent(const SDL_KeyboardEvent &key, uint64_t nowMs);
    bool axisEvent(const SDL_GamepadAxisEvent &axis, uint64_t nowMs);
    bool buttonEvent(const SDL_GamepadButtonEvent &button, uint64_t nowMs);
    // Hands the intents of one take to deliver, flagging an auto-repeat on
    // the last one.
    template <class Deliver>
    void deliverTake(uint64_t nowMs, Deliver deliver);
    // Creates the section's screen and shows it, in the menu with a game
    // loaded (as the root row `kind`), else as the base section.
    bool openScreen(Section which, const char *id, Row::Kind kind);
    // Rebuilds the root page when a row came or went since it was built,
    // keeping the focus on the same row.
    void keepRootCurrent();
    // "Yes" on a confirmation page.
    void acceptYes();
};

}  // namespace tv
}  // namespace cx
