// The Font section of the Settings window: the import of a chosen font file,
// the two font lists with their search boxes and stars, size, hinting and
// anti-aliasing, the preview box and the reset button. The rows come from
// fonts_ui_rows.cpp; here they are drawn and clicks become settings.
#include "fonts/fonts_ui.h"

#include "desktop/ui.h"
#include "fonts/fonts_imgui.h"
#include "shell/app.h"
#include "shell/dialog_result.h"

#include <imgui.h>

#include <SDL3/SDL_dialog.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace cx {
namespace fonts_ui {

namespace {

// Both the debug rows' preview text and the debug rows' drawing use this sample. The preview gets
// the label with this appended, and the row draws it after the name in the row's own face.
const char kFontPanelSample[] = "00F00000  MOVE.W  D0,(A0)+";

// The file dialog's mailbox: the callback may run on a thread of SDL's.
std::mutex g_mu;
// fontDialogDone writes this and takeFontDialogResult reads it, both under g_mu. Only one path
// waits at a time, so a second choice made before the next frame replaces the first.
std::string g_picked;
// Set together with g_picked and cleared when a frame takes the path, so each chosen path is
// imported once.
bool g_pickedReady = false;

// The last import's result line.
std::string g_message;
// Picks red or green for g_message in drawFontPanel, and message() reports it.
bool g_messageIsError = false;

// These are the row caches of the two lists. drawList rebuilds one only when the key that listKey
// forms from the query, list kind, installed fonts and settings differs from the one stored.
ListCache g_uiRows;
ListCache g_debugRows;
// These search texts persist across frames because ImGui edits them in place up to their sizes.
// resetForTests empties them.
char g_filterUi[96] = "";
char g_filterDebug[96] = "";

// setInstalledSource sets these. While they are empty, the system font functions are used instead.
std::function<void()> g_installedStart;
std::function<fonts::FontList()> g_installedList;

// Called once for each list drawn in a frame, before that list reads the installed fonts.
void fontPanelStartInstalled()
{
    if (g_installedStart)
        g_installedStart();
    else
        fonts::systemFontsStart();
}

fonts::FontList fontPanelInstalled()
{
    return g_installedList ? g_installedList() : fonts::systemFonts();
}

// The width of a control: a share of the available width within limits
// given in font sizes, never wider than the space and at least one pixel.
float fontPanelWidth(float minFs, float maxFs)
{
    // Example with a font size of 16 and limits of 12 to 22: an available width of 600 gives
    // max(192, 330) = 330, which stays under 352 and 600. An available width of 200 gives 192. An
    // available width of 100 is cut to 100.
    const float fs = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    float w = std::max(minFs * fs, 0.55f * avail);
    w = std::min(w, maxFs * fs);
    w = std::min(w, avail);
    return std::max(w, 1.0f);
}

void openFontDialog(App &app)
{
    // The first filter offers font extensions and the second offers any file.
    static const SDL_DialogFileFilter flt[2] = {{"Font files", "ttf;otf;ttc"}, {"All files", "*"}};
    // Without a window or a dialog hook the button does nothing. The callback only stores the
    // path; the import happens on a later frame in takeFontDialogResult.
    if (!app.window || !app.openFileDialog)
        return;
    app.openFileDialog(fontDialogDone, nullptr, app.window, flt, 2, nullptr, false);
}

// The preview face of a font row; a row without a file fails unusably.
fonts::Preview fontPanelPreview(const Row &row, bool debug)
{
    // A retro row uses the retro preview even if it has a file. Any other row needs a path. Debug
    // rows ask for their label followed by the sample text.
    if (row.retro)
        return fonts::previewRetro();
    if (!row.file.path.empty())
        return fonts::preview(row.id, row.file, debug ? row.label + kFontPanelSample : row.label);
    // drawFontRow disables a row with this unusable failure and shows its message in parentheses
    // at the right edge.
    fonts::Preview failed;
    failed.status = fonts::PreviewStatus::Failed;
    failed.message = "not found";
    failed.usable = false;
    return failed;
}

void drawFontHeaderRow(const Row &row, ImVec2 pos, float w, float h)
{
    // The Dummy takes the row's place in the layout, as every row must for the clipper's fixed
    // step. The label goes straight onto the draw list in the disabled colour, centred vertically.
    ImGui::Dummy(ImVec2(w, h));
    const ImVec2 size = ImGui::CalcTextSize(row.label.c_str());
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(pos.x + ImGui::GetStyle().FramePadding.x, pos.y + (h - size.y) * 0.5f),
        ImGui::GetColorU32(ImGuiCol_TextDisabled), row.label.c_str());
}

void drawFontRow(const Row &row, const std::string &currentId, bool debug, Pick &pick, const fonts::Settings &settings,
                 ImVec2 pos, float w, float h)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    // The left 1.7 font sizes of each row belong to the star. The name is clipped to start after
    // it.
    const float starWidth = 1.7f * ImGui::GetFontSize();
    ImDrawList *draw = ImGui::GetWindowDrawList();
    const ImVec2 end(pos.x + w, pos.y + h);

