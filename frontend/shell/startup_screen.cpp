/*
 * Draws the start-up screen with Dear ImGui draw-list calls. Every size is scaled from a
 * 760-pixel-high design, and the animation is a pure function of the seconds passed in, so the
 * same time always draws the same picture. The scale, bar colour and highlight position are
 * exposed as separate functions, and drawStartupScreenInto composes them. drawStartupScreen only
 * supplies the main viewport and its foreground list.
 */
#include "shell/startup_screen.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace cx {

namespace {

constexpr float kDesignHeight = 760.0f;
// After each 1.6 s cycle the highlight starts again from the left.
constexpr double kHighlightCycle = 1.6; // s for one run of the highlight

ImU32 rgba(int r, int g, int b, int a)
{
    return IM_COL32(r, g, b, a);
}

// Text centred on a point.
void centredText(ImDrawList *list, float cx, float cy, ImU32 colour, const char *text)
{
    const ImVec2 size = ImGui::CalcTextSize(text);
    list->AddText(ImVec2(std::floor(cx - size.x * 0.5f), std::floor(cy - size.y * 0.5f)), colour, text);
}

}  // namespace

float startupScale(float viewportHeight)
{
    // A 380-pixel viewport gives 0.5, held up to 0.6. A 1520-pixel one gives 2.0, held down to
    // 1.5.
    return std::clamp(viewportHeight / kDesignHeight, 0.6f, 1.5f);
}

uint32_t startupBarColour(int bar, double seconds)
{
    // g swings between 0 and 1. Each bar lags the one before by 0.7 radians, so the pulse runs
    // across the three bars. Red then spans 190 to 245 and green 35 to 60.
    const double g = 0.5 * std::sin(3.0 * seconds - 0.7 * bar) + 0.5;
    return rgba((int)(190.0 + 55.0 * g), (int)(35.0 + 25.0 * g), 54, 255);
}

float startupHighlightEnd(double seconds)
{
    // fmod keeps the sign of a negative time, so the phase is shifted back into 0 to 1. At 0.8 s
    // the phase is 0.5 and the end is -100 + 120 = 20.
    double phase = std::fmod(seconds, kHighlightCycle) / kHighlightCycle;
    if (phase < 0.0)
        phase += 1.0;
    return (float)(-100.0 + 240.0 * phase);
}

void drawStartupScreenInto(ImDrawList *list, const ImVec2 &pos, const ImVec2 &size, const char *status,
                           double seconds)
{
    const float s = startupScale(size.y);
    list->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), rgba(7, 9, 13, 255));

    // The scanlines are 4 design pixels apart and almost transparent (alpha 3).
    const float step = 4.0f * s;
    for (float y = 0.0f; y < size.y; y += step)
        list->AddLine(ImVec2(pos.x, pos.y + y), ImVec2(pos.x + size.x, pos.y + y), rgba(255, 255, 255, 3), 1.0f);

    const float x = pos.x + size.x * 0.5f;
    const float y = pos.y + size.y * 0.44f;
    for (int i = 0; i < 3; ++i) {
        // Bar i sits 28 scaled pixels left of centre for i 0, at the centre for 1 and right for 2.
        // Each quad leans right from bottom to top.
        const float h = x + (float)(i - 1) * 28.0f * s;
        list->AddQuadFilled(ImVec2(h + 12.0f * s, y - 52.0f * s), ImVec2(h + 25.0f * s, y - 52.0f * s),
                            ImVec2(h - 12.0f * s, y + 15.0f * s), ImVec2(h - 17.0f * s, y + 24.0f * s),
                            startupBarColour(i, seconds));
    }

    centredText(list, x, y + 48.0f * s, rgba(232, 234, 238, 255), "C O R V A N E");
    if (status)
        centredText(list, x, y + 83.0f * s, rgba(155, 163, 178, 255), status);

    const float track = y + 119.0f * s;
    list->AddLine(ImVec2(x - 100.0f * s, track), ImVec2(x + 100.0f * s, track), rgba(40, 44, 54, 255), 2.0f * s);
    // The highlight is 40 units long and its end runs from -100 to 140, so it is clipped to the
    // track's ±100 to slide in from the left and out at the right.
    list->PushClipRect(ImVec2(x - 100.0f * s, track - 3.0f * s), ImVec2(x + 100.0f * s, track + 3.0f * s), true);
    const float end = x + startupHighlightEnd(seconds) * s;
    list->AddLine(ImVec2(end - 40.0f * s, track), ImVec2(end, track), rgba(232, 55, 75, 255), 2.0f * s);
    list->PopClipRect();
}

void drawStartupScreen(const char *status, double seconds)
{
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    drawStartupScreenInto(ImGui::GetForegroundDrawList(), viewport->Pos, viewport->Size, status, seconds);
}

}  // namespace cx
