// The Settings window's Video tab: picture options, aspect, VSync, frame
// pacing, full screen and the shader panel.
#include "desktop/settings_reset_ui.h"
#include "desktop/ui.h"
#include "desktop/ui_settings.h"
#include "shell/app.h"
#include "video/aspect_choices.h"
#include "video/shaders_ui.h"

#include <imgui.h>

#include <string>

namespace cx {
namespace {

const char *videoTabAspectLabel(void *, int index)
{
    return index >= 0 && index < kAspectChoiceCount ? kAspectChoices[index].label : "";
}

const char *const kVideoTabPacingTip =
    "Jaguar rate: the console's own 60.05 / 50.08 Hz, kept by the sound card. A 60 Hz display shows one\n"
    "frame twice about every 20 seconds.\n"
    "Match display: one frame per refresh (or per two) where the display runs at a multiple of the\n"
    "game's rate (60, 59.94, 120 Hz for NTSC games; 50, 100 Hz for PAL), the sound following it.\n"
    "Elsewhere it says why and uses the Jaguar rate. Needs the emulation thread and vsync.";

}  // namespace

namespace ui {

void drawVideoTab(App &app)
{
    App::Settings &s = app.settings;
    drawAppGroupReset(app, AppGroup::Video);
    ImGui::Checkbox("Integer scaling", &s.videoInteger);
    ImGui::Checkbox("Smooth (bilinear) filter", &s.videoLinear);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Has no effect while integer scaling is on.");
    ImGui::Checkbox("Stretch to window (ignore aspect ratio)", &s.videoStretch);

    // A stored aspect that is not one of the choices shows as the core's
    // own and keeps its value until the user picks one.
    int aspect = aspectChoiceIndex(s.videoAspect);
    ImGui::SetNextItemWidth(settingsItemWidth(16.0f, 9.0f, 0.4f));
    if (ImGui::Combo("Aspect ratio", &aspect, videoTabAspectLabel, nullptr, kAspectChoiceCount))
        s.videoAspect = kAspectChoices[aspect].aspect;

    if (ImGui::Checkbox("VSync", &s.vsync))
        app.applyVsync();

    int pacing = s.displayPacing ? 1 : 0;
    const char *pacingItems[] = {"Jaguar rate", "Match display"};
    ImGui::SetNextItemWidth(settingsItemWidth(16.0f, 9.0f, 0.4f));
    if (ImGui::Combo("Frame pacing", &pacing, pacingItems, 2))
        s.displayPacing = pacing == 1;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", kVideoTabPacingTip);
    const std::string status = app.pacingStatus();
    if (!status.empty())
        hint("%s", status.c_str());

    bool fullscreen = app.fullscreen;
    if (ImGui::Checkbox("Fullscreen (F11)", &fullscreen))
        app.setFullscreen(fullscreen);

    drawShaderSettings(app);
}

}  // namespace ui
}  // namespace cx
