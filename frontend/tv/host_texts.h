// The small texts of TV mode's chrome and rows, as pure functions of their
// inputs: the clock, the key of an intent, the RetroAchievements status line
// and game mode, and a debugger tool's row label. The host reads the
// application and hands the values in.
#pragma once

#include "tv/intent.h"

#include <string>

namespace cx {
namespace tv {

// "12:05 AM" style in 12-hour format (hour 0 shows as 12, AM for 0 to 11),
// else "00:05" style; hour 0 to 23, minute 0 to 59.
std::string clockTextFor(int hour, int minute, bool twelveHour);
// What names the intent on the keyboard ("Enter", "Shift+Tab"...); empty
// for intents no single key makes.
std::string keyboardGlyph(Intent intent);
// A pad names the intent by the button its navigation profile binds to it
// (the directions are all "D-pad"; the rest have no glyph on a pad).
bool padGlyphIsButton(Intent intent);
// "RetroAchievements: <user>", with " · Hardcore" while hardcore is wanted.
std::string raStatusLine(const std::string &user, bool hardcoreWanted);
// "Hardcore" while the game runs in hardcore; "Softcore (hardcore is
// paused: <reason>)" while it is wanted but a core option pauses it; else
// "Softcore".
std::string achModeText(bool hardcoreRunning, bool hardcoreWanted, const std::string &pauseReason);
// A menu label without its trailing "...", then "…", then spaces.
std::string toolRowLabel(const std::string &menuLabel);

}  // namespace tv
}  // namespace cx
