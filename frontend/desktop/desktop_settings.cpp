// The Desktop section of the Settings window. Each box edits the
// application's setting at once; the settings file gets it at the next save.
#include "desktop/desktop.h"

#include "desktop/platform.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "shell/app.h"

#include <imgui.h>

namespace cx {

void drawDesktopSettings(App &app)
{
    ImGui::SeparatorText("Desktop");

    if (ImGui::Checkbox("Show an icon in the notification area", &app.settings.tray)) {
        if (!app.window || !platform::setTray(app.settings.tray, app.window)) {
            app.settings.tray = false;
            app.toast("No system tray is available on this desktop", 4.0, 2);
        }
    }
    ui::hint("Pause, reset, recent games and quit from the tray, and a way back to the window. Off by default.");

    // Only a system with a menu bar of its own offers the one in the window
    // as well.
    if (platform::nativeMenuActive()) {
        ImGui::Checkbox("Show the menu bar inside the window", &app.settings.menubarInWindow);
        ui::hint("Keep the menu bar at the top of the window as well as the one at the top of the screen. Both "
                 "work the same. Off by default; F1 flips it too.");
    }

    ImGui::Checkbox("Auto-hide the menu bar in fullscreen", &app.settings.fullscreenAutohideMenu);
    ui::hint("Move the pointer to the top edge to reveal it, or press F1 to pin it open. Off by default.");

    // Without Dear ImGui's docking build there are no windows outside the
    // main one to allow: the box is off and cannot change, while the stored
    // setting is kept for a build that has them.
    if (CX_IMGUI_DOCKING) {
        ImGui::Checkbox("Let windows move outside the main window", &app.settings.viewports);
    } else {
        bool never = false;
        ImGui::BeginDisabled();
        ImGui::Checkbox("Let windows move outside the main window", &never);
        ImGui::EndDisabled();
    }
    ui::hint("Settings, Achievements, Cheats and the tools can be dragged out of the main window and become "
             "windows of their own, for example on a second monitor. Drag one past the edge of the window, or "
             "back in to put it back. Off: they stay inside. Always inside while the window is fullscreen.");
    const char *note = app.viewportsNote();
    if (note && *note) {
        const theme::Color warning = theme::pal().warning;
        ImGui::PushStyleColor(ImGuiCol_Text, ui::colorVec(warning));
        ImGui::TextWrapped("%s", note);
        ImGui::PopStyleColor();
    }

    ImGui::Checkbox("Keep the display awake while a game is running", &app.settings.keepAwake);
    ui::hint("No screensaver or display sleep while a game is running and not paused. Controllers do not count "
             "as activity to the OS, so without this a long game with no keyboard use would blank the screen.");
}

}  // namespace cx
