// The CPU window's disassembly listing with its breakpoint margin and
// context menu, and the breakpoint list under it. Rows come from the view
// feed; moving backwards is always a navigation job, never a disassembly
// here.
#include "debug/cpu_ui.h"
#include "debug/cpu_window.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace cx {

namespace {

const ImVec4 kListingGreen(0.45f, 0.9f, 0.5f, 1.0f);
// The packed colours of the PC row background and the three margin markers.
const ImU32 kPcRowBg = 0x461EAADCu;
const ImU32 kBreakColour = 0xFF3C3CE6u;
const ImU32 kTempColour = 0xFF3C96FFu;
const ImU32 kArrowColour = 0xFF3CD7FFu;

// Without valid registers the PC is 0. Target 0 uses regs.pc and every other target uses
// regs.riscPc.
uint32_t tabPc(const CpuTabState &tab, int target)
{
    if (!tab.regsValid)
        return 0;
    return target == 0 ? tab.regs.pc : tab.regs.riscPc;
}

void pollNav(DebugSession &session)
{
    CpuWindowState &w = cpuWindow();
    cpuview::DisasmNav::Result result;
    // The lambda gives poll each tab's current navGen, and 0 for a target outside 0 to 2.
    if (!w.nav.poll(session, [&w](int32_t t) { return t >= 0 && t <= 2 ? w.tabs[t].navGen : 0u; }, result))
        return;
    // A result is used only when apply is set and its target is one of the three tabs; it moves
    // that tab's top row.
    if (!result.apply || result.target < 0 || result.target > 2)
        return;
    w.tabs[result.target].top = result.addr;
    // Once topKnown is set, feedListing asks for a real row count instead of 0.
    w.tabs[result.target].topKnown = true;
}

// Asks for the rows and copies them when they match; whether they match.
bool feedListing(DebugSession &session, int target, CpuTabState &tab)
{
    CpuWindowState &w = cpuWindow();
    // The row count asked for is 0 until the top row is known.
    w.feed.want(session, target, tab.top, tab.topKnown ? (uint32_t)tab.rows : 0u);
    session.wakeViews();
    w.feed.update(session);
    const cpuview::CpuFeed &feed = w.feed;
    // Lines are accepted only if they are for this target, top address and row count, so lines
    // left over from an earlier request are never shown.
    const bool match = tab.topKnown && feed.haveLines && feed.linesTarget == target && feed.linesAddr == tab.top &&
                       feed.linesRows == (uint32_t)tab.rows;
    // The listing is copied only when the feed's revision has changed since the last copy.
    if (match && feed.linesRev != tab.listingRev) {
        tab.listing = feed.lines;
        tab.listingRev = feed.linesRev;
    }
    return match;
}

// The state half of the listing: wheel, jobs, placement and following.
bool navigate(DebugSession &session, int target, CpuTabState &tab, float availHeight, float pitch, bool hovered,
              float wheel)
{
    CpuWindowState &w = cpuWindow();
    const uint32_t pc = tabPc(tab, target);
    pollNav(session);
    if (hovered && wheel != 0.0f) {
        // cpuWheelSteps keeps the fractional part of the wheel in wheelAcc, so small wheel moves
        // add up to whole steps.
        const int steps = cpuWheelSteps(wheel, tab.wheelAcc);
        // This tells cpuApplyWheel that a wheel job for this tab is already in flight.
        const bool wheelPending = w.nav.pending() && w.nav.fromWheel && w.nav.target == target;
        cpuApplyWheel(tab, steps, wheelPending);
    }
    // Scrolling becomes a prev job only when the top is known and no job is in flight; the poll
    // right after it applies a result that is ready at once, in this frame.
    if (tab.pendingScroll != 0 && tab.topKnown && !w.nav.pending()) {
        w.nav.prev(session, target, tab.top, tab.pendingScroll, tab.navGen);
        tab.pendingScroll = 0;
        pollNav(session);
    }
    // With no top row yet, a back job starts from the PC with a count of 4, and the tab waits for
    // it before asking for lines.
    if (!tab.topKnown && !w.nav.pending()) {
        w.nav.back(session, target, pc, 4, tab.navGen);
        pollNav(session);
    }
    tab.rows = cpuListingRows(availHeight, pitch);
    bool match = feedListing(session, target, tab);
    // Turning off following resets lastPlacedPc to the sentinel, so the PC is placed afresh when
    // following comes back on.
    if (!tab.followPc) {
        tab.lastPlacedPc = 0xFFFFFFFFu;
    } else if (match && tab.regsValid) {
        // While the PC is in view the sentinel is restored, so when the PC leaves the view it is
        // placed again even if it is the same address.
        if (cpuPcInView(tab.listing, tab.rows, pc)) {
            tab.lastPlacedPc = 0xFFFFFFFFu;
        } else if (tab.lastPlacedPc != pc && !w.nav.pending()) {
            tab.lastPlacedPc = pc;
            w.nav.back(session, target, pc, cpuFollowBack(availHeight, pitch, tab.rows), tab.navGen);
            // Rows and lines are requested again in the same frame after the placement job starts.
            tab.rows = cpuListingRows(availHeight, pitch);
            match = feedListing(session, target, tab);
        }
    }
    return match;
}

void rowMenu(DebugSession &session, int target, CpuTabState &tab, const DisasmLine &row, bool hasBp, bool pcRow)
{
    if (!ImGui::BeginPopupContextItem("##ctx"))
        return;
    ImGui::Text("$%06X", (unsigned)row.addr);
    ImGui::Separator();
    if (ImGui::MenuItem(hasBp ? "Remove breakpoint" : "Set breakpoint"))
        toggleBp(session, target, row.addr);
    // Run to here needs a halted session; Set PC here also needs the row not to be the PC row
    // already.
    if (ImGui::MenuItem("Run to here", nullptr, false, session.halted))
        cpuControl(session).runTo(target, row.addr);
    if (ImGui::MenuItem("Set PC here", nullptr, false, session.halted && !pcRow))
        cpuSetReg(session, target, target == 0 ? 16 : 64, row.addr, "PC");
    if (ImGui::MenuItem("Start the listing here"))
        cpuJumpTab(tab, row.addr);
    if (ImGui::MenuItem("Copy address")) {
        char text[16];
        // The copied address is bare hex, without the leading $.
        snprintf(text, sizeof text, "%06X", (unsigned)row.addr);
        ImGui::SetClipboardText(text);
    }
    ImGui::EndPopup();
}

// Where a row's columns start: the margin's width, the bytes or symbol
// column and the text column.
struct RowColumns {
    float margin, bytesX, textX;
};

RowColumns rowColumns(float pitch)
{
    const float charW = ImGui::CalcTextSize("0").x;
    const float margin = 1.3f * pitch;
    // E.g. with a pitch of 20 and 8-pixel digits, the margin is 26, the bytes column is at 94 and
    // the text at 230.
    return {margin, margin + 8.5f * charW, margin + 25.5f * charW};
}

// The row's assembly text, with symbol names when the table has any.
std::string rowText(DebugSession &session, const DisasmLine &row)
{
    const bool symbolsLoaded = !session.symbols.list().empty();
    // Rows with length 0 keep their text unannotated.
    return symbolsLoaded && row.len != 0 ? session.symbols.annotate(row.text) : row.text;
}

// A row `rowWidth` wide, which may be wider than the listing's view (it
// scrolls sideways); `visible` is the view's width.
void drawRow(DebugSession &session, int target, CpuTabState &tab, size_t index, uint32_t pc, float pitch,
             const std::string &text, float rowWidth, float visible)
{
    CpuWindowState &w = cpuWindow();
    const DisasmLine &row = tab.listing[index];
    const ImGuiStyle &style = ImGui::GetStyle();
    const RowColumns columns = rowColumns(pitch);
    const float width = rowWidth;
    const float margin = columns.margin;
    const float bytesX = columns.bytesX;
    const float textX = columns.textX;

    const bool pcRow = tab.regsValid && row.addr == pc;
    const bool selected = tab.hasCursor && tab.cursor == row.addr;
    bool hasBp = false, bpEnabled = false;
    // If more than one breakpoint matches, the last one sets bpEnabled.
    for (const DebugBreakpoint &bp : session.breakpoints)
        if (bp.target == target && bp.address == row.addr) {
            hasBp = true;
            bpEnabled = bp.enabled;
        }

    ImGui::PushID((int)index);
    ImDrawList *draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The PC background is drawn before the selectable, so the selection highlight lies over it.
    if (pcRow)
        draw->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + pitch - 1.0f), kPcRowBg);
    // A row that fits spans the view (width 0) and widens nothing; a wider
    // one widens the content, which brings the scroll bar.
    if (ImGui::Selectable("##row", selected, ImGuiSelectableFlags_AllowOverlap,
                          ImVec2(width > visible ? width : 0.0f, pitch - style.ItemSpacing.y))) {
        // A click left of the margin's edge toggles the breakpoint instead of moving the cursor.
        if (ImGui::GetMousePos().x < origin.x + margin) {
            toggleBp(session, target, row.addr);
        } else {
            tab.cursor = row.addr;
            tab.hasCursor = true;
        }
    }
    // A right click also moves the cursor, so the context menu's row and the cursor agree.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
        tab.cursor = row.addr;
        tab.hasCursor = true;
    }
    const bool hovered = ImGui::IsItemHovered();
    rowMenu(session, target, tab, row, hasBp, pcRow);

    const bool symbolsLoaded = !session.symbols.list().empty();
    const Symbol *symbol = symbolsLoaded ? session.symbols.at(row.addr) : nullptr;
    // The tooltip shows for a row with a symbol, or one whose text runs past the view's width.
    if (hovered && (symbol || ImGui::CalcTextSize(text.c_str()).x + textX > visible)) {
        if (ImGui::BeginTooltip()) {
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::tooltipWrap());
            if (symbol)
                ImGui::TextColored(kListingGreen, "%s:", symbol->name.c_str());
            ImGui::Text("$%06X  %s", (unsigned)row.addr, row.bytes.c_str());
            ImGui::TextUnformatted(text.c_str());
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    }

    const float r = 0.32f * pitch;
    const ImVec2 centre(origin.x + margin * 0.5f, origin.y + (pitch - style.ItemSpacing.y) * 0.5f);
    // A temporary stop shows only while the control object exists and is armed for this target and
    // address.
    const bool tempHere = w.control && w.control->temp.armed && w.control->temp.target == target &&
                          w.control->temp.addr == row.addr;
    // Only one marker is drawn: a breakpoint (filled when enabled, outlined when disabled) wins
    // over a temporary stop, which wins over the PC arrow.
    if (hasBp) {
        if (bpEnabled)
            draw->AddCircleFilled(centre, r, kBreakColour);
        else
            draw->AddCircle(centre, r, kBreakColour, 12, 1.5f);
    } else if (tempHere) {
        draw->AddRectFilled(ImVec2(centre.x - r, centre.y - r), ImVec2(centre.x + r, centre.y + r), kTempColour);
    } else if (pcRow) {
        draw->AddTriangleFilled(ImVec2(centre.x - r, centre.y - r), ImVec2(centre.x - r, centre.y + r),
                                ImVec2(centre.x + r, centre.y), kArrowColour);
    }

    const ImU32 normal = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 dim = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    char address[16];
    snprintf(address, sizeof address, "$%06X", (unsigned)row.addr);
    // Addresses are dim except on the PC row.
    draw->AddText(ImVec2(origin.x + margin, origin.y), pcRow ? normal : dim, address);
    if (symbol) {
        const std::string column = cpuSymbolColumn(symbol->name);
        draw->AddText(ImVec2(origin.x + bytesX, origin.y), ImGui::GetColorU32(kListingGreen), column.c_str());
    } else {
        const std::string column = cpuBytesColumn(row.bytes);
        draw->AddText(ImVec2(origin.x + bytesX, origin.y), dim, column.c_str());
    }
    // Text of rows with length 0 is drawn dim.
    draw->AddText(ImVec2(origin.x + textX, origin.y), row.len != 0 ? normal : dim, text.c_str());
    ImGui::PopID();
}

}  // namespace

