/*
 * Builds the main menu bar. menuFactsOf reads the app's state into MenuFacts, and menuConditions
 * turns those facts into the enabled states the items use; libraryChecked decides the tick on Game
 * library. drawMenuBar adds the menus left to right in a fixed order. Each menu function returns
 * at once when its menu is closed and otherwise ends the menu itself. Open recent draws from a
 * copy of the recent list taken when its submenu appears.
 */
#include "desktop/ui_menu_bar.h"

#include "debug/debug_ui.h"
#include "desktop/platform_windows.h"
#include "achievements/achievements_ui.h"
#include "desktop/ui.h"
#include "desktop/ui_hooks.h"
#include "netplay/netplay_window.h"
#include "host/paths.h"
#include "input/cheatsheet.h"
#include "library/bios.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_misc.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace cx {

namespace ui {

// Loaded, halted and with the thread active gives controllable true and running false; a game that
// is not loaded makes both false.
MenuConditions menuConditions(const MenuFacts &facts)
{
    MenuConditions out;
    out.controllable = facts.loaded && (facts.emuThreadActive || !facts.debuggerHalted);
    out.running = facts.loaded && !facts.debuggerHalted;
    return out;
}

// With the library window visible, the tick shows unless the home library is on, no game is loaded
// and TV mode is off. Without the window, the tick shows only when TV mode is on and showing the
// library.
bool libraryChecked(const LibraryCheckFacts &facts)
{
    if (facts.libraryWindow)
        return !(facts.homeLibrary && !facts.loaded && !facts.tvOn);
    return facts.tvOn && facts.tvShowsLibrary;
}

// Dear ImGui hides the text after "##" but uses it in the id, so two paths with the same stem
// still get distinct items: index 2 gives "stem##r2".
std::string recentLabel(const std::string &path, size_t index)
{
    return pathStem(path) + "##r" + std::to_string(index);
}

// Slot 3 in use gives "Slot 3  (used)".
std::string slotLabel(int32_t slot, bool used)
{
    return "Slot " + std::to_string(slot) + (used ? "  (used)" : "");
}

MenuFacts menuFactsOf(App &app)
{
    MenuFacts facts;
    facts.loaded = hostGameLoaded(app.host);
    facts.emuThreadActive = app.emu.active();
    facts.debuggerHalted = app.debug.halted;
    return facts;
}

}  // namespace ui

