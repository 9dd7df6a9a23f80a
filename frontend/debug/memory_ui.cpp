// The Memory window's frame: region and width choice, go-to, search, the
// hex and ASCII grid with its cell editor, the footer, and the registration
// of the tools "memory" and "clut". The decisions are memory_window.cpp's.
#include "debug/memory_ui.h"

#include "debug/bitmap_ui.h"
#include "debug/clut_ui.h"
#include "debug/debug_session.h"
#include "debug/memory_window.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cx {

namespace {

const char kFollowTip[] = "Reads the 32-bit value at the selected cell as a big-endian pointer and jumps to it";
const char kRegisterWarning[] = "Register writes are on: a wrong value can hang or crash the game. B_CMD, G_CTRL, "
                                "D_CTRL, OLP, LTXD, RTXD and the CD registers stay blocked.";
const char kFooterHint[] = "Click a cell to select it; double-click or Enter edits it (hex). Arrow keys move.";

// A tooltip that also shows over a disabled item.
void memTooltip(const char *text)
{
    // ForTooltip applies the usual tooltip hover delay, and AllowWhenDisabled lets a disabled
    // button, such as Follow pointer without a selection, still explain itself.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text);
}

// min(avail, min(most, max(least, share x avail))), at least 1.
float memFieldWidth(float leastEm, float mostEm, float share)
{
    const float em = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // With a 16 px font, 800 px free and memFieldWidth(14, 34, 0.62): 0.62 x 800 = 496, above the
    // 224 px floor and below the 544 px cap, so 496. In a 200 px pane the 224 px floor is cut back
    // to the 200 px available.
    return std::max(1.0f, std::min(avail, std::min(mostEm * em, std::max(leastEm * em, share * avail))));
}

std::string memRegionLabel(const cx_debug_region &region)
{
    char text[160];
    // The range is inclusive, base + size - 1, so a region at $800000 of size $200000 reads
    // $800000-$9FFFFF. A nameless region shows "?", and snprintf truncates a label longer than the
    // buffer.
    snprintf(text, sizeof text, "%s  $%06X-$%06X  %s", region.name ? region.name : "?", (unsigned)region.base,
             (unsigned)(region.base + region.size - 1), memview::regionKindText(region).c_str());
    return text;
}

ImU32 memAddressColour()
{
    // Light blue on the dark scheme and dark blue otherwise, so row addresses stay readable on
    // either background.
    return theme::state().effective() == theme::Scheme::Dark ? IM_COL32(0x8C, 0xBE, 0xFF, 255)
                                                             : IM_COL32(0x19, 0x4B, 0xAA, 255);
}

void memDrawControls(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions)
{
    const float em = ImGui::GetFontSize();
    // Relies on w.region being in range; drawMemoryWindow resets it to 0 before this is called.
    const cx_debug_region &current = regions[(size_t)w.region];
    ImGui::SetNextItemWidth(memFieldWidth(14.0f, 34.0f, 0.62f));
    if (ImGui::BeginCombo("Region", memRegionLabel(current).c_str())) {
        for (size_t i = 0; i < regions.size(); ++i) {
            // The "##r" plus index suffix gives each entry its own ImGui id, so two regions with
            // the same label still select separately.
            const std::string id = "##r" + std::to_string(i);
            if (ImGui::Selectable((memRegionLabel(regions[i]) + id).c_str(), (int)i == w.region))
                memChooseRegion(w, regions, (int)i);
        }
        ImGui::EndCombo();
    }

    const char *widths[] = {"8-bit", "16-bit", "32-bit"};
    const int values[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            const ImGuiStyle &style = ImGui::GetStyle();
            // need is the width of the next radio button: its circle (one frame height), the inner
            // gap and the label. When less room is left, the button starts a new line instead of
            // being clipped.
            const float need = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(widths[i]).x;
            ImGui::SameLine();
            if (ImGui::GetContentRegionAvail().x < need)
                ImGui::NewLine();
        }
        // Clicking the width already chosen does nothing, so memChooseWidth runs only on a real
        // change.
        if (ImGui::RadioButton(widths[i], w.cellWidth == values[i]) && w.cellWidth != values[i])
            memChooseWidth(w, values[i]);
    }

