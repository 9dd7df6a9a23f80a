// Input: the manager that reads keyboards, mice and gamepads into the state
// the core queries (core_input.h, with the hand-over of that state to the
// emulation thread), and the desktop's gamepad navigation. The controls and
// the text of bindings are in remap.h, the built-in profiles and their
// evaluation in profile.h, the user's binding layers in binding_store.h,
// port devices, player slots, device tuning and the held core options in
// devices.h, pad families and menu-navigation maps in pad_profile.h, the
// controls overlay's state in cheatsheet.h.
//
// The manager opens the gamepads this window uses and keeps every device's
// resolved profiles, the hold arbiter and release guard, the keypad overlay
// and the overlay state. It captures bindings (the next key, button or clear
// axis movement; input_capture.cpp), reacts to single SDL events and
// captures the mouse for the console's mice (input_events.cpp). The poll
// that routes devices into the core's input comes with its own step: until
// then poll only clears the frame.
#pragma once

#include "input/binding_store.h"
#include "input/cheatsheet.h"
#include "input/core_input.h"
#include "input/devices.h"
#include "input/hold_arbiter.h"
#include "input/pad_profile.h"
#include "input/profile.h"
#include "input/remap.h"
#include "input/router.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_video.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cx {

class App;
class Config;

// Waits for the next suitable input while a binding is being captured: a key
// for the keyboard, a pad button or a clear stick or trigger movement for
// pads. Escape always cancels, so it can never be bound. Axis movements
// count from where each axis rested when the capture began, so a trigger
// resting half-pressed or a stick being held does not bind by itself.
struct BindCapture {
    struct Baseline {
        uint32_t padId = 0;  // SDL joystick instance id
        int32_t axis = 0;    // SDL gamepad axis 0..5
        int16_t value = 0;
    };

    // A stick (axes 0-3) must move this far from its baseline, a trigger
    // (4, 5) the smaller distance.
    static constexpr int32_t kStickTravel = 20000;
    static constexpr int32_t kTriggerTravel = 12000;

    bool active = false;
    // Keyboard captures keys, Pad buttons and axes; any other value nothing
    // (only Escape ends such a capture).
    DeviceClass deviceClass = DeviceClass::Keyboard;
    std::vector<Baseline> baselines;

    void begin(DeviceClass cls);
    // Updates the entry of that pad and axis or adds one.
    void setBaseline(uint32_t padId, int32_t axis, int16_t value);
    // 0: the event did not end the capture; 1: `out` holds the captured
    // binding and the capture ended; 2: Escape cancelled it (`out` untouched).
    int feed(const SDL_Event &event, Binding &out);
};

// The input hub, one per application, built with the member defaults below.
// UI thread only, except setContent (and the re-resolve it makes), which the
// content steps call on the emulation thread while the UI thread waits; there
// is no lock.
class InputManager
{
public:
    // One open gamepad.
    struct Pad {
        // Owned: closed with SDL_CloseGamepad by setPadFilter, shutdown and
        // the removal of the pad, never by the manager's destructor (SDL may
        // be gone by then).
        SDL_Gamepad *handle = nullptr;
        // The hold arbiter's and release guard's device id (the keyboard is 0).
        SDL_JoystickID id = 0;
        std::string guid;      // 32 hexadecimal digits
        Profile profile;       // for a standard port
        Profile proProfile;    // for a port that plays the Pro Controller
        NavProfile navigation; // the model's menu-navigation map
        bool hasShare = false; // a Share / Capture button (misc1)
    };

    // The outcome of the last change of a navigation binding, shown by the
    // controls tab, which clears `valid` once it has shown it.
    struct NavEdit {
        bool valid = false;
        std::string guid;
        tv::Intent intent = tv::Intent::None;
        // The intent that gave up this binding and took the changed one's
        // previous binding; None without a swap.
        tv::Intent swappedWith = tv::Intent::None;
        Binding binding;
        int32_t result = 0; // 0 stored (or already so), 1 stored with a swap, 2 refused
    };

    // The description of one open pad.
    struct PadInfo {
        std::string name;       // "Gamepad" when SDL gives none
        std::string guid;
        bool hasShare = false;
        int32_t index = 0;       // position among the open pads
        int32_t guidOrdinal = 0; // open pads before it with the same GUID: the n of "pad:<GUID>#<n>"
        int32_t slot = -1;       // the first player slot it feeds, -1 none
        PadFamily family = PadFamily::Xbox;
        NavProfile navigation;
    };