    const fonts::Preview preview = fontPanelPreview(row, debug);
    const bool failed = preview.status == fonts::PreviewStatus::Failed;
    // A failed preview that is still usable keeps the row clickable, with its message shown as a
    // note.
    const bool disabled = row.missing || (failed && !preview.usable);
    const bool selected = row.id == currentId;

    ImGui::BeginDisabled(disabled);
    // The same "##row" ID is unique per row because drawRows pushes the row index.
    const bool clicked = ImGui::Selectable("##row", selected, ImGuiSelectableFlags_None, ImVec2(w, h));
    ImGui::EndDisabled();

    bool overStar = false;
    bool overName = false;
    // The row's own Selectable becomes the active item on the press that
    // clicks a star; it must not hide the pointer from the star.
    if (ImGui::IsMouseHoveringRect(pos, end) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
        // The pointer's x position decides which part the press belongs to: left of starWidth is
        // the star, the rest is the name. The two flags are never both true.
        overStar = ImGui::GetIO().MousePos.x < pos.x + starWidth;
        overName = !overStar;
    }
    // Rows with an empty id, or an id starting with '@', get no star and cannot be starred.
    const bool hasStar = !row.id.empty() && row.id[0] != '@';
    const bool favorite = hasStar && fonts::isFavorite(settings, row.id);
    // A click on the name records a choice. A left press over the star is read from the mouse
    // directly and records a toggle. The caller applies the Pick after the whole list is drawn.
    if (clicked && overName)
        pick.chosen = row.id;
    else if (hasStar && overStar && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false))
        pick.starred = row.id;

    if (hasStar) {
        const char *star = favorite ? "\xE2\x98\x85" : "\xE2\x98\x86"; // ★ ☆
        // A favourite uses a fixed colour. Other stars fade by pointer position: 0.9 over the
        // star, 0.5 over the name and 0.22 elsewhere.
        const ImU32 colour = favorite ? (ImU32)0xFF3CCDFF
                                      : ImGui::GetColorU32(ImGuiCol_Text, overStar ? 0.9f : overName ? 0.5f : 0.22f);
        const ImVec2 size = ImGui::CalcTextSize(star);
        draw->AddText(ImVec2(pos.x + (starWidth - size.x) * 0.5f, pos.y + (h - size.y) * 0.5f), colour, star);
    }

    const ImU32 nameColour = ImGui::GetColorU32(disabled ? ImGuiCol_TextDisabled : ImGuiCol_Text);
    draw->PushClipRect(ImVec2(pos.x + starWidth, pos.y), end, true);
    // The name uses its own face only when the preview is ready and holds a font. The same flag
    // pairs PushFont with PopFont, and FontSizeBase keeps the panel's size.
    const bool ownFace = preview.status == fonts::PreviewStatus::Ready && preview.font;
    if (ownFace)
        ImGui::PushFont(preview.font, style.FontSizeBase);
    const ImVec2 nameSize = ImGui::CalcTextSize(row.label.c_str());
    const float nameY = pos.y + (h - nameSize.y) * 0.5f;
    draw->AddText(ImVec2(pos.x + starWidth, nameY), nameColour, row.label.c_str());
    // The debug sample sits 1.2 font sizes right of the name and only in the row's own face. The
    // clip rectangle keeps long text inside the row.
    if (debug && ownFace)
        draw->AddText(ImVec2(pos.x + starWidth + nameSize.x + 1.2f * ImGui::GetFontSize(), nameY),
                      ImGui::GetColorU32(ImGuiCol_Text, 0.6f), kFontPanelSample);
    if (ownFace)
        ImGui::PopFont();
    draw->PopClipRect();

    // A missing font's note takes precedence over the preview's message. The note is right-aligned
    // inside the frame padding.
    std::string note;
    if (row.missing)
        note = "(not found)";
    else if (failed)
        note = "(" + preview.message + ")";
    if (!note.empty()) {
        const ImVec2 size = ImGui::CalcTextSize(note.c_str());
        draw->AddText(ImVec2(end.x - style.FramePadding.x - size.x, pos.y + (h - size.y) * 0.5f),
                      ImGui::GetColorU32(ImGuiCol_TextDisabled), note.c_str());
    }

    // The favourite state before this frame's click, which applies after
    // the list returns.
    if (overName && !row.file.path.empty())
        ImGui::SetTooltip("%s", row.file.path.c_str());
    else if (overStar && hasStar)
        ImGui::SetTooltip("%s", favorite ? "Remove from favorites" : "Add to favorites");
}

