// The TV host's short rules: each answer or action is one read or one call
// of the application.
#include "tv/app_host.h"

#include "input/cheatsheet.h"
#include "input/tv_more_settings.h"
#include "library/library.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

// The TV slot list always has exactly this many entries, slots 0 to 9.
constexpr int kTvSlotCount = 10;

}  // namespace

double AppHost::now() const
{
    return app.now();
}

bool AppHost::gameLoaded() const
{
    return hostGameLoaded(app.host);
}

bool AppHost::menuPause(std::string &why)
{
    return app.menuPause(why);
}

void AppHost::menuResume()
{
    app.menuResume();
}

bool AppHost::netplayActive() const
{
    // Any nonzero netplay role counts as active.
    return app.netplay.role.load() != 0;
}

bool AppHost::menuRunsOn() const
{
    // Reports the App's menuRefused flag as it stands.
    return app.menuRefused;
}

bool AppHost::canLoadState() const
{
    // Loading states follows hardcore mode. With a game loaded, loading is refused while hardcore
    // is active. Without one, it is refused when the next game would start in hardcore.
    if (gameLoaded())
        return !app.achievements.hardcoreActive();
    return !app.achievements.hardcoreNextGame();
}

std::vector<SlotInfo> AppHost::slots()
{
    // Slots without a file keep their number and default fields, so the list's length and order
    // never depend on which slots exist.
    std::vector<SlotInfo> out(kTvSlotCount);
    for (int slot = 0; slot < kTvSlotCount; slot++) {
        SlotInfo &info = out[(size_t)slot];
        info.slot = slot;
        if (!app.slotExists(slot))
            continue;
        info.exists = true;
        info.time = app.slotTime(slot);
        // A slot whose thumbnail cannot be read still counts as existing, with no texture.
        if (const SlotThumb *thumb = app.slotThumb(slot)) {
            info.thumb = thumb->texture;
            info.thumbW = thumb->width;
            info.thumbH = thumb->height;
        }
    }
    return out;
}

bool AppHost::saveState(int slot)
{
    if (!app.saveState(slot, false, EmuThread::GiveUp()))
        return false;
    // The current slot moves only when the save reported success, and likewise for loads below.
    app.currentSlot = slot;
    return true;
}

bool AppHost::loadState(int slot)
{
    if (!app.loadState(slot))
        return false;
    app.currentSlot = slot;
    return true;
}

bool AppHost::reset()
{
    return app.reset();
}

void AppHost::closeGame()
{
    app.closeContent();
}

void AppHost::showControlsOverlay()
{
    ControlsOverlayState &sheet = app.input.overlayState;
    // Toggling only when hidden means a call never hides a sheet that is already up.
    if (!sheet.shown)
        overlayEvent(sheet, OverlayEvent::Toggle);
    // Clearing the auto-show flag and the hide time keeps the sheet from timing out on its own.
    sheet.autoShown = false;
    sheet.hideTime = 0.0;
}

void AppHost::armReleaseGuard()
{
    app.input.armReleaseGuard();
}

void AppHost::clearHolds()
{
    app.input.clearHolds();
}

void AppHost::toast(const std::string &text)
{
    app.toast(text, 2.5, 2);
}

Intent AppHost::padIntent(unsigned pad, int button) const
{
    return app.input.navProfile((SDL_JoystickID)pad).intentForButton(button);
}

Intent AppHost::padTriggerIntent(unsigned pad, int axis) const
{
    return app.input.navProfile((SDL_JoystickID)pad).intentForTrigger(axis);
}

bool AppHost::tvActive() const
{
    return app.tvMode.isOn();
}

bool AppHost::tvAvailable() const
{
    return app.settings.tvSetting != TvSetting::Off;
}

void AppHost::setTvActive(bool on)
{
    // Toggles only on a change, since TV mode exposes a toggle and not a setter.
    if (on != tvActive())
        app.tvMode.toggle();
}

bool AppHost::desktopWindowOpen() const
{
    return app.desktopWindowOpen();
}

bool AppHost::libraryScanning() const
{
    return app.library.scanning.load();
}

bool AppHost::hasGames() const
{
    for (const lib::Entry &entry : app.library.entries)
        if (entry.section != lib::Bios)
            return true;
    return false;
}

void AppHost::openMoreSettings()
{
    tvMoreSettingsOpen(app);
}

void AppHost::noteInput(const SDL_Event &event)
{
    // How far an axis must move before it counts as the pad being used: a
    // resting stick's drift must not make it the pad whose buttons are shown.
    constexpr int32_t kUseTravel = 16000;
    switch (event.type) {
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        app.input.lastPadId = event.gbutton.which;
        lastInputPad = true;
        break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        // A move to exactly ±16000 still counts as drift.
        if (event.gaxis.value > kUseTravel || event.gaxis.value < -kUseTravel) {
            app.input.lastPadId = event.gaxis.which;
            lastInputPad = true;
        }
        break;
    case SDL_EVENT_KEY_DOWN:
        lastInputPad = false;
        break;
    default:
        break;
    }
}

}  // namespace tv
}  // namespace cx
