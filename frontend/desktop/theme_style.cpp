/*
 * Turns the theme in force into Dear ImGui style values. applyStyle takes the active custom theme
 * when there is one, else a built-in scheme, and writes both colours and sizes. Custom colours are
 * layered over the base scheme's built-in colours, and most entries are derived from five custom
 * colours (window, text, frame, muted, accent) by blending and alpha changes. Sizes are recomputed
 * from a fresh default ImGuiStyle on each call, so repeated applications do not compound.
 */
#include "desktop/theme_style.h"

#include "desktop/theme_custom.h"
#include "desktop/ui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace cx {
namespace theme {

namespace {

// Converts 0–255 byte channels to ImGui's 0–1 floats; for example, 246 becomes about 0.965.
ImVec4 rgbByte(int r, int g, int b, float a = 1.0f)
{
    return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a);
}

ImVec4 withAlpha(ImVec4 v, float a)
{
    v.w = a;
    return v;
}

// Linear blend of every channel, alpha included: t of 0 gives x and t of 1 gives y, so lerp(W, T,
// 0.3) lies 30% of the way from the window colour to the text colour.
ImVec4 lerp(const ImVec4 &x, const ImVec4 &y, float t)
{
    return ImVec4(x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t, x.z + (y.z - x.z) * t, x.w + (y.w - x.w) * t);
}

// Floors each component to a whole pixel; a component of 8 at factor 1.1 gives 8.8, which becomes
// 8.
ImVec2 scaled(ImVec2 v, float factor)
{
    return ImVec2(std::floor(v.x * factor), std::floor(v.y * factor));
}

}  // namespace

void applyStyle(ImGuiStyle &style, float scale)
{
    if (const Custom *custom = activeCustom()) {
        applyCustomColors(style, *custom);
        applyStyleMetrics(style, custom->rounding, custom->spacing, scale);
        return;
    }
    const State &s = state();
    // In the custom mode with no custom theme loaded, the remembered customScheme stands in;
    // otherwise the mode and the system scheme resolve to Dark or Light.
    const Scheme scheme = s.mode == CustomTheme ? s.customScheme : resolve(s.mode, s.system);
    applyStyleColors(style, scheme);
    applyStyleMetrics(style, 4.0f, 1.0f, scale);
}

void applyStyleMetrics(ImGuiStyle &style, float rounding, float spacing, float scale)
{
    // A default-constructed style holds ImGui's own sizes. Scaling from these rather than from
    // style's current values keeps a second call from scaling sizes that are already scaled.
    const ImGuiStyle defaults;
    style.WindowRounding = std::floor(rounding * scale);
    // Frames are rounded one pixel less than windows and never below zero. Rounding 4 at scale 1.5
    // gives window 6 and frame floor(3 × 1.5) = 4; rounding 0 gives 0 for both.
    style.FrameRounding = std::floor(std::max(rounding - 1.0f, 0.0f) * scale);
    const float factor = spacing * scale;
    style.WindowPadding = scaled(defaults.WindowPadding, factor);
    style.FramePadding = scaled(defaults.FramePadding, factor);
    style.ItemSpacing = scaled(defaults.ItemSpacing, factor);
    style.ItemInnerSpacing = scaled(defaults.ItemInnerSpacing, factor);
    style.CellPadding = scaled(defaults.CellPadding, factor);
}

void applyStyleColors(ImGuiStyle &style, Scheme scheme)
{
    ImVec4 *c = style.Colors;
    // Every scheme other than Light takes the dark colours.
    if (scheme != Scheme::Light) {
        ImGui::StyleColorsDark(&style);
        c[ImGuiCol_TextDisabled] = rgbByte(170, 170, 174);
        // Only these two dark entries change: the disabled text becomes a lighter grey and the
        // window background becomes fully opaque.
        c[ImGuiCol_WindowBg].w = 1.0f;
        return;
    }
    // ImGui's light colours are the starting point, and only the entries below override them.
    ImGui::StyleColorsLight(&style);
    c[ImGuiCol_Text] = rgbByte(28, 30, 36);
    c[ImGuiCol_TextDisabled] = rgbByte(96, 100, 110);
    c[ImGuiCol_WindowBg] = rgbByte(246, 247, 250);
    c[ImGuiCol_PopupBg] = rgbByte(252, 253, 255, 0.98f);
    c[ImGuiCol_Border] = rgbByte(120, 128, 144, 0.45f);
    c[ImGuiCol_FrameBg] = rgbByte(226, 231, 241);
    c[ImGuiCol_TitleBg] = rgbByte(232, 235, 242);
    c[ImGuiCol_TitleBgActive] = rgbByte(208, 218, 238);
    c[ImGuiCol_TitleBgCollapsed] = rgbByte(232, 235, 242, 0.75f);
    c[ImGuiCol_MenuBarBg] = rgbByte(228, 231, 238);
    c[ImGuiCol_ScrollbarBg] = rgbByte(236, 238, 243, 0.8f);
    c[ImGuiCol_ScrollbarGrab] = rgbByte(180, 186, 198);
    c[ImGuiCol_CheckMark] = rgbByte(37, 99, 235);
    c[ImGuiCol_SliderGrab] = rgbByte(66, 133, 244, 0.85f);
    c[ImGuiCol_Separator] = rgbByte(150, 158, 174, 0.7f);
    c[ImGuiCol_PlotHistogram] = rgbByte(66, 133, 244);
    c[ImGuiCol_TableHeaderBg] = rgbByte(214, 224, 242);
    c[ImGuiCol_TableBorderStrong] = rgbByte(160, 168, 184);
    c[ImGuiCol_TableBorderLight] = rgbByte(200, 206, 218);
    c[ImGuiCol_TableRowBgAlt] = rgbByte(0, 0, 0, 0.035f);
    c[ImGuiCol_TextSelectedBg] = rgbByte(66, 150, 250, 0.35f);
}