void drawRows(const std::vector<Row> &rows, const std::string &currentId, bool debug, Pick &pick,
              const fonts::Settings &settings)
{
    // Rows are 1.55 font sizes tall. The clipper's step adds item spacing, which matches the
    // height that drawList gives the child.
    const float h = 1.55f * ImGui::GetFontSize();
    ImGuiListClipper clipper;
    clipper.Begin((int)rows.size(), h + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::PushID(i);
            const ImVec2 pos = ImGui::GetCursorScreenPos();
            const float w = ImGui::GetContentRegionAvail().x;
            // Header rows are labels only and never produce a Pick.
            if (rows[(size_t)i].header)
                drawFontHeaderRow(rows[(size_t)i], pos, w, h);
            else
                drawFontRow(rows[(size_t)i], currentId, debug, pick, settings, pos, w, h);
            ImGui::PopID();
        }
    }
    clipper.End();
}

void drawList(const char *id, char *filter, size_t filterSize, ListCache &cache, bool debug,
              const fonts::Settings &settings, const std::string &currentId, float visibleRows,
              const std::string &customDir, Pick &pick)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    const float fs = ImGui::GetFontSize();
    ImGui::SetNextItemWidth(fontPanelWidth(12.0f, 22.0f));
    // Adding the list's id to the hidden label gives the two search boxes separate ImGui state.
    ImGui::InputTextWithHint((std::string("##filter") + id).c_str(), "Search fonts", filter, filterSize);

    fontPanelStartInstalled();
    const fonts::FontList installed = fontPanelInstalled();
    // The typed text is folded before it enters the key, so two texts that fold the same share a
    // cache.
    const std::string query = fonts::foldAscii(filter);
    std::string key = listKey(query, debug, installed, settings);
    // Rebuilding only when the key changes keeps a frame's cost to forming the key.
    if (key != cache.key) {
        cache.key = std::move(key);
        if (debug)
            buildDebugRows(cache, settings, query, installed, customDir);
        else
            buildInterfaceRows(cache, settings, query, installed, customDir);
    }

    // Example: with a font size of 16, item spacing 4 and window padding 8, nine rows give 16 +
    // (24.8 + 4) × 9 = 275.2 pixels.
    const float height = 2.0f * style.WindowPadding.y + (1.55f * fs + style.ItemSpacing.y) * visibleRows;
    ImGui::BeginChild(id, ImVec2(0.0f, height), ImGuiChildFlags_Borders);
    drawRows(cache.rows, currentId, debug, pick, settings);
    // An empty list, or one holding only a header, shows this line instead of rows.
    if (cache.rows.empty() || (cache.rows.size() == 1 && cache.rows[0].header))
        ImGui::TextDisabled("No fonts match.");
    ImGui::EndChild();
}

// Takes the dialog's path, if one waits, and imports it; true when the
// settings changed.
bool takeFontDialogResult(fonts::Settings &s)
{
    std::string path;
    bool taken = false;
    {
        // The path is copied out under the lock and imported after the lock is released. That way
        // the dialog callback never waits on the import.
        std::lock_guard<std::mutex> lock(g_mu);
        if (g_pickedReady) {
            path = g_picked;
            g_pickedReady = false;
            taken = true;
        }
    }
    if (!taken)
        return false;
    std::string name, error;
    // On failure the error becomes the red message and the settings stay unchanged. On success
    // useImportedFile points the settings at the imported name.
    if (!fonts::importCustomFont(path, fonts::customDir(), name, error)) {
        g_message = error;
        g_messageIsError = true;
        return false;
    }
    useImportedFile(s, name);
    g_message = "Using " + name + ".";
    g_messageIsError = false;
    return true;
}

