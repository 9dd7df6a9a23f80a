/*
 * Turns SDL gamepad events into intents in the desktop pad's NavInput while deskPadActive holds.
 * Each frame the pending intents are drained either into the focus model, whose commands queue up
 * for the library window, or, while a pad-opened popup is up, into Dear ImGui key presses. Before
 * each Dear ImGui frame, that navigation is switched on only for such a popup or the live TV
 * settings window. When the active state, library visibility, tab or popup state changes between
 * frames, held input, queued commands, the scroll request and the stick are dropped.
 */
#include "input/desktop_nav_app.h"

#include "desktop/ui_windows.h"
#include "input/desktop_nav_ui.h"
#include "input/input.h"
#include "input/pad_profile.h"
#include "input/tv_more_settings.h"
#include "library/library_tabs.h"
#include "shell/app.h"
#include "shell/host_reads.h"
#include "tv/tv.h"

#include <imgui.h>

#include <cstdlib>

namespace cx {

namespace {

// A left stick must pass this to count as pad use (the input source itself
// presses a direction beyond 16000); a trigger presses at 8000.
constexpr int32_t kDeskPadStickUse = 15999;
// Both are compared with >, so a stick at 16000 or a trigger at 8000 already counts as use.
constexpr int32_t kDeskPadTriggerUse = 7999;

// The library window is shown, or the home screen shows the library.
bool deskPadLibraryOnScreen(App &app)
{
    // With homeLibrary set, the home screen counts only while no game is loaded.
    return app.library.visible || (app.settings.homeLibrary && !hostGameLoaded(app.host));
}

bool deskPadAnyPopupOpen()
{
    // Without a context no popup can be open; the empty id with the any-popup flags asks about
    // every popup at every level.
    return ImGui::GetCurrentContext() && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
}

// The first pad press of a run in which TV mode is entered by hand tells the
// user how to enter it; once stored, never again.
void deskPadTvHint(App &app, SDL_JoystickID pad)
{
    // tvHintGiven stops a repeat within the run even before the stored key is read back; the
    // stored key stops it in later runs.
    if (app.settings.tvSetting != tv::TvSetting::Manual || app.tvHintGiven ||
        appSettingOn(app, kTvHintShownKey))
        return;
    app.tvHintGiven = true;
    storeSettingValue(app.config, kTvHintShownKey, true);
    // Saved through the input settings when they have a config, else through the main config, so
    // the flag survives a restart.
    if (app.input.config)
        app.input.saveSettings();
    else
        app.config.save();
    app.toast(tv::firstUseHint(app.input.tvMenuBindingText(pad), app.input.tvMenuKeyText(), false), 6.0, 1);
}

void deskPadCountUse(DesktopPad &pad)
{
    // Pad use shows the focus ring; mouse motion or a click hides it again in deskPadHandleEvent.
    pad.activity++;
    pad.nav.focusVisible = true;
}

}  // namespace

bool deskPadActive(App &app)
{
    if (app.tvMode.isOn() || (app.tvShell && app.tvShell->menuOpen) || app.input.capturingBinding())
        return false;
    if (!deskPadLibraryOnScreen(app))
        return false;
    // A loaded game blocks the pad unless it is paused with the library window shown.
    if (hostGameLoaded(app.host) && !(app.paused && app.library.visible))
        return false;
    if (anyDesktopWindowOpen(app, false))
        return false;
    // A popup the pad works keeps the pad active; without a context there is no popup to block it.
    if (app.deskPad.popup || !ImGui::GetCurrentContext())
        return true;
    return !deskPadAnyPopupOpen();
}

bool deskPadHandleEvent(App &app, const SDL_Event &event, uint64_t nowMs)
{
    DesktopPad &pad = app.deskPad;
    switch (event.type) {
    // These cases run before the active check, so focus loss, mouse use and pad removal clear
    // their state even while the pad is not driving; none consumes the event.
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        pad.input.reset();
        pad.stick = 0.0f;
        return false;
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        pad.nav.focusVisible = false;
        return false;
    case SDL_EVENT_GAMEPAD_REMOVED:
        pad.input.forgetPad(event.gdevice.which);
        // Zeroing both left-stick axes releases any direction the removed pad held, so it stops
        // repeating.
        pad.input.padAxis(0, 0, nowMs);
        pad.input.padAxis(1, 0, nowMs);
        pad.stick = 0.0f;
        return false;
    default:
        break;
    }
    if (event.type != SDL_EVENT_GAMEPAD_BUTTON_DOWN && event.type != SDL_EVENT_GAMEPAD_BUTTON_UP &&
        event.type != SDL_EVENT_GAMEPAD_AXIS_MOTION)
        return false;
    if (!deskPadActive(app))
        return false;

    if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN || event.type == SDL_EVENT_GAMEPAD_BUTTON_UP) {
        const SDL_JoystickID which = event.gbutton.which;
        const tv::Intent intent = app.input.navProfile(which).intentForButton(event.gbutton.button);
        // Start belongs to the handlers after this one (it opens TV mode).
        if (intent == tv::Intent::None || intent == tv::Intent::Start)
            return false;
        const bool down = event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN;
        // Releases reach the input too, so a held button is let go; only the press counts as use
        // and is consumed.
        pad.input.padIntent(which, event.gbutton.button, intent, down, nowMs);
        if (!down)
            return false;
        deskPadCountUse(pad);
        deskPadTvHint(app, which);
        return true;
    }

