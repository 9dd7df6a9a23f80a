/*
 * Draws the tabbed Settings window and its tab bodies from one static page table. The same table
 * gives the tab order, the "--show-window settings-<suffix>" names and the help text.
 * openSettingsAt writes a requested page and a filter into the App. drawSettings runs each frame
 * while the flag is set and walks the table, and settingsTabItem takes the request and selects the
 * matching tab. A "Tab/Sub-tab" request selects the outer tab and leaves "Sub-tab" for the nested
 * tab bar in settingsInputTab to take. The core options tab groups definitions by category and
 * draws each row with drawOption.
 */
#include "desktop/ui_settings.h"

#include "desktop/settings_reset_ui.h"
#include "desktop/ui.h"
#include "desktop/ui_hooks.h"
#include "desktop/ui_options.h"
#include "desktop/ui_settings_model.h"
#include "desktop/ui_windows.h"
#include "input/devices_ui.h"
#include "input/remap_ui.h"
#include "input/tv_more_settings.h"
#include "library/bios_ui.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdio.h>

namespace cx {
namespace ui {

// Example: font 16, avail 500, maxEm 24, minEm 10 and share 0.5 give 250. With avail 200, the
// result is raised to 160.
float settingsItemWidth(float maxEm, float minEm, float share)
{
    const float fs = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    return std::max(1.0f, std::min(avail, std::min(maxEm * fs, std::max(minEm * fs, share * avail))));
}

void drawCoreOptionsTab(App &app)
{
    CoreHost &host = app.host;
    if (app.debug.halted)
        ImGui::TextDisabled("Settings and cheats apply after Continue");
    if (hostGameLoaded(host)) {
        if (ImGui::Button("Restart game to apply"))
            app.reloadContent();
        hint("'Restart required' options apply on the next load.");
    }
    ImGui::SetNextItemWidth(settingsItemWidth(24.0f, 10.0f, 0.5f));
    ImGui::InputTextWithHint("##filter", "Filter options", app.optionFilter, sizeof(app.optionFilter));
    const std::string filter = optionFilterText(app.optionFilter);
    const bool filtering = !filter.empty();
    ImGui::Separator();
    if (ImGui::BeginChild("##opts")) {
        // The owner thread reads the live table; every other thread the
        // published one.
        const bool live = host.onOwner();
        const std::vector<OptionDef> &defs = live ? host.defs : host.uiTable().defs;
        const std::vector<OptionCategory> &categories = live ? host.categories : host.uiTable().categories;
        // Groups are rebuilt every frame from the filter and the host's visibility test.
        const std::vector<CoreOptionGroup> groups =
            groupCoreOptions(defs, categories, filter, [&](const std::string &key) { return host.optionVisible(key); });
        for (const CoreOptionGroup &group : groups) {
            // Rows of an untitled group are drawn flat, with no header and with their plain
            // labels.
            if (group.title.empty()) {
                for (size_t row : group.rows)
                    drawOption(app, defs[row], false);
                continue;
            }
            // While filtering, every header is forced open so that matching rows show.
            if (filtering)
                ImGui::SetNextItemOpen(true, ImGuiCond_Always);
            if (!ImGui::CollapsingHeader(group.title.c_str()))
                continue;
            // The group key as ID keeps the group's reset and its rows apart from other groups.
            ImGui::PushID(group.key.c_str());
            ImGui::Indent();
            drawCoreGroupReset(app, group.key, filtering);
            for (size_t row : group.rows)
                drawOption(app, defs[row], !group.key.empty());
            ImGui::Unindent();
            ImGui::PopID();
        }
    }
    // Dear ImGui needs EndChild whatever BeginChild returned.
    ImGui::EndChild();
}

void drawAudioTab(App &app)
{
    drawAppGroupReset(app, AppGroup::Audio);
    ImGui::PushItemWidth(settingsItemWidth(28.0f, 10.0f, 0.5f));
    // The changes are collected so that applyAudioSettings runs only in frames that change
    // something.
    bool changed = ImGui::SliderFloat("Volume", &app.settings.volume, 0.0f, 1.0f, "%.2f");
    changed |= ImGui::Checkbox("Mute", &app.settings.mute);
    changed |= ImGui::SliderFloat("Buffer target (ms)", &app.settings.audioTargetMs, 20.0f, 200.0f, "%.0f");
    ImGui::PopItemWidth();
    if (changed)
        app.applyAudioSettings();
    ImGui::Separator();
    ImGui::TextWrapped("Buffered: %.1f ms   playback ratio: %.5f   underruns: %llu", app.audio.queuedMs(),
                       app.audio.ratio.load(), (unsigned long long)app.audio.underruns.load());
    if (hostGameLoaded(app.host)) {
        // Off the owner thread, the pinned copies are read instead of the live timing.
        const bool published = app.host.ownerSet() && !app.host.onOwner();
        const double rate = published ? app.host.pinned.sampleRate : app.host.avInfo.timing.sample_rate;
        const double fps = published ? app.host.pinned.fps : app.host.avInfo.timing.fps;
        ImGui::TextWrapped("Core rate: %.2f Hz at %.5f fields/s", rate, fps);
    }
}

void drawStorageTab(App &app)
{
    const Paths &paths = app.paths;
    drawAppGroupReset(app, AppGroup::Storage);
    ImGui::Text("Data folder%s:", paths.portable ? " (portable mode)" : "");
    ImGui::TextWrapped("%s", paths.dataDir.c_str());
    // Shown only for a second or later window on the same data folder.
    if (paths.instance > 1)
        hint("This is window %d of several on this data folder: its game saves live in their own folder, and "
             "changes here are not saved (only the window size and the controller choice are). Change settings in "
             "the first window to keep them.",
             (int)paths.instance);
    ImGui::Separator();
    ImGui::TextWrapped("Saves: %s", paths.savesDir.c_str());
    ImGui::TextWrapped("States: %s", paths.statesDir.c_str());
    ImGui::TextWrapped("System: %s", paths.systemDir.c_str());
    ImGui::Separator();
    ImGui::Checkbox("Flush saves every few seconds", &app.settings.autosave);
    hint("SRAM, EEPROM and the Memory Track. HLE boot is the default, so no BIOS file is needed (Settings > BIOS).");
}

}  // namespace ui

namespace {

// The filter text taken from a show-window name is cut to this many characters.
constexpr size_t kSettingsSearchMax = 63;
const char kSettingsInputTab[] = "Input";
const char kSettingsBindingsTab[] = "Key / button bindings";

// A tab that a request can bring to the front when it is requestable; in TV
// mode the open tab is where the gamepad's navigation starts.
bool settingsTabItem(App &app, const char *label, bool requestable, bool tv)
{
    // "Tab/Sub-tab" selects the tab and leaves the sub-tab's request.
    std::string &requested = app.settingsRequestedPage;
    const size_t length = strlen(label);
    // An exact match with the label is taken first.
    bool select = requestable && ui::takeRequestedPage(requested, label);
    // Example: label "Input" and request "Input/Key / button bindings". "Input/" is erased,
    // leaving "Key / button bindings" for the inner bar. The size check requires something after
    // the slash.
    if (requestable && !select && requested.size() > length + 1 && requested.compare(0, length, label) == 0 &&
        requested[length] == '/') {
        requested.erase(0, length + 1);
        select = true;
    }
    const ImGuiTabItemFlags flags = select ? ImGuiTabItemFlags_SetSelected : 0;
    const bool open = ImGui::BeginTabItem(label, nullptr, flags);
    // In TV mode the open tab gets default focus for gamepad navigation.
    if (open && tv)
        ImGui::SetItemDefaultFocus();
    return open;
}

void settingsInputTab(App &app)
{
    drawAppGroupReset(app, AppGroup::Input);
    if (!ImGui::BeginTabBar("##inputtabs"))
        return;
    if (ImGui::BeginTabItem("Devices & players")) {
        drawDevicesPanel(app);
        ImGui::EndTabItem();
    }
    // Takes the sub-tab's request that was left by the outer tab's match.
    const bool bindingsAsked = ui::takeRequestedPage(app.settingsRequestedPage, kSettingsBindingsTab);
    if (ImGui::BeginTabItem(kSettingsBindingsTab, nullptr, bindingsAsked ? ImGuiTabItemFlags_SetSelected : 0)) {
        drawControlsTab(app);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

// The order here is the tab order. Entries without draw are not tabs: the bindings sub-tab is
// drawn by the Input tab, and the reset dialog by the window.
const SettingsPage kSettingsPages[] = {
    {"Core options", nullptr, nullptr, ui::drawCoreOptionsTab},
    {"Video", nullptr, "video", ui::drawVideoTab},
    {"Audio", nullptr, "audio", ui::drawAudioTab},
    {kSettingsInputTab, nullptr, "input", settingsInputTab},
    {kSettingsBindingsTab, kSettingsInputTab, "input-bindings", nullptr},
    {"BIOS", nullptr, "bios", drawBiosPanel},
    {"Storage", nullptr, "storage", ui::drawStorageTab},
    {"Interface", nullptr, "interface", ui::drawInterfaceTab},
    {"Discord", nullptr, "discord", ui::drawDiscordTab},
    {"Neuro", nullptr, "neuro", drawNeuroTab},
    // Drawn over the window by its "Reset all settings..." button.
    {kResetAllTitle, nullptr, "reset", nullptr},
};

}  // namespace

const SettingsPage *settingsPages(size_t &count)
{
    count = std::size(kSettingsPages);
    return kSettingsPages;
}

std::string settingsPageRequest(const SettingsPage &page)
{
    // Example: "Input/Key / button bindings" for the bindings sub-tab.
    return page.within ? std::string(page.within) + "/" + page.title : std::string(page.title);
}

void openSettingsAt(App &app, const std::string &rest)
{
    std::string page;
    // Each page whose "-suffix" begins rest overwrites the page, so the last match wins. For
    // "-input-bindings:foo", the result is "Input/Key / button bindings" with the filter "foo".
    // With no match, the page stays empty.
    for (const SettingsPage &named : kSettingsPages)
        if (named.suffix && rest.rfind(std::string("-") + named.suffix, 0) == 0)
            page = settingsPageRequest(named);
    std::string search;
    const size_t colon = rest.find(':');
    // Everything after the first colon, at most 63 characters.
    if (colon != std::string::npos)
        search = rest.substr(colon + 1, kSettingsSearchMax);
    app.settingsRequestedPage = page;
    // snprintf cuts the filter to the size of optionFilter.
    snprintf(app.optionFilter, sizeof(app.optionFilter), "%s", search.c_str());
}

std::string settingsShowSuffixes()
{
    std::string text;
    for (const SettingsPage &page : kSettingsPages)
        if (page.suffix)
            text += std::string(text.empty() ? "[-" : "|-") + page.suffix;
    return text.empty() ? text : text + "]";
}

void drawSettings(App &app)
{
    if (!app.settingsWindowOpen)
        return;
    const bool tv = tvMoreSettingsLive(app);
    const char *name = desktopWindowTitle(DesktopWindowId::Settings);
    int flags = 0;
    if (tv) {
        const ImGuiViewport *viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x * 0.8f, viewport->WorkSize.y * 0.8f), ImGuiCond_Always);
        // The font pushed here is popped after End, under the same tv flag.
        ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * tvMoreSettingsFontScale(app));
        // The same title, but a window of its own (the id after "###").
        static const std::string tvName = std::string(name) + "###cxtvmore";
        name = tvName.c_str();
        flags |= ImGuiWindowFlags_NoSavedSettings;
    } else {
        // Tall enough for a useful part of the bindings table; the work
        // area caps it.
        ui::nextWindow(48.0f, 46.0f, 34.0f, 16.0f, ui::WinFit::Fit);
    }
    if (ui::beginWindow(name, &app.settingsWindowOpen, flags)) {
        drawResetAllSettings(app);
        if (ImGui::BeginTabBar("##tabs", ImGuiTabBarFlags_FittingPolicyScroll)) {
            for (const SettingsPage &page : kSettingsPages)
                // A tab without a name to ask for it by takes no request.
                if (page.draw && settingsTabItem(app, page.title, page.suffix != nullptr, tv)) {
                    page.draw(app);
                    ImGui::EndTabItem();
                }
            ImGui::EndTabBar();
        }
    }
    // End runs whether or not the window opened.
    ImGui::End();
    if (tv)
        ImGui::PopFont();
}

}  // namespace cx
