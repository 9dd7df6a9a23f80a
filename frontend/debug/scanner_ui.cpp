// The Cheat scanner window's frame: the options of a new search, the
// comparison, the scan buttons, the status and the clipped list of
// candidates, and the registration of the tool "scanner". The decisions are
// scanner_window.cpp's.
#include "debug/scanner_ui.h"

#include "debug/debug_session.h"
#include "debug/memory_ui.h"
#include "debug/scanner_window.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace cx {

namespace {

// The Compare combo offers the ScanMode values 0 to 11 by casting each index, so a mode numbered
// 12 or above would never be listed.
constexpr int kModeCount = 12;

// A tooltip that also shows over a disabled item.
void scanTooltip(const char *text)
{
    // ForTooltip waits for the usual tooltip delay, and AllowWhenDisabled lets a greyed-out button
    // such as "Add as cheat" still explain why it is off.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text);
}

// The fields are edited in place on the shared state, but size, signedness, alignment and range
// only take effect when "New search" passes them through scanRequest; the buttons hand all the
// work to scanPress, scanUndo and scanReset.
void scanDrawControls(ScannerWindowState &w, DebugSession &session)
{
    const float em = ImGui::GetFontSize();
    ImGui::SetNextItemWidth(7.0f * em);
    // widthIndex 0, 1 and 2 become widths 1, 2 and 4 through scanWidthOf.
    ImGui::Combo("Size", &w.widthIndex, "1 byte\0"
                                        "2 bytes\0"
                                        "4 bytes\0");
    ImGui::SameLine();
    ImGui::Checkbox("Signed", &w.isSigned);
    ImGui::SameLine();
    ImGui::Checkbox("Aligned", &w.aligned);
    const ImGuiInputTextFlags hexFlags = ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsUppercase;
    ImGui::SetNextItemWidth(5.5f * em);
    ImGui::InputText("From", w.fromText, sizeof w.fromText, hexFlags);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(5.5f * em);
    ImGui::InputText("To", w.toText, sizeof w.toText, hexFlags);
    scanTooltip("Hex offsets in main RAM; a new search looks from From up to To");

    // The mode is read before the combo runs, so a comparison picked this frame shows or hides the
    // Value fields from the next frame on.
    const ScanMode mode = (ScanMode)w.mode;
    ImGui::SetNextItemWidth(15.0f * em);
    if (ImGui::BeginCombo("Compare", CheatScan::modeName(mode))) {
        for (int m = 0; m < kModeCount; ++m)
            if (ImGui::Selectable(CheatScan::modeName((ScanMode)m), m == w.mode))
                w.mode = m;
        ImGui::EndCombo();
    }
    if (CheatScan::modeNeedsValue(mode)) {
        ImGui::SetNextItemWidth(10.0f * em);
        ImGui::InputText("Value", w.valueText, sizeof w.valueText);
        scanTooltip("Decimal, or hexadecimal after $ or 0x; a minus sign for negative values");
        if (mode == ScanMode::InRange) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(10.0f * em);
            ImGui::InputText("and", w.value2Text, sizeof w.value2Text);
        }
    }

    if (ImGui::Button("New search"))
        scanPress(w, session, true);
    ImGui::SameLine();
    // "Next scan" needs a search to narrow, and Undo needs at least two history entries, so one is
    // still left after it.
    ImGui::BeginDisabled(w.scan.history().empty());
    if (ImGui::Button("Next scan"))
        scanPress(w, session, false);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(w.scan.history().size() < 2);
    if (ImGui::Button("Undo"))
        scanUndo(w);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Reset"))
        scanReset(w);

    // The status line and the message can both show; the hint appears only when neither has
    // anything to say.
    const std::string status = scanStatus(w);
    if (!status.empty())
        ImGui::TextUnformatted(status.c_str());
    if (!w.message.empty()) {
        if (w.messageError)
            ui::wrappedIn(theme::pal().error, w.message.c_str());
        else
            ImGui::TextWrapped("%s", w.message.c_str());
    }
    if (status.empty() && w.message.empty())
        ui::hint("Pick a size and a comparison, then New search. Play, then narrow with Next scan.");
    ImGui::Checkbox("Hex", &w.hex);
}

