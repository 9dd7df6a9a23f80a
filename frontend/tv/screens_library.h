// The Library screen and its letter picker. The Library shows one of the
// host's four game lists as a six-column grid of box-art tiles beside a rail
// of list names; it keeps its place per list in the shell's focus memory
// (position and game path), filters the list by typed text, jumps between
// initial letters, launches, resumes and opens Details. It is the base
// screen of the Library section and is shown inside the in-game menu too.
// The Letters screen is a modal grid of 36 initials the Library pushes over
// itself; choosing one moves the Library's focus to the first game with it.
// Both ask the host for their data on every intent and draw and keep only
// focus, scroll and pointer state. UI thread only.
#pragma once

#include "tv/focus.h"
#include "tv/host.h"
#include "tv/screen.h"

#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace tv {

class Shell;

class LibraryScreen : public Screen
{
public:
    // The grid's columns, and the longest filter kept.
    static constexpr int kColumns = 6;
    static constexpr size_t kFilterMax = 32;

    // Back to the list, position and game remembered in the shell's focus
    // memory; nothing is asked of the host until the first refresh.
    LibraryScreen(Host &host, Shell &shell);

    const char *id() const override { return "library"; }
    void intent(Intent i) override;
    // Letters and digits extend the filter, Backspace (8) shortens it; false
    // only for Backspace with an empty filter, which the shell takes as Back.
    bool typed(char c) override;
    void draw(const DrawCtx &ctx) override;
    std::vector<widgets::Hint> hints() const override;
    // Inside the in-game menu the grid takes the panel's whole width.
    bool wide() const override { return inMenu; }

    // Re-reads the current list from the host and applies the filter, then
    // finds the remembered game again (or clamps the position) and remembers.
    void refresh();
    // Stores the list, and unless a filter is shown, the position and game.
    void remember();
    // Shows list k (0 to 3) at the place remembered for it, without filter.
    void switchList(int k);
    // The focused game, or null when the focus is outside the shown games.
    const GameRef *focusedGame() const;

    Host &host;
    Shell &shell;
    std::vector<GameRef> games;     // shown, in the host's order
    std::vector<std::string> names; // their titles, for the letter jumps
    LinearFocus rail;               // over the four lists
    GridFocus grid;
    int32_t list = 0;               // the list shown, 0 to 3
    bool railFocused = false;
    bool firstRefreshDone = false;
    std::string rememberedKey;      // path of the game the grid focus returns to
    std::string filter;
    bool canResume = false;         // from the last draw, for the hints
    Tween scroll;                   // the grid's vertical offset in pixels
    bool scrollReady = false;
    bool snapScroll = false;        // the next draw jumps to its target
    float scrollScale = 0.0f;
    widgets::FocusTweens tweens;
    ImVec2 lastMouse{-FLT_MAX, -FLT_MAX};
    bool mouseSeen = false;
    float wheelRest = 0.0f;

private:
    // Opens the letter picker on the focused title's initial.
    void openLetters();
    // Details of the focused game; nothing inside the menu.
    void openDetails();
    // The position and game remembered for the current list.
    void recall();

    // Reused by every refresh: one title in lower case at a time.
    std::string lowered;
};

class LettersScreen : public Screen
{
public:
    static constexpr const char *kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static constexpr int kCount = 36;

    LettersScreen(Host &host, Shell &shell, LibraryScreen *owner, int focused);

    const char *id() const override { return "letters"; }
    void intent(Intent i) override;
    void draw(const DrawCtx &ctx) override;
    std::vector<widgets::Hint> hints() const override;
    bool modal() const override { return true; }

    // Jumps the owner to the focused letter's first game and closes the
    // picker; a letter without games changes nothing.
    void accept();

    Host &host;
    Shell &shell;
    LibraryScreen *owner; // below this screen on the stack for its whole life
    GridFocus grid;
    widgets::FocusTweens tweens;
    ImVec2 lastMouse{-FLT_MAX, -FLT_MAX};
    bool mouseSeen = false;
};

}  // namespace tv
}  // namespace cx
