// The Details screen: one game of the library with what can be done with
// it: play it, resume it from one of its save states, mark it as a
// favourite, open its achievements. The Home and Library screens push it;
// Back pops it through the shell. The action list is rebuilt from the host
// at the start of every draw and intent, so a favourite toggled here or a
// state written elsewhere shows on the next frame; only the focus, scroll
// and pointer carry over, and a new screen always starts on Play.
#pragma once

#include "tv/focus.h"
#include "tv/host.h"
#include "tv/list_scroll.h"
#include "tv/screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace tv {

class Shell;

class DetailsScreen : public Screen
{
public:
    // One row of the action list.
    struct Item {
        enum Kind : int32_t { Play = 0, State = 1, Favorite = 2, Achievements = 3 };
        int32_t kind = Play;
        std::string label;
        std::string detail; // a State row's second line
        int32_t slot = -1;  // State: the state's slot, -1 the automatic state
        int64_t time = 0;   // State: Unix seconds
        std::string file;   // State: the game file the state belongs to
    };

    DetailsScreen(Host &host, Shell &shell, const GameRef &game) : host(host), shell(shell), game(game) {}

    const char *id() const override { return "details"; }
    void intent(Intent i) override;
    void draw(const DrawCtx &ctx) override;
    // From the last refresh: {Confirm "Select"} while there are items, then
    // {Back "Back"}.
    std::vector<widgets::Hint> hints() const override;

    // Rebuilds the items from the host; a game gone from the library has none.
    void refresh();
    // Acts on the focused item.
    void accept();

    Host &host;
    Shell &shell;
    GameRef game;
    std::vector<Item> items;
    unsigned achGameId = 0; // found by the last refresh; 0 none
    LinearFocus focus;
    ListScroll scroll;
    widgets::FocusTweens tweens;
    PointerMemory pointer;
};

}  // namespace tv
}  // namespace cx
