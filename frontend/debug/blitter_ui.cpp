// The Blitter log window's frame: the core's launch log switched to follow
// the window, the list fed from its view slot, the clipped table of launches
// and the selected launch's words. The texts are blitter_log.cpp's.
#include "debug/blitter_ui.h"

#include "debug/debug_session.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>

namespace cx {

namespace {

constexpr int kBlitWordCount = 13;
// Rows the list keeps (its header among them) before the words give way.
constexpr int kBlitListLeastRows = 6;

void blitterFeed(BlitterWindowState &w, DebugSession &session)
{
    ViewRequest request;
    request.kind = ViewRequest::BlitLog;
    request.since = w.log.since;
    w.slot = session.views.set(w.slot, request);
    std::shared_ptr<const ViewBuffer> buffer;
    if (session.views.read(w.slot, buffer) && buffer) {
        // A restarted log was freed by the core: it is off until switched
        // on again.
        if (blitLogTake(w.log, *buffer) == BlitTake::Restarted)
            session.blitLogEnable(true);
        request.since = w.log.since;
        w.slot = session.views.set(w.slot, request);
    }
    session.wakeViews();
}

// The selected launch, or null when none is selected or it left the list.
const cx_debug_blit *blitterSelected(const BlitterWindowState &w)
{
    const uint64_t first = w.log.appended - w.log.records.size();
    if (w.selected < 0 || (uint64_t)w.selected < first || (uint64_t)w.selected >= w.log.appended)
        return nullptr;
    return &w.log.records[(size_t)((uint64_t)w.selected - first)];
}

const char *const kBlitColumns[7] = {"Seq", "Frame", "Command", "Size", "Destination", "Source", "Engine"};

// The seven cells of a launch's row.
void blitterCells(const cx_debug_blit &blit, std::string (&cells)[7])
{
    const BlitText text = blitText(blit);
    cells[0] = std::to_string(blit.seq);
    cells[1] = std::to_string(blit.frame);
    cells[2] = text.command;
    cells[3] = text.size;
    cells[4] = text.destination.line();
    cells[5] = text.hasSource ? text.source.line() : "-";
    cells[6] = text.engine;
}

// Widens the columns to the texts of the launches listed since the last
// call; an emptied list or another font measures afresh.
void blitterMeasure(BlitterWindowState &w)
{
    const float font = ImGui::GetFontSize();
    if (w.log.records.empty() || font != w.fontSize) {
        for (float &width : w.columnWidths)
            width = 0.0f;
        w.fontSize = font;
        w.measured = w.log.appended - w.log.records.size();
    }
    const uint64_t first = w.log.appended - w.log.records.size();
    std::string cells[7];
    for (uint64_t i = std::max(w.measured, first); i < w.log.appended; ++i) {
        blitterCells(w.log.records[(size_t)(i - first)], cells);
        for (int c = 0; c < 7; ++c)
            w.columnWidths[c] = std::max(w.columnWidths[c], ImGui::CalcTextSize(cells[c].c_str()).x);
    }
    w.measured = w.log.appended;
}

void blitterDrawTable(BlitterWindowState &w, float height)
{
    // Each column as wide as its widest text, so nothing is cut; the
    // table scrolls sideways when they do not all fit.
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuter |
                                  ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
    blitterMeasure(w);
    if (!ImGui::BeginTable("##blits", 7, flags, ImVec2(0.0f, height)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    for (int c = 0; c < 7; ++c)
        ImGui::TableSetupColumn(kBlitColumns[c], ImGuiTableColumnFlags_WidthFixed,
                                std::max(w.columnWidths[c], ImGui::CalcTextSize(kBlitColumns[c]).x));
    ImGui::TableHeadersRow();

    // The list follows the newest launch while it is scrolled to its end.
    const bool atEnd = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    const uint64_t first = w.log.appended - w.log.records.size();
    ImGuiListClipper clipper;
    clipper.Begin((int)w.log.records.size());
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const int64_t index = (int64_t)(first + (uint64_t)row);
            std::string cells[7];
            blitterCells(w.log.records[(size_t)row], cells);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::PushID(row);
            if (ImGui::Selectable(cells[0].c_str(), w.selected == index,
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap))
                w.selected = index;
            ImGui::PopID();
            for (int c = 1; c < 7; ++c) {
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(cells[c].c_str());
            }
        }
    }
    clipper.End();
    if (atEnd)
        ImGui::SetScrollHereY(1.0f);
    ImGui::EndTable();
}

void blitterDrawWords(const BlitterWindowState &w)
{
    const cx_debug_blit *blit = blitterSelected(w);
    if (!blit) {
        ui::hint("Select a launch to see its thirteen words.");
        return;
    }
    for (const BlitWord &word : blitWords(*blit))
        ImGui::Text("%-8s %08X  %s", word.name, (unsigned)word.value, word.fields.c_str());
}

}  // namespace

BlitterWindowState &blitterWindow()
{
    static BlitterWindowState state;
    return state;
}

void blitterOnClose(BlitterWindowState &w, const std::string &reason)
{
    blitLogForget(w.log);
    w.selected = -1;
    // A new core's log, or none, is off; closing for the other reasons
    // leaves the switching off to the next draw.
    if (reason == kCloseReload || reason == kCloseNoCore)
        w.logOn = false;
    if (reason != kCloseReload)
        w.open = false;
}

void blitterSync(BlitterWindowState &w, DebugSession &session)
{
    if (!w.open || !session.usable()) {
        if (w.logOn) {
            session.blitLogEnable(false);
            w.logOn = false;
        }
        if (w.slot) {
            session.views.clear(w.slot);
            w.slot = 0;
        }
        return;
    }
    if (!w.logOn) {
        session.blitLogEnable(true);
        w.logOn = true;
    }
    blitterFeed(w, session);
}

void blitterToolInit(DebugSession &session)
{
    blitterWindow().session = &session;
    DebugTool tool;
    tool.id = "blitter";
    tool.label = toolLabel(tool.id);
    tool.isOpen = [] { return blitterWindow().open; };
    tool.toggle = [] { blitterWindow().open = !blitterWindow().open; };
    session.registerTool(tool);
    session.closeListeners.push_back([](const std::string &reason) { blitterOnClose(blitterWindow(), reason); });
}

void blitterToolDraw()
{
    BlitterWindowState &w = blitterWindow();
    DebugSession *session = w.session;
    if (!session)
        return;
    blitterSync(w, *session);
    if (!w.open)
        return;
    nextToolWindow(84, 44, 30, 16);
    if (!beginToolWindow("Blitter log", &w.open)) {
        ImGui::End();
        return;
    }
    if (!session->usable()) {
        ui::wrappedIn(theme::pal().warning, session->disabledReason().c_str());
        ImGui::End();
        return;
    }
    ImGui::TextWrapped("%s", blitLogSummary(w.log).c_str());
    ImGui::Checkbox("Pause", &w.log.paused);
    ImGui::SameLine();
    if (ImGui::Button("Clear")) {
        blitLogClear(w.log);
        w.selected = -1;
    }
    // The list takes what the window grows by. The selected launch's words
    // keep their thirteen lines while the list still shows a few rows, and
    // scroll in a pane of their own when the window is shorter.
    const ImGuiStyle &style = ImGui::GetStyle();
    const float avail = ImGui::GetContentRegionAvail().y;
    const float separator = 2.0f * style.ItemSpacing.y + 1.0f;
    const float wordsWanted = (float)kBlitWordCount * ImGui::GetTextLineHeightWithSpacing() + style.ItemSpacing.y;
    const float listLeast = (float)kBlitListLeastRows * ImGui::GetFrameHeightWithSpacing();
    const float words = std::max(std::min(wordsWanted, avail - separator - listLeast), 2.0f * ImGui::GetFrameHeight());
    blitterDrawTable(w, std::max(avail - words - separator, listLeast));
    ImGui::Separator();
    if (ImGui::BeginChild("##words", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, ImGuiWindowFlags_HorizontalScrollbar))
        blitterDrawWords(w);
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace cx