    bool stickDpad = true;          // the left stick also drives the d-pad
    bool uiWantsKeyboard = false;   // the interface has the keyboard this frame
    // Shows a text as an on-screen notice; may be empty.
    std::function<void(const std::string &)> toast;
    KeypadOverlay keypadOverlay;
    ControlsOverlayState overlayState;
    // "Press F3 for the controls" was shown this run (at most once).
    bool overlayHintGiven = false;
    // TV mode was on at the previous input step.
    bool tvWasOn = false;
    bool lastInputPad = false;      // the latest press came from a gamepad
    // Which connected gamepads this window uses: -1 all, 0 none, n the n-th
    // (1-based, in SDL's order).
    int32_t padFilter = -1;
    SDL_JoystickID lastPadId = 0;   // the gamepad that gave the latest input
    // The open gamepads in the order they were opened (pads() describes them).
    std::vector<Pad> openPads;
    std::vector<HostSource> padSources; // the last poll's, kept to reuse its storage
    CoreInput coreInput;            // this frame's input for the core, rebuilt by poll
    Router router;                  // mouse remainders and light-gun aim, kept across frames
    Config *config = nullptr;       // not owned; set by init
    std::unique_ptr<BindingStore> store; // absent until init
    std::string contentId;          // keys the per-game layers and tuning; empty for no game
    Profile keyboardProfile;
    // Binding capture and its target: a control in a binding layer, or with
    // captureCtl 51 (none) and navCapture a pad model's navigation intent.
    BindCapture capture;
    LayerId captureLayer{std::string(), DeviceClass::Pad, std::string()};
    Ctl captureCtl = (Ctl)kCtlCount;
    bool captureAppend = false;     // add to the control's list instead of replacing it
    bool captureHold = false;       // a captured key or button becomes a hold binding
    bool navCapture = false;
    std::string navGuid;
    tv::Intent navIntent = tv::Intent::None;
    NavEdit lastNavEdit;
    // The Input tabs' choices, kept as long as the manager: the scope of the
    // Devices tab and of the bindings tab (0 everywhere, 1 this game) and the
    // device whose bindings are shown.
    int32_t devicesScope = 0;
    int32_t controlsScope = 0;
    int32_t controlsDevice = 0;
    std::array<DevKind, kConsolePortCount> portKinds{DevKind::Pad, DevKind::Pad};
    DeviceSettings deviceSettings;
    // Per player slot, the position in openPads of the pad that feeds it and
    // whether the keyboard does.
    SlotAssignment routes{{-1, -1, -1, -1, -1, -1, -1, -1}, {}};
    PicRect pictureRect;            // where the game picture is drawn, window coordinates
    bool helpRequested = false;
    bool tvMenuRequested = false;
    bool suspended = false;         // the in-game TV menu holds the game
    HoldArbiter holds;
    ReleaseGuard releaseGuard;
    // The mouse: capture flags, this frame's motion and the pointer.
    bool swallowClick = false;
    bool relativeMode = false;
    bool userReleased = false;
    bool uiWantsMouse = false;
    float relMotion[2] = {0.0f, 0.0f};
    float pointerPos[2] = {0.0f, 0.0f};
    bool mouseInWindow = false;
    bool windowFocused = false;
    // Where the keyboard's state is read (every scancode's down flag and
    // their count); replaceable so that a held key can be staged.
    const bool *(*keyboardState)(int *numkeys) = SDL_GetKeyboardState;
    // How the poll reads the modifier keys and the pointer; replaceable for
    // the same reason (a pushed event changes neither).
    SDL_Keymod (*modState)() = SDL_GetModState;
    SDL_MouseButtonFlags (*mouseState)(float *x, float *y) = SDL_GetMouseState;
    // How the window's focus is read and relative mouse mode switched;
    // replaceable so that focus and a refused switch can be staged.
    SDL_WindowFlags (*windowFlags)(SDL_Window *window) = SDL_GetWindowFlags;
    bool (*setRelativeMouseMode)(SDL_Window *window, bool enabled) = SDL_SetWindowRelativeMouseMode;
    // The failed-save notice was shown; it is shown once per run.
    bool saveFailNoticed = false;

    // Releases the members in reverse order; it closes no SDL gamepad (SDL
    // may be shut down already: the application calls shutdown first).
    ~InputManager();

    // Takes the settings store (kept, not owned) and the data directory
    // (ending in a separator): loads its "gamecontrollerdb.txt" when there is
    // one, then resolves every device's profiles.
    void init(Config &config, const std::string &dataDir);
    // Stores the content id and resolves every profile again.
    void setContent(const std::string &id);
    // Resolves the keyboard's and every open pad's profiles from the binding
    // store and hands their hold bindings to the hold arbiter. Nothing
    // before init.
    void reresolve();
    // Closes every open pad; holds and the release guard keep their entries.
    void shutdown();

    // -1 (or any negative) every connected pad, 0 none, n only the n-th:
    // closes the open pads and opens those the filter lets in.
    void setPadFilter(int32_t filter);
    bool padAllowed(SDL_JoystickID id) const;
    // Opens a gamepad and resolves its profiles; an open id or a pad that
    // fails to open changes nothing.
    void openPad(SDL_JoystickID id);
    std::vector<PadInfo> pads() const;
    std::vector<SDL_Gamepad *> padHandles() const;
    std::vector<std::string> gamepadNames() const;
    // Every gamepad SDL reports connected, in SDL's order.
    static std::vector<std::string> connectedPadNames();

