/*
 * Draws the palette window each frame from the single ClutWindowState that clutWindow() returns.
 * drawClutWindow gives the view slot back whenever the window is closed, collapsed or the session
 * is unusable. Otherwise it checks the view epoch and feeds the tables from the slot, then draws
 * three parts in order: the mode choice, the 16 by 16 swatch grid and the selected entry's
 * editors. The helpers here only read the state, change the selection and the mode, and pass edits
 * to clutPickColor and clutApplyRaw, which write through the session.
 */
#include "debug/clut_ui.h"

#include "debug/clut_window.h"
#include "debug/debug_session.h"
#include "debug/memory_ui.h"
#include "debug/memory_window.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace cx {

namespace {

const char kClutHint[] = "Indexed (1-8 bpp) objects look their pixels up here; whether an entry is CRY or RGB16 "
                         "depends on the video mode (VMODE) the game sets. 256 entries at $F00400.";
const char kClutZeroHint[] = "Every entry is 0 (black): this game has not loaded a palette, or only uses 16-bit pixels.";
const char kClutWritesOff[] = "Editing the palette writes TOM's registers; tick this to enable it (the same switch as "
                              "in the Memory window).";

// Alpha is forced to 255 so a swatch is always opaque; e.g. 0x123456 gives red 0x12, green 0x34,
// blue 0x56.
ImU32 clutOpaque(uint32_t rgb)
{
    return IM_COL32(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, 255);
}

// When cryUsable is false, clutUpdateMode has already switched the mode to RGB16, so the CRY
// button is disabled without ever staying selected. The zero hint looks at table A only.
void clutDrawModeChoice(ClutWindowState &c, bool cryUsable)
{
    ImGui::TextUnformatted("Show entries as");
    ImGui::SameLine();
    ImGui::BeginDisabled(!cryUsable);
    if (ImGui::RadioButton("CRY", c.mode == memview::Cry))
        c.mode = memview::Cry;
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::RadioButton("RGB16", c.mode == memview::Rgb16))
        c.mode = memview::Rgb16;
    ui::hint("%s", kClutHint);
    if (clutAllZero(c))
        ui::hint("%s", kClutZeroHint);
}

void clutDrawSwatches(ClutWindowState &c)
{
    // The cell size shares the available width, less 30 pixels, among 16 cells and is clamped to
    // 12..30. E.g. 350 pixels gives (350 - 30) / 16 = 20, so the step is 22 with the 2-pixel gap.
    const float size = std::clamp((ImGui::GetContentRegionAvail().x - 30.0f) / 16.0f, 12.0f, 30.0f);
    const float step = size + 2.0f;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // One invisible button covers the whole grid, so hovering and clicking are tested once and the
    // cell is found by dividing the mouse offset by the step.
    ImGui::InvisibleButton("##swatches", ImVec2(16.0f * step, 16.0f * step));
    int hovered = -1;
    if (ImGui::IsItemHovered()) {
        const ImVec2 mouse = ImGui::GetMousePos();
        // Flooring maps a point in the gap after a cell to that cell. E.g. with step 22, an offset
        // of (45, 30) gives col 2, row 1, which is entry 2 + 16 = 18.
        const float col = std::floor((mouse.x - origin.x) / step), row = std::floor((mouse.y - origin.y) / step);
        if (col >= 0.0f && col < 16.0f && row >= 0.0f && row < 16.0f)
            hovered = (int)col + 16 * (int)row;
    }
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const ImU32 text = (ImU32)theme::pal().text;
    const ImU32 error = (ImU32)theme::pal().error;
    const ImU32 background = ImGui::GetColorU32(ImGuiCol_WindowBg);
    // Entries are laid out row by row, 16 per row, so entry j sits at column j % 16 and row j /
    // 16.
    for (int j = 0; j < ClutWindowState::kEntries; ++j) {
        const ImVec2 a(origin.x + (float)(j % 16) * step, origin.y + (float)(j / 16) * step);
        const ImVec2 b(a.x + size, a.y + size);
        dl->AddRectFilled(a, b, clutOpaque(clutColor(c, j)));
        // The selected cell gets a 2-pixel frame just outside it in the text colour and a thin
        // frame just inside it in the window background colour. A hovered cell gets only a faint
        // frame, and never on the selected cell.
        if (c.hasSelection && j == c.selected) {
            dl->AddRect(ImVec2(a.x - 1.0f, a.y - 1.0f), ImVec2(b.x + 1.0f, b.y + 1.0f), text, 0.0f, 0, 2.0f);
            dl->AddRect(ImVec2(a.x + 1.0f, a.y + 1.0f), ImVec2(b.x - 1.0f, b.y - 1.0f), background);
        } else if (j == hovered) {
            dl->AddRect(a, b, ui::colorWithAlpha(text, 0.8f));
        }
        // Any entry whose table B word differs from its table A word gets an inner frame in the
        // error colour, drawn over the selection's inner frame.
        if (c.tableB[(size_t)j] != c.tableA[(size_t)j])
            dl->AddRect(ImVec2(a.x + 1.0f, a.y + 1.0f), ImVec2(b.x - 1.0f, b.y - 1.0f), error);
    }
    // The tooltip and the click below apply only while a cell is hovered; every value they show
    // comes from table A.
    if (hovered < 0)
        return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::tooltipWrap());
    ImGui::Text("Index %d ($%02X)", hovered, hovered);
    ImGui::Text("Raw $%04X at $%06X", (unsigned)c.tableA[(size_t)hovered], (unsigned)clutEntryAddress(hovered));
    ImGui::TextWrapped("%s", clutDescription(c.mode, c.tableA[(size_t)hovered]).c_str());
    ImGui::Text("RGB #%06X", (unsigned)clutColor(c, hovered));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    // A left click on a hovered cell selects it, which also makes the raw field refill from the
    // new entry.
    if (ImGui::IsMouseClicked(0))
        clutSelect(c, hovered);
}

