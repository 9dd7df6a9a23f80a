// The Settings window's Interface tab: overlays, TV mode, appearance and
// fonts, the emulation thread, resume, the home library, the desktop
// section and the library's list options.
#include "desktop/desktop.h"
#include "desktop/settings_reset_ui.h"
#include "desktop/theme_ui.h"
#include "desktop/ui.h"
#include "desktop/ui_hooks.h"
#include "desktop/ui_settings.h"
#include "fonts/fonts_ui.h"
#include "input/cheatsheet_ui.h"
#include "library/library.h"
#include "library/library_ui.h"
#include "shell/app.h"

#include <imgui.h>

namespace cx {
namespace ui {

// Draws the TV mode combo and, only under Auto, its two triggers; every change here goes through
// the App setters and is saved at once, unlike the tab's checkboxes that write App::Settings
// fields directly.
void drawTvModeSettings(App &app)
{
    static const char *const kLabels[] = {"Off", "Manual", "Auto"};
    ImGui::SeparatorText("TV mode");
    const int current = (int)app.settings.tvSetting;
    ImGui::SetNextItemWidth(10.0f * ImGui::GetFontSize());
    // A stored setting outside 0 to 2 shows an empty preview instead of indexing past kLabels;
    // picking any row then replaces it.
    if (ui::beginCombo("##tv_mode", current >= 0 && current < 3 ? kLabels[current] : "")) {
        for (int i = 0; i < 3; ++i) {
            const bool selected = i == current;
            // Picking the row that is already current is ignored, so nothing is set or saved for a
            // no-op.
            if (ImGui::Selectable(kLabels[i], selected) && !selected) {
                app.setTvSetting((tv::TvSetting)i);
                app.saveConfig();
            }
            // Opening the combo puts keyboard and pad focus on the current row.
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    if (app.settings.tvSetting == tv::TvSetting::Auto) {
        // Read from the settings each frame: the TV screens change them too.
        bool onFullscreen = appSettingOn(app, kTvAutoFullscreenKey);
        bool onController = appSettingOn(app, kTvAutoControllerKey);
        // The first argument of setTvAuto picks the trigger: true for the fullscreen one, false
        // for the controller one, as the two calls here pass it.
        if (ImGui::Checkbox("Turn on in fullscreen", &onFullscreen)) {
            app.setTvAuto(true, onFullscreen);
            app.saveConfig();
        }
        if (ImGui::Checkbox("Turn on when a controller is used", &onController)) {
            app.setTvAuto(false, onController);
            app.saveConfig();
        }
    }
    hint("A 10-foot look for a pad and a TV. Manual: View > TV mode, Ctrl/Cmd+Shift+T, or F4 / a Share hold with no "
         "game. Auto also turns it on in fullscreen and when a controller is used in the library (mouse movement or "
         "typing turns it off again). Nightly and local builds start on Auto, releases on Manual.");
}

// Most checkboxes here bind straight to App::Settings fields and save nothing themselves; only the
// emulation-thread switch saves at once in this function, and the other sections are drawn by
// their own functions.
void drawInterfaceTab(App &app)
{
    App::Settings &s = app.settings;
    drawAppGroupReset(app, AppGroup::Interface);

    ImGui::SeparatorText("Overlays");
    ImGui::Checkbox("Show frame rate", &s.showFps);
    drawControlsOverlaySettings(app);

    drawTvModeSettings(app);

    drawAppearanceSettings(app);
    drawFontSettings(app);

    ImGui::SeparatorText("Performance");
    // The checkbox shows emuThreadWanted(), the choice for the next start, not useEmuThread, the
    // mode this run actually uses.
    bool emuThread = app.emuThreadWanted();
    if (ImGui::Checkbox("Emulation thread", &emuThread)) {
        // The setting is kept as an int, 1 for on and 0 for off.
        s.emuThread = emuThread ? 1 : 0;
        app.saveConfig();
    }
    hint("Runs the emulation on its own thread, so a slow frame or a busy window does not stall the picture, and the "
         "game keeps its true speed (60.05 Hz, 50.08 Hz in PAL) on any display. Takes effect the next time the app "
         "starts. Break, Step, breakpoints and the GDB stub work with it on. %s",
         "On unless you turn it off here; --emu-thread off runs one start without it.");
    // The restart note shows only while the stored choice differs from the running mode; switching
    // back to the running mode hides it again.
    if (app.emuThreadWanted() != app.useEmuThread)
        ImGui::TextDisabled("Restart the app to apply.");

    ImGui::SeparatorText("Save states");
    ImGui::TextUnformatted("Resume where I left off");
    ImGui::SetNextItemWidth(10.0f * ImGui::GetFontSize());
    // resumeMode runs from 0 to 2 with its labels from lib::resumeModeLabel; unlike the TV combo,
    // picking the current row rewrites the same value, and nothing is saved here.
    if (ui::beginCombo("##resume", lib::resumeModeLabel(s.resumeMode))) {
        for (int mode = 0; mode < 3; ++mode) {
            const bool selected = mode == s.resumeMode;
            if (ImGui::Selectable(lib::resumeModeLabel(mode), selected))
                s.resumeMode = mode;
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    // The minimum run time is passed to hint as a format argument, 5 seconds, filling the %d.
    hint("When a game is closed, left for another game, or the app quits, its state is kept as an \"Auto-save\" (one "
         "per game, the latest; listed in the library's Save states tab). Next time the game boots: Always resumes "
         "it, Ask offers to, Off does nothing and writes none. Never in RetroAchievements hardcore or during netplay, "
         "not for a game that ran under %d seconds or that the crash watchdog flagged. Another window (copy 2, 3...) "
         "keeps its own.",
         5);

    ImGui::SeparatorText("Game library");
    ImGui::Checkbox("Show the game library on the home screen", &s.homeLibrary);
    hint("When no game is loaded the window shows your library (add folders there). Off: a plain welcome message "
         "instead; File > Game library (Ctrl/Cmd+L) still opens the library in its own window.");

    drawDesktopSettings(app);
    // The list options are drawn from the library object itself rather than from App.
    drawLibraryListOptions(app.library);
}

}  // namespace ui
}  // namespace cx