namespace {

// The recent list as it was when "Open recent" opened: opening a file
// reorders the live list while the submenu is still drawn. UI thread only.
std::vector<std::string> g_menuRecentCopy;

void menuBarOpenRecent(App &app)
{
    if (!ImGui::BeginMenu("Open recent", !app.settings.recent.empty()))
        return;
    // True only on the frame the submenu opens, so the copy stays fixed while the submenu is open.
    if (ImGui::IsWindowAppearing())
        g_menuRecentCopy = app.settings.recent;
    for (size_t i = 0; i < g_menuRecentCopy.size(); i++) {
        const std::string &path = g_menuRecentCopy[i];
        if (ImGui::MenuItem(ui::recentLabel(path, i).c_str())) {
            // The list may change under the copy's entry: open a copy of it.
            const std::string chosen = path;
            app.openContent(chosen);
            // Stops drawing the rest of the list once a file has been opened this frame.
            break;
        }
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
            ImGui::SetTooltip("%s", path.c_str());
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Clear list"))
        app.settings.recent.clear();
    ImGui::EndMenu();
}

void menuBarBootBios(App &app)
{
    if (!ImGui::BeginMenu("Boot BIOS"))
        return;
    if (ImGui::MenuItem("CD BIOS (no disc)"))
        app.bootBios(bios::CdBios, std::string());
    if (ImGui::MenuItem("Cartridge boot ROM (empty slot)"))
        app.bootBios(bios::CartBoot, std::string());
    ImGui::Separator();
    if (ImGui::MenuItem("BIOS & boot settings..."))
        app.openBiosSettings();
    ImGui::EndMenu();
}

void menuBarFile(App &app)
{
    if (!ImGui::BeginMenu("File"))
        return;
    const ui::MenuConditions cond = ui::menuConditions(ui::menuFactsOf(app));
    if (ImGui::MenuItem("Open...", "Ctrl+O"))
        app.showOpenDialog();
    if (ImGui::MenuItem("New window", "Ctrl+N"))
        app.newWindow();
    ui::LibraryCheckFacts library;
    library.libraryWindow = app.library.visible;
    library.homeLibrary = app.settings.homeLibrary;
    library.loaded = app.host.isLoaded();
    library.tvOn = app.tvMode.isOn();
    library.tvShowsLibrary = app.tvShell && app.tvShell->showingLibrary();
    if (ImGui::MenuItem("Game library...", "Ctrl+L", ui::libraryChecked(library)))
        app.openLibrary();
    ImGui::MenuItem("Server library...", nullptr, &app.servers.showServerLibrary);
    menuBarOpenRecent(app);
    menuBarBootBios(app);
    ImGui::Separator();
    if (ImGui::MenuItem("Close game", nullptr, false, cond.controllable))
        app.closeContent();
    ImGui::Separator();
    if (ImGui::MenuItem("Quit"))
        app.quitRequested = true;
    ImGui::EndMenu();
}

void menuBarView(App &app)
{
    if (!ImGui::BeginMenu("View"))
        return;
    if (ImGui::MenuItem("Fullscreen", "F11", app.fullscreen))
        app.setFullscreen(!app.fullscreen);
    ImGui::MenuItem("Integer scaling", nullptr, &app.settings.videoInteger);
    ImGui::MenuItem("Smooth filter", nullptr, &app.settings.videoLinear);
    ShaderChain &chain = app.video.chain;
    if (ImGui::MenuItem("Shader", nullptr, &chain.enabled))
        chain.retry();
    ImGui::MenuItem("Show frame rate", nullptr, &app.settings.showFps);
    ImGui::MenuItem("Keypad overlay", "F2", &app.input.keypadOverlay.open);
    if (ImGui::MenuItem("Controls overlay", "F3", app.input.overlayState.shown))
        overlayEvent(app.input.overlayState, OverlayEvent::Toggle);
    ImGui::MenuItem("Library on home screen", nullptr, &app.settings.homeLibrary);
    // Greyed out when the TV setting is Off; the tick follows whether TV mode is on.
    if (ImGui::MenuItem("TV mode", "Ctrl+Shift+T", app.tvMode.isOn(), app.tvMode.setting != tv::TvSetting::Off))
        app.tvMode.toggle();
    if (ImGui::MenuItem("VSync", nullptr, &app.settings.vsync))
        app.applyVsync();
    ImGui::EndMenu();
}

void menuBarSettings(App &app)
{
    if (!ImGui::BeginMenu("Settings"))
        return;
    if (ImGui::MenuItem("Settings...", "Ctrl+,"))
        app.openSettings();
    if (ImGui::MenuItem("Mute", nullptr, &app.settings.mute))
        app.applyAudioSettings();
    ImGui::EndMenu();
}

void menuBarHelp(App &app)
{
    if (!ImGui::BeginMenu("Help"))
        return;
    if (app.paths.portable) {
        // Only in the portable layout. A toast confirms the check when start() succeeds, and a
        // different one shows when it returns false.
        if (ImGui::MenuItem("Check for Updates\u2026")) {
            if (windows_portable_updates::start())
                app.toast(ui::kCheckingForUpdate, 3.0, 1);
            else
                app.toast(ui::kNoSecondUpdateCheck, 3.0, 1);
        }
        // The short-circuit calls SDL_OpenURL only on a click; when it fails, the URL and SDL's
        // error go to stderr.
        if (ImGui::MenuItem("View Stable Downloads") && !SDL_OpenURL(windows_portable_updates::kReleasePageUrl))
            fprintf(stderr, "[ui] cannot open %s: %s\n", windows_portable_updates::kReleasePageUrl, SDL_GetError());
    }
    if (ImGui::MenuItem("About"))
        ui::showWindow(app.aboutOpen);
    ImGui::EndMenu();
}

}  // namespace

// File, Emulation, View, Tools, Settings, Achievements, Netplay, Help, left to right.
// EndMainMenuBar runs only when the bar began.
void drawMenuBar(App &app)
{
    if (!ImGui::BeginMainMenuBar())
        return;
    menuBarFile(app);
    ui::drawEmulationMenu(app);
    menuBarView(app);
    drawToolsMenu(app);
    menuBarSettings(app);
    drawAchievementsMenu(app);
    drawNetplayMenu(app);
    menuBarHelp(app);
    ImGui::EndMainMenuBar();
}

}  // namespace cx