void drawDisasm(DebugSession &session, int target, CpuTabState &tab, float height)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    // Each row's pitch is one text line plus the item spacing, and both the row count and the
    // margin scale with it.
    const float pitch = ImGui::GetTextLineHeight() + style.ItemSpacing.y;
    // The wheel moves through the code, never the view: rows are as many as
    // fit, and only a row wider than the view scrolls it, sideways.
    if (!ImGui::BeginChild("##dis", ImVec2(0.0f, height), ImGuiChildFlags_Borders,
                           ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        ImGui::EndChild();
        return;
    }
    const bool hovered = ImGui::IsWindowHovered();
    const float availHeight = ImGui::GetContentRegionAvail().y;
    // Navigation runs first, so the listing measured and drawn below is the one matched in this
    // frame.
    navigate(session, target, tab, availHeight, pitch, hovered, ImGui::GetIO().MouseWheel);
    const uint32_t pc = tabPc(tab, target);
    std::vector<std::string> texts;
    texts.reserve(tab.listing.size());
    const float visible = ImGui::GetContentRegionAvail().x;
    float rowWidth = visible;
    const float textX = rowColumns(pitch).textX;
    // Each row's text is built once and used both to find the widest row and to draw it.
    for (const DisasmLine &row : tab.listing) {
        texts.push_back(rowText(session, row));
        // Whole pixels and one more: the view's scroll range is counted in
        // whole pixels, and the text's last one must come into view.
        rowWidth = std::max(rowWidth, std::ceil(textX + ImGui::CalcTextSize(texts.back().c_str()).x) + 1.0f);
    }
    for (size_t i = 0; i < tab.listing.size(); ++i)
        drawRow(session, target, tab, i, pc, pitch, texts[i], rowWidth, visible);
    ImGui::EndChild();
}

