// The TV-mode settings as the desktop and TV mode change them: the setting
// (off, manual, automatic), its two automatic switches, and a gamepad press
// that switches TV mode on.
#include "shell/app.h"

#include "input/input.h"
#include "shell/host_reads.h"

#include <imgui.h>

namespace cx {

void App::setTvSetting(tv::TvSetting setting)
{
    const bool wasOn = tvMode.isOn();
    if (setting != settings.tvSetting) {
        settings.tvSetting = setting;
        storeAppSetting(*this, kTvModeKey);
    }
    if (setting == tv::TvSetting::Off)
        storeSettingValue(config, kTvManualOnKey, false);
    configureTvMode();
    // TV mode itself refuses to stay on while the setting is off.
    if (wasOn)
        tvMode.setOn(true);
}

void App::setTvAuto(bool which, bool on)
{
    const bool wasOn = tvMode.isOn();
    storeSettingValue(config, which ? kTvAutoFullscreenKey : kTvAutoControllerKey, on);
    configureTvMode();
    if (wasOn)
        tvMode.setOn(true);
}

bool App::tvAutoPadPress(const SDL_Event &event)
{
    const NavProfile &profile = input.navProfile(event.gbutton.which);
    if (profile.intentForButton(event.gbutton.button) == tv::Intent::None)
        return false;
    if (tvMode.isOn()) {
        tvMode.onPadPress(true);
        return false;
    }
    if (!deskPadActive(*this))
        return false;
    const bool typing = imguiUp && ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    if (!hostGameLoaded(host) && !typing)
        tvMode.onPadPress(true);
    return tvMode.isOn();
}

}  // namespace cx