    ImGui::SetNextItemWidth(9.0f * em);
    const ImGuiInputTextFlags hexFlags =
        ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase | ImGuiInputTextFlags_EnterReturnsTrue;
    // EnterReturnsTrue makes the field report only on Enter, not on each keystroke; Enter and the
    // Go button both jump.
    bool go = ImGui::InputTextWithHint("##goto", "Go to (hex)", w.gotoText, sizeof w.gotoText, hexFlags);
    ImGui::SameLine();
    go |= ImGui::Button("Go");
    if (go)
        memGoto(w, regions);
    ImGui::SameLine();
    ImGui::BeginDisabled(!w.hasSelection);
    if (ImGui::Button("Follow pointer"))
        memFollowPointer(w, session);
    ImGui::EndDisabled();
    memTooltip(kFollowTip);
    ImGui::SameLine();
    // Back has nothing to return to with an empty history.
    ImGui::BeginDisabled(w.history.empty());
    if (ImGui::Button("Back"))
        memBack(w, regions);
    ImGui::EndDisabled();

    ImGui::SetNextItemWidth(memFieldWidth(10.0f, 24.0f, 0.40f));
    const bool enter = ImGui::InputTextWithHint("##find", w.findMode == 1 ? "Text" : "Bytes, e.g. DE AD BE EF",
                                                w.findText, sizeof w.findText, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(5.5f * em);
    // The items are separated by zero bytes, giving index 0 for Hex and 1 for Text, which matches
    // the findMode == 1 checks.
    ImGui::Combo("##findmode", &w.findMode, "Hex\0Text\0");
    if (w.findMode == 1) {
        ImGui::SameLine();
        ImGui::Checkbox("Aa", &w.ignoreCase);
        memTooltip("Ignore case");
    }
    ImGui::SameLine();
    // While a search runs, the Find button becomes Cancel with a progress bar, so a new search can
    // only start once the current one has ended.
    if (w.search) {
        if (ImGui::Button("Cancel")) {
            memEndSearch(w);
            memSetStatus(w, "Search cancelled", false);
        } else {
            ImGui::SameLine();
            ImGui::ProgressBar((float)w.search->progress(), ImVec2(6.0f * em, 0.0f));
        }
    } else if (ImGui::Button("Find next") || enter) {
        memStartSearch(w, session, regions);
    }

    // The flag lives on the session rather than the window, and turning it on shows the warning
    // below.
    ImGui::Checkbox("Allow register writes", &session.allowRegisterWrites);
    ImGui::SameLine();
    ImGui::Checkbox("Highlight changes", &w.highlight);
    if (session.allowRegisterWrites)
        ui::wrappedIn(theme::pal().warning, kRegisterWarning);
    if (!w.status.empty()) {
        if (w.statusError)
            ui::wrappedIn(theme::pal().error, w.status.c_str());
        else
            ImGui::TextWrapped("%s", w.status.c_str());
    }
}

// u is the width of one digit. cell is a hex cell plus one space, (2 x width + 1) digits, so
// 16-bit cells with u = 7 give 35. textStart is where the ASCII column begins.
struct MemGridMetrics {
    float u = 0, lineHeight = 0, textHeight = 0, cell = 0, textStart = 0;
    uint32_t width = 1, perRow = 16, rows = 0;
};

void memGridKeys(MemoryWindowState &w, DebugSession &session, const cx_debug_region &region)
{
    // Keys act only while the grid's window or a child of it has focus, no editor or text field
    // takes input, and a cell is selected. Typing in Go to or Find therefore never moves the
    // selection.
    if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) || w.editing ||
        ImGui::GetIO().WantTextInput || !w.hasSelection)
        return;
    int cells = 0, rows = 0;
    if (ImGui::IsKeyPressed(ImGuiKey_RightArrow))
        cells = 1;
    else if (ImGui::IsKeyPressed(ImGuiKey_LeftArrow))
        cells = -1;
    if (ImGui::IsKeyPressed(ImGuiKey_DownArrow))
        rows = 1;
    else if (ImGui::IsKeyPressed(ImGuiKey_UpArrow))
        rows = -1;
    // Paging moves one row less than the visible count so one row stays in view: 20 visible rows
    // page by 19, and never by less than 1.
    const int page = std::max(w.visibleRows - 1, 1);
    if (ImGui::IsKeyPressed(ImGuiKey_PageDown))
        rows = page;
    else if (ImGui::IsKeyPressed(ImGuiKey_PageUp))
        rows = -page;
    // A horizontal and a vertical key in the same frame combine into one move.
    if (cells || rows)
        memKeyMove(w, region, cells, rows);
    // Passing false turns off key repeat, so holding Enter opens the editor only once.
    if (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false))
        memOpenEditor(w, session, w.selected, (uint32_t)w.cellWidth);
}

