#include "input/tv_more_settings.h"

#include "input/desktop_nav_ui.h"
#include "input/input.h"
#include "input/pad_profile.h"
#include "shell/app.h"
#include "shell/host_reads.h"
#include "tv/intent.h"
#include "tv/tv.h"

#include <imgui.h>

#include <cstdlib>

namespace cx {

namespace {

// A trigger counts as used from half of its pressing distance, the left
// stick from the distance at which the input source releases a direction:
// smaller moves are left to the handlers after this one.
constexpr int32_t kTvMoreTriggerUse = 3999;
constexpr int32_t kTvMoreStickUse = 7999;

bool tvMoreMenuOpen(App &app)
{
    return app.tvShell && app.tvShell->menuOpen;
}

// The intents the window passes on: the directions, confirm, back, menu,
// favourite, the tabs and the pages. Start and search belong to others, and
// a long press is made by the source itself (off here).
bool tvMorePassesIntent(tv::Intent intent)
{
    const int32_t n = (int32_t)intent;
    return (n >= 1 && n <= 8) || (n >= 10 && n <= 13);
}

}  // namespace

tv::NavInput &tvMoreSettingsNav()
{
    static tv::NavInput nav;
    return nav;
}

bool tvMoreSettingsLive(App &app)
{
    if (!app.settingsFromTv || !app.settingsWindowOpen)
        return false;
    return tvMoreMenuOpen(app) || (app.tvMode.isOn() && !hostGameLoaded(app.host));
}

void tvMoreSettingsOpen(App &app)
{
    app.settingsWindowOpen = true;
    app.settingsFromTv = true;
    tvMoreSettingsNav().reset();
}

bool tvMoreSettingsClose(App &app)
{
    if (!tvMoreSettingsLive(app))
        return false;
    if (ImGui::GetCurrentContext() &&
        (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup) || ImGui::IsAnyItemActive()))
        return false;
    app.settingsWindowOpen = false;
    app.settingsFromTv = false;
    tvMoreSettingsNav().reset();
    return true;
}

bool tvMoreSettingsHandleEvent(App &app, const SDL_Event &event, uint64_t nowMs)
{
    if (!tvMoreSettingsLive(app) || app.input.capturingBinding())
        return false;
    tv::NavInput &nav = tvMoreSettingsNav();
    switch (event.type) {
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        nav.reset();
        return false;
    case SDL_EVENT_KEY_DOWN: {
        if (event.key.mod & (SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI))
            return false;
        if (event.key.scancode == SDL_SCANCODE_ESCAPE) {
            // A held Escape closes once; its repeats stay here all the same.
            if (!event.key.repeat)
                tvMoreSettingsClose(app);
            return true;
        }
        // Dear ImGui's keyboard navigation works the window with these keys.
        return tv::intentForKey(event.key.scancode, (event.key.mod & SDL_KMOD_SHIFT) != 0) != tv::Intent::None;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: {
        const tv::Intent intent = app.input.navProfile(event.gbutton.which).intentForButton(event.gbutton.button);
        if (!tvMorePassesIntent(intent))
            return false;
        const bool down = event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN;
        nav.padIntent(event.gbutton.which, event.gbutton.button, intent, down, nowMs);
        return down;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        const int axis = event.gaxis.axis;
        const int32_t magnitude = std::abs((int32_t)event.gaxis.value);
        if (axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) {
            const tv::Intent intent = app.input.navProfile(event.gaxis.which).intentForTrigger(axis);
            if (!tvMorePassesIntent(intent))
                return false;
            nav.padTrigger(event.gaxis.which, axis, intent, event.gaxis.value, nowMs);
            return magnitude > kTvMoreTriggerUse;
        }
        if (axis == SDL_GAMEPAD_AXIS_LEFTX || axis == SDL_GAMEPAD_AXIS_LEFTY) {
            nav.padAxis(axis, event.gaxis.value, nowMs);
            return magnitude > kTvMoreStickUse;
        }
        return false;
    }
    case SDL_EVENT_GAMEPAD_REMOVED:
        nav.forgetPad(event.gdevice.which);
        nav.padAxis(0, 0, nowMs);
        nav.padAxis(1, 0, nowMs);
        return false;
    default:
        return false;
    }
}

void tvMoreSettingsFrame(App &app, uint64_t nowMs)
{
    tv::NavInput &nav = tvMoreSettingsNav();
    const bool live = tvMoreSettingsLive(app);
    if (app.settingsFromTv && !live) {
        app.settingsFromTv = false;
        nav.reset();
        // Opened from the in-game menu, which has gone: the window goes with
        // it. TV mode left without a game keeps it as a desktop window.
        if (app.settingsWindowOpen && hostGameLoaded(app.host) && !tvMoreMenuOpen(app))
            app.settingsWindowOpen = false;
        return;
    }
    if (!live)
        return;
    if (app.input.capturingBinding()) {
        nav.reset();
        return;
    }
    for (tv::Intent intent : nav.take(nowMs)) {
        if (intent == tv::Intent::Back && tvMoreSettingsClose(app))
            return;
        deskSendImGuiNav(intent);
    }
}

float tvMoreSettingsFontScale(App &)
{
    if (!ImGui::GetCurrentContext())
        return 1.0f;
    const ImGuiStyle &style = ImGui::GetStyle();
    const float base = style.FontSizeBase * style.FontScaleMain * style.FontScaleDpi;
    const ImGuiViewport *main = ImGui::GetMainViewport();
    return tv::bodyFontScale(base, main ? main->Size.y : 0.0f);
}

}  // namespace cx
