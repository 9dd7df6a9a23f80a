// The Cheats window: the loaded game's cheat set, the community pack of its
// cartridge, manual codes and the cheat library folders. Every action is
// one operation of the cheat manager or the community store; the window
// keeps only its text fields and when it last told the store about a game.
#pragma once

#include "cheats/cheat_store.h"
#include "cheats/cheats.h"

#include <cstdint>
#include <string>

namespace cx {

class App;

// Draws the window for one frame while the application's cheatsOpen is set;
// its close button clears the flag.
void drawCheats(App &app);

namespace cheatsui {

// What the window keeps for the whole run: half-typed text survives closing
// the window and changing the game.
struct WindowState {
    char nameBuf[96] = {};  // the manual code's name
    char codeBuf[160] = {};  // the manual code's code
    char folderBuf[512] = {};  // the extra cheat folder
    bool folderLoaded = false;  // folderBuf was filled from the settings
    std::string addError;  // why the last "Add" failed
    char setFilter[64] = {};  // the set picker's filter
    int32_t lastFrame = -10;  // frame count of the last frame drawn with a game
    std::string lastKey;  // the game key of that frame
};
extern WindowState g_ui;

// How a line of the window is coloured.
enum class Tone { Normal, Disabled, Warning };

// A combo when the value has named choices, or an explicit range of at
// most 16 values; a text field otherwise.
bool useComboForValue(const CheatValue &value);
// The row's label: the description (cut at its last "(" when the choices
// are in the value editor), plus "  (N parts)" for a cheat of several parts.
std::string rowLabel(const ChtCheat &cheat);
// The value text field's tooltip.
std::string valueTooltip(const CheatValue &value);

// The community section's state line of a cartridge; an empty text shows
// nothing.
struct StateLine {
    std::string text;
    Tone tone = Tone::Normal;
};
StateLine storeStateLine(CheatStore::PackState state, const PackMeta *offered, bool downloads, bool manifestKnown,
                         const std::string &crcText);

// Whether an item of labelWidth (its text, without frame padding) goes on
// the line of the previous item, whose right edge is previousRight, inside
// a row whose content region ends at right.
bool sameLineIfFits(float right, float previousRight, float spacing, float labelWidth, float framePaddingX);

}  // namespace cheatsui
}  // namespace cx