    const SDL_JoystickID which = event.gaxis.which;
    const int axis = event.gaxis.axis;
    const int32_t value = event.gaxis.value;
    const int32_t magnitude = std::abs(value);
    if (axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) {
        const tv::Intent intent = app.input.navProfile(which).intentForTrigger(axis);
        if (intent == tv::Intent::None)
            return false;
        // The trigger value reaches the input at any depth so it can press and release; only a
        // pull past the threshold counts as use, yet every mapped trigger event is consumed.
        if (magnitude > kDeskPadTriggerUse)
            deskPadCountUse(pad);
        pad.input.padTrigger(which, axis, intent, event.gaxis.value, nowMs);
        return true;
    }
    if (axis == SDL_GAMEPAD_AXIS_LEFTX || axis == SDL_GAMEPAD_AXIS_LEFTY) {
        if (magnitude > kDeskPadStickUse)
            deskPadCountUse(pad);
        pad.input.padAxis(axis, event.gaxis.value, nowMs);
        return true;
    }
    // Only recorded for scrolling, e.g. 16384 gives about 0.5; not consumed, so later handlers
    // still see it.
    if (axis == SDL_GAMEPAD_AXIS_RIGHTY)
        pad.stick = (float)value / 32767.0f;
    return false;
}

void deskPadBeforeNewFrame(App &app)
{
    if (!ImGui::GetCurrentContext())
        return;
    ImGuiIO &io = ImGui::GetIO();
    const bool live = tvMoreSettingsLive(app);
    // The popup flag alone is not enough: the pad must also drive the desktop and a popup must
    // really be open.
    const bool padPopup = app.deskPad.popup && deskPadActive(app) && deskPadAnyPopupOpen();
    if (padPopup || live) {
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
        io.ConfigNavCursorVisibleAlways = true;
        if (live)
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
        return;
    }
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    // Only on the frame that leaves pad navigation, so the cursor is hidden once rather than every
    // frame.
    if (io.ConfigNavCursorVisibleAlways) {
        io.ConfigNavCursorVisibleAlways = false;
        ImGui::SetNavCursorVisible(false);
    }
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
}

void deskPadFrame(App &app, uint64_t nowMs)
{
    DesktopPad &pad = app.deskPad;
    // Leaves popup mode as soon as the popup closes or the pad stops driving, so intents go back
    // to the focus model.
    if (pad.popup && (!ImGui::GetCurrentContext() || !deskPadActive(app) || !deskPadAnyPopupOpen()))
        pad.popup = false;

    const bool active = deskPadActive(app);
    const bool shown = deskPadLibraryOnScreen(app);
    const int32_t tab = lib::effectiveTab(app.library.section, app.library.favoritesShow, app.library.recentsShow);
    // Nothing held or queued carries over into another context: a held
    // direction would keep repeating into the new tab or popup.
    if (active != pad.active || shown != pad.lastLibraryShown || tab != pad.lastTab || pad.popup != pad.lastPopup) {
        pad.active = active;
        pad.lastLibraryShown = shown;
        pad.lastTab = tab;
        pad.lastPopup = pad.popup;
        pad.input.reset();
        pad.commands.clear();
        pad.nav.scrollRequest = false;
        pad.stick = 0.0f;
        // Long press is on only outside popups, where a held confirm means the item's menu.
        pad.input.longPress = !pad.popup;
    }
    if (!active)
        return;
    // A popup never scrolls with the right stick.
    if (pad.popup)
        pad.stick = 0.0f;
    const std::vector<tv::Intent> intents = pad.input.take(nowMs);
    if (intents.empty())
        return;
    if (pad.popup) {
        // Only the intents deskImGuiKeyFor maps reach Dear ImGui; the rest are dropped.
        for (tv::Intent intent : intents)
            deskSendImGuiNav(intent);
        return;
    }
    // Appended after commands the library window has not yet taken, keeping their order.
    for (DeskCmd &cmd : pad.nav.apply(intents))
        pad.commands.push_back(std::move(cmd));
}

bool deskPadShown(App &app)
{
    return app.deskPad.active && app.deskPad.nav.focusVisible;
}

}  // namespace cx