// The cell editor in place of the cell at (x, y); true while in use.
bool memCellEditor(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions,
                   const MemGridMetrics &m, float x, float y)
{
    // The field is placed over the cell by absolute position. The cursor is saved and restored so
    // the row's own layout, the Dummy at its end, is unaffected.
    const ImVec2 saved = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(x - 2.0f, y - 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 1.0f));
    // One digit wider than the cell, so a full-width value plus the caret fits.
    ImGui::SetNextItemWidth(m.u + m.cell);
    // Focus is taken once, on the first frame after opening; clearing the request lets a later
    // click elsewhere take focus away.
    if (w.focusRequest) {
        ImGui::SetKeyboardFocusHere();
        w.focusRequest = false;
    }
    const bool entered = ImGui::InputText("##cell", w.editText, sizeof w.editText,
                                          ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase |
                                              ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
    // Read before PopStyleVar while the text field is still the last item, since IsItem queries
    // refer to the last item.
    const bool active = ImGui::IsItemActive();
    ImGui::PopStyleVar();
    // Enter commits. Leaving the field any other way ends the edit without writing.
    if (entered)
        memCommitEditor(w, session, regions);
    else if (ImGui::IsItemDeactivated())
        memEndEditing(w);
    ImGui::SetCursorScreenPos(saved);
    // Reporting true on the Enter frame as well keeps that frame's click handling from also
    // reselecting a cell.
    return active || entered;
}

void memDrawRow(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions,
                const cx_debug_region &region, const MemGridMetrics &m, uint32_t row, bool &editorDrawn,
                bool &editorUsed)
{
    ImDrawList *dl = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const uint32_t rowAddress = region.base + row * m.perRow;
    // n is the number of this row's bytes inside the region, so the last row can be shorter than
    // perRow.
    const uint32_t n = memview::clampToRegion(region, rowAddress, m.perRow);
    const ImU32 normal = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 disabled = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const ImU32 warning = (ImU32)theme::pal().warning;
    const ImU32 selection = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    char text[16];
    snprintf(text, sizeof text, "%06X", (unsigned)rowAddress);
    dl->AddText(pos, memAddressColour(), text);

    for (uint32_t off = 0, k = 0; off < n; ++k) {
        // Cells are width bytes wide until fewer remain, then single bytes. A 5-byte tail with
        // 16-bit cells gives cells at offsets 0 and 2 (2 bytes each) and 4 (1 byte). k counts
        // cells for the x position.
        const uint32_t width = n - off >= m.width ? m.width : 1u;
        const uint32_t address = rowAddress + off;
        // Hex cells start 8 digit widths in, after the 6-digit address and its gap.
        const float x = pos.x + 8.0f * m.u + (float)k * m.cell;
        const bool selected = w.hasSelection && w.selected >= address && w.selected < address + width;
        if (selected)
            dl->AddRectFilled(ImVec2(x - 1.0f, pos.y - 1.0f),
                              ImVec2(x + m.cell - m.u / 2.0f, pos.y + m.textHeight + 1.0f), selection);
        // The editor replaces the cell only on an exact address and width match; an edit that
        // matches no drawn cell is ended after the clipper.
        if (w.editing && w.editAddress == address && w.editWidth == width) {
            editorDrawn = true;
            editorUsed |= memCellEditor(w, session, regions, m, x, pos.y);
        } else {
            uint8_t bytes[4];
            bool covered = true, changed = false;
            for (uint32_t i = 0; i < width; ++i) {
                // covered stays true only if every byte of the cell is cached; changed is set if
                // any byte changed.
                covered = covered && memCachedByte(w, address + i, bytes[i]);
                changed = changed || w.changes.changed(address + i);
            }
            if (covered) {
                const uint32_t value = memview::decodeBE(bytes, width);
                // A change (with highlighting on) wins over value; otherwise zero cells are dimmed
                // so nonzero data stands out.
                const ImU32 colour = w.highlight && changed ? warning : value != 0 ? normal : disabled;
                dl->AddText(ImVec2(x, pos.y), colour, memview::hexCell(value, (int)width).c_str());
            } else {
                // An unread cell shows two "?" per byte, dimmed when w.dataPresent is set and at
                // normal colour otherwise.
                const std::string unknown(2 * width, '?');
                dl->AddText(ImVec2(x, pos.y), w.dataPresent ? disabled : normal, unknown.c_str());
            }
        }
        off += width;
    }

    // Uncached bytes leave a gap in the ASCII column instead of a placeholder.
    if (w.dataPresent) {
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t byte = 0;
            if (!memCachedByte(w, rowAddress + i, byte))
                continue;
            const float x = pos.x + m.textStart + (float)i * m.u;
            const uint32_t address = rowAddress + i;
            // The ASCII selection spans cellWidth bytes from the selected address, mirroring the
            // hex cell.
            if (w.hasSelection && address >= w.selected && address < w.selected + (uint32_t)w.cellWidth)
                dl->AddRectFilled(ImVec2(x, pos.y - 1.0f), ImVec2(x + m.u, pos.y + m.textHeight + 1.0f), selection);
            const char ch[2] = {memview::asciiChar(byte), 0};
            dl->AddText(ImVec2(x, pos.y), w.highlight && w.changes.changed(address) ? warning : normal, ch);
        }
    }
    ImGui::SetCursorScreenPos(pos);
    // Everything above went straight to the draw list. This Dummy advances the cursor and gives
    // the clipper and the horizontal scrollbar the row's full width and height.
    ImGui::Dummy(ImVec2(m.textStart + (float)m.perRow * m.u, m.lineHeight));
}