// Draws one candidate row: its address, the value in the newest RAM copy, the value it had at the
// last scan, and the two actions.
void scanDrawRow(ScannerWindowState &w, DebugSession &session, CheatManager &cheats, uint32_t address)
{
    const uint32_t width = w.scan.options().width;
    ImGui::TableNextRow();
    // Every row has buttons with the same labels, so the address serves as the ID scope that tells
    // them apart.
    ImGui::PushID((int)address);
    ImGui::TableNextColumn();
    ImGui::Text("$%06X", (unsigned)address);
    ImGui::TableNextColumn();
    int64_t now = 0;
    // Shows "?" until a whole-RAM copy has arrived, or when the value would run past the end of
    // that copy.
    if (scanValueNow(w, address, now))
        ImGui::TextUnformatted(CheatScan::formatValue(now, width, w.hex).c_str());
    else
        ImGui::TextDisabled("?");
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(CheatScan::formatValue(w.scan.previous(address), width, w.hex).c_str());
    ImGui::TableNextColumn();
    // The button is worked out again each frame; scanAddCheat works it out once more itself, so a
    // click never acts on a stale verdict.
    const ScanCheatButton button = scanCheatButton(w, cheats, address);
    ImGui::BeginDisabled(!button.enabled);
    if (ImGui::SmallButton("Add as cheat"))
        scanAddCheat(w, cheats, address);
    ImGui::EndDisabled();
    scanTooltip(button.tooltip.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("Memory"))
        showMemoryAt(session, address);
    ImGui::PopID();
}

void scanDrawList(ScannerWindowState &w, DebugSession &session, CheatManager &cheats)
{
    const uint64_t count = w.scan.count();
    // With no candidates there is no table at all, not even its header.
    if (count == 0)
        return;
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuter |
                                  ImGuiTableFlags_BordersV | ImGuiTableFlags_SizingFixedFit;
    if (!ImGui::BeginTable("##candidates", 4, flags))
        return;
    // Freezes the header row so it stays in place while the list scrolls.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Address");
    ImGui::TableSetupColumn("Value");
    ImGui::TableSetupColumn("At last scan");
    ImGui::TableSetupColumn("##actions", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    // Only the rows in view are asked of the engine.
    ImGuiListClipper clipper;
    // The clipper counts rows in an int, so a count larger than INT_MAX is cut down to INT_MAX
    // rows.
    clipper.Begin((int)std::min<uint64_t>(count, INT_MAX));
    while (clipper.Step()) {
        // Each step asks only for the visible range and overwrites w.page with it. For example,
        // rows 100 to 129 in view give scanRows(w, 100, 130) and 30 addresses to draw.
        scanRows(w, (uint64_t)clipper.DisplayStart, (uint64_t)clipper.DisplayEnd);
        for (uint32_t address : w.page)
            scanDrawRow(w, session, cheats, address);
    }
    clipper.End();
    ImGui::EndTable();
}

}  // namespace

void registerScannerTool(DebugSession &session)
{
    DebugTool tool;
    tool.id = "scanner";
    tool.label = toolLabel(tool.id);
    // The lambdas capture nothing and reach the single state through scannerWindow() each time
    // they run.
    tool.isOpen = [] { return scannerWindow().open; };
    tool.toggle = [] { scannerWindow().open = !scannerWindow().open; };
    session.registerTool(tool);

    // The listener holds the session by pointer, so the session must outlive the listeners it
    // keeps.
    DebugSession *s = &session;
    session.closeListeners.push_back([s](const std::string &reason) { scanOnClose(scannerWindow(), *s, reason); });
}

// The host is not used; RAM comes only from the session's views.
void drawScanner(DebugSession &session, CheatManager &cheats, CoreHost &)
{
    ScannerWindowState &w = scannerWindow();
    // A closed window gives its view slot back and drops any waiting press, so it keeps no
    // whole-RAM copy alive.
    if (!w.open) {
        scanReleaseViews(w, session);
        return;
    }
    nextToolWindow(40, 34, 26, 18);
    const bool shown = beginToolWindow("Cheat scanner", &w.open);
    // While the debugger is unusable, the views are released and the reason is shown instead of
    // the controls; End still follows on this path, whether or not the window is shown.
    if (!session.usable()) {
        scanReleaseViews(w, session);
        if (shown)
            ui::wrappedIn(theme::pal().warning, session.disabledReason().c_str());
        ImGui::End();
        return;
    }
    // A collapsed window still takes RAM, so that a waiting scan runs.
    scanFeed(w, session);
    // The controls and list are drawn only when the window is shown, but scanFeed above has
    // already run either way.
    if (shown) {
        scanDrawControls(w, session);
        scanDrawList(w, session, cheats);
    }
    ImGui::End();
}

}  // namespace cx