void clutDrawSelected(ClutWindowState &c, DebugSession &session)
{
    ImGui::Separator();
    if (!c.hasSelection) {
        ui::hint("Click a swatch to see its value and edit it.");
        return;
    }
    const int i = c.selected;
    const uint32_t v = c.tableA[(size_t)i];
    ImGui::Text("Entry %u ($%02X)   raw $%04X   RGB #%06X", (unsigned)i, (unsigned)i, (unsigned)v,
                (unsigned)clutColor(c, i));
    ui::hint("%s", clutDescription(c.mode, v).c_str());
    if (c.tableB[(size_t)i] != v)
        ui::wrappedIn(theme::pal().error, "Table B holds a different value for this entry.");
    // The flag is read before the checkbox, so a toggle made this frame reaches the editors on the
    // next frame.
    const bool allowed = session.allowRegisterWrites;
    ImGui::Checkbox("Allow register writes", &session.allowRegisterWrites);
    if (allowed)
        ui::wrappedIn(theme::pal().warning, "Register writes are on. Each change writes both CLUT tables.");
    else
        ui::hint("%s", kClutWritesOff);

    // While writes are off, the picker and the raw field stay visible but disabled.
    ImGui::BeginDisabled(!allowed);
    // The picker is refreshed only when the entry or its word has changed, so a colour being
    // dragged is kept between frames.
    clutSyncPicker(c);
    const float em = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // The width is 90% of the available space, at least 14 em and at most 30 em, never wider than
    // the available space and never under 1 pixel. E.g. with a 16-pixel font and 400 pixels: 360.
    ImGui::SetNextItemWidth(std::max(1.0f, std::min(avail, std::min(30.0f * em, std::max(14.0f * em, 0.9f * avail)))));
    const ImGuiColorEditFlags pickFlags = ImGuiColorEditFlags_PickerHueBar | ImGuiColorEditFlags_NoSidePreview |
                                          ImGuiColorEditFlags_NoSmallPreview | ImGuiColorEditFlags_DisplayRGB |
                                          ImGuiColorEditFlags_InputRGB;
    // ColorPicker3 reports every change while dragging; clutPickColor writes only when the encoded
    // word differs from the entry's word.
    if (ImGui::ColorPicker3("##pick", c.picker, pickFlags))
        clutPickColor(c, session, c.picker);

    // The raw text is not refreshed while the field was active on the last frame, so typing in
    // progress is not overwritten.
    clutSyncRaw(c);
    ImGui::SetNextItemWidth(6.0f * em);
    const bool entered = ImGui::InputText("Raw", c.rawText, sizeof c.rawText,
                                          ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
                                              ImGuiInputTextFlags_EnterReturnsTrue);
    // Recorded after the field is drawn, for the next frame's clutSyncRaw.
    c.rawActive = ImGui::IsItemActive();
    ImGui::SameLine();
    if (ImGui::Button("Apply") || entered)
        clutApplyRaw(c, session);
    ImGui::EndDisabled();

    if (!c.status.empty()) {
        if (c.statusError)
            ui::wrappedIn(theme::pal().error, c.status.c_str());
        else
            ImGui::TextWrapped("%s", c.status.c_str());
    }
    // This button is outside the disabled block and opens the Memory window at the entry's table A
    // address.
    if (ImGui::Button("Show in Memory viewer"))
        showMemoryAt(session, clutEntryAddress(i));
}

}  // namespace

void drawClutWindow(DebugSession &session)
{
    ClutWindowState &c = clutWindow();
    bool &open = clutWindowOpen();
    // Each early exit releases the slot, which also forgets the tables, so the window reads them
    // afresh when it shows again.
    if (!open) {
        clutRelease(c, session);
        return;
    }
    nextToolWindow(36, 46, 22, 24);
    // ImGui::End is still called on this path, as on every other return after beginToolWindow.
    if (!beginToolWindow("Palette (CLUT)", &open)) {
        clutRelease(c, session);
        ImGui::End();
        return;
    }
    if (!session.usable()) {
        clutRelease(c, session);
        ui::wrappedIn(theme::pal().warning, session.disabledReason().c_str());
        ImGui::End();
        return;
    }
    // The epoch check runs before the feed, so a new epoch clears loaded and fillSerial before the
    // next buffer is taken.
    clutEpochCheck(c, session);
    clutFeed(c, session);
    session.wakeViews();
    // answered tells a read that came back failed or with the wrong size apart from one still on
    // its way.
    if (!c.loaded) {
        ImGui::TextUnformatted(c.answered ? "The colour table could not be read." : "Reading the colour table...");
        ImGui::End();
        return;
    }
    // clutUpdateMode runs before the mode choice is drawn, so RGB16 is already forced when no CRY
    // table can be built.
    clutDrawModeChoice(c, clutUpdateMode(c, session));
    clutDrawSwatches(c);
    clutDrawSelected(c, session);
    ImGui::End();
}

}  // namespace cx