    // Who plays each player slot, from the settings (all automatic before init).
    std::array<SlotSource, kPlayerSlotCount> slotConfig() const;
    // Whether a device plays a Pro Controller port: the keyboard (an empty
    // GUID) when either port is one; a pad with that GUID when it feeds
    // Player 1 or 2 and that player's port is one.
    bool proPortFor(const std::string &guid) const;
    void setPortKinds(DevKind port1, DevKind port2);
    // The kind of the port the host mouse drives; Pad (0) for none.
    DevKind mousePortKind() const;

    // Keeps whatever is held right now from the game until released, and
    // ends every hold in progress.
    void armReleaseGuard();
    // Clears the holds and a pending TV-menu request, then arms the release guard.
    void clearHolds();
    // Once per UI frame: live = a game takes input. A hold that fired
    // requests the TV menu.
    void tickHolds(uint64_t nowMs, bool live);

    // The navigation map of the open pad with that id; without one, a
    // default Xbox-layout map shared by every caller. A pad's map lives in
    // openPads: do not keep the reference across a change of the open pads.
    const NavProfile &navProfile(SDL_JoystickID id) const;
    // The name of the button that opens the TV menu on that pad (a hold
    // binding first); "" for an unknown pad or none bound.
    std::string tvMenuBindingText(SDL_JoystickID id) const;
    // The keyboard's TV-menu key (not a hold binding); "" for none.
    std::string tvMenuKeyText() const;

    // The core's input-state answer from this frame's input.
    int16_t state(unsigned port, unsigned device, unsigned index, unsigned id) const;
    // Rebuilds coreInput from every device (input_poll.cpp). frames: emulated
    // frames since the last poll (the keypad taps and hold taps advance by
    // them; 0 routes without ticking). Without allowKeyboard, or while Ctrl,
    // Alt or GUI is held, the keyboard gives nothing.
    void poll(bool allowKeyboard, uint32_t frames);
    // Who feeds each player slot now, from the open pads, the keyboard's
    // port, the Team Tap ports and the slot settings.
    void updateRoutes();
    // The Neuro agent's controls, always Player 1's, beside the user's own.
    void addAgentControls(ControlSet controls);
    // Every event first: press and release edges for the hold arbiter. A
    // lost focus clears the holds and a pending TV-menu request.
    void feedHoldEdges(const SDL_Event &event);
    // Binding capture, help and TV-menu requests, the controls overlay, the
    // mouse and pads coming and going. True when the manager consumed the
    // event.
    bool handleEvent(const SDL_Event &event);
    // Once per UI frame: captures the mouse exactly when a mouse or rotary
    // port is driven by it, the window has the focus, the game runs, no
    // interface window is open and the user has not released it. The window
    // may be null.
    void syncMouseCapture(SDL_Window *window, bool gameRunning, bool uiOpen, bool uiWantsMouseNow);
    // The libretro key code (RETROK) of a scancode; 0 when there is none.
    static uint32_t retroKey(SDL_Scancode scancode);
    // A binding is being captured: the next key, button or axis is taken.
    bool capturingBinding() const;

    // Captures a binding for a control of a layer: replacing the control's
    // list, or with append adding to it; with hold a key or button becomes
    // a hold binding. A capture already running restarts with this target.
    void beginCapture(const LayerId &layer, Ctl ctl, bool append, bool hold);
    // Starts a capture of that class for the target already stored.
    void startCapture(DeviceClass cls);
    // Captures a pad button or trigger for a pad model's navigation intent;
    // clears lastNavEdit.
    void beginNavCapture(const std::string &guid, tv::Intent intent);
    // Stores a captured binding in the capture's target, saves the settings
    // and resolves again. Without a binding store or a control nothing happens.
    void bindCaptured(const Binding &binding);
    // Binds a navigation intent for the model of the first open pad with the
    // GUID (every pad of the model follows), keeping clear of the buttons
    // that open the game's help and TV menu, and records the outcome in
    // lastNavEdit. Without a settings store or such a pad nothing happens.
    void applyNavBinding(const std::string &guid, tv::Intent intent, const Binding &binding);
    void bindNavCaptured(const Binding &binding);
    // Gives a remappable intent (5..14) its family default again.
    void resetNavBinding(const std::string &guid, tv::Intent intent);

    // Saves the settings after an input change. On failure the change still
    // acts until the program closes, and the first failure of the run tells
    // the user so. True when saved (or nothing needed saving).
    bool saveSettings();

private:
    // Hands the profile's hold bindings to the hold arbiter for the device.
    void syncHoldInputs(uint32_t device, const Profile &profile);
    void resolvePad(Pad &pad);
    void closePads();
    // The resting position of every open pad's axes, for the capture.
    void recordBaselines();
};


}  // namespace cx

#include "input/desktop_nav_app.h"
#include "input/devices_ui.h"
#include "input/tv_more_settings.h"
