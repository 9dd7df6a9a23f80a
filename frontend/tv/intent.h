// Navigation intents: the device-independent commands (up, confirm, next
// tab ...) that drive TV mode and the desktop's gamepad navigation, and the
// fixed mappings from keyboard scancodes and gamepad buttons to them.
#pragma once

#include <cstdint>

namespace cx {
namespace tv {

// 1 to 4 are the directions, the only intents that auto-repeat; 5 to 14 can
// be remapped per gamepad model; 15 is made only by NavInput itself.
enum class Intent : int32_t {
    None = 0,
    Up = 1,
    Down = 2,
    Left = 3,
    Right = 4,
    Confirm = 5,
    Back = 6,
    TileMenu = 7,
    Favorite = 8,
    Start = 9,
    TabPrev = 10,
    TabNext = 11,
    PagePrev = 12,
    PageNext = 13,
    Search = 14,
    LongConfirm = 15,
};

inline bool isDirection(Intent intent)
{
    return intent >= Intent::Up && intent <= Intent::Right;
}

// Return and keypad Enter confirm, Escape and Backspace go back, Tab is the
// next tab (the previous one with Shift), Page Up and Page Down page, the
// arrows move; None for any other scancode.
Intent intentForKey(int scancode, bool shift);
// The default intent of an SDL gamepad button; None for buttons without one
// and for numbers outside 0 to 14.
Intent intentForButton(int button);
// The trigger that pages by default: "LT"/"RT", or "L2"/"R2" on a
// PlayStation pad; the empty text for other intents.
const char *triggerLabel(Intent intent, bool playStation);

}  // namespace tv
}  // namespace cx
