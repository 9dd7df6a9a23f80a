// The interface's look: the theme applied to Dear ImGui's style, the live
// preview of a custom theme from the editor, and whether interface windows
// may leave the main window (viewports).
#include "shell/app.h"

#include "desktop/theme.h"
#include "desktop/viewports.h"

#include <SDL3/SDL_video.h>
#include <imgui.h>

namespace cx {

#if !CX_IMGUI_DOCKING
// Without Dear ImGui's docking build there are no platform windows at all,
// whatever the window system would allow.
static const char kViewportsNotBuilt[] = "Not available in this build: windows stay inside the main window.";
#endif

void App::applyTheme()
{
    if (imguiUp && ImGui::GetCurrentContext())
        theme::applyStyle(ImGui::GetStyle(), uiScale);
}

void App::themePreview(const theme::Custom &custom)
{
    // The choice from before the first preview is what is saved meanwhile
    // and what comes back when the preview is dropped.
    if (!settings.themePreview) {
        settings.themeBeforePreview = theme::choiceKey();
        settings.themePreview = true;
    }
    theme::setCustom(custom);
}

void App::themePreviewEnd(bool keep)
{
    if (!settings.themePreview)
        return;
    settings.themePreview = false;
    if (!keep)
        applyThemeChoice(settings.themeBeforePreview);
}

const char *App::viewportsNote() const
{
    viewportsNoteText.clear();
    if (settings.viewports) {
#if CX_IMGUI_DOCKING
        viewportsNoteText = viewports::explain(viewports::decide(true, SDL_GetCurrentVideoDriver(), fullscreen).why);
#else
        viewportsNoteText = kViewportsNotBuilt;
#endif
    }
    return viewportsNoteText.c_str();
}

void App::applyViewports()
{
    if (!imguiUp || headless)
        return;
    const bool wanted = viewports::decide(settings.viewports, SDL_GetCurrentVideoDriver(), fullscreen).allowed;
    if (wanted == viewportsOn)
        return;
    // Without the docking build Dear ImGui has no platform windows to turn
    // on, so they are never enabled.
#if CX_IMGUI_DOCKING
    ImGuiIO &io = ImGui::GetIO();
    if (wanted)
        io.ConfigFlags |= ImGuiConfigFlags_ViewportsEnable;
    else
        io.ConfigFlags &= ~ImGuiConfigFlags_ViewportsEnable;
    viewportsOn = wanted;
#endif
}

void App::presentViewports()
{
#if CX_IMGUI_DOCKING
    if (!viewportsOn)
        return;
    SDL_Window *current = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ImGui::UpdatePlatformWindows();
    ImGui::RenderPlatformWindowsDefault();
    SDL_GL_MakeCurrent(current, context);
#endif
}

}  // namespace cx
