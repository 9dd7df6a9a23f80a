// Applying the input settings to the running application: the port devices
// told to the core (with the held core options and the player routes kept in
// step), the per-frame input step (TV-menu requests, holds, mouse capture,
// the controls overlay's toggle and timer), what the controls overlay does
// at game start, and the settings row of the pad filter.
//
// Each step works through a small host interface so that it can run against
// stand-ins; the functions taking the application adapt it.
#pragma once

#include <SDL3/SDL_video.h>

#include "input/devices.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class App;
class Config;
class InputManager;

// What the port-device step needs of the core host.
class PortDeviceHost
{
public:
    virtual ~PortDeviceHost() = default;
    // The core host asks its lock callback again for every held option.
    virtual void refreshLocks() = 0;
    virtual void setControllerDevice(unsigned port, unsigned device) = 0;
};

// Tells the core each port's device for the input manager's current game (a
// stored device that is negative, missing or not offered by its port plays
// as the standard joypad), stores into `pro` whether each port holds the Pro
// Controller, has the held options re-evaluated before the devices are sent,
// then gives the input manager the port kinds and routes.
void applyPortDevicesWith(InputManager &input, const Config &config, std::atomic<bool> *pro, PortDeviceHost &host);
// The process's core host as a PortDeviceHost.
class CoreHostPortDevices : public PortDeviceHost
{
public:
    void refreshLocks() override;
    void setControllerDevice(unsigned port, unsigned device) override;
};
void applyPortDevices(App &app);

// What the per-frame input step needs of the application, the TV shell and
// TV mode.
class InputStepHost
{
public:
    virtual ~InputStepHost() = default;
    virtual bool contentLoaded() const = 0;
    virtual bool paused() const = 0;
    virtual bool debuggerHalted() const = 0;
    virtual double now() const = 0;
    virtual SDL_Window *window() const = 0;
    virtual bool desktopWindowOpen() const = 0;
    virtual void closeLibraryWindow() = 0;
    virtual void toast(const std::string &text, double seconds, int kind) = 0;
    // The TV shell.
    virtual bool tvMenuOpen() const = 0;
    virtual void toggleTvMenu() = 0;
    virtual void closeTvMenu() = 0;
    virtual void noteCapture(bool capturing) = 0;
    virtual void shellFrame(uint64_t nowMs) = 0;
    // TV mode.
    virtual bool tvModeOn() const = 0;
    virtual void toggleTvMode() = 0;
    // The desktop gamepad navigation and the settings window inside TV mode.
    virtual void deskPadFrame(uint64_t nowMs) = 0;
    virtual void tvMoreSettingsFrame(uint64_t nowMs) = 0;
};

// The TV half of the input step: a TV-menu request toggles the menu with a
// game, TV mode without (dropped during a capture); TV mode turning on
// closes the library window; a menu left open without a game closes; the
// shell, desktop navigation and TV settings frames run; holds tick.
void tvInputFrame(InputStepHost &host, InputManager &input, uint64_t nowMs);
void tvInputFrame(App &app, uint64_t nowMs);
// The whole input step, once per UI frame (and per frame while the debugger
// holds the game): the TV half, the mouse capture, the help request and the
// overlay timer. True when an automatic overlay showing ended.
bool inputFrame(InputStepHost &host, InputManager &input);
bool inputFrame(App &app);

// At game start: shows the controls overlay, remembers the pad model, or
// gives the one hint of the run, as the auto-show rule decides. Does not save
// the settings.
void controlsOverlayOnLoad(InputStepHost &host, InputManager &input, Config &config);
void controlsOverlayOnLoad(App &app);

// The settings row of the devices panel that picks this window's
// controllers (the overlay's rows are in cheatsheet_ui.h).
void drawPadFilter(App &app);
// The filter row's texts: the combo's preview for filter n with these
// connected pad names, and the caption for the instance (0 or less is 1).
std::string padFilterPreview(int32_t n, const std::vector<std::string> &names);
std::string padFilterCaption(int32_t instance);
// The stored text of a pick: "none", the digit 1 to 9, else "all".
std::string padFilterValue(int32_t pick);

// ---------------------------------------------------------------------------
// The "Devices & players" tab (devices_ui_panel.cpp): port devices, who
// plays each player slot, and the device tuning, for every game or the
// loaded one. Every change is saved, re-resolved and applied to the core at
// once.

namespace devicesui {

// One entry of a port's device list.
struct Choice {
    std::string label;
    uint32_t id = 0;
};

// A port's list: the core's own types when it declared some (pass them only
// while a game is loaded), else the built-in kinds the port offers; the Pro
// Controller is put right after the last standard joypad entry (or first)
// whenever the port offers it.
std::vector<Choice> portChoices(unsigned port, const std::vector<Choice> &coreTypes);
// The port combo's preview: the label of the current id (the first label
// when none matches, "Standard Joypad" for an empty list), after
// "(same as everywhere) " in the game scope while the game leaves the port.
std::string portPreview(const std::vector<Choice> &choices, int current, bool gameScope, bool gameDefines);

// Who plays a slot now: "keyboard" / "nobody" without a pad, else the pad's
// name ("nobody" past the list) with " + keyboard" when it shares the slot.
std::string slotNowText(const SlotAssignment &routes, unsigned slot, const std::vector<std::string> &padNames);
// "(same as everywhere) " (game scope, slot not defined there), the source
// ("Automatic", "Nobody", "Keyboard", "Gamepad: " + 8 GUID characters),
// "  ->  " and who plays it now.
std::string slotPreview(const SlotSource &source, bool gameScope, bool gameDefines, const std::string &now);

// One item of a slot's list.
struct SlotItem {
    std::string label;
    SlotSource source;
};
// A connected pad as the slot list sees it.
struct SlotPad {
    std::string name;
    std::string guid;
    int32_t guidOrdinal = 0; // connected pads of the same GUID before it
};
// "Automatic (next free controller)", "Keyboard", "Nobody", then each pad
// by name, the second of a model with " #2" and so on.
std::vector<SlotItem> slotItems(const std::vector<SlotPad> &pads);

// The width of the port and slot combos and of the tuning rows for the
// available width and font size.
float choiceWidth(float avail, float fontSize);
float tuningWidth(float avail, float fontSize);
// The stored texts of the tuning rows.
std::string speedText(float value);
// The "Mouse drives" item (0 Automatic, 1 port 1, 2 port 2) as stored: -1, 0, 1.
std::string mouseDrivesText(int item);
// The mouse hint applies to the mice and the rotary, not the light gun.
bool mouseHintFor(DevKind mouseKind);
// "Player 2" when the keyboard plays port 2, else "Player 1".
const char *keyboardDefaultPlayer(bool haveStore, int keyboardPort);

}  // namespace devicesui

void drawDevicesPanel(App &app);
// The "Everywhere / This game only" choice of the Devices and the bindings
// tabs: scope falls back to 0 (everywhere) without a game, whose choice is
// then disabled; with one, a muted line of gameFormat with the content id.
void drawScopeChoice(int &scope, const std::string &contentId, const char *gameFormat);

}  // namespace cx
