// The shader settings section, the per-frame shader bookkeeping and the
// preset choice the TV settings rows share with it.
#include "video/shaders_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "host/config.h"
#include "host/paths.h"
#include "host/text_util.h"
#include "shell/app.h"
#include "shell/dialog_result.h"
#include "video/present_util.h"
#include "video/shaders.h"

#include <imgui.h>

#include <SDL3/SDL_dialog.h>

#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cx {
namespace shaders_ui {
namespace {

// Where the runtime comes from and how to build or install one.
const char kRuntimeDocsUrl[] = "https://github.com/SnowflakePowered/librashader#readme";
const char kFilterHint[] = "filter (crt, scanline, ...)";
// The lists stop at this many presets and folder levels, so a huge or deep
// folder cannot stall the interface.
constexpr uint64_t kScanMaxPresets = 5000;
constexpr int kScanMaxDepth = 10;

struct Listing {
    std::string dir;                // the folder scanned, as given
    std::vector<std::string> items; // names relative to dir, "/" between parts
    bool truncated = false;         // a limit cut the scan short
    bool scanned = false;           // items hold a scan of dir
};

// The dialogs' results, handed from whatever thread SDL runs the callbacks
// on to the next interface frame.
struct Mailbox {
    std::mutex mutex;
    std::string preset; // empty: nothing waiting
    std::string folder;
};

Listing g_builtin;
Listing g_user;
char g_filter[64] = {}; // shared by the filters of both lists
std::string g_presetError;
Mailbox g_mail;

// Clears the truncated flag before scanning, so the listing reports only whether this scan was cut
// short, never a cut left over from an earlier folder.
void rescan(Listing &listing, const std::string &folder)
{
    listing.dir = folder;
    listing.truncated = false;
    listing.items = scanPresets(folder, kScanMaxPresets, kScanMaxDepth, &listing.truncated);
    listing.scanned = true;
}

// Adds a slash only where the folder does not already end in one, and an empty folder leaves the
// item as it is: "shaders" or "shaders/" with "crt/zfast.slangp" both give
// "shaders/crt/zfast.slangp".
std::string fullPresetPath(const std::string &dir, const std::string &item)
{
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\')
        return dir + item;
    return dir + "/" + item;
}

// Lowers byte by byte; the cast to unsigned char keeps tolower's argument in its defined range for
// bytes above 127.
std::string lowerCopy(const char *text)
{
    std::string out = text;
    for (char &c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

// A width clamped to [low, high] and then to the row, never below 1 pixel.
float rowWidth(float wanted, float low, float high, float avail)
{
    // Taking max(low, high) as the upper bound keeps std::clamp's bounds in order even when high
    // is below low. Example: wanted 300, low 128, high 256, avail 200 gives clamp 256, then min
    // 200, so 200.
    const float w = std::clamp(wanted, low, std::max(low, high));
    return std::max(1.0f, std::min(w, avail));
}

// Hides a preset only when the probe has recorded that arrays of arrays are absent (0); before the
// probe has run (a negative value) every preset is listed.
bool skipsPreset(const ShaderChain &chain, const std::string &item)
{
    return chain.arraysOfArrays == 0 && presetNeedsArraysOfArrays(item);
}

// May run on another thread, so it touches only the mailbox, under its lock; an empty choice
// leaves whatever is already waiting there untouched.
void SDLCALL presetDialogDone(void *, const char *const *list, int)
{
    std::string path = dialogChoice(list, "Give the preset on the command line with --shader.");
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(g_mail.mutex);
    g_mail.preset = std::move(path);
}

void SDLCALL folderDialogDone(void *, const char *const *list, int)
{
    std::string path = dialogChoice(list, "Type the folder into the field beside Browse.");
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(g_mail.mutex);
    g_mail.folder = std::move(path);
}

// The filter is lowered once per call and each item is lowered as it is tested, so the match is a
// case-insensitive substring search. An item counts as selected only when its joined path equals
// presetPath exactly, so a different spelling of the same file is not highlighted.
void drawList(App &app, const Listing &listing, const char *id, float height)
{
    const ShaderChain &chain = app.video.chain;
    const std::string needle = lowerCopy(g_filter);
    if (!ImGui::BeginListBox(id, ImVec2(-FLT_MIN, height)))
        return;
    for (const std::string &item : listing.items) {
        if (!needle.empty() && lowerCopy(item.c_str()).find(needle) == std::string::npos)
            continue;
        const std::string path = fullPresetPath(listing.dir, item);
        const bool selected = path == chain.presetPath;
        // Presets the context cannot compile are still shown, but disabled, with a tooltip giving
        // the context's OpenGL version, so the user sees why they cannot be picked.
        if (skipsPreset(chain, item)) {
            const std::string label = item + "  (needs OpenGL 4.3)";
            ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_Disabled);
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("This preset uses arrays of arrays, which need OpenGL 4.3.\nThis system has "
                                  "OpenGL %s (macOS stops at 4.1).",
                                  chain.glVersion.c_str());
            continue;
        }
        // A click applies at once; because selected was computed before the call, the highlight
        // moves on the next frame.
        if (ImGui::Selectable(item.c_str(), selected))
            applyShaderPreset(app, path); // may change presetPath; path is our own copy
        if (selected)
            ImGui::SetItemDefaultFocus();
    }
    ImGui::EndListBox();
}

// libraryStatus 3 means a candidate was found but refused or failed to load; any other failure is
// reported as not found, with the bundled-runtime wording only when runtimeBundled says so.
void drawRuntimeStatus(App &app)
{
    ShaderChain &chain = app.video.chain;
    if (chain.libraryLoaded()) {
        ui::hint("librashader API %u: %s", chain.libraryApi, chain.libraryPath.c_str());
        return;
    }
    const std::string name = ShaderChain::libraryFileName();
    std::string status;
    if (chain.libraryStatus == 3)
        status = "Shader runtime failed to load: " + chain.libraryDetail;
    else if (ShaderChain::runtimeBundled())
        status = "The shader runtime that ships with this build is missing (" + name +
                 " was not found beside the app). " + chain.libraryDetail;
    else
        status = "No shader runtime was found (" + name + "). " + chain.libraryDetail;
    ImGui::PushStyleColor(ImGuiCol_Text, (ImU32)theme::pal().warning);
    ImGui::TextWrapped("%s", status.c_str());
    ImGui::PopStyleColor();
    ImGui::TextWrapped("Without it the picture is drawn plain; nothing else changes. To use your own copy of "
                       "librashader (MPL-2.0 or GPL-3.0), put %s next to the app, in the librashader folder of "
                       "the data directory, or on the system library path. Where to get one:",
                       name.c_str());
    ui::hint("%s", kRuntimeDocsUrl);
    // openUrl is optional on the app; a failed open is only logged, and the address stays visible
    // in the hint above.
    if (ImGui::Button("Open documentation") && app.openUrl && !app.openUrl(kRuntimeDocsUrl))
        fprintf(stderr, "[shader] could not open %s: %s\n", kRuntimeDocsUrl, SDL_GetError());
    ImGui::SameLine();
    // probeLibrary(true) searches again only while nothing is loaded, since a loaded runtime is
    // kept; retry then lets the chain try again with whatever the probe found.
    if (ImGui::Button("Check again")) {
        chain.probeLibrary(true);
        chain.retry();
    }
}

void drawPresetRow(App &app)
{
    ShaderChain &chain = app.video.chain;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Preset:");
    ImGui::SameLine();
    ImGui::TextWrapped("%s", chain.presetPath.empty() ? "(none)" : chain.presetPath.c_str());

    // The count of 2 passed below must match this array's entries.
    static const SDL_DialogFileFilter kPresetFilters[] = {{"Slang presets", "slangp"}, {"All files", "*"}};
    // The dialog returns at once; the chosen file comes back through the mailbox and is applied by
    // shaderFrameHook on a later frame.
    if (ImGui::Button("Load preset file...") && app.window && app.openFileDialog)
        app.openFileDialog(presetDialogDone, nullptr, app.window, kPresetFilters, 2,
                           chain.presetFolder.empty() ? nullptr : chain.presetFolder.c_str(), false);
    ImGui::SameLine();
    if (ImGui::Button("None")) {
        chain.clearPreset();
        g_presetError.clear();
    }
    // A refused choice from applyShaderPreset is shown in preference to the chain's own last
    // error, and the None button clears both that refusal and the preset.
    const std::string &error = g_presetError.empty() ? chain.lastError : g_presetError;
    if (!error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, (ImU32)theme::pal().error);
        ImGui::TextWrapped("%s", error.c_str());
        ImGui::PopStyleColor();
    }
}

void drawBuiltinList(App &app)
{
    // The built-in folder is scanned once; an empty result hides the section but stays marked as
    // scanned, so the folder is not scanned again on every frame.
    const std::string dir = ShaderChain::builtinPresetDir();
    if (!g_builtin.scanned && !dir.empty())
        rescan(g_builtin, dir);
    if (g_builtin.items.empty())
        return;
    const float font = ImGui::GetFontSize();
    ImGui::Spacing();
    ImGui::Text("Built-in (%zu presets)", g_builtin.items.size());
    ImGui::SameLine();
    const float avail = ImGui::GetContentRegionAvail().x;
    // The filter field is at most 16 font sizes wide, no wider than the row and never below 1
    // pixel; it shares g_filter with the user list's field.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(avail, 16.0f * font)));
    ImGui::InputTextWithHint("##bfilter", kFilterHint, g_filter, sizeof g_filter);
    drawList(app, g_builtin, "##builtin", ImGui::GetTextLineHeightWithSpacing() * 8.0f);
}

// The folder text for the 512-byte field: at most 511 bytes, cut at a
// character boundary so the field never shows half a character.
void fillFolderBuffer(char (&buffer)[512], const std::string &folder)
{
    // Example: a 600-byte folder path becomes at most 511 bytes, fewer if byte 511 falls inside a
    // multi-byte character.
    const size_t n = text::utf8Cut(folder, sizeof buffer - 1);
    memcpy(buffer, folder.data(), n);
    buffer[n] = '\0';
}

void drawFolderRow(App &app)
{
    ShaderChain &chain = app.video.chain;
    const ImGuiStyle &style = ImGui::GetStyle();
    const float font = ImGui::GetFontSize();
    char buffer[512];
    fillFolderBuffer(buffer, chain.presetFolder);
    // The buttons' width is estimated from their two labels plus frame padding on both sides of
    // each (four paddings) and two item spacings.
    const float buttons = ImGui::CalcTextSize("Browse...").x + ImGui::CalcTextSize("Rescan").x +
                          4.0f * style.FramePadding.x + 2.0f * style.ItemSpacing.x;
    const float field = ImGui::GetContentRegionAvail().x - buttons;
    // When less than 10 font sizes would remain for the field, it takes the whole row and the
    // buttons wrap onto the next line.
    const bool oneRow = field >= 10.0f * font;
    ImGui::SetNextItemWidth(oneRow ? field : -FLT_MIN);
    // Any edit stores the text as the folder and marks the user list stale, so the next draw scans
    // the new text.
    if (ImGui::InputText("##folder", buffer, sizeof buffer)) {
        chain.presetFolder = buffer;
        g_user.scanned = false;
    }
    if (oneRow)
        ImGui::SameLine();
    if (ImGui::Button("Browse...") && app.window && app.openFolderDialog)
        app.openFolderDialog(folderDialogDone, nullptr, app.window,
                             chain.presetFolder.empty() ? nullptr : chain.presetFolder.c_str(), false);
    ImGui::SameLine();
    if (ImGui::Button("Rescan"))
        g_user.scanned = false;
}

void drawUserList(App &app)
{
    const ShaderChain &chain = app.video.chain;
    if (chain.presetFolder.empty())
        return;
    // A rescan happens when the list is stale or its folder no longer matches presetFolder, so a
    // folder typed into the field is scanned on the following draw.
    if (!g_user.scanned || g_user.dir != chain.presetFolder)
        rescan(g_user, chain.presetFolder);
    if (g_user.items.empty()) {
        ImGui::TextDisabled("No .slangp presets found in that folder.");
        return;
    }
    const float font = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetNextItemWidth(rowWidth(avail * 0.5f, 8.0f * font, 16.0f * font, avail));
    ImGui::InputTextWithHint("##filter", kFilterHint, g_filter, sizeof g_filter);
    ImGui::SameLine();
    ImGui::TextDisabled("%zu presets%s", g_user.items.size(), g_user.truncated ? " (list cut short)" : "");
    drawList(app, g_user, "##user", ImGui::GetTextLineHeightWithSpacing() * 8.0f);
}

void drawParams(ShaderChain &chain)
{
    // Nothing is drawn while the preset reports no parameters or the header is collapsed.
    if (chain.params.empty() || !ImGui::CollapsingHeader("Preset parameters"))
        return;
    if (ImGui::Button("Reset parameters"))
        chain.resetParams();
    if (ImGui::BeginChild("##params", ImVec2(0.0f, ImGui::GetTextLineHeightWithSpacing() * 10.0f),
                          ImGuiChildFlags_Borders)) {
        const float font = ImGui::GetFontSize();
        for (size_t i = 0; i < chain.params.size(); ++i) {
            ShaderParam &param = chain.params[i];
            // The index gives each slider its own ID, so parameters with the same description keep
            // separate widget state.
            ImGui::PushID((int)i);
            const float avail = ImGui::GetContentRegionAvail().x;
            ImGui::SetNextItemWidth(rowWidth(avail * 0.5f, 8.0f * font, 20.0f * font, avail));
            // paramChanged is called only on frames where the slider actually moved.
            if (ImGui::SliderFloat(param.description.c_str(), &param.value, param.minimum, param.maximum, "%.3f"))
                chain.paramChanged(i);
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

}  // namespace
}  // namespace shaders_ui

// Stored in the config once the default-preset hint has been shown, so the hint appears once ever
// rather than once per run.
const char kShaderHintShownKey[] = "shader.hint_shown";

void drawShaderSettings(App &app)
{
    using namespace shaders_ui;
    ShaderChain &chain = app.video.chain;
    ImGui::SeparatorText("Shader (Quillmere .slangp presets)");
    // Probes only the first time; afterwards this returns the recorded result, so calling it on
    // every draw costs little.
    chain.probeLibrary(false);
    drawRuntimeStatus(app);

    bool enabled = chain.enabled;
    if (ImGui::Checkbox("Use shader", &enabled))
        setShaderEnabled(app, enabled);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Integer scaling and the aspect ratio above still apply.");

    drawPresetRow(app);
    drawBuiltinList(app);
    ImGui::Spacing();
    ImGui::TextWrapped("Preset folder (for example a clone of libretro/slang-shaders):");
    drawFolderRow(app);
    drawUserList(app);
    drawParams(chain);
}

void setShaderEnabled(App &app, bool on)
{
    ShaderChain &chain = app.video.chain;
    chain.enabled = on;
    // Every change of shader state made from this panel is followed by retry.
    chain.retry();
}

// A refused preset is kept for the panel, logged and shown as a toast, and the current state is
// left as it was; an accepted one also switches shaders on.
void applyShaderPreset(App &app, const std::string &path)
{
    ShaderChain &chain = app.video.chain;
    std::string error;
    if (!chain.usePreset(path, error)) {
        shaders_ui::g_presetError = error;
        fprintf(stderr, "[shader] preset not used: %s: %s\n", path.c_str(), error.c_str());
        app.toast("Shader preset not used: " + error, 6.0, 3);
        return;
    }
    shaders_ui::g_presetError.clear();
    chain.enabled = true;
    chain.retry();
}

// Runs once per interface frame. The waiting dialog results are taken under the lock and handled
// after it is released, so a dialog callback never waits on preset loading.
void shaderFrameHook(App &app)
{
    ShaderChain &chain = app.video.chain;
    std::string preset;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(shaders_ui::g_mail.mutex);
        preset = std::move(shaders_ui::g_mail.preset);
        folder = std::move(shaders_ui::g_mail.folder);
        // The moved-from strings are cleared explicitly, since their contents after a move are
        // unspecified and an empty string is the mailbox's "nothing waiting" mark.
        shaders_ui::g_mail.preset.clear();
        shaders_ui::g_mail.folder.clear();
    }
    if (!folder.empty()) {
        // A trailing slash is added so the folder has the same form whether it was chosen or
        // typed.
        if (folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        chain.presetFolder = folder;
        shaders_ui::g_user.scanned = false;
    }
    if (!preset.empty())
        applyShaderPreset(app, preset);

    std::string notice;
    // Notices the chain queues, such as a failed preset or a missing runtime, reach the user here
    // as toasts.
    if (chain.takeNotice(notice))
        app.toast(notice, 6.0, 2);

    // The build's default preset is drawing untouched: tell the user once
    // where to change it.
    const bool untouchedDefault = chain.followsDefault && chain.enabled == chain.loadedEnabled &&
                                  !chain.presetPath.empty() && chain.presetPath == chain.loadedPreset;
    // The hint waits until a chain with the untouched default preset has produced at least one
    // frame, and is skipped when a command-line override is in force.
    if (app.shaderHintShown || !app.settings.shaderOverride.empty() || !untouchedDefault || !chain.enabled ||
        chain.presetFailed || !chain.libraryLoaded() || chain.chainRuns == 0)
        return;
    if (app.config.getBool(kShaderHintShownKey, false))
        return;
    app.shaderHintShown = true;
    app.config.setBool(kShaderHintShownKey, true);
    app.saveConfig();
    app.toast("Filter: " + pathStem(chain.presetPath) +
                  " is on (Settings > Video > Shader to change it or turn it off)",
              6.0, 1);
}

// Builds the same listings the panel uses, scanning where needed, and returns full paths, built-in
// presets first, leaving out those the context cannot compile.
std::vector<std::string> shaderPresetPaths(App &app)
{
    using namespace shaders_ui;
    const ShaderChain &chain = app.video.chain;
    const std::string dir = ShaderChain::builtinPresetDir();
    if (!g_builtin.scanned && !dir.empty())
        rescan(g_builtin, dir);
    if (!chain.presetFolder.empty() && (!g_user.scanned || g_user.dir != chain.presetFolder))
        rescan(g_user, chain.presetFolder);

    std::vector<std::string> paths;
    auto add = [&](const Listing &listing) {
        for (const std::string &item : listing.items)
            if (!skipsPreset(chain, item))
                paths.push_back(fullPresetPath(listing.dir, item));
    };
    if (g_builtin.scanned)
        add(g_builtin);
    if (!chain.presetFolder.empty() && g_user.scanned)
        add(g_user);
    return paths;
}

void forgetShaderPanelState()
{
    using namespace shaders_ui;
    // Resets the listings to unscanned, so the next draw or preset query scans both folders again.
    g_builtin = Listing();
    g_user = Listing();
    g_filter[0] = '\0';
    g_presetError.clear();
    std::lock_guard<std::mutex> lock(g_mail.mutex);
    g_mail.preset.clear();
    g_mail.folder.clear();
}

}  // namespace cx
