// The base layer of TV mode: the full-window chrome around the section's
// screens. A top bar with the brand, the four section tabs between the two
// tab-switch buttons, the clock and the RetroAchievements status; the screen
// area where the base stack draws; and the hint bar along the bottom. The
// window stays behind every desktop window opened over TV mode and leaves
// the keyboard to TV navigation.
#include "tv/shell.h"

#include "desktop/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

constexpr float kBarHeight = 56.0f;
constexpr float kScreenTop = 150.0f;
constexpr float kHintTop = 968.0f;
constexpr float kBrandSize = 34.0f;
constexpr float kClockSize = 26.0f;
constexpr float kPillTextSize = 24.0f;

const std::array<const char *, 4> kTabs = {"Home", "Library", "Achievements", "Settings"};

// A button glyph as an outlined pill centred in the bar's band that starts
// at y; returns its size.
ImVec2 keyPill(ImDrawList *list, const Metrics &m, float x, float y, const std::string &text)
{
    const float s = m.scale;
    const float f = kPillTextSize * s;
    const ImVec2 size(widgets::textWidth(f, text) + 20.0f * s, f + 8.0f * s);
    const float top = y + (kBarHeight * s - size.y) * 0.5f;
    const ImU32 colour = theme::pal().muted;
    list->AddRect(ImVec2(x, top), ImVec2(x + size.x, top + size.y), colour, 8.0f * s, 0, 2.0f * s);
    widgets::text(list, f, ImVec2(x + 10.0f * s, top + 4.0f * s), colour, text);
    return size;
}

std::string glyphOr(const Host &host, Intent intent, const char *fallback)
{
    const std::string glyph = host.glyph(intent);
    return glyph.empty() ? fallback : glyph;
}

}  // namespace

void Shell::drawBase(ImVec2 pos, ImVec2 size)
{
    const Metrics m = metrics(size.y);
    const float s = m.scale;
    const double now = host.now();

    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoNav;
    const bool shown = ImGui::Begin("TV##cxtvbase", nullptr, flags);
    ImGui::PopStyleVar(2);
    if (!shown) {
        ImGui::End();
        return;
    }
    const ImGuiIO &io = ImGui::GetIO();
    // Keys keep reaching TV navigation unless a text field wants them.
    if (!io.WantTextInput)
        ImGui::SetNextFrameWantCaptureKeyboard(false);
    // Desktop windows opened over TV mode stay in front.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());

    if (padActive) {
        if (io.MouseDelta.x == 0.0f && io.MouseDelta.y == 0.0f)
            ImGui::SetMouseCursor(ImGuiMouseCursor_None);
        else
            padActive = false;
    }
    const bool hovered = ImGui::IsWindowHovered();
    const bool clicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const theme::Palette &pal = theme::pal();
    ImDrawList *list = ImGui::GetWindowDrawList();

    // Top bar.
    const float x0 = pos.x + m.marginX;
    const float y0 = pos.y + m.marginY;
    const float bar = kBarHeight * s;
    list->AddRectFilled(ImVec2(x0, y0 + 17.0f * s), ImVec2(x0 + 22.0f * s, y0 + 39.0f * s), pal.accent, 5.0f * s);
    const float brandX = x0 + 38.0f * s;
    const ImVec2 brand = widgets::text(list, kBrandSize * s, ImVec2(brandX, y0 + 11.0f * s), pal.text, "CORVANE");
    const std::string prevGlyph = glyphOr(host, Intent::TabPrev, "LB");
    const std::string nextGlyph = glyphOr(host, Intent::TabNext, "RB");
    const float prevX = brandX + brand.x + 56.0f * s;
    float x = prevX + keyPill(list, m, prevX, y0, prevGlyph).x + 20.0f * s;
    const float labelY = y0 + (bar - m.body) * 0.5f;
    const bool mouseInBar = io.MousePos.y >= y0 && io.MousePos.y < y0 + bar;
    int clickedTab = -1;
    for (size_t i = 0; i < kTabs.size(); i++) {
        const bool current = (int)i == (int)section;
        const ImVec2 label = widgets::text(list, m.body, ImVec2(x, labelY), current ? pal.text : pal.muted, kTabs[i]);
        if (current)
            list->AddRectFilled(ImVec2(x, labelY + m.body + 6.0f * s), ImVec2(x + label.x, labelY + m.body + 10.0f * s),
                                pal.accent);
        if (clicked && mouseInBar && io.MousePos.x >= x && io.MousePos.x < x + label.x)
            clickedTab = (int)i;
        x += label.x + (i + 1 < kTabs.size() ? 40.0f : 20.0f) * s;
    }
    const float nextEnd = x + keyPill(list, m, x, y0, nextGlyph).x;

    const float clockSize = kClockSize * s;
    const std::string clock = host.clockText();
    const float clockX = pos.x + size.x - m.marginX - widgets::textWidth(clockSize, clock);
    widgets::text(list, clockSize, ImVec2(clockX, y0 + 15.0f * s), pal.text, clock);
    const std::string status = host.raStatus();
    if (!status.empty()) {
        const float right = clockX - 24.0f * s;
        const float room = right - (nextEnd + 40.0f * s);
        if (room > 0.0f) {
            const float width = std::min(widgets::textWidth(clockSize, status), room);
            widgets::text(list, clockSize, ImVec2(right - width, y0 + 15.0f * s), pal.muted, status, room);
        }
    }

    // Screens: from the lowest one a modal stack shows, up to the top.
    DrawCtx ctx;
    ctx.drawList = list;
    ctx.metrics = m;
    ctx.origin = ImVec2(pos.x, pos.y + kScreenTop * s);
    ctx.size = ImVec2(size.x, (kHintTop - kScreenTop) * s);
    ctx.hovered = hovered;
    ctx.mouse = io.MousePos;
    ctx.clicked = clicked;
    ctx.rightClicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    ctx.wheel = hovered ? io.MouseWheel : 0.0f;
    ctx.now = now;
    if (!stack.empty()) {
        size_t from = stack.size() - 1;
        while (from > 0 && stack[from]->modal())
            from--;
        // Plain pointers: a screen leaving during a draw is only retired.
        std::vector<Screen *> shownScreens;
        for (size_t i = from; i < stack.size(); i++)
            shownScreens.push_back(stack[i].get());
        const uint32_t before = generation;
        for (size_t i = 0; i < shownScreens.size(); i++) {
            shownScreens[i]->draw(ctx);
            if (i == 0)
                list->AddRectFilled(ImVec2(pos.x, pos.y + kHintTop * s), ImVec2(pos.x + size.x, pos.y + size.y),
                                    pal.background);
            if (generation != before)
                break;
        }
    }

    if (clickedTab >= 0 && clickedTab != (int)section)
        setSection(static_cast<Section>(clickedTab));

    // Hints: the top screen's, with the section switch before the last one.
    const bool desktopOpen = host.desktopWindowOpen();
    std::vector<widgets::Hint> hints;
    if (!desktopOpen) {
        if (!stack.empty()) {
            hints = stack.back()->hints();
            widgets::dropUnbound(hints);
        }
        const widgets::Hint sections{prevGlyph + " " + nextGlyph, "Sections"};
        hints.insert(hints.empty() ? hints.end() : hints.end() - 1, sections);
    }
    widgets::hintBar(list, m, ImVec2(pos.x + m.marginX, pos.y + kHintTop * s), size.x - 2.0f * m.marginX, hints,
                     m.small);
    ImGui::End();
}

}  // namespace tv
}  // namespace cx
