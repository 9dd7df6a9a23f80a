/*
 * Builds Player 1's cheat sheet from the InputManager's current routing and draws it as the
 * controls overlay with ImGui. It also provides the settings controls for automatic showing. Each
 * frame the overlay is shown, the sheet is rebuilt along with a compacted copy.
 * controlsOverlayLayout picks the scale, the width, one or two columns, and whether the compact
 * sheet replaces the full one. In two columns, controlsSheetSplit chooses the row where the right
 * column starts.
 */
#include "input/cheatsheet_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "host/config.h"
#include "host/core_host.h"
#include "input/input.h"
#include "shell/app.h"

#include <algorithm>
#include <cstdlib>

namespace cx {

namespace {

constexpr const char *kCheatsheetUiFooter =
    "Hide: click / tap, Esc or the Controls overlay key. Rebind: Settings > Input.";

void cheatsheetUiRows(const Sheet &sheet, size_t begin, size_t end)
{
    const theme::OverlayColors &palette = theme::overlay();
    // The range is half open and clamped to the row count, so an end past the last row is
    // harmless.
    for (size_t i = begin; i < end && i < sheet.rows.size(); i++) {
        const SheetLine &row = sheet.rows[i];
        if (row.heading)
            ui::wrappedIn(palette.sheetLine, row.label.c_str());
        else
            ui::wrappedIn(palette.sheetText, (row.label + ": " + row.value).c_str());
    }
}

}  // namespace

Sheet currentControlsSheet(InputManager &input)
{
    // Routes are refreshed first so that routes.pad[0] reflects the pads open right now.
    input.updateRoutes();
    const int32_t padIndex = input.routes.pad[0];
    const DevKind kind = input.portKinds[0];
    // The pad's profile is used only when the routed index is valid and lastInputPad is set.
    // Otherwise the keyboard profile describes port 1.
    if (padIndex >= 0 && (size_t)padIndex < input.openPads.size() && input.lastInputPad) {
        const InputManager::Pad &pad = input.openPads[(size_t)padIndex];
        const std::vector<InputManager::PadInfo> infos = input.pads();
        // The name stays empty when the pad list is shorter than the index, and buildSheet then
        // titles the sheet "gamepad".
        const std::string name = (size_t)padIndex < infos.size() ? infos[(size_t)padIndex].name : std::string();
        // A Pro Controller port uses the pad's separate Pro profile.
        const Profile &profile = kind == DevKind::PadPro ? pad.proProfile : pad.profile;
        return buildSheet(profile, kind, SheetSource::Gamepad, name);
    }
    return buildSheet(input.keyboardProfile, kind, SheetSource::Keyboard, std::string());
}

Sheet currentControlsSheet(App &app)
{
    return currentControlsSheet(app.input);
}

std::string controlsOverlayText(App &app)
{
    return currentControlsSheet(app).text();
}

Sheet compactControlsSheet(const Sheet &sheet)
{
    Sheet out;
    out.title = sheet.title;
    bool inKeypad = false;
    for (const SheetLine &row : sheet.rows) {
        if (row.heading) {
            // A heading counts as a keypad section when it starts with "Keypad". The next heading
            // that does not start with "Keypad" ends the skip and is kept.
            inKeypad = row.label.rfind("Keypad", 0) == 0;
            if (inKeypad) {
                // The heading is replaced by one ordinary row, and every row under it is dropped,
                // including the Pro port's "Keypad 0-4" note.
                out.rows.push_back({"Keypad", "number row / numpad, the full list is in Settings > Input", false});
                continue;
            }
        }
        if (!inKeypad)
            out.rows.push_back(row);
    }
    return out;
}

size_t controlsSheetSplit(const Sheet &sheet)
{
    const long n = (long)sheet.rows.size();
    size_t split = sheet.rows.size();
    long best = -1;
    // Index 0 is never a candidate, so the left column always has at least one row. With no later
    // heading, the split is the row count and the right column stays empty.
    for (size_t j = 1; j < sheet.rows.size(); j++) {
        if (!sheet.rows[j].heading)
            continue;
        // Chooses the heading nearest to half the rows. For example, with 20 rows and headings at
        // 6 and 11, the distances are 8 and 2, so the split is 11. On a tie the earlier heading is
        // kept, because the test is strict.
        const long distance = std::labs(n - 2 * (long)j);
        if (best < 0 || distance < best) {
            best = distance;
            split = j;
        }
    }
    return split;
}

ControlsOverlayLayout controlsOverlayLayout(float w, float h, float fontSize, float spacingY, size_t rows,
                                            size_t compactRows)
{
    ControlsOverlayLayout layout;
    const float u = fontSize;
    // The overlay counts as wide when the window is at least 52 font units across. Only a wide
    // overlay with more than 16 rows gets two columns.
    layout.wide = w >= 52.0f * u;
    layout.maxWidth = layout.wide ? 0.62f * w : 0.94f * w;
    layout.maxWidth = std::min(layout.maxWidth, 0.96f * w);
    // The floor of 14 font units applies even when it exceeds the window width.
    layout.maxWidth = std::max(layout.maxWidth, 14.0f * u);
    layout.columns = layout.wide && rows > 16 ? 2 : 1;

    const float rowHeight = u + spacingY;
    const float available = 0.92f * h;
    // Each column's row count plus three extra rows, times the row height.
    auto needed = [&](size_t n) { return rowHeight * (3.0f + (float)n / (float)layout.columns); };
    size_t n = rows;
    // The compact sheet is chosen when the full one would need a scale below 0.6. For example,
    // with u 16, spacing 4 and h 600, the available height is 552. Forty rows in one column need
    // 860, a ratio of 0.642, so the sheet stays full. Forty-five rows need 960, a ratio of 0.575,
    // so the sheet becomes compact.
    if (available / std::max(1.0f, needed(n)) < 0.6f) {
        layout.compact = true;
        n = compactRows;
    }
    // The scale is clamped to between half size and full size. Taking the max with 1 keeps the
    // division away from zero.
    layout.scale = std::clamp(available / std::max(1.0f, needed(n)), 0.5f, 1.0f);
    // Two columns take the whole maximum width. One column takes 34 scaled font units plus one
    // unit, but no more than the maximum width.
    layout.width = layout.columns == 2 ? layout.maxWidth
                                       : std::min(34.0f * u * layout.scale + u, layout.maxWidth);
    return layout;
}

ImGuiWindowFlags controlsOverlayFlags()
{
    // The window takes no mouse, focus or navigation input. Dismissal is left to overlayEvent.
    return ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
           ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs |
           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
           ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
}

void drawControlsOverlay(InputManager &input, bool gameLoaded, ImVec2 pos, ImVec2 size)
{
    if (!input.overlayState.shown || !gameLoaded)
        return;
    Sheet sheet = currentControlsSheet(input);
    const ImGuiStyle &style = ImGui::GetStyle();
    const float u = ImGui::GetFontSize();
    // Always computed, because the layout needs the compact row count before it can decide whether
    // to use it.
    Sheet compacted = compactControlsSheet(sheet);
    const ControlsOverlayLayout layout =
        controlsOverlayLayout(size.x, size.y, u, style.ItemSpacing.y, sheet.rows.size(), compacted.rows.size());
    if (layout.compact)
        sheet = std::move(compacted);

    const theme::OverlayColors &palette = theme::overlay();
    // Centred horizontally and hung 0.6 font units below the top. The pivot (0.5, 0) anchors the
    // window's top centre, and a height of 0 lets it fit its contents.
    ImGui::SetNextWindowPos(ImVec2(pos.x + 0.5f * size.x, pos.y + 0.6f * u), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(palette.sheetAlpha);
    ImGui::SetNextWindowSize(ImVec2(layout.width, 0.0f), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::colorVec(palette.sheetBg));
    ImGui::PushStyleColor(ImGuiCol_Text, ui::colorVec(palette.sheetText));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, ui::colorVec(palette.sheetMuted));
    ImGui::PushStyleColor(ImGuiCol_Separator, ui::colorVec(palette.sheetSeparator));
    if (ImGui::Begin(desktopWindowTitle(DesktopWindowId::ControlsOverlay), nullptr, controlsOverlayFlags())) {
        ImGui::PushFont(nullptr, style.FontSizeBase * layout.scale);
        ui::wrappedIn(palette.sheetTitle, sheet.title.c_str());
        ImGui::Separator();
        if (layout.columns == 2 && ImGui::BeginTable("##cs", 2, ImGuiTableFlags_SizingStretchSame)) {
            const size_t split = controlsSheetSplit(sheet);
            ImGui::TableNextColumn();
            cheatsheetUiRows(sheet, 0, split);
            ImGui::TableNextColumn();
            cheatsheetUiRows(sheet, split, sheet.rows.size());
            ImGui::EndTable();
        } else {
            cheatsheetUiRows(sheet, 0, sheet.rows.size());
        }
        ImGui::Separator();
        ui::wrappedIn(palette.sheetMuted, kCheatsheetUiFooter);
        ImGui::PopFont();
    }
    // End and the pop of the four pushed colours run even when Begin returns false, which keeps
    // ImGui's stacks balanced.
    ImGui::End();
    ImGui::PopStyleColor(4);
}

void drawControlsOverlay(App &app, ImVec2 pos, ImVec2 size)
{
    drawControlsOverlay(app.input, app.host.isLoaded(), pos, size);
}

void drawControlsOverlaySettings(App &app)
{
    bool on = app.config.getBool(kControlsAutoshowKey, false);
    if (ImGui::Checkbox("Show the controls overlay when a game starts", &on)) {
        // The setting is saved as soon as it changes.
        app.config.setBool(kControlsAutoshowKey, on);
        app.config.save();
    }
    ui::hint("Off by default: a keyboard player gets a short \"%s\" hint instead. On: keyboard players see it at "
             "boot, gamepad players once per controller model, and it hides itself after a few seconds. A click, "
             "tap, Esc or F3 hides it.",
             kControlsHintNotice);
    if (ImGui::Button(app.input.overlayState.shown ? "Hide the overlay now" : "Show the overlay now"))
        overlayEvent(app.input.overlayState, OverlayEvent::Toggle);
}

}  // namespace cx
