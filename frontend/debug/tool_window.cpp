#include "debug/tool_window.h"

#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>

namespace cx {

namespace {

float g_barHeight = 0.0f;
int g_barFrame = -100;

// The halt bar of three lines (its text line, its buttons, its hint line)
// inside the window padding.
float threeLineBar()
{
    const ImGuiStyle &style = ImGui::GetStyle();
    return 2.0f * style.WindowPadding.y + 2.0f * ImGui::GetTextLineHeight() + ImGui::GetFrameHeight() +
           2.0f * style.ItemSpacing.y;
}

}  // namespace

void noteHaltBarHeight(float height)
{
    g_barHeight = height;
    g_barFrame = ImGui::GetFrameCount();
}

float toolWindowInset()
{
    // The bar drawn in the last frame or this one counts at its own height;
    // a taller one (a line about a sleeping 68000) pushes the windows down.
    float bar = threeLineBar();
    if (ImGui::GetFrameCount() - g_barFrame <= 1)
        bar = std::max(bar, g_barHeight);
    return kHaltBarMargin + bar + ImGui::GetStyle().ItemSpacing.y;
}

void nextToolWindow(float widthEm, float heightEm, float minWidthEm, float minHeightEm)
{
    ui::nextWindow(widthEm, heightEm, minWidthEm, minHeightEm, ui::WinFit::Fit, toolWindowInset());
}

bool beginToolWindow(const char *name, bool *open)
{
    return ui::beginWindow(name, open, 0, toolWindowInset());
}

}  // namespace cx