// A left click in the grid selects the cell or character under the mouse.
void memGridClick(MemoryWindowState &w, DebugSession &session, const cx_debug_region &region, const MemGridMetrics &m,
                  ImVec2 origin)
{
    if (!ImGui::IsWindowHovered() || !ImGui::IsMouseClicked(0))
        return;
    const ImVec2 mouse = ImGui::GetMousePos();
    // origin is the screen position of row 0, so scrolling is already accounted for in this row
    // number.
    const float rowF = std::floor((mouse.y - origin.y) / m.lineHeight);
    if (rowF < 0.0f || rowF >= (float)m.rows)
        return;
    const uint32_t rowAddress = region.base + (uint32_t)rowF * m.perRow;
    const uint32_t n = memview::clampToRegion(region, rowAddress, m.perRow);
    const float hex = mouse.x - origin.x - 8.0f * m.u;
    const float hexWidth = (float)(m.perRow / m.width) * m.cell;
    const float text = mouse.x - origin.x - m.textStart;
    uint32_t address = 0;
    if (hex >= 0.0f && hex < hexWidth) {
        // offset is the cell's first byte: with 32-bit cells and cell = 9u, a click 20u into the
        // hex area is cell 2, offset 8. offset >= n rejects clicks past the end of a short last
        // row.
        const uint32_t offset = (uint32_t)std::floor(hex / m.cell) * m.width;
        if (offset >= n)
            return;
        address = rowAddress + offset;
    } else if (text >= 0.0f && text < (float)n * m.u) {
        address = rowAddress + (uint32_t)std::floor(text / m.u);
        // A character click snaps down to a multiple of the width: with 16-bit cells, address
        // $1007 selects $1006.
        address -= address % m.width;
    } else {
        return;
    }
    w.selected = address;
    w.hasSelection = true;
    // Selecting closes any open editor. On a double-click the first click has already selected the
    // cell, and the second opens the editor.
    memEndEditing(w);
    if (ImGui::IsMouseDoubleClicked(0))
        memOpenEditor(w, session, address, m.width);
}