void drawBreakpoints(DebugSession &session, float height)
{
    CpuWindowState &w = cpuWindow();
    // The add button uses the active tab's cursor and is disabled while that tab has none.
    CpuTabState &active = w.tabs[w.activeTab];
    ImGui::Text("Breakpoints (%d)", (int)session.breakpoints.size());
    ImGui::SameLine();
    ImGui::BeginDisabled(!active.hasCursor);
    if (ImGui::SmallButton("Add at cursor"))
        toggleBp(session, w.activeTab, active.cursor);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(session.breakpoints.empty());
    if (ImGui::SmallButton("Remove all"))
        session.clearBreakpoints();
    ImGui::EndDisabled();

    if (ImGui::BeginChild("##bps", ImVec2(0.0f, height), ImGuiChildFlags_Borders)) {
        // A copy: the actions below change the session's list.
        const std::vector<DebugBreakpoint> list = session.breakpoints;
        if (list.empty())
            ui::hint("Click the margin beside an instruction, or right-click it.");
        const float font = ImGui::GetFontSize();
        for (size_t i = 0; i < list.size(); ++i) {
            const DebugBreakpoint &bp = list[i];
            ImGui::PushID((int)i);
            bool on = bp.enabled;
            // The checkbox works on a copy of the flag and sends the change to the session by
            // target and address.
            if (ImGui::Checkbox("##en", &on))
                session.setBreakpointEnabled(bp.target, bp.address, on);
            ImGui::SameLine();
            char label[48];
            snprintf(label, sizeof label, "%s  $%06X", cpuview::targetName(bp.target).c_str(), (unsigned)bp.address);
            // Clicking the label switches to the breakpoint's tab and moves its listing there; a
            // target outside 0 to 2 is not navigated.
            if (ImGui::Selectable(label, false, 0, ImVec2(12.0f * font, 0.0f)) && bp.target >= 0 && bp.target <= 2) {
                w.requestTab = bp.target;
                cpuJumpTab(w.tabs[bp.target], bp.address);
            }
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Show in the listing");
            ImGui::SameLine();
            if (ImGui::SmallButton("Remove"))
                session.removeBreakpoint(bp.target, bp.address);
            // A breakpoint bound to a symbol also shows the symbol's name with its offset.
            if (!bp.symbol.empty()) {
                ImGui::SameLine();
                ImGui::TextColored(kListingGreen, "%s", DebugSession::boundName(bp.symbol, bp.offset).c_str());
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("Follows this symbol when the program is rebuilt and reloaded");
            }
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

}  // namespace cx
