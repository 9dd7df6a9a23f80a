/*
 * Fixed default mappings from SDL keyboard scancodes and SDL gamepad buttons to navigation
 * intents, plus the label of the trigger that pages. Each function is a pure switch; inputs
 * without a mapping give None or the empty text.
 */
#include "tv/intent.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_scancode.h>

namespace cx {
namespace tv {

Intent intentForKey(int scancode, bool shift)
{
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return Intent::Confirm;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE:
        return Intent::Back;
    case SDL_SCANCODE_TAB:
        // Shift matters only for Tab; e.g. Shift+Return still confirms.
        return shift ? Intent::TabPrev : Intent::TabNext;
    case SDL_SCANCODE_PAGEUP:
        return Intent::PagePrev;
    case SDL_SCANCODE_PAGEDOWN:
        return Intent::PageNext;
    case SDL_SCANCODE_RIGHT:
        return Intent::Right;
    case SDL_SCANCODE_LEFT:
        return Intent::Left;
    case SDL_SCANCODE_DOWN:
        return Intent::Down;
    case SDL_SCANCODE_UP:
        return Intent::Up;
    default:
        return Intent::None;
    }
}

Intent intentForButton(int button)
{
    switch (button) {
    // SDL names face buttons by position, so South is the bottom face button on every pad model.
    case SDL_GAMEPAD_BUTTON_SOUTH:
        return Intent::Confirm;
    case SDL_GAMEPAD_BUTTON_EAST:
        return Intent::Back;
    case SDL_GAMEPAD_BUTTON_WEST:
        return Intent::TileMenu;
    case SDL_GAMEPAD_BUTTON_NORTH:
        return Intent::Favorite;
    case SDL_GAMEPAD_BUTTON_START:
        return Intent::Start;
    case SDL_GAMEPAD_BUTTON_LEFT_SHOULDER:
        return Intent::TabPrev;
    case SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER:
        return Intent::TabNext;
    case SDL_GAMEPAD_BUTTON_DPAD_UP:
        return Intent::Up;
    case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
        return Intent::Down;
    case SDL_GAMEPAD_BUTTON_DPAD_LEFT:
        return Intent::Left;
    case SDL_GAMEPAD_BUTTON_DPAD_RIGHT:
        return Intent::Right;
    default:  // Back, Guide, the stick presses and everything above 14
        return Intent::None;
    }
}

// Returns string literals, so the pointer stays valid for the program's life and needs no freeing.
const char *triggerLabel(Intent intent, bool playStation)
{
    if (intent == Intent::PagePrev)
        return playStation ? "L2" : "LT";
    if (intent == Intent::PageNext)
        return playStation ? "R2" : "RT";
    return "";
}

}  // namespace tv
}  // namespace cx
