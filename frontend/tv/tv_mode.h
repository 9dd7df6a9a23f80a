// Whether TV mode is on and why: the setting (off, by hand, automatic) with
// its text form for the settings file, the state machine that turns TV mode
// on at full screen or a gamepad press and off again when the mouse or the
// keyboard is picked up, and who receives input. Plain values: nothing here
// reads a clock, a window or a device.
#pragma once

#include <cstdint>
#include <string>

namespace cx {
namespace tv {

enum class TvSetting : int32_t { Off = 0, Manual = 1, Auto = 2 };

// What TvMode::configure takes.
struct TvConfig {
    TvSetting setting = TvSetting::Manual;
    bool autoFullscreen = true; // in Auto, turn on when the window goes full screen
    bool autoController = true; // in Auto, turn on at a gamepad press
};

// The setting of a built-in default text: "off", "manual"; Auto for any
// other text and for a null pointer.
TvSetting defaultSetting(const char *text);
// For exactly "off", "manual" or "auto" sets the setting and returns true;
// false for any other text, leaving it unchanged.
bool settingFromKey(const std::string &text, TvSetting &setting);
// "off", "auto", and "manual" for any other value.
const char *settingKey(TvSetting setting);

// Who receives input.
enum InputOwner : int32_t { OwnerDesktop = 0, OwnerGame = 1, OwnerTv = 2 };
// The TV layer while the in-game menu is open; else the game while one is
// loaded; else the TV layer while TV mode is active; else the desktop.
int inputOwner(bool tvActive, bool gameLoaded, bool menuOpen);

// TV mode's state. Invariant: `on` is false exactly when `cause` is None,
// and every change of either sets `mouseTravel` to 0.
class TvMode
{
public:
    enum class Cause : int32_t { None = 0, Manual = 1, Fullscreen = 2, Pad = 3 };

    void turnOn(Cause why);
    void turnOff();
    // Takes the setting and its switches and starts from off; in Auto with
    // autoFullscreen a full-screen window turns TV mode on at once.
    void configure(const TvConfig &config, bool isFullscreen);
    // Off when on, on by hand when off; refused (false) with the setting Off.
    bool toggle();
    // A request by hand: it takes over an automatic cause. Refused (false)
    // with the setting Off.
    bool setOn(bool want);
    // The window entered or left full screen.
    void onFullscreen(bool isFullscreen);
    // A gamepad press that maps to a navigation intent.
    void onPadPress(bool press);
    // Mouse motion that TV mode's screens did not take: more than 32 px of
    // it ends a TV mode that a gamepad started.
    void onMouseMove(float dx, float dy);
    // A printable key that TV mode's screens did not take: ends a TV mode
    // that a gamepad started.
    void onNonNavKey();
    bool isOn() const { return on; }

    TvSetting setting = TvSetting::Manual;
    bool autoFullscreen = true;
    bool autoController = true;
    bool on = false;
    Cause cause = Cause::None;
    bool fullscreen = false;  // as last reported
    float mouseTravel = 0.0f; // pixels since a gamepad turned TV mode on

private:
    // In Auto with autoFullscreen a full-screen window keeps TV mode on
    // whatever the mouse and keyboard do.
    bool fullscreenHolds() const;
    // The mouse and printable keys end TV mode only when a pad started it
    // in Auto.
    bool desktopInputEnds() const;
};

}  // namespace tv
}  // namespace cx
