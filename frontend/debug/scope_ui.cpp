// The Audio scope window's frame: "Freeze", the bands "Left" and "Right"
// over the newest frames of the ring, and what is said over them while the
// ring is empty or the game is halted.
#include "debug/scope_ui.h"

#include "debug/debug_session.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "host/core_host.h"

#include <algorithm>
#include <cmath>

namespace cx {

namespace {

// The y of a sample in a band centred on centre with half the height.
float scopeY(int16_t sample, float centre, float half)
{
    // Screen y grows downwards, so positive samples rise above the centre and full scale reaches
    // half a band. With centre 140 and half 39, a sample of 16384 gives floor(140 - 19.5) = 120.
    return std::floor(centre - (float)sample * half / 32768.0f);
}

// Text at a point over what is drawn, the cursor left where it was.
void scopeSayOver(ImVec2 at, ImU32 colour, const char *text)
{
    const ImVec2 saved = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(colour));
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    ImGui::SetCursorScreenPos(saved);
    // Submits an empty item at the restored cursor, since ImGui expects an item after
    // SetCursorScreenPos.
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

void scopeReset(ScopeWindowState &w)
{
    // The ring, the picture and the frame count are emptied together, so no frozen picture
    // outlives a reset.
    scopeRing().clear();
    w.picture.clear();
    w.frames = 0;
}

}  // namespace

ScopeWindowState &scopeWindow()
{
    static ScopeWindowState state;
    return state;
}

void scopeDrawBand(ImDrawList *list, ImVec2 min, ImVec2 max, const int16_t *frames, size_t count, int channel,
                   ImU32 colour, std::vector<ScopeColumn> &columns)
{
    list->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg));
    // The centre is a whole pixel row, and half keeps a pixel of margin and is never below 1. A
    // band from y 100 to 180 gives centre 140 and half 39.
    const float centre = std::floor((min.y + max.y) / 2.0f);
    const float half = std::max(1.0f, (max.y - min.y) / 2.0f - 1.0f);
    list->AddLine(ImVec2(min.x, centre), ImVec2(max.x, centre), ImGui::GetColorU32(ImGuiCol_Separator));
    // One column per whole pixel, so a width of 300.7 gives 300 columns. The background and centre
    // line above are drawn even when there is nothing to trace.
    const size_t width = (size_t)std::max(0.0f, std::floor(max.x - min.x));
    if (!frames || !count || !width)
        return;
    scopeColumns(frames, count, channel, width, columns);
    for (size_t i = 0; i < columns.size(); ++i) {
        const float x = min.x + (float)i;
        const float top = scopeY(columns[i].high, centre, half);
        // Each column is at least one pixel tall, so a silent column (low equal to high) still
        // shows a dot on its row.
        const float bottom = std::max(scopeY(columns[i].low, centre, half) + 1.0f, top + 1.0f);
        list->AddRectFilled(ImVec2(x, top), ImVec2(x + 1.0f, bottom), colour);
    }
}

void scopeOnClose(const std::string &reason)
{
    // Any other reason leaves the window and the ring as they are.
    if (reason != kCloseClosed && reason != kCloseNoCore && reason != kCloseHardcore)
        return;
    ScopeWindowState &w = scopeWindow();
    w.open = false;
    scopeRing().setActive(false);
    scopeReset(w);
}

void scopeToolInit(DebugSession &session, CoreHost &host)
{
    scopeWindow().session = &session;
    DebugTool tool;
    tool.id = "scope";
    tool.label = toolLabel(tool.id);
    tool.isOpen = [] { return scopeWindow().open; };
    tool.toggle = [] { scopeWindow().open = !scopeWindow().open; };
    session.registerTool(tool);
    session.closeListeners.push_back([](const std::string &reason) { scopeOnClose(reason); });
    // Captures nothing and reaches the ring through scopeRing(), because it runs on the core's
    // thread.
    host.audioTap = [](const int16_t *frames, size_t count) { scopeRing().tap(frames, count); };
}

void scopeToolDraw()
{
    ScopeWindowState &w = scopeWindow();
    ScopeRing &ring = scopeRing();
    // A window that has just opened finds the tap inactive. The ring and the picture are emptied
    // before the tap resumes, so frames from an earlier opening are not shown.
    if (w.open && !ring.active())
        scopeReset(w);
    ring.setActive(w.open);
    if (!w.open)
        return;
    nextToolWindow(48, 22, 24, 12);
    // End is called whichever way beginToolWindow returns, as ImGui pairs each Begin with an End.
    if (!beginToolWindow("Audio scope", &w.open)) {
        ImGui::End();
        return;
    }
    ImGui::Checkbox("Freeze", &w.frozen);
    // While frozen, the picture and its frame count stay as the last unfrozen frame left them.
    if (!w.frozen)
        w.frames = ring.newest(kScopeFrames, w.picture);

    const ImGuiStyle &style = ImGui::GetStyle();
    const float em = ImGui::GetFontSize();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // This reserves room for the two label lines with their spacing, and the rest is split between
    // the bands, each at least 2 em. With 400 pixels, lines of 16 and spacing of 4, the labels
    // take 48 and each band gets 176.
    const float labels = 2.0f * (ImGui::GetTextLineHeight() + 2.0f * style.ItemSpacing.y);
    const float band = std::max(2.0f * em, std::floor((avail.y - labels) / 2.0f));
    const float width = std::max(1.0f, avail.x);
    ImDrawList *list = ImGui::GetWindowDrawList();
    const int16_t *frames = w.frames ? w.picture.data() : nullptr;

    ImGui::TextUnformatted("Left");
    // The invisible button only reserves the band's rectangle in the layout. Its corners are kept
    // in w, and the trace is drawn over them.
    ImGui::InvisibleButton("##scope_left", ImVec2(width, band));
    w.leftMin = ImGui::GetItemRectMin();
    w.leftMax = ImGui::GetItemRectMax();
    scopeDrawBand(list, w.leftMin, w.leftMax, frames, w.frames, 0, kScopeLeftColour, w.columns);
    ImGui::TextUnformatted("Right");
    ImGui::InvisibleButton("##scope_right", ImVec2(width, band));
    w.rightMin = ImGui::GetItemRectMin();
    w.rightMax = ImGui::GetItemRectMax();
    scopeDrawBand(list, w.rightMin, w.rightMax, frames, w.frames, 1, kScopeRightColour, w.columns);

    const ImVec2 over(w.leftMin.x + style.FramePadding.x, w.leftMin.y + style.FramePadding.y);
    // The message sits inside the left band's padding. An empty picture is reported before a halt.
    if (!w.frames)
        scopeSayOver(over, ImGui::GetColorU32(ImGuiCol_Text), "No sound yet");
    else if (w.session && w.session->shown.halted)
        scopeSayOver(over, (ImU32)theme::pal().warning, "Halted: the game plays nothing");
    ImGui::End();
}

}  // namespace cx
