/*
 * Draws the settings window's reset buttons and the Reset all settings dialog, and carries out
 * what they ask. The group reset and reset-all save the App's current values first, erase through
 * the settings_reset functions, then call applyAfterErase. applyAfterErase re-reads the store,
 * refreshes the services whose classes were erased, and saves again. Core option resets go through
 * the host, hand the reset keys to forgetTypedOptionState, and then save. The reset_ui functions
 * turn a plan into tooltip lines and toast texts. The plans behind tooltips and the dialog are
 * made every frame, and nothing changes until a button is pressed.
 */
#include "desktop/settings_reset_ui.h"

#include "desktop/ui.h"
#include "desktop/ui_options.h"
#include "desktop/ui_settings_model.h"
#include "input/devices_ui.h"
#include "input/tv_more_settings.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace cx {

// Serves as both the popup's ID and the page name that requests are matched against, so both uses
// must keep this exact string.
const char kResetAllTitle[] = "Reset all settings";

namespace {

const char kResetSecondaryLine[] = "This window is a secondary copy: the change lasts for this session only.";
// Starts with a space because it is appended after a full stop.
const char kResetRestartTail[] = " 'Restart required' options apply on the next load.";

std::string resetFormat(const char *fmt, ...) IM_FMTARGS(1);
// Output longer than 512 bytes is cut off by vsnprintf, which still ends the buffer with a zero.
std::string resetFormat(const char *fmt, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

const char *resetPlural(size_t n)
{
    // The English plural ending: "" for 1, and "s" for 0 and for 2 and up.
    return n == 1 ? "" : "s";
}

bool resetSecondary(const App &app)
{
    // An instance number above 1 marks this window as a secondary copy, which the tooltips and
    // dialog then mention.
    return app.paths.instance > 1;
}

bool resetHasClass(const std::vector<KeyClass> &classes, KeyClass keyClass)
{
    return std::find(classes.begin(), classes.end(), keyClass) != classes.end();
}

// Brings the running application and its services in line with the store
// after keys were erased, then saves.
void applyAfterErase(App &app, const std::vector<KeyClass> &classes)
{
    // Runs first, so the per-class steps below start from the values now in the store.
    app.applySettingsFromConfig();
    if (resetHasClass(classes, KeyClass::Interface)) {
        app.library.resetDisplaySettings();
        app.tvHintGiven = false;
    }
    if (resetHasClass(classes, KeyClass::Shader)) {
        // The chain reloads the preset from the reset keys and tries again. The hint flag is
        // cleared so the shader hint can show again.
        ShaderChain &chain = app.video.chain;
        chain.reloadPreset();
        chain.retry();
        app.shaderHintShown = false;
    }
    if (resetHasClass(classes, KeyClass::Video))
        app.applyVsync();
    if (resetHasClass(classes, KeyClass::Audio))
        app.applyAudioSettings();
    // Any of the three input classes changes which devices and bindings apply, so input is
    // resolved again and the port devices are reapplied.
    if (resetHasClass(classes, KeyClass::InputDevices) || resetHasClass(classes, KeyClass::ControllerMappings) ||
        resetHasClass(classes, KeyClass::PerGameOverrides)) {
        app.input.reresolve();
        applyPortDevices(app);
    }
    // Saving last writes the erased state together with anything the refreshes above set.
    app.saveConfig();
}

// A tooltip of wrapped lines for the item drawn last.
void resetTooltip(const std::vector<std::string> &lines)
{
    if (!ImGui::BeginTooltip())
        return;
    // The wrap position is absolute, so it is the cursor's x plus the wrap width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::tooltipWrap());
    for (const std::string &line : lines)
        ImGui::TextUnformatted(line.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// Moves the cursor so that a small button with this text ends at the right
// edge of the space available.
void resetAlignRight(const char *label)
{
    // The width a SmallButton takes: the text plus frame padding on both sides. When the room is
    // narrower than that, the shift is 0 and the button stays put.
    const float width = ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const float shift = std::max(0.0f, ImGui::GetContentRegionAvail().x - width);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + shift);
}

}  // namespace

namespace reset_ui {

// One line per tab for the tooltip's second line; "" for an unknown group, matching groupName.
const char *groupLine(AppGroup group)
{
    switch (group) {
    case AppGroup::Video: return "Picture options and the shader switch and preset (the shader folder is kept).";
    case AppGroup::Audio: return "Volume, mute and buffer target.";
    case AppGroup::Input:
        return "Controller ports, players and tuning, for everywhere. Key and button bindings and per-game choices "
               "are not changed; Reset all settings... can include them.";
    case AppGroup::Storage: return "Flush saves. The data and save folders are not changed.";
    case AppGroup::Interface:
        return "Frame rate, theme, the controls overlay, the tray icon, keep-awake and extra windows, the "
               "home-screen library and its tile size, art download, hide-on-launch and Favorites / Recently "
               "played display, and Resume where I left off. The font and library folders are not changed.";
    case AppGroup::Discord:
        return "Show what I'm playing, game artwork and buttons (the application ID override is kept).";
    }
    return "";
}

std::vector<std::string> appGroupTooltip(AppGroup group, bool secondary)
{
    std::vector<std::string> lines;
    // For Audio this reads "Put every Audio setting back to its default."
    lines.push_back(resetFormat("Put every %s setting back to its default.", groupName(group)));
    lines.push_back(groupLine(group));
    if (secondary)
        lines.push_back(kResetSecondaryLine);
    return lines;
}

// Lines come in a fixed order: the count (or the already-default note), the filter note, skipped
// overridden, skipped locked, then the secondary-copy note. With 2 to reset and 1 overridden, this
// gives "Put the 2 changed options..." and "1 option set by the Netplay window... is skipped."
std::vector<std::string> coreGroupTooltip(const OptionResetPlan &plan, bool filterActive, bool secondary)
{
    std::vector<std::string> lines;
    const size_t n = plan.reset.size();
    if (n == 0)
        lines.push_back("Every option in this group is already at its default.");
    else
        lines.push_back(resetFormat("Put the %zu changed option%s in this group back to the default.", n,
                                    resetPlural(n)));
    if (filterActive)
        lines.push_back("The whole group is reset, not only the options the filter shows.");
    if (const size_t m = plan.overridden.size())
        lines.push_back(resetFormat("%zu option%s set by the Netplay window (or --option) for this session %s skipped.",
                                    m, resetPlural(m), m == 1 ? "is" : "are"));
    if (const size_t m = plan.locked.size())
        lines.push_back(resetFormat("%zu option%s managed by the app (Input tabs) %s skipped.", m, resetPlural(m),
                                    m == 1 ? "is" : "are"));
    if (secondary)
        lines.push_back(kResetSecondaryLine);
    return lines;
}

// Example: 3 reset and 1 overridden gives "Reset 3 options, kept 1 set for this session." Locked
// keys are not mentioned. The restart tail is added only when content is loaded and a reset option
// needs a restart.
std::string coreResetNotice(const OptionResetPlan &plan, bool contentLoaded)
{
    const size_t n = plan.reset.size();
    std::string text = "Reset " + std::to_string(n) + (n == 1 ? " option" : " options");
    if (!plan.overridden.empty())
        text += ", kept " + std::to_string(plan.overridden.size()) + " set for this session";
    text += ".";
    if (contentLoaded && plan.needsRestart)
        text += kResetRestartTail;
    return text;
}

// Gives no counts; only the restart tail depends on the plan.
std::string resetAllNotice(const OptionResetPlan &plan, bool contentLoaded)
{
    std::string text = "All settings reset to their defaults.";
    if (contentLoaded && plan.needsRestart)
        text += kResetRestartTail;
    return text;
}

}  // namespace reset_ui

void resetAppGroup(App &app, AppGroup group)
{
    // The application's current values reach the store first, so that what
    // is not erased survives the re-read below.
    app.saveConfig();
    // Erases in memory only; applyAfterErase re-reads the store and saves it.
    resetGroupKeys(app.config, group);
    applyAfterErase(app, groupClasses(group));
    app.toast(std::string(groupName(group)) + " settings reset to their defaults.", 3.0, 1);
}

OptionResetPlan resetCoreOptionGroup(App &app, const std::string *category)
{
    // Unlike the app group reset, nothing is saved first. The host drops the values, each reset
    // key is handed to forgetTypedOptionState, and then the store is saved.
    OptionResetPlan plan = resetCoreOptions(app.host, category);
    for (const std::string &key : plan.reset)
        forgetTypedOptionState(&key);
    app.saveConfig();
    return plan;
}

void resetEverything(App &app, const ResetAllRequest &request)
{
    if (!request.confirmed)
        return;
    app.saveConfig();
    // A null category covers every core option. The plan made here supplies the toast's restart
    // note.
    const OptionResetPlan plan = resetCoreOptions(app.host, nullptr);
    // Called with null here, whereas resetCoreOptionGroup passes each reset key.
    forgetTypedOptionState(nullptr);
    resetAllAppKeys(app.config, request);
    applyAfterErase(app, classesFor(request));
    app.toast(reset_ui::resetAllNotice(plan, hostGameLoaded(app.host)), 3.0, 1);
}

void drawAppGroupReset(App &app, AppGroup group)
{
    static const char kLabel[] = "Reset group";
    ImGui::PushID((int)group + 7000);
    resetAlignRight(kLabel);
    if (ImGui::SmallButton(kLabel))
        resetAppGroup(app, group);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort))
        resetTooltip(reset_ui::appGroupTooltip(group, resetSecondary(app)));
    ImGui::PopID();
}

