// Input: the manager that reads keyboards, mice and gamepads into the state
// the core queries (core_input.h, with the hand-over of that state to the
// emulation thread), and the desktop's gamepad navigation. The controls and
// the text of bindings are in remap.h, the built-in profiles and their
// evaluation in profile.h, the user's binding layers in binding_store.h,
// port devices, player slots, device tuning and the held core options in
// devices.h, pad families and menu-navigation maps in pad_profile.h.
// The manager does not read devices through them yet, and the overlays are
// not in this build: no pad is read and no control is pressed by the user.
#pragma once

#include "input/cheatsheet.h"
#include "input/core_input.h"
#include "input/devices.h"
#include "input/hold_arbiter.h"
#include "input/pad_profile.h"
#include "input/remap.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_scancode.h>

#include <cstdint>
#include <functional>
#include <string>

namespace cx {

class App;
class Config;

class InputManager
{
public:
    std::function<void(const std::string &)> onMessage;
    bool stickDpad = true;       // the left stick also drives the d-pad
    bool imguiWantsKeyboard = false;
    HoldArbiter holds;
    CoreInput coreInput;         // this frame's input for the core, rebuilt by poll

    void init(Config &config, const std::string &dataDir);
    // -1 all pads, 0 none, N the N-th connected pad.
    void setPadFilter(int32_t filter);
    void shutdown();
    // The core's input-state answer from this frame's input.
    int16_t state(unsigned port, unsigned device, unsigned index, unsigned id) const;
    void poll(bool keyboardAllowed, uint32_t frames);
    // The Neuro agent's controls, always Player 1's, beside the user's own.
    void addAgentControls(ControlSet controls);
    void feedHoldEdges(const SDL_Event &event);
    // True when the manager consumed the event.
    bool handleEvent(const SDL_Event &event);
    // The libretro key code of a scancode; 0 when there is none.
    uint32_t retroKey(SDL_Scancode scancode) const;
    // The navigation map of the open pad with that id; without one, a
    // default Xbox-layout map shared by every caller.
    const NavProfile &navProfile(SDL_JoystickID id) const;
    // A binding is being captured: the next key, button or axis is taken.
    bool capturingBinding() const;
    void clearHolds();
    // The content id for per-game bindings; empty for no game.
    void setContent(const std::string &id);

    int32_t padFilter = -1;
    std::string contentId;
    // The TV in-game menu has the controller: the game gets no pad input.
    bool menuHoldsController = false;
    // Set at game start when the controls overlay shows by itself.
    ControlsOverlayState overlayState;
};

// Gamepad navigation of desktop windows.
class DesktopPad
{
public:
    bool active = false;
};

void inputFrame(App &app);
bool deskPadHandleEvent(App &app, const SDL_Event &event, uint64_t ticks);
void deskPadBeforeNewFrame(App &app);
bool deskPadActive(App &app);
bool tvMoreSettingsHandleEvent(App &app, const SDL_Event &event, uint64_t ticks);
void applyPortDevices(App &app);
void controlsOverlayOnLoad(App &app);
// The controls cheat sheet as plain text; empty while no bindings exist.
std::string controlsOverlayText(App &app);

}  // namespace cx
