/*
 * Parses and names the TV setting, picks who receives input, and runs TvMode's state machine.
 * Within these methods every change of on and cause goes through turnOn or turnOff, and both zero
 * mouseTravel, which keeps the header's invariant. The event handlers act on setting,
 * autoFullscreen and autoController as configure last copied them. Full screen and pad presses can
 * turn the mode on, while unclaimed mouse travel and printable keys end it only through
 * desktopInputEnds.
 */
#include "tv/tv_mode.h"

#include <cmath>
#include <cstring>

namespace cx {
namespace tv {

namespace {

// How far the mouse must travel before a TV mode started by a gamepad gives
// way: a nudged desk or a settling mouse must not end it.
constexpr float kMouseTravelOff = 32.0f;

}  // namespace

TvSetting defaultSetting(const char *text)
{
    if (!text)
        return TvSetting::Auto;
    if (std::strcmp(text, "off") == 0)
        return TvSetting::Off;
    if (std::strcmp(text, "manual") == 0)
        return TvSetting::Manual;
    return TvSetting::Auto;
}

bool settingFromKey(const std::string &text, TvSetting &setting)
{
    if (text == "off")
        setting = TvSetting::Off;
    else if (text == "manual")
        setting = TvSetting::Manual;
    else if (text == "auto")
        setting = TvSetting::Auto;
    else
        return false;
    return true;
}

const char *settingKey(TvSetting setting)
{
    switch (setting) {
    case TvSetting::Off:
        return "off";
    case TvSetting::Auto:
        return "auto";
    default:
        return "manual";
    }
}

int inputOwner(bool tvActive, bool gameLoaded, bool menuOpen)
{
    if (menuOpen)
        return OwnerTv;
    if (gameLoaded)
        return OwnerGame;
    return tvActive ? OwnerTv : OwnerDesktop;
}

void TvMode::turnOn(Cause why)
{
    on = true;
    cause = why;
    mouseTravel = 0.0f;
}

void TvMode::turnOff()
{
    on = false;
    cause = Cause::None;
    mouseTravel = 0.0f;
}

void TvMode::configure(const TvConfig &config, bool isFullscreen)
{
    setting = config.setting;
    autoFullscreen = config.autoFullscreen;
    autoController = config.autoController;
    fullscreen = isFullscreen;
    // Resetting first drops the old cause, so a new configuration starts on only through the
    // full-screen rule.
    turnOff();
    if (fullscreenHolds())
        turnOn(Cause::Fullscreen);
}

bool TvMode::toggle()
{
    if (setting == TvSetting::Off)
        return false;
    if (on)
        turnOff();
    else
        turnOn(Cause::Manual);
    return true;
}

bool TvMode::setOn(bool want)
{
    if (setting == TvSetting::Off)
        return false;
    if (!want) {
        if (on)
            turnOff();
    } else if (cause != Cause::Manual) {
        turnOn(Cause::Manual);
    }
    return true;
}

void TvMode::onFullscreen(bool isFullscreen)
{
    fullscreen = isFullscreen;
    if (setting != TvSetting::Auto || !autoFullscreen)
        return;
    if (isFullscreen && !on)
        turnOn(Cause::Fullscreen);
    else if (!isFullscreen && on)
        turnOff();
}

void TvMode::onPadPress(bool press)
{
    if (!press || setting != TvSetting::Auto || !autoController)
        return;
    if (!on)
        turnOn(Cause::Pad);
    else if (cause == Cause::Pad)
        mouseTravel = 0.0f;
}

void TvMode::onMouseMove(float dx, float dy)
{
    if (!desktopInputEnds())
        return;
    // Travel sums the length of each step, not the net offset: ten moves of (3, 4) add up to 50,
    // past 32, even when they go back and forth.
    mouseTravel += std::hypot(dx, dy);
    if (mouseTravel > kMouseTravelOff)
        turnOff();
}

void TvMode::onNonNavKey()
{
    if (desktopInputEnds())
        turnOff();
}

bool TvMode::fullscreenHolds() const
{
    return setting == TvSetting::Auto && autoFullscreen && fullscreen;
}

bool TvMode::desktopInputEnds() const
{
    // A pad-started mode keeps the cause Pad after full screen arrives, so from then on
    // fullscreenHolds pins it.
    return setting == TvSetting::Auto && cause == Cause::Pad && !fullscreenHolds();
}

}  // namespace tv
}  // namespace cx
