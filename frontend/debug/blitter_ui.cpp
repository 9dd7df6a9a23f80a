// The Blitter log window's frame: the core's launch log switched to follow
// the window, the list fed from its view slot, the clipped table of launches
// and the selected launch's words. The texts are blitter_log.cpp's.
#include "debug/blitter_ui.h"

#include "debug/debug_session.h"
#include "desktop/theme.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <memory>

namespace cx {

namespace {

// The session blitterToolInit was given; the draw uses it.
DebugSession *g_blitterSession = nullptr;

constexpr int kBlitWordCount = 13;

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

void blitterDrawTable(BlitterWindowState &w, float height)
{
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuter |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_NoSavedSettings;
    if (!ImGui::BeginTable("##blits", 7, flags, ImVec2(0.0f, height)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Seq");
    ImGui::TableSetupColumn("Frame");
    ImGui::TableSetupColumn("Command");
    ImGui::TableSetupColumn("Size");
    ImGui::TableSetupColumn("Destination");
    ImGui::TableSetupColumn("Source");
    ImGui::TableSetupColumn("Engine");
    ImGui::TableHeadersRow();

    // The list follows the newest launch while it is scrolled to its end.
    const bool atEnd = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    const uint64_t first = w.log.appended - w.log.records.size();
    ImGuiListClipper clipper;
    clipper.Begin((int)w.log.records.size());
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const cx_debug_blit &blit = w.log.records[(size_t)row];
            const int64_t index = (int64_t)(first + (uint64_t)row);
            const BlitText text = blitText(blit);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::PushID(row);
            char seq[16];
            snprintf(seq, sizeof seq, "%u", (unsigned)blit.seq);
            if (ImGui::Selectable(seq, w.selected == index,
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap))
                w.selected = index;
            ImGui::PopID();
            ImGui::TableNextColumn();
            ImGui::Text("%u", (unsigned)blit.frame);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(text.command.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(text.size.c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(text.destination.line().c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(text.hasSource ? text.source.line().c_str() : "-");
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(text.engine.c_str());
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
    if (reason == "reload" || reason == "no core")
        w.logOn = false;
    if (reason != "reload")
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
    g_blitterSession = &session;
    DebugTool tool;
    tool.id = "blitter";
    tool.label = "Blitter log...";
    tool.isOpen = [] { return blitterWindow().open; };
    tool.toggle = [] { blitterWindow().open = !blitterWindow().open; };
    session.registerTool(tool);
    session.closeListeners.push_back([](const std::string &reason) { blitterOnClose(blitterWindow(), reason); });
}

void blitterToolDraw()
{
    DebugSession *session = g_blitterSession;
    if (!session)
        return;
    BlitterWindowState &w = blitterWindow();
    blitterSync(w, *session);
    if (!w.open)
        return;
    ui::nextWindow(64, 32, 30, 16, ui::WinFit::Fit);
    if (!ui::beginWindow("Blitter log", &w.open, 0)) {
        ImGui::End();
        return;
    }
    if (!session->usable()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ui::colorVec(theme::pal().warning));
        ImGui::TextWrapped("%s", session->disabledReason().c_str());
        ImGui::PopStyleColor();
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
    const ImGuiStyle &style = ImGui::GetStyle();
    const float words = (float)kBlitWordCount * ImGui::GetTextLineHeightWithSpacing() + style.ItemSpacing.y * 2.0f;
    blitterDrawTable(w, -words);
    ImGui::Separator();
    blitterDrawWords(w);
    ImGui::End();
}

}  // namespace cx