void drawFontLook(fonts::Settings &s, bool &changed)
{
    // The order in which the combo lists the hinting choices.
    static const fonts::Hinting hs[3] = {fonts::Hinting::None, fonts::Hinting::Light, fonts::Hinting::Full};
    // The retro family shows no hinting or anti-aliasing controls.
    if (s.family == fonts::Family::Retro)
        return;
    // Without FreeType only an explanation is shown and the settings are left alone.
    if (!fonts::freetypeAvailable()) {
        ui::hint("Text is drawn anti-aliased at your display's full pixel density (crisp on Retina and 150%% / "
                 "200%% scaling). Hinting and anti-aliasing choices are available in builds that include "
                 "FreeType.");
        return;
    }
    ImGui::SetNextItemWidth(fontPanelWidth(12.0f, 22.0f));
    if (ui::beginCombo("Hinting", fonts::hintingLabel(s.hinting))) {
        for (fonts::Hinting value : hs)
            if (ImGui::Selectable(fonts::hintingLabel(value), s.hinting == value)) {
                s.hinting = value;
                changed = true;
            }
        ImGui::EndCombo();
    }
    if (ImGui::Checkbox("Smooth edges (anti-aliasing)", &s.antialias))
        changed = true;
}

void drawFontPreviewBox()
{
    ImGui::TextDisabled("Preview");
    ImGui::BeginChild("##fontpreview", ImVec2(0.0f, 6.2f * ImGui::GetTextLineHeightWithSpacing()),
                      ImGuiChildFlags_Borders);
    ImGui::TextUnformatted("The quick brown fox jumps over the lazy dog 0123456789");
    ImGui::TextUnformatted("Caf\xC3\xA9 - \xC3\x89lan Vital - Pok\xC3\xA9mon - Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F" "e");
    ImGui::TextUnformatted("\xE2\x86\x90 \xE2\x86\x92 \xE2\x86\x91 \xE2\x86\x93   \xE2\x98\x85 favourite   "
                           "\xE2\x9C\x93 done   loading\xE2\x80\xA6");
    ImGui::TextUnformatted("Atari Jaguar - Corvane - Iron Soldier 2");
    // Before the first atlas build there is no monospace face to push.
    const bool mono = fonts::mono() != nullptr;
    if (mono)
        fonts::pushMono();
    ImGui::TextUnformatted("00F00000  MOVE.W  D0,(A0)+   0123456789ABCDEF");
    if (mono)
        fonts::popMono();
    ImGui::EndChild();
}