void applyCustomColors(ImGuiStyle &style, const Custom &custom)
{
    // The base scheme's colours stay for every entry not set below.
    applyStyleColors(style, custom.base);
    // Only these five custom colours feed the style; the other custom colours are not read here.
    const ImVec4 W = ui::colorVec(custom.window);
    const ImVec4 T = ui::colorVec(custom.text);
    const ImVec4 F = ui::colorVec(custom.frame);
    const ImVec4 M = ui::colorVec(custom.muted);
    const ImVec4 A = ui::colorVec(custom.accent);
    ImVec4 *c = style.Colors;
    c[ImGuiCol_Text] = T;
    c[ImGuiCol_TextDisabled] = M;
    // The window background is opaque, child backgrounds are transparent so the window shows
    // through, and popups are nearly opaque.
    c[ImGuiCol_WindowBg] = withAlpha(W, 1.0f);
    c[ImGuiCol_ChildBg] = withAlpha(W, 0.0f);
    c[ImGuiCol_PopupBg] = withAlpha(W, 0.98f);
    // Borders and separators use a 30% blend from the window colour toward the text colour, so
    // they stay visible whatever the window colour is.
    c[ImGuiCol_Border] = withAlpha(lerp(W, T, 0.3f), 0.65f);
    c[ImGuiCol_FrameBg] = F;
    c[ImGuiCol_FrameBgHovered] = withAlpha(A, 0.4f);
    c[ImGuiCol_FrameBgActive] = withAlpha(A, 0.67f);
    c[ImGuiCol_TitleBg] = lerp(W, T, 0.08f);
    c[ImGuiCol_TitleBgActive] = lerp(W, A, 0.4f);
    c[ImGuiCol_TitleBgCollapsed] = withAlpha(lerp(W, T, 0.08f), 0.75f);
    c[ImGuiCol_MenuBarBg] = lerp(W, T, 0.07f);
    c[ImGuiCol_ScrollbarBg] = withAlpha(W, 0.6f);
    c[ImGuiCol_ScrollbarGrab] = lerp(W, T, 0.3f);
    c[ImGuiCol_ScrollbarGrabHovered] = lerp(W, T, 0.42f);
    c[ImGuiCol_ScrollbarGrabActive] = lerp(W, T, 0.55f);
    c[ImGuiCol_CheckMark] = A;
    c[ImGuiCol_SliderGrab] = withAlpha(A, 0.85f);
    c[ImGuiCol_SliderGrabActive] = A;
    c[ImGuiCol_Button] = withAlpha(A, 0.4f);
    c[ImGuiCol_ButtonHovered] = A;
    // A pressed button is the accent pulled a quarter of the way back toward the window colour.
    c[ImGuiCol_ButtonActive] = lerp(A, W, 0.25f);
    c[ImGuiCol_Header] = withAlpha(A, 0.31f);
    c[ImGuiCol_HeaderHovered] = withAlpha(A, 0.8f);
    c[ImGuiCol_HeaderActive] = A;
    c[ImGuiCol_Separator] = withAlpha(lerp(W, T, 0.3f), 0.8f);
    c[ImGuiCol_SeparatorHovered] = withAlpha(A, 0.78f);
    c[ImGuiCol_SeparatorActive] = A;
    c[ImGuiCol_ResizeGrip] = withAlpha(A, 0.2f);
    c[ImGuiCol_ResizeGripHovered] = withAlpha(A, 0.67f);
    c[ImGuiCol_ResizeGripActive] = withAlpha(A, 0.95f);
    // The tab rows follow the header and title colours just set.
    c[ImGuiCol_TabHovered] = c[ImGuiCol_HeaderHovered];
    // These blends mix alpha as well as colour, so a tab moves most of the way from the
    // translucent header toward the title bar's alpha.
    c[ImGuiCol_Tab] = lerp(c[ImGuiCol_Header], c[ImGuiCol_TitleBgActive], 0.8f);
    c[ImGuiCol_TabSelected] = lerp(c[ImGuiCol_HeaderActive], c[ImGuiCol_TitleBgActive], 0.6f);
    c[ImGuiCol_TabSelectedOverline] = A;
    // Dimmed tabs, used for unfocused windows, move further toward the plain title colour.
    c[ImGuiCol_TabDimmed] = lerp(c[ImGuiCol_Tab], c[ImGuiCol_TitleBg], 0.8f);
    c[ImGuiCol_TabDimmedSelected] = lerp(c[ImGuiCol_TabSelected], c[ImGuiCol_TitleBg], 0.4f);
    c[ImGuiCol_PlotHistogram] = A;
    c[ImGuiCol_TableHeaderBg] = lerp(W, A, 0.25f);
    c[ImGuiCol_TableBorderStrong] = lerp(W, T, 0.35f);
    c[ImGuiCol_TableBorderLight] = lerp(W, T, 0.2f);
    c[ImGuiCol_TextSelectedBg] = withAlpha(A, 0.35f);
}

}  // namespace theme
}  // namespace cx
