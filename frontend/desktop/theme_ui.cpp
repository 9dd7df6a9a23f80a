/*
 * Draws the Appearance settings block and the theme editor window, and carries file-dialog results
 * back to the UI thread. Editor state lives in file-level globals: a working copy edited in place,
 * the copy last sent to the preview, and the name of the stored theme the working copy came from
 * (origin). drawThemeEditor compares the working copy with the shown one and previews any change.
 * Save, Duplicate, Import and Delete go through the store and then adopt the result as the chosen
 * theme. The SDL dialog callbacks only post into a mutex-guarded mailbox, and themeFrameHook
 * drains that mailbox and acts on what it finds.
 */
#include "desktop/theme_ui.h"

#include "desktop/theme.h"
#include "desktop/theme_custom.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "host/paths.h"
#include "shell/app.h"
#include "shell/dialog_result.h"

#include <imgui.h>

#include <SDL3/SDL_dialog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace cx {

namespace {

// work is what the controls edit. shown is what was last sent to the preview, and a preview is
// pushed only when the two differ. origin is the stored name that work was loaded or saved under;
// it is empty for an unsaved theme, and it alone enables Delete.
struct ThemeEditorState {
    theme::Custom work;
    theme::Custom shown;
    std::string origin;
    std::string status;
    bool statusIsError = false;
    bool deleteArmed = false;
    bool started = false;
    // Text buffer for the Name field: 63 bytes plus the terminator, so themeFillName cuts longer
    // names.
    char nameBuf[64] = {};
};

// What the dialog callbacks hand over; they may run on another thread.
struct ThemeDialogMailbox {
    std::mutex mutex;
    std::string importPath;
    std::string exportNote;
    bool exportFailed = false;
};

// The stored names, so that the Save label's look-up does not list and
// parse the whole themes folder in every drawn frame.
struct ThemeNameListing {
    std::vector<std::string> names;
    // Starts far in the past, so the first call reads the folder at once.
    double at = -100.0;
};

ThemeEditorState g_themeEd;
ThemeDialogMailbox g_themeMail;
ThemeNameListing g_themeNames;
// The Appearance block's list of stored themes and when it was read.
std::vector<theme::Custom> g_themeSaved;
// Same far-past start as the name listing: the first Appearance frame lists the store immediately.
double g_themeListedAt = -100.0;

const SDL_DialogFileFilter kThemeExportFilters[] = {{"Corvane themes", "ini"}};
const SDL_DialogFileFilter kThemeImportFilters[] = {{"Corvane themes", "ini"}, {"All files", "*"}};

// max(1, min(A, min(c F, max(a F, b A)))) for the font size F and the
// available width A.
float themeUiWidth(float a, float b, float c)
{
    const float f = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // Example with a font size of 16 and 500 pixels available, for (10, 0.55, 18): max(160, 275) =
    // 275, min(288, 275) = 275, min(500, 275) = 275.
    return std::max(1.0f, std::min(avail, std::min(c * f, std::max(a * f, b * avail))));
}

bool themeSameName(const std::string &a, const std::string &b)
{
    // Lengths must match first. Each byte then goes through tolower as an unsigned char, which
    // keeps bytes above 127 from becoming negative arguments.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

void themeListNames(App &app, bool force)
{
    const double now = app.now();
    // Without force, the listing is reused for up to one second, so the Save label can lag behind
    // the folder by that much.
    if (!force && now - g_themeNames.at <= 1.0)
        return;
    g_themeNames.names.clear();
    for (const theme::Custom &custom : app.themeStore().list())
        g_themeNames.names.push_back(custom.name);
    g_themeNames.at = app.now();
}

bool themeNameListed(const std::string &name)
{
    for (const std::string &n : g_themeNames.names)
        if (themeSameName(n, name))
            return true;
    return false;
}

void themeFillName(const std::string &name)
{
    // snprintf truncates to the buffer and always terminates it.
    snprintf(g_themeEd.nameBuf, sizeof g_themeEd.nameBuf, "%s", name.c_str());
}

void themeSetStatus(const std::string &text, bool error)
{
    g_themeEd.status = text;
    g_themeEd.statusIsError = error;
}

void themeStartEditing(App &app)
{
    // A Store holds only the folder and the read-only flag, so a local copy per call is enough.
    const theme::Store store = app.themeStore();
    if (const theme::Custom *active = theme::activeCustom()) {
        g_themeEd.work = *active;
        // An active theme that is not in the store gets no origin, so Delete stays disabled for
        // it.
        g_themeEd.origin = store.exists(active->name) ? active->name : std::string();
    } else {
        const theme::State &state = theme::state();
        const theme::Scheme scheme =
            state.mode == theme::CustomTheme ? state.customScheme : theme::resolve(state.mode, state.system);
        // A fresh theme starts from the scheme now showing, under "My theme" or the first " 2", "
        // 3" … variant that no stored theme has.
        g_themeEd.work = theme::Custom::fromBase(scheme, store.uniqueName("My theme"));
        g_themeEd.origin.clear();
    }
    // shown starts equal to work, so opening the editor does not itself trigger a preview.
    g_themeEd.shown = g_themeEd.work;
    g_themeEd.status.clear();
    g_themeEd.statusIsError = false;
    g_themeEd.deleteArmed = false;
    themeFillName(g_themeEd.work.name);
    g_themeEd.started = true;
    app.showThemeEditor = true;
    // force refreshes the names now instead of after the one-second wait.
    themeListNames(app, true);
}

// A just-stored theme becomes the working copy and the chosen theme; the
// preview ends and keeps it.
void themeAdopt(App &app, const theme::Custom &custom, bool keep)
{
    g_themeEd.work = custom;
    // Setting shown as well keeps the next frame from previewing again what was just stored.
    g_themeEd.shown = custom;
    g_themeEd.origin = custom.name;
    themeFillName(custom.name);
    g_themeEd.deleteArmed = false;
    // The choice key is "custom:" plus the stored name, the same form the Appearance combo builds.
    app.setThemeChoice("custom:" + custom.name);
    app.themePreviewEnd(keep);
}

void themeCloseEditor(App &app)
{
    app.showThemeEditor = false;
    // The earlier choice comes back unless a save already chose the theme.
    app.themePreviewEnd(false);
    g_themeEd.started = false;
}

void themeDrawColours()
{
    for (int i = 0; i < theme::kKeyCount; ++i) {
        const theme::Key key = (theme::Key)i;
        ImGui::PushID(i);
        theme::Color &c = g_themeEd.work.color(key);
        // ColorEdit3 works on 0–1 floats, so each channel is converted from bytes and back.
        float rgb[3] = {theme::redOf(c) / 255.0f, theme::greenOf(c) / 255.0f, theme::blueOf(c) / 255.0f};
        ImGui::SetNextItemWidth(themeUiWidth(10.0f, 0.55f, 18.0f));
        if (ImGui::ColorEdit3(theme::keyInfo(key).label, rgb,
                              ImGuiColorEditFlags_InputRGB | ImGuiColorEditFlags_DisplayHex)) {
            uint32_t byte[3];
            for (int k = 0; k < 3; ++k)
                byte[k] = (uint32_t)std::min(std::max(rgb[k] * 255.0f + 0.5f, 0.0f), 255.0f);
            // Alpha is always written as 255.
            c = theme::rgba(byte[0], byte[1], byte[2], 255);
        }
        ImGui::PopID();
    }
}

void themeDrawContrast()
{
    ImGui::SeparatorText("Contrast");
    const std::vector<theme::Warning> warnings = theme::contrastWarnings(g_themeEd.work);
    if (warnings.empty()) {
        ImGui::TextWrapped("Every text pair is readable (at least 4.5:1).");
        return;
    }
    ImGui::TextWrapped("Some text will be hard to read:");
    for (const theme::Warning &w : warnings)
        ImGui::BulletText("%s: %.1f:1 (needs %.1f:1)", w.text.c_str(), w.ratio, w.minimum);
}

void themeDrawStoreButtons(App &app, const theme::Store &store)
{
    ImGui::SeparatorText("Theme");
    // Labels, buttons and saves all use the sanitized name, the form the store keeps: at most 40
    // bytes of the allowed characters.
    const std::string name = theme::sanitizeName(g_themeEd.work.name);
    const theme_ui::EditorButtons can = theme_ui::editorButtons(store.readOnly, name, g_themeEd.origin);
    themeListNames(app, false);
    std::string error;

    ImGui::BeginDisabled(!can.save);
    // The label shows "Save (replace)" when a stored theme already has this name, ignoring case;
    // the store then writes into that theme's own file.
    if (ImGui::Button(!name.empty() && themeNameListed(name) ? "Save (replace)" : "Save")) {
        theme::Custom copy = g_themeEd.work;
        copy.name = name;
        // On failure the store writes nothing and puts one sentence for the user into error, which
        // the status shows in the error colour.
        if (store.save(copy, error)) {
            themeAdopt(app, copy, true);
            themeSetStatus("Saved as '" + name + "'.", false);
        } else {
            themeSetStatus(error, true);
        }
        themeListNames(app, true);
    }
    ImGui::EndDisabled();

    ImGui::SameLine();
    ImGui::BeginDisabled(!can.duplicate);
    if (ImGui::Button("Duplicate")) {
        theme::Custom copy = g_themeEd.work;
        // The copy takes the working theme with its unsaved edits, named "<name> copy", or " 2"
        // and so on after it when that name is taken.
        copy.name = store.uniqueName(name + " copy");
        if (store.save(copy, error)) {
            themeAdopt(app, copy, true);
            themeSetStatus("Saved a copy as '" + copy.name + "'.", false);
        } else {
            themeSetStatus(error, true);
        }
        themeListNames(app, true);
    }
    ImGui::EndDisabled();

    ImGui::SameLine();
    ImGui::BeginDisabled(!can.remove);
    // Deleting takes two clicks: Delete arms it, "Really delete?" removes the theme, and Keep
    // disarms it.
    if (g_themeEd.deleteArmed) {
        if (ImGui::Button("Really delete?")) {
            if (store.remove(g_themeEd.origin, error)) {
                const theme::Custom *active = theme::activeCustom();
                // The choice falls back to the system theme only when the deleted theme is the one
                // in force, matched byte for byte against origin.
                const bool chosen = theme::state().mode == theme::CustomTheme && active &&
                                    active->name == g_themeEd.origin;
                themeSetStatus("Deleted '" + g_themeEd.origin + "'.", false);
                g_themeEd.origin.clear();
                if (chosen)
                    app.setThemeChoice("system");
                // The editor keeps the typed name but resets the colours to the defaults of the
                // scheme now in effect. With origin cleared, the result counts as a new, unsaved
                // theme.
                g_themeEd.work = theme::Custom::fromBase(theme::state().effective(), g_themeEd.work.name);
            } else {
                themeSetStatus(error, true);
            }
            g_themeEd.deleteArmed = false;
            themeListNames(app, true);
        }
        ImGui::SameLine();
        if (ImGui::Button("Keep"))
            g_themeEd.deleteArmed = false;
    } else if (ImGui::Button("Delete")) {
        g_themeEd.deleteArmed = true;
    }
    ImGui::EndDisabled();

    ImGui::SameLine();
    ImGui::BeginDisabled(!can.exportTheme);
    // Without a window there is no parent for the dialog, and the click does nothing.
    if (ImGui::Button("Export...") && app.window) {
        theme::Custom copy = g_themeEd.work;
        copy.name = name.empty() ? std::string("My theme") : name;
        // Freed by the callback, whatever the dialog's outcome.
        std::string *text = new std::string(theme::serializeTheme(copy));
        const std::string location = copy.name + ".ini";
        // The suggested file name is the theme name followed by ".ini".
        SDL_ShowSaveFileDialog(theme_ui::exportDone, text, app.window, kThemeExportFilters, 1, location.c_str());
    }
    ImGui::EndDisabled();

    ImGui::SameLine();
    ImGui::BeginDisabled(!can.import);
    if (ImGui::Button("Import...") && app.window && app.openFileDialog)
        app.openFileDialog(theme_ui::importDone, nullptr, app.window, kThemeImportFilters, 2, nullptr, false);
    ImGui::EndDisabled();

    if (store.readOnly)
        ui::hint("This window is a secondary copy of the app: themes are read-only here (Export still works).");
}

}  // namespace

void drawAppearanceSettings(App &app)
{
    ImGui::SeparatorText("Appearance");
    // The combo's list is re-read at most once a second, so a newly stored theme can take that
    // long to appear here.
    if (app.now() - g_themeListedAt > 1.0) {
        g_themeSaved = app.themeStore().list();
        g_themeListedAt = app.now();
    }
    // While a preview runs nothing is marked: the previewed theme is not a
    // choice yet.
    const std::string choice = app.settings.themePreview ? std::string() : theme::choiceKey();
    const theme::State &state = theme::state();
    std::string preview;
    if (state.mode == theme::CustomTheme) {
        const theme::Custom *active = theme::activeCustom();
        // When the chosen custom theme is not loaded, the name remembered in the state still
        // labels the combo.
        preview = "Custom: " + (active ? active->name : state.customName);
    } else {
        preview = theme::modeLabel(state.mode);
    }
    ImGui::SetNextItemWidth(themeUiWidth(12.0f, 0.5f, 22.0f));
    if (ui::beginCombo("Theme", preview.c_str())) {
        // The three built-in modes come first, then one entry per stored theme, each under a
        // "custom:" key.
        for (theme::Mode mode : {theme::System, theme::Dark, theme::Light}) {
            const bool selected = choice == theme::modeKey(mode);
            if (ImGui::Selectable(theme::modeLabel(mode), selected))
                app.setThemeChoice(theme::modeKey(mode));
            if (selected)
                ImGui::SetItemDefaultFocus();
        }
        if (!g_themeSaved.empty()) {
            ImGui::Separator();
            for (size_t i = 0; i < g_themeSaved.size(); ++i) {
                const std::string key = "custom:" + g_themeSaved[i].name;
                const bool selected = choice == key;
                // The index-based ID keeps each row's widgets distinct regardless of its label.
                ImGui::PushID((int)i);
                if (ImGui::Selectable(("Custom: " + g_themeSaved[i].name).c_str(), selected))
                    app.setThemeChoice(key);
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Customize..."))
        themeStartEditing(app);
    if (state.mode == theme::System)
        ui::hint("Following the system: currently %s.",
                 theme::resolve(theme::System, state.system) == theme::Scheme::Light ? "light" : "dark");
    // An instance number above 1 marks a secondary copy, which the store treats as read-only.
    if (app.paths.instance > 1)
        ui::hint("This window is a secondary copy: it can use the shared themes but not change them.");
}

void drawThemeEditor(App &app)
{
    // If the window is opened by some other route, editing still starts from the active theme.
    if (!g_themeEd.started)
        themeStartEditing(app);
    const theme::Store store = app.themeStore();
    ui::nextWindow(34, 46, 24, 24, ui::WinFit::Fit);
    bool open = true;
    // A collapsed window still needs End, and closing it from the title bar ends the preview.
    if (!ui::beginWindow(desktopWindowTitle(DesktopWindowId::ThemeEditor), &open, 0)) {
        ImGui::End();
        if (!open)
            themeCloseEditor(app);
        return;
    }

    ImGui::SetNextItemWidth(themeUiWidth(12.0f, 0.6f, 24.0f));
    // work.name is copied only when the field changes, so a name longer than the buffer stays
    // whole until it is typed over.
    if (ImGui::InputText("Name", g_themeEd.nameBuf, sizeof g_themeEd.nameBuf))
        g_themeEd.work.name = g_themeEd.nameBuf;
    if (ImGui::SmallButton("Reset to Dark"))
        g_themeEd.work = theme::Custom::fromBase(theme::Scheme::Dark, g_themeEd.work.name);
    ImGui::SameLine();
    if (ImGui::SmallButton("Reset to Light"))
        g_themeEd.work = theme::Custom::fromBase(theme::Scheme::Light, g_themeEd.work.name);
    ui::hint("Starts from %s. Colours, rounding and spacing show live; Save keeps the theme and chooses it.",
             g_themeEd.work.base == theme::Scheme::Light ? "Light" : "Dark");
    ImGui::Separator();

    themeDrawColours();
    ImGui::SetNextItemWidth(themeUiWidth(10.0f, 0.5f, 20.0f));
    // AlwaysClamp keeps typed values inside the ranges the theme record allows, so a save reads
    // back.
    ImGui::SliderFloat("Rounding", &g_themeEd.work.rounding, 0.0f, 12.0f, "%.0f px", ImGuiSliderFlags_AlwaysClamp);
    ImGui::SetNextItemWidth(themeUiWidth(10.0f, 0.5f, 20.0f));
    ImGui::SliderFloat("Spacing", &g_themeEd.work.spacing, 0.75f, 1.5f, "%.2fx", ImGuiSliderFlags_AlwaysClamp);

    themeDrawContrast();
    themeDrawStoreButtons(app, store);

    if (!g_themeEd.status.empty()) {
        const theme::Palette &palette = theme::pal();
        ImGui::PushStyleColor(ImGuiCol_Text, g_themeEd.statusIsError ? palette.error : palette.success);
        ImGui::TextWrapped("%s", g_themeEd.status.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::End();

    // The preview is sent after End and only on a change. The comparison is operator==, which
    // ignores alpha and allows 0.0001 of slack in rounding and spacing.
    if (g_themeEd.work != g_themeEd.shown) {
        g_themeEd.shown = g_themeEd.work;
        app.themePreview(g_themeEd.work);
    }
    if (!open)
        themeCloseEditor(app);
}

void themeFrameHook(App &app)
{
    std::string importPath;
    std::string exportNote;
    bool exportFailed = false;
    {
        // Swapping empties the mailbox under the lock, so each path and note is handled once, and
        // the slower work runs after the lock is released.
        std::lock_guard<std::mutex> lock(g_themeMail.mutex);
        importPath.swap(g_themeMail.importPath);
        exportNote.swap(g_themeMail.exportNote);
        exportFailed = g_themeMail.exportFailed;
    }
    // An export note becomes the status even when the editor has not been opened.
    if (!exportNote.empty())
        themeSetStatus(exportNote, exportFailed);
    if (importPath.empty())
        return;
    theme::Custom custom;
    std::string error;
    // The store saves the import under a unique name before the editor sees it; a failure leaves
    // the editor untouched.
    if (!app.themeStore().importFile(importPath, custom, error)) {
        themeSetStatus("Not imported: " + error, true);
        return;
    }
    // Starting the editor first sets up its state and shows the window before the imported theme
    // is adopted.
    if (!g_themeEd.started)
        themeStartEditing(app);
    themeAdopt(app, custom, true);
    themeSetStatus("Imported '" + custom.name + "'.", false);
    themeListNames(app, true);
}

namespace theme_ui {

// Depends only on its arguments. Save and Duplicate need a writable store and a non-empty name;
// Delete needs a stored origin; Export is always allowed because it writes outside the store.
EditorButtons editorButtons(bool readOnly, const std::string &sanitizedName, const std::string &origin)
{
    EditorButtons can;
    can.save = !readOnly && !sanitizedName.empty();
    can.duplicate = can.save;
    can.remove = !readOnly && !origin.empty();
    can.import = !readOnly;
    can.exportTheme = true;
    return can;
}

void SDLCALL exportDone(void *userdata, const char *const *files, int)
{
    // Owning the text here frees it on every return, including a cancelled dialog.
    const std::unique_ptr<std::string> text(static_cast<std::string *>(userdata));
    std::string path = dialogChoice(files);
    // An empty choice ends the export without posting a note.
    if (path.empty() || !text)
        return;
    bool appended = false;
    // For example, "colours" becomes "colours.ini", while "colours.ini" is kept as it is.
    if (pathExt(path) != "ini") {
        path += ".ini";
        appended = true;
    }
    std::string note;
    bool failed = true;
    std::error_code ec;
    // Only an appended name is checked: a path that already ended in ".ini" was confirmed by the
    // dialog itself.
    if (appended && std::filesystem::exists(path, ec)) {
        // The dialog confirmed only the name the user typed, never this one.
        note = "Not exported: " + path + " already exists.";
    } else if (writeFileAtomic(path, text->data(), text->size())) {
        note = "Exported to " + path;
        failed = false;
    } else {
        note = "Cannot write " + path;
    }
    // When two exports finish before the mailbox is drained, only the last note survives.
    std::lock_guard<std::mutex> lock(g_themeMail.mutex);
    g_themeMail.exportNote = note;
    g_themeMail.exportFailed = failed;
}

void SDLCALL importDone(void *, const char *const *files, int)
{
    std::string path = dialogChoice(files);
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(g_themeMail.mutex);
    // A later choice replaces an earlier one that has not been drained yet.
    g_themeMail.importPath = std::move(path);
}

const std::string &status(bool *isError)
{
    if (isError)
        *isError = g_themeEd.statusIsError;
    return g_themeEd.status;
}

const theme::Custom &work()
{
    return g_themeEd.work;
}

const std::string &origin()
{
    return g_themeEd.origin;
}

// Returns every file-level global to its starting value, including the one-second listing timers.
void resetForTests()
{
    g_themeEd = ThemeEditorState();
    {
        std::lock_guard<std::mutex> lock(g_themeMail.mutex);
        g_themeMail.importPath.clear();
        g_themeMail.exportNote.clear();
        g_themeMail.exportFailed = false;
    }
    g_themeNames = ThemeNameListing();
    g_themeSaved.clear();
    g_themeListedAt = -100.0;
}

}  // namespace theme_ui
}  // namespace cx