void memDrawGrid(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions)
{
    const cx_debug_region &region = regions[(size_t)w.region];
    // Room kept below the grid for the footer: three text lines, a row of buttons and 4 px, passed
    // as a negative child height.
    const float footer = 3.0f * ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeightWithSpacing() + 4.0f;
    if (!ImGui::BeginChild("##grid", ImVec2(0.0f, -footer), ImGuiChildFlags_Borders,
                           ImGuiWindowFlags_HorizontalScrollbar)) {
        // ImGui needs EndChild even when BeginChild returns false.
        ImGui::EndChild();
        return;
    }
    MemGridMetrics m;
    m.u = ImGui::CalcTextSize("0").x;
    m.lineHeight = ImGui::GetTextLineHeightWithSpacing();
    m.textHeight = ImGui::GetTextLineHeight();
    m.width = (uint32_t)w.cellWidth;
    m.cell = (float)(2 * m.width + 1) * m.u;
    // Ten digit widths are kept back for the address column and margins. Each byte-width of cell
    // costs its hex cell plus width ASCII characters.
    m.perRow = memview::bytesPerRowFor(m.width, ImGui::GetContentRegionAvail().x - 10.0f * m.u,
                                       (float)m.width * m.u + m.cell);
    // Stored on the window for the helpers that work in rows, such as keyboard movement.
    w.bytesPerRow = (int)m.perRow;
    m.rows = memview::rowCount(region, m.perRow);
    // Nine digits for the address and its gap, then the hex cells.
    m.textStart = 9.0f * m.u + (float)(m.perRow / m.width) * m.cell;

    if (w.scrollRequest >= 0.0) {
        // Centres the requested row: row 100 with 18 px lines in a 400 px child gives 1800 - 200 +
        // 18 = 1618. Rows near the top clamp to 0.
        const float y = m.lineHeight * (float)w.scrollRequest - ImGui::GetWindowHeight() / 2.0f + m.lineHeight;
        ImGui::SetScrollY(std::max(0.0f, y));
        w.scrollRequest = -1.0;
    }
    // Keys are handled before drawing so a move shows in the same frame.
    memGridKeys(w, session, region);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    bool editorDrawn = false, editorUsed = false;
    ImGuiListClipper clipper;
    // Only visible rows are drawn. The visible range is recorded and fed on each Step, before
    // those rows are drawn.
    clipper.Begin((int)m.rows, m.lineHeight);
    while (clipper.Step()) {
        w.firstVisibleRow = clipper.DisplayStart;
        w.visibleRows = clipper.DisplayEnd - clipper.DisplayStart;
        memFeedGrid(w, session, region, clipper.DisplayStart, clipper.DisplayEnd);
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            memDrawRow(w, session, regions, region, m, (uint32_t)row, editorDrawn, editorUsed);
    }
    clipper.End();
    // An edit whose cell was not drawn this frame, for example scrolled out of view, is ended.
    if (w.editing && !editorDrawn)
        memEndEditing(w);
    // A click used by the editor must not also reselect a cell.
    if (!editorUsed)
        memGridClick(w, session, region, m, origin);
    ImGui::EndChild();
}

void memDrawFooter(MemoryWindowState &w, DebugSession &session, CheatManager *cheats,
                   const std::vector<cx_debug_region> &regions)
{
    if (!w.hasSelection) {
        // Without a selection the footer's slot is released, and footerAddress -1 makes the next
        // selection request afresh.
        if (w.footerSlot)
            session.views.clear(w.footerSlot);
        w.footerSlot = 0;
        w.footerAddress = -1;
        ui::hint("%s", kFooterHint);
        return;
    }
    // A request is sent only when the selection changes. Passing the existing id reuses the slot,
    // and a changed request drops its old buffer.
    if (!w.footerSlot || w.footerAddress != (int32_t)w.selected) {
        ViewRequest request;
        request.kind = ViewRequest::Memory;
        request.address = w.selected;
        request.length = 4;
        w.footerSlot = session.views.set(w.footerSlot, request);
        w.footerAddress = (int32_t)w.selected;
    }
    ViewBuffer buffer;
    std::vector<uint8_t> bytes;
    bool delivered = false;
    // A buffer filled for an earlier address is ignored. A delivered but failed read leaves bytes
    // empty, and delivered still tells memFooterLine that an answer came.
    if (session.views.read(w.footerSlot, buffer) && buffer.address == w.selected) {
        delivered = true;
        if (buffer.ok)
            bytes = buffer.bytes;
    }
    const int r = memview::regionIndexAt(regions, w.selected);
    const char *name = r >= 0 ? regions[(size_t)r].name : nullptr;
    ImGui::TextWrapped("%s", memFooterLine(w.selected, name, bytes, delivered).c_str());
    // A pointer needs all four bytes.
    if (bytes.size() >= 4)
        ui::hint("%s", memPointerText(regions, bytes).c_str());

    const MemCheatButton button = memCheatButton(w, cheats, bytes);
    ImGui::BeginDisabled(!button.enabled);
    // cheats may be null, so the call is guarded even though memCheatButton decides whether the
    // button is enabled.
    if (ImGui::Button("Add as cheat") && cheats)
        memAddCheat(w, *cheats, bytes);
    ImGui::EndDisabled();
    // Placed after EndDisabled, but memTooltip still shows it over the disabled button.
    memTooltip(button.tooltip.c_str());
    ImGui::SameLine();
    if (ImGui::Button("Edit"))
        memOpenEditor(w, session, w.selected, (uint32_t)w.cellWidth);
}

}  // namespace

