#include "desktop/ui_hooks.h"

#include "shell/app.h"

namespace cx {

// The main menu bar: an empty bar for now, so that the work area below it is
// where it will be.
void drawMenuBar(App &)
{
    if (ImGui::BeginMainMenuBar())
        ImGui::EndMainMenuBar();
}

void drawSettings(App &) {}
void drawThemeEditor(App &) {}
void themeFrameHook(App &) {}
// Until the shader panel exists, the hook only turns the chain's pending
// notice (a runtime or preset the user chose that cannot be used) into an
// on-screen notice.
void shaderFrameHook(App &app)
{
    std::string text;
    if (app.video.chain.takeNotice(text))
        app.toast(text, 6.0, 2);
}
void drawControlsOverlay(App &, ImVec2, ImVec2) {}
void drawKeypadOverlay(App &) {}
void drawLibraryHome(App &, float, float, float, float) {}
void drawCheats(App &) {}
void drawNetplay(App &) {}
void drawContentServers(App &) {}
void drawAchievementsUi(App &) {}
void drawDebugWindows(App &) {}
void drawDebugOverlay(App &, float, float) {}
void drawNeuroMarker(App &, ImDrawList *, float, float, float) {}

// The IPS patch window.
void App::drawIpsPatch() {}

}  // namespace cx