void drawCoreGroupReset(App &app, const std::string &category, bool filterActive)
{
    // Planned every frame to fill the tooltip and disable the button. A press plans again inside
    // resetCoreOptionGroup, so the reset follows the tables as they are at that moment.
    const OptionResetPlan plan = planHostOptionReset(app.host, &category);
    ImGui::PushID("##resetgroup");
    ImGui::BeginDisabled(plan.reset.empty());
    if (ImGui::SmallButton("Reset group")) {
        const OptionResetPlan done = resetCoreOptionGroup(app, &category);
        app.toast(reset_ui::coreResetNotice(done, hostGameLoaded(app.host)), 3.0, 1);
    }
    ImGui::EndDisabled();
    // AllowWhenDisabled keeps the tooltip available when every option is already at its default
    // and the button is disabled.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort | ImGuiHoveredFlags_AllowWhenDisabled))
        resetTooltip(reset_ui::coreGroupTooltip(plan, filterActive, resetSecondary(app)));
    ImGui::PopID();
}

void drawResetAllSettings(App &app)
{
    // Static so the checkboxes keep their state across frames while the dialog is open; every
    // opening clears them first.
    static bool alsoMappings = false;
    static bool alsoPerGame = false;
    static const char kLabel[] = "Reset all settings...";

    resetAlignRight(kLabel);
    // The button is never where keyboard or gamepad focus lands first, and
    // a gamepad driving Settings over TV mode never reaches it at all.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNavDefaultFocus, true);
    const bool overTv = tvMoreSettingsLive(app);
    if (overTv)
        ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    // A request (--show-window) waits while the resume offer is open: its
    // prompt, drawn later in the frame, would close this dialog at once.
    const bool clicked = ImGui::SmallButton(kLabel);
    // Short-circuiting means the requested page is not taken while the button was clicked or while
    // the resume prompt is open, so the request can be acted on in a later frame.
    if (clicked || (!app.resumePrompt.open && ui::takeRequestedPage(app.settingsRequestedPage, kResetAllTitle))) {
        alsoMappings = false;
        alsoPerGame = false;
        ImGui::OpenPopup(kResetAllTitle);
    }
    // Popped in the reverse order of pushing: NoNav only when it was pushed, then
    // NoNavDefaultFocus.
    if (overTv)
        ImGui::PopItemFlag();
    ImGui::PopItemFlag();

    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    const float fs = ImGui::GetFontSize();
    // At most 34 font sizes wide, but never more than 92% of the work area. A 16-pixel font on a
    // 500-pixel area gives min(460, 544) = 460.
    const float width = std::min(0.92f * viewport->WorkSize.x, 34.0f * fs);
    // Centred only when the popup appears, so a dialog the user has moved stays where it was put.
    ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, 0.92f * viewport->WorkSize.y));
    // False while the popup is closed, so everything below runs only for the open dialog.
    if (!ImGui::BeginPopupModal(kResetAllTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;

    // Planned every frame, so the core option count follows the host's current tables.
    const OptionResetPlan plan = planHostOptionReset(app.host, nullptr);
    const size_t n = plan.reset.size();
    ImGui::TextWrapped("Put the settings back to their defaults:");
    // The dialog has a fixed width: each bullet wraps inside it.
    const auto bullet = [](const std::string &text) {
        ImGui::Bullet();
        ImGui::TextWrapped("%s", text.c_str());
    };
    bullet("Core options: " + std::to_string(n) + " saved value" + resetPlural(n) +
           (plan.overridden.empty() ? "" : " (those set for this session by Netplay or --option are kept)"));
    bullet("Video and shader, Audio");
    bullet("Input devices: controller ports, players, tuning, controls overlay");
    bullet("Storage: flush saves, home-screen library, tray icon, keep-awake, library tile size, art and "
           "Favorites / Recently played options, resume setting");
    ImGui::Spacing();
    ImGui::TextWrapped("Not touched: library folders, favorites and recent games, covers, save states and game saves, "
                       "RetroAchievements login and settings, netplay settings, cheats, window size.");
    ImGui::Spacing();
    ImGui::Checkbox("Also reset controller mappings", &alsoMappings);
    ui::hint("%s", "Key and button bindings (everywhere and per game) and 'left stick also drives the D-pad'.");
    ImGui::Checkbox("Also reset per-game overrides", &alsoPerGame);
    ui::hint("%s", "Controller ports, players and tuning chosen for single games.");
    if (resetSecondary(app))
        ui::hint("%s", "This window is a secondary copy: the reset applies to this session only and the shared "
                       "settings file is not changed.");
    ImGui::Separator();
    // Only this button makes a confirmed request, copying the checkbox values as they stand.
    if (ImGui::Button("Reset")) {
        ResetAllRequest request;
        request.alsoMappings = alsoMappings;
        request.alsoPerGame = alsoPerGame;
        request.confirmed = true;
        resetEverything(app, request);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Escape counts only on the press itself, not on key repeats.
    if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace cx
