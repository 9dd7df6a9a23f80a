// The shell's event routing: while TV mode owns input, keys become typed
// characters for the screen in front or navigation input, pad buttons,
// triggers and the left stick become navigation input through the host's
// mapping of each pad, and the mouse marks the pad as no longer in use.
// Events TV mode does not take go on to the rest of the application.
#include "tv/shell.h"

#include "tv/tv_mode.h"

#include <SDL3/SDL_keyboard.h>
#include <imgui.h>

#include <cstdlib>

namespace cx {
namespace tv {

namespace {

// Stick and trigger travel that counts as the pad being used.
constexpr int kPadActiveTravel = 8000;

bool imguiWantsText()
{
    return ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
}

// Intents a pad mapping may give that TV navigation leaves alone: none,
// search, and the long confirm only NavInput itself makes.
bool ignoredPadIntent(Intent intent)
{
    return intent == Intent::None || intent == Intent::Search || intent == Intent::LongConfirm;
}

// The character a key offers to a screen: letters in lower case (the key,
// not Shift, decides), digits, and Backspace as 8; 0 for any other key.
char offeredChar(const SDL_KeyboardEvent &key)
{
    const SDL_Keycode code = key.key;
    if (code >= 'a' && code <= 'z')
        return (char)code;
    if (code >= 'A' && code <= 'Z')
        return (char)(code - 'A' + 'a');
    if (code >= '0' && code <= '9')
        return (char)code;
    if (key.scancode == SDL_SCANCODE_BACKSPACE)
        return 8;
    return 0;
}

}  // namespace

bool Shell::offerKey(Screen *screen, const SDL_KeyboardEvent &key)
{
    const char c = offeredChar(key);
    return screen && c != 0 && screen->typed(c);
}

bool Shell::keyEvent(const SDL_KeyboardEvent &key, uint64_t nowMs)
{
    const bool shift = (key.mod & SDL_KMOD_SHIFT) != 0;
    if (key.down) {
        if (key.mod & (SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI))
            return false;
        if (!menuOpen) {
            if (imguiWantsText())
                return false;
            // Escape at Home's root is the App's (it may leave full screen).
            if (key.scancode == SDL_SCANCODE_ESCAPE && backAtRoot())
                return false;
            if (offerKey(top(), key))
                return true;
        } else if (menuScreen && !host.desktopWindowOpen() && !imguiWantsText()) {
            if (offerKey(menuScreen.get(), key))
                return true;
        }
    }
    const bool mapped = intentForKey(key.scancode, shift) != Intent::None;
    // NavInput repeats held directions itself.
    if (key.repeat)
        return mapped;
    if (!mapped)
        return false;
    input.key(key.scancode, key.down, shift, nowMs);
    return key.down;
}

bool Shell::axisEvent(const SDL_GamepadAxisEvent &axis, uint64_t nowMs)
{
    const bool travel = std::abs((int)axis.value) >= kPadActiveTravel;
    if (axis.axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis.axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) {
        const Intent mapped = host.padTriggerIntent(axis.which, axis.axis);
        if (ignoredPadIntent(mapped))
            return false;
        if (travel)
            padActive = true;
        input.padTrigger(axis.which, axis.axis, mapped, axis.value, nowMs);
        return true;
    }
    if (axis.axis == SDL_GAMEPAD_AXIS_LEFTX || axis.axis == SDL_GAMEPAD_AXIS_LEFTY) {
        if (travel)
            padActive = true;
        input.padAxis(axis.axis, axis.value, nowMs);
        return true;
    }
    return false;
}

bool Shell::buttonEvent(const SDL_GamepadButtonEvent &button, uint64_t nowMs)
{
    const Intent mapped = host.padIntent(button.which, button.button);
    if (ignoredPadIntent(mapped) || (mapped == Intent::Start && menuOpen))
        return false;
    if (button.down)
        padActive = true;
    input.padIntent(button.which, button.button, mapped, button.down, nowMs);
    return button.down;
}

bool Shell::handleEvent(const SDL_Event &event, uint64_t nowMs)
{
    if (inputOwner(host.tvActive(), host.gameLoaded(), menuOpen) != OwnerTv)
        return false;
    if (!menuOpen && host.desktopWindowOpen())
        return false;
    switch (event.type) {
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        input.reset();
        return false;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        return keyEvent(event.key, nowMs);
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        padActive = false;
        return false;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        return axisEvent(event.gaxis, nowMs);
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
        return buttonEvent(event.gbutton, nowMs);
    case SDL_EVENT_GAMEPAD_REMOVED:
        input.forgetPad(event.gdevice.which);
        input.padAxis(SDL_GAMEPAD_AXIS_LEFTX, 0, nowMs);
        input.padAxis(SDL_GAMEPAD_AXIS_LEFTY, 0, nowMs);
        return false;
    default:
        return false;
    }
}

}  // namespace tv
}  // namespace cx