// The panel, one frame.
void drawFontPanel(App &app)
{
    ImGui::SeparatorText("Font");
    // Every control edits this copy and sets changed. Only at the end of the frame is the
    // sanitized copy stored and requested, and at most once.
    fonts::Settings s = app.fontSettings;
    bool changed = false;

    const std::string messageBefore = g_message;
    const bool taken = takeFontDialogResult(s);
    if (taken)
        changed = true;
    // The message counts as new when a pick was taken this frame or its text changed. That decides
    // whether it is scrolled into view below.
    const bool messageNew = !g_message.empty() && (taken || g_message != messageBefore);
    // Counts as a change whenever dropFailedChoice reports one, given the active font and the
    // current warning.
    if (dropFailedChoice(s, fonts::active(), fonts::warning()))
        changed = true;

    {
        const fonts::FontList installed = fontPanelInstalled();
        Row row;
        // rowForId looks up the label for the current choice using the installed list and the
        // custom folder. The label is blank when the id is unknown.
        const bool known = rowForId(fonts::choiceId(s), installed.get(), fonts::customDir(), row);
        ImGui::Text("Typeface: %s", known ? row.label.c_str() : "");
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Choose file..."))
        openFontDialog(app);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Use a .ttf / .otf / .ttc file. A copy is kept in the app's data folder (fonts/),\nso "
                          "moving or deleting the original is safe.");
    // The outcome of a chosen file shows beside the button that chose it,
    // and is scrolled into view when it first appears.
    if (!g_message.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, g_messageIsError ? ImVec4(1.0f, 0.5f, 0.5f, 1.0f)
                                                              : ImVec4(0.55f, 0.85f, 0.55f, 1.0f));
        ImGui::TextWrapped("%s", g_message.c_str());
        ImGui::PopStyleColor();
        if (messageNew && !ImGui::IsItemVisible())
            ImGui::SetScrollHereY(0.5f);
    }

    Pick pick;
    // The interface list is nine rows tall. Its pick is applied only after the list is drawn.
    drawList("##fontlist", g_filterUi, sizeof g_filterUi, g_uiRows, false, s, fonts::choiceId(s), 9.0f,
             fonts::customDir(), pick);
    if (applyInterfacePick(s, pick))
        changed = true;

    ui::hint("Click a name to use it; the star keeps a font at the top of the list. Every name is drawn in its own "
             "typeface. Fonts installed on this computer are listed after the built-in ones.");

    // The stored size is rounded to the nearest whole point, so 13.6 shows as 14. The slider
    // limits new values to 11 through 24.
    int size = (int)(s.size + 0.5f);
    ImGui::SetNextItemWidth(fontPanelWidth(10.0f, 20.0f));
    if (ImGui::SliderInt("Size", &size, 11, 24, "%d pt")) {
        s.size = (float)size;
        changed = true;
    }

    if (!fonts::warning().empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.55f, 0.35f, 1.0f));
        ImGui::TextWrapped("%s", fonts::warning().c_str());
        ImGui::PopStyleColor();
    }

    drawFontPreviewBox();

    ui::hint("Debug windows (memory, disassembly) always use a monospace face; choose which one below.");
    ImGui::SetNextItemOpen(true, ImGuiCond_Once);
    if (ImGui::TreeNode("Debugger font (hex dumps, disassembly)")) {
        Pick debugPick;
        // An empty debugFont is shown as the "@auto" row being selected.
        const std::string current = s.debugFont.empty() ? std::string("@auto") : s.debugFont;
        drawList("##debugfontlist", g_filterDebug, sizeof g_filterDebug, g_debugRows, true, s, current, 6.0f,
                 fonts::customDir(), debugPick);
        if (applyDebugPick(s, debugPick))
            changed = true;
        ImGui::TreePop();
    }

    drawFontLook(s, changed);

    if (ImGui::Button("Default font")) {
        resetLook(s);
        changed = true;
    }

    if (changed) {
        // The settings are sanitized before being stored, so app.fontSettings and the request see
        // the same values.
        s = fonts::sanitized(s);
        app.fontSettings = s;
        fonts::request(s);
    }
}

}  // namespace

// This runs on whatever thread SDL calls it from. A cancelled or empty choice leaves any waiting
// path in place.
void SDLCALL fontDialogDone(void *, const char *const *files, int)
{
    std::string path = dialogChoice(files);
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(g_mu);
    g_picked = std::move(path);
    g_pickedReady = true;
}

// isError may be null when only the text is wanted.
const std::string &message(bool *isError)
{
    if (isError)
        *isError = g_messageIsError;
    return g_message;
}

const ListCache &interfaceList()
{
    return g_uiRows;
}

const ListCache &debugList()
{
    return g_debugRows;
}

// Empty functions make both helpers fall back to the system font functions.
void setInstalledSource(std::function<void()> start, std::function<fonts::FontList()> list)
{
    g_installedStart = std::move(start);
    g_installedList = std::move(list);
}

// Clears the mailbox under its lock, then the message, both caches and both search texts. The
// installed-font source is left as it was.
void resetForTests()
{
    {
        std::lock_guard<std::mutex> lock(g_mu);
        g_picked.clear();
        g_pickedReady = false;
    }
    g_message.clear();
    g_messageIsError = false;
    g_uiRows = ListCache();
    g_debugRows = ListCache();
    g_filterUi[0] = '\0';
    g_filterDebug[0] = '\0';
}

}  // namespace fonts_ui

// The settings window calls this once per frame to draw the font section.
void drawFontSettings(App &app)
{
    fonts_ui::drawFontPanel(app);
}

}  // namespace cx