void registerMemoryTools(DebugSession &session)
{
    DebugTool memory;
    memory.id = "memory";
    memory.label = toolLabel(memory.id);
    memory.isOpen = [] { return memoryWindowOpen(); };
    memory.toggle = [] { memoryWindowOpen() = !memoryWindowOpen(); };
    session.registerTool(memory);

    DebugTool clut;
    clut.id = "clut";
    clut.label = toolLabel(clut.id);
    clut.isOpen = [] { return clutWindowOpen(); };
    clut.toggle = [] { clutWindowOpen() = !clutWindowOpen(); };
    session.registerTool(clut);

    DebugSession *s = &session;
    // The listener keeps a pointer to the session, which owns the listener list, so the pointer
    // lives as long as the list.
    session.closeListeners.push_back([s](const std::string &reason) { memOnClose(memoryWindow(), *s, reason); });
}

void drawMemoryTools(DebugSession &session, CheatManager *cheats, const BitmapUiContext &bitmap)
{
    // Stored on the window state, where the memory_test accessors read them back.
    memoryWindow().cheats = cheats;
    memoryWindow().bitmap = bitmap;
    drawMemoryWindow(session, cheats, bitmap);
    drawClutWindow(session);
}

void drawMemoryWindow(DebugSession &session, CheatManager *cheats, const BitmapUiContext &bitmap)
{
    MemoryWindowState &w = memoryWindow();
    // Each early return releases the window's view slots, so a hidden, collapsed or unusable
    // window holds none.
    if (!w.open) {
        memReleaseViews(w, session);
        return;
    }
    nextToolWindow(52, 36, 28, 18);
    if (!beginToolWindow("Memory", &w.open)) {
        memReleaseViews(w, session);
        // ImGui needs End even when the window is collapsed.
        ImGui::End();
        return;
    }
    if (!session.usable()) {
        memReleaseViews(w, session);
        ui::wrappedIn(theme::pal().warning, session.disabledReason().c_str());
        ImGui::End();
        return;
    }
    const std::vector<cx_debug_region> regions = session.regions();
    if (regions.empty()) {
        memReleaseViews(w, session);
        ImGui::TextUnformatted("The core reported no memory regions.");
        ImGui::End();
        return;
    }
    // Runs before the region index is checked against this frame's regions.
    memResetCheck(w, session);
    if (w.region < 0 || w.region >= (int)regions.size())
        w.region = 0;
    if (ImGui::RadioButton("Hex / ASCII", !w.bitmapMode) && w.bitmapMode) {
        w.bitmapMode = false;
        // Leaving bitmap mode releases what the bitmap view holds.
        releaseBitmap();
    }
    ImGui::SameLine();
    if (ImGui::RadioButton("Bitmap", w.bitmapMode) && !w.bitmapMode)
        memEnterBitmap(w, session, regions);
    if (w.bitmapMode) {
        drawBitmap(session, bitmap);
        ImGui::End();
        return;
    }
    memDrawControls(w, session, regions);
    // Each frame advances the search by a bounded budget, so a long search does not stall the
    // interface.
    memSearchStep(w, regions, MemoryWindowState::kSearchBudget);
    memDrawGrid(w, session, regions);
    memDrawFooter(w, session, cheats, regions);
    // Runs after this frame's view requests have been set.
    session.wakeViews();
    ImGui::End();
}

void showMemoryAt(DebugSession &session, uint32_t address)
{
    MemoryWindowState &w = memoryWindow();
    memResetCheck(w, session);
    // Raised when open already: another window may cover it.
    ui::showWindow(w.open);
    // -1 and true are passed on to memSelect. The bitmap follows only when the selection succeeded
    // and the window is in bitmap mode.
    if (memSelect(w, session.regions(), address, -1, true) && w.bitmapMode)
        showBitmapAt(session, address);
}

void showMemoryBitmapAt(DebugSession &session, uint32_t address)
{
    MemoryWindowState &w = memoryWindow();
    releaseBitmap();
    // Slots and cached data are dropped before entering bitmap mode, so the hex grid's requests do
    // not linger while it is hidden.
    memClearSlots(w, session);
    memDropData(w);
    w.bitmapMode = true;
    memResetCheck(w, session);
    ui::showWindow(w.open);
    if (memSelect(w, session.regions(), address, -1, true))
        showBitmapAt(session, address);
}

namespace memory_test {

CheatManager *cheats()
{
    // For tests: what drawMemoryTools last stored.
    return memoryWindow().cheats;
}

const BitmapUiContext &bitmapContext()
{
    return memoryWindow().bitmap;
}

}  // namespace memory_test

}  // namespace cx
