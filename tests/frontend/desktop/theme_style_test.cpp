// The theme in a Dear ImGui style, over bare ImGuiStyle records (no window,
// and a context only where the live style is used).
#include "desktop/theme_style.h"
#include "desktop/theme_custom.h"
#include "tests/frontend/desktop/theme_fixture.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using cx::theme::Custom;
using cx::theme::rgba;
using cx::theme::Scheme;

// Converts 0 to 255 channels into Dear ImGui's 0 to 1 floats, so 51 becomes 0.2 and 255 becomes
// 1.0. The alpha is already a float and passes through as given.
ImVec4 ThemeStyleRgb(int r, int g, int b, float a = 1.0f)
{
    return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a);
}

ImVec4 ThemeStyleLerp(const ImVec4 &x, const ImVec4 &y, float t)
{
    // Mixes channel by channel, alpha included: t = 0 gives x and t = 1 gives y. For example, x.x
    // = 0.2, y.x = 0.6 and t = 0.25 give 0.2 + 0.4 × 0.25 = 0.3.
    return ImVec4(x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t, x.z + (y.z - x.z) * t, x.w + (y.w - x.w) * t);
}

ImVec4 ThemeStyleAlpha(ImVec4 v, float a)
{
    // v arrives by value, so only this copy has its alpha replaced and the caller's colour stays
    // as it was.
    v.w = a;
    return v;
}

::testing::AssertionResult ThemeStyleSameColor(const ImVec4 &a, const ImVec4 &b)
{
    // A tolerance of 1e-6 on each channel absorbs float rounding between the test's arithmetic and
    // the theme's. The failure message prints both colours in full.
    if (std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f && std::fabs(a.z - b.z) <= 1e-6f &&
        std::fabs(a.w - b.w) <= 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Every colour bit for bit, and the seven sizes the theme writes.
::testing::AssertionResult ThemeStyleSameStyle(const ImGuiStyle &a, const ImGuiStyle &b)
{
    // memcmp compares the colours bit for bit, which is stricter than ThemeStyleSameColor. It is
    // used where both sides come from the same functions, so the results must be identical and not
    // merely close.
    for (int i = 0; i < ImGuiCol_COUNT; ++i)
        if (std::memcmp(&a.Colors[i], &b.Colors[i], sizeof(ImVec4)) != 0)
            return ::testing::AssertionFailure() << "colour " << ImGui::GetStyleColorName(i);
    // Sizes are compared exactly: the metrics are floored to whole pixels, so they come out as
    // exact values.
    const auto same = [](ImVec2 x, ImVec2 y) { return x.x == y.x && x.y == y.y; };
    // Fields outside these seven, such as Alpha or ScrollbarSize, play no part in this comparison.
    if (a.WindowRounding != b.WindowRounding || a.FrameRounding != b.FrameRounding ||
        !same(a.WindowPadding, b.WindowPadding) || !same(a.FramePadding, b.FramePadding) ||
        !same(a.ItemSpacing, b.ItemSpacing) || !same(a.ItemInnerSpacing, b.ItemInnerSpacing) ||
        !same(a.CellPadding, b.CellPadding))
        return ::testing::AssertionFailure() << "sizes differ";
    return ::testing::AssertionSuccess();
}

TEST(ThemeStyle, Metrics)
{
    // Each row gives rounding, spacing and scale, then the expected roundings and the five size
    // pairs. The rows fit window rounding = rounding × scale and frame rounding = (rounding − 1) ×
    // scale, floored and never below 0, with each padding being the default times spacing times
    // scale, floored. Take the last row: 7.5 × 1.25 = 9.375 gives 9, 6.5 × 1.25 = 8.125 gives 8,
    // and 8 × 0.75 × 1.25 = 7.5 gives a window padding of 7.
    const struct {
        float rounding, spacing, scale;
        float windowRounding, frameRounding;
        ImVec2 windowPadding, framePadding, itemSpacing, itemInnerSpacing, cellPadding;
    } cases[] = {
        {4, 1, 1, 4, 3, {8, 8}, {4, 3}, {8, 4}, {4, 4}, {4, 2}},
        {0, 1, 1, 0, 0, {8, 8}, {4, 3}, {8, 4}, {4, 4}, {4, 2}},
        {0.5f, 1, 2, 1, 0, {16, 16}, {8, 6}, {16, 8}, {8, 8}, {8, 4}},
        // 3 x 1.5 = 4.5 and 2 x 1.5 = 3: the frame padding floors to 4.
        {4, 1, 1.5f, 6, 4, {12, 12}, {6, 4}, {12, 6}, {6, 6}, {6, 3}},
        {12, 1.5f, 1, 12, 11, {12, 12}, {6, 4}, {12, 6}, {6, 6}, {6, 3}},
        {7.5f, 0.75f, 1.25f, 9, 8, {7, 7}, {3, 2}, {7, 3}, {3, 3}, {3, 1}},
    };
    for (const auto &c : cases) {
        ImGuiStyle style;
        // Sizes already scaled once must not compound.
        style.ScaleAllSizes(3.0f);
        // Alpha is set to a marker value so the test can later confirm that applyStyleMetrics
        // leaves it alone.
        style.Alpha = 0.5f;
        // The scrollbar size is read after the 3x scaling, so the final check proves that
        // applyStyleMetrics does not rescale it.
        const float scrollbar = style.ScrollbarSize;
        cx::theme::applyStyleMetrics(style, c.rounding, c.spacing, c.scale);
        // Every row runs in one test, so each failure is labelled with the row's inputs.
        const std::string what = std::to_string(c.rounding) + " " + std::to_string(c.spacing) + " " +
                                 std::to_string(c.scale);
        EXPECT_EQ(style.WindowRounding, c.windowRounding) << what;
        EXPECT_EQ(style.FrameRounding, c.frameRounding) << what;
        // Each actual pair sits beside its expected pair and name, so a single loop checks both
        // axes of all five sizes.
        const struct {
            ImVec2 actual, expected;
            const char *name;
        } sizes[] = {
            {style.WindowPadding, c.windowPadding, "WindowPadding"},
            {style.FramePadding, c.framePadding, "FramePadding"},
            {style.ItemSpacing, c.itemSpacing, "ItemSpacing"},
            {style.ItemInnerSpacing, c.itemInnerSpacing, "ItemInnerSpacing"},
            {style.CellPadding, c.cellPadding, "CellPadding"},
        };
        for (const auto &s : sizes) {
            EXPECT_EQ(s.actual.x, s.expected.x) << what << " " << s.name;
            EXPECT_EQ(s.actual.y, s.expected.y) << what << " " << s.name;
        }
        // Nothing else is touched.
        EXPECT_EQ(style.Alpha, 0.5f);
        EXPECT_EQ(style.ScrollbarSize, scrollbar);
    }
}

TEST(ThemeStyle, DarkColors)
{
    // The expected dark colours are Dear ImGui's own dark palette with exactly two changes:
    // TextDisabled becomes a fixed grey and WindowBg becomes opaque.
    ImGuiStyle reference;
    ImGui::StyleColorsDark(&reference);
    ImGuiStyle style;
    // The style starts from the light colours, so any colour that applyStyleColors left unwritten
    // would show up as a mismatch.
    ImGui::StyleColorsLight(&style);
    cx::theme::applyStyleColors(style, Scheme::Dark);
    for (int i = 0; i < ImGuiCol_COUNT; ++i) {
        ImVec4 expected = reference.Colors[i];
        if (i == ImGuiCol_TextDisabled)
            expected = ThemeStyleRgb(170, 170, 174);
        if (i == ImGuiCol_WindowBg)
            expected.w = 1.0f;
        EXPECT_TRUE(ThemeStyleSameColor(style.Colors[i], expected)) << ImGui::GetStyleColorName(i);
    }
    // Any scheme but light is dark.
    ImGuiStyle other;
    // 5 is not a named scheme. The bit-for-bit match with the style built from Scheme::Dark shows
    // that any value other than light takes the dark branch.
    cx::theme::applyStyleColors(other, (Scheme)5);
    EXPECT_TRUE(ThemeStyleSameStyle(other, style));
}

TEST(ThemeStyle, LightColors)
{
    // These 21 entries are the light scheme's departures from Dear ImGui's light palette. Every
    // other colour is expected unchanged.
    const struct {
        ImGuiCol col;
        ImVec4 value;
    } table[] = {
        {ImGuiCol_Text, ThemeStyleRgb(28, 30, 36)},
        {ImGuiCol_TextDisabled, ThemeStyleRgb(96, 100, 110)},
        {ImGuiCol_WindowBg, ThemeStyleRgb(246, 247, 250)},
        {ImGuiCol_PopupBg, ThemeStyleRgb(252, 253, 255, 0.98f)},
        {ImGuiCol_Border, ThemeStyleRgb(120, 128, 144, 0.45f)},
        {ImGuiCol_FrameBg, ThemeStyleRgb(226, 231, 241)},
        {ImGuiCol_TitleBg, ThemeStyleRgb(232, 235, 242)},
        {ImGuiCol_TitleBgActive, ThemeStyleRgb(208, 218, 238)},
        {ImGuiCol_TitleBgCollapsed, ThemeStyleRgb(232, 235, 242, 0.75f)},
        {ImGuiCol_MenuBarBg, ThemeStyleRgb(228, 231, 238)},
        {ImGuiCol_ScrollbarBg, ThemeStyleRgb(236, 238, 243, 0.8f)},
        {ImGuiCol_ScrollbarGrab, ThemeStyleRgb(180, 186, 198)},
        {ImGuiCol_CheckMark, ThemeStyleRgb(37, 99, 235)},
        {ImGuiCol_SliderGrab, ThemeStyleRgb(66, 133, 244, 0.85f)},
        {ImGuiCol_Separator, ThemeStyleRgb(150, 158, 174, 0.7f)},
        {ImGuiCol_PlotHistogram, ThemeStyleRgb(66, 133, 244)},
        {ImGuiCol_TableHeaderBg, ThemeStyleRgb(214, 224, 242)},
        {ImGuiCol_TableBorderStrong, ThemeStyleRgb(160, 168, 184)},
        {ImGuiCol_TableBorderLight, ThemeStyleRgb(200, 206, 218)},
        {ImGuiCol_TableRowBgAlt, ThemeStyleRgb(0, 0, 0, 0.035f)},
        {ImGuiCol_TextSelectedBg, ThemeStyleRgb(66, 150, 250, 0.35f)},
    };
    // The count pins the table, so a row that is added or dropped breaks the test instead of
    // quietly narrowing what is checked.
    ASSERT_EQ(std::size(table), 21u);
    ImGuiStyle reference;
    ImGui::StyleColorsLight(&reference);
    // Overwriting the stock light palette with the table builds the complete expected result for
    // every ImGuiCol.
    for (const auto &t : table)
        reference.Colors[t.col] = t.value;
    ImGuiStyle style;
    cx::theme::applyStyleColors(style, Scheme::Light);
    for (int i = 0; i < ImGuiCol_COUNT; ++i)
        EXPECT_TRUE(ThemeStyleSameColor(style.Colors[i], reference.Colors[i])) << ImGui::GetStyleColorName(i);
}

TEST(ThemeStyle, CustomColors)
{
    // The base is dark, so every colour not derived from the five custom colours must match the
    // dark scheme. The reference below is built from that scheme.
    Custom c = Custom::fromBase(Scheme::Dark, "Mix");
    c.window = rgba(20, 40, 60);
    c.text = rgba(220, 200, 180);
    c.frame = rgba(30, 30, 90);
    c.muted = rgba(150, 150, 100);
    c.accent = rgba(200, 60, 20);
    // The same five colours as floats, so the expected values can be worked out with the helpers
    // above.
    const ImVec4 W = ThemeStyleRgb(20, 40, 60), T = ThemeStyleRgb(220, 200, 180), F = ThemeStyleRgb(30, 30, 90),
                 M = ThemeStyleRgb(150, 150, 100), A = ThemeStyleRgb(200, 60, 20);
    const ImVec4 header = ThemeStyleAlpha(A, 0.31f);
    // Example: the red channel of the active title is 20/255 + (200 − 20)/255 × 0.4 = 92/255.
    const ImVec4 titleActive = ThemeStyleLerp(W, A, 0.4f);
    const ImVec4 title = ThemeStyleLerp(W, T, 0.08f);
    // The tab mixes the header, whose alpha is 0.31, toward the opaque active title. Its alpha is
    // therefore 0.31 + 0.69 × 0.8 = 0.862, and the check after the loop restates this.
    const ImVec4 tab = ThemeStyleLerp(header, titleActive, 0.8f);
    const ImVec4 tabSelected = ThemeStyleLerp(A, titleActive, 0.6f);
    const struct {
        ImGuiCol col;
        ImVec4 value;
    } table[] = {
        {ImGuiCol_Text, T},
        {ImGuiCol_TextDisabled, M},
        {ImGuiCol_WindowBg, W},
        {ImGuiCol_ChildBg, ThemeStyleAlpha(W, 0.0f)},
        {ImGuiCol_PopupBg, ThemeStyleAlpha(W, 0.98f)},
        {ImGuiCol_Border, ThemeStyleAlpha(ThemeStyleLerp(W, T, 0.3f), 0.65f)},
        {ImGuiCol_FrameBg, F},
        {ImGuiCol_FrameBgHovered, ThemeStyleAlpha(A, 0.4f)},
        {ImGuiCol_FrameBgActive, ThemeStyleAlpha(A, 0.67f)},
        {ImGuiCol_TitleBg, title},
        {ImGuiCol_TitleBgActive, titleActive},
        {ImGuiCol_TitleBgCollapsed, ThemeStyleAlpha(title, 0.75f)},
        {ImGuiCol_MenuBarBg, ThemeStyleLerp(W, T, 0.07f)},
        {ImGuiCol_ScrollbarBg, ThemeStyleAlpha(W, 0.6f)},
        {ImGuiCol_ScrollbarGrab, ThemeStyleLerp(W, T, 0.3f)},
        {ImGuiCol_ScrollbarGrabHovered, ThemeStyleLerp(W, T, 0.42f)},
        {ImGuiCol_ScrollbarGrabActive, ThemeStyleLerp(W, T, 0.55f)},
        {ImGuiCol_CheckMark, A},
        {ImGuiCol_SliderGrab, ThemeStyleAlpha(A, 0.85f)},
        {ImGuiCol_SliderGrabActive, A},
        {ImGuiCol_Button, ThemeStyleAlpha(A, 0.4f)},
        {ImGuiCol_ButtonHovered, A},
        {ImGuiCol_ButtonActive, ThemeStyleLerp(A, W, 0.25f)},
        {ImGuiCol_Header, header},
        {ImGuiCol_HeaderHovered, ThemeStyleAlpha(A, 0.8f)},
        {ImGuiCol_HeaderActive, A},
        {ImGuiCol_Separator, ThemeStyleAlpha(ThemeStyleLerp(W, T, 0.3f), 0.8f)},
        {ImGuiCol_SeparatorHovered, ThemeStyleAlpha(A, 0.78f)},
        {ImGuiCol_SeparatorActive, A},
        {ImGuiCol_ResizeGrip, ThemeStyleAlpha(A, 0.2f)},
        {ImGuiCol_ResizeGripHovered, ThemeStyleAlpha(A, 0.67f)},
        {ImGuiCol_ResizeGripActive, ThemeStyleAlpha(A, 0.95f)},
        {ImGuiCol_TabHovered, ThemeStyleAlpha(A, 0.8f)},
        {ImGuiCol_Tab, tab},
        {ImGuiCol_TabSelected, tabSelected},
        {ImGuiCol_TabSelectedOverline, A},
        {ImGuiCol_TabDimmed, ThemeStyleLerp(tab, title, 0.8f)},
        {ImGuiCol_TabDimmedSelected, ThemeStyleLerp(tabSelected, title, 0.4f)},
        {ImGuiCol_PlotHistogram, A},
        {ImGuiCol_TableHeaderBg, ThemeStyleLerp(W, A, 0.25f)},
        {ImGuiCol_TableBorderStrong, ThemeStyleLerp(W, T, 0.35f)},
        {ImGuiCol_TableBorderLight, ThemeStyleLerp(W, T, 0.2f)},
        {ImGuiCol_TextSelectedBg, ThemeStyleAlpha(A, 0.35f)},
    };
    // 43 colours are derived from the custom palette. The count stops the table from shrinking or
    // growing unnoticed.
    ASSERT_EQ(std::size(table), 43u);
    ImGuiStyle reference;
    // Starting the reference from the dark scheme makes every colour outside the table come from
    // the base.
    cx::theme::applyStyleColors(reference, Scheme::Dark);
    for (const auto &t : table)
        reference.Colors[t.col] = t.value;
    ImGuiStyle style;
    cx::theme::applyCustomColors(style, c);
    for (int i = 0; i < ImGuiCol_COUNT; ++i)
        EXPECT_TRUE(ThemeStyleSameColor(style.Colors[i], reference.Colors[i])) << ImGui::GetStyleColorName(i);
    // The tab's alpha follows the active title's.
    EXPECT_NEAR(style.Colors[ImGuiCol_Tab].w, 0.31f + (style.Colors[ImGuiCol_TitleBgActive].w - 0.31f) * 0.8f, 1e-6f);
    // A colour's own alpha is carried where the table takes it whole.
    c.text = rgba(220, 200, 180, 51);
    // Applying again to the same style overwrites Text with the new value. An alpha byte of 51
    // becomes 51/255 = 0.2, because Text takes the colour whole.
    cx::theme::applyCustomColors(style, c);
    EXPECT_NEAR(style.Colors[ImGuiCol_Text].w, 0.2f, 1e-6f);
}

TEST(ThemeStyle, ALightBaseKeepsItsColoursUnderADarkWindow)
{
    // A light base under a near-black window and pale text: the scheme resolves to dark, but the
    // base still decides the colours that the custom palette does not derive.
    Custom c = Custom::fromBase(Scheme::Light, "Dusk");
    c.window = rgba(10, 10, 10);
    c.text = rgba(240, 240, 240);
    // This premise must hold, or the test would not separate base colours from scheme colours.
    ASSERT_EQ(cx::theme::schemeOf(c), Scheme::Dark);
    ImGuiStyle light;
    cx::theme::applyStyleColors(light, Scheme::Light);
    ImGuiStyle style;
    cx::theme::applyCustomColors(style, c);
    // Each listed colour has no row in the CustomColors table, so it must come from the light base
    // even though the theme resolves to dark.
    for (const ImGuiCol col : {ImGuiCol_BorderShadow, ImGuiCol_TableRowBg, ImGuiCol_TableRowBgAlt, ImGuiCol_TextLink,
                               ImGuiCol_PlotLines, ImGuiCol_PlotLinesHovered, ImGuiCol_PlotHistogramHovered,
                               ImGuiCol_DragDropTarget, ImGuiCol_NavCursor, ImGuiCol_ModalWindowDimBg,
                               ImGuiCol_InputTextCursor, ImGuiCol_TabDimmedSelectedOverline,
                               ImGuiCol_TreeLines})
        EXPECT_TRUE(ThemeStyleSameColor(style.Colors[col], light.Colors[col])) << ImGui::GetStyleColorName(col);
    // The window background, by contrast, follows the custom window colour.
    EXPECT_TRUE(ThemeStyleSameColor(style.Colors[ImGuiCol_WindowBg], ThemeStyleRgb(10, 10, 10)));
}

class ThemeStyleStateTest : public ThemeStateTest
{
protected:
    // What applyStyle must give: the colour and size functions by hand.
    static ImGuiStyle Expected(Scheme scheme, float scale)
    {
        // Default construction gives the same starting point that applyStyle's callers use in
        // these tests.
        ImGuiStyle s;
        cx::theme::applyStyleColors(s, scheme);
        // Rounding 4 and spacing 1 are the metrics expected for the built-in schemes. Custom
        // themes bring their own values, as the test below shows.
        cx::theme::applyStyleMetrics(s, 4.0f, 1.0f, scale);
        return s;
    }
};

TEST_F(ThemeStyleStateTest, ApplyStyleFollowsTheThemeInForce)
{
    ImGuiStyle style;
    // In a fresh state with no OS scheme known, the system mode resolves to dark.
    cx::theme::applyStyle(style, 1.0f);
    EXPECT_TRUE(ThemeStyleSameStyle(style, Expected(Scheme::Dark, 1.0f)));

    cx::theme::setSystem(cx::theme::SystemScheme::Light);
    cx::theme::applyStyle(style, 2.0f);
    // Scale 2 doubles every size: the window padding becomes 16 by 16.
    EXPECT_TRUE(ThemeStyleSameStyle(style, Expected(Scheme::Light, 2.0f)));

    cx::theme::setMode(cx::theme::Dark);
    // Dark mode overrides the light OS scheme recorded just before.
    cx::theme::applyStyle(style, 1.5f);
    EXPECT_TRUE(ThemeStyleSameStyle(style, Expected(Scheme::Dark, 1.5f)));

    Custom c = Custom::fromBase(Scheme::Dark, "Sunny");
    c.window = rgba(250, 250, 240);
    c.rounding = 8.0f;
    c.spacing = 1.5f;
    // setCustom makes the custom theme active. Its palette and its own rounding and spacing then
    // replace the built-in ones.
    cx::theme::setCustom(c);
    ImGuiStyle custom;
    cx::theme::applyCustomColors(custom, c);
    cx::theme::applyStyleMetrics(custom, 8.0f, 1.5f, 1.0f);
    cx::theme::applyStyle(style, 1.0f);
    EXPECT_TRUE(ThemeStyleSameStyle(style, custom));
    EXPECT_EQ(style.WindowRounding, 8.0f);
    // The item spacing x is the default 8 × spacing 1.5 × scale 1 = 12, and the window rounding is
    // 8 × 1 = 8.
    EXPECT_EQ(style.ItemSpacing.x, 12.0f);

    // Custom mode without its palette: the custom theme's scheme, built in.
    cx::theme::setMode(cx::theme::CustomTheme);
    cx::theme::applyStyle(style, 1.0f);
    // Light is expected because the near-white window made the custom scheme light. Without the
    // palette, that scheme's built-in style is used.
    EXPECT_TRUE(ThemeStyleSameStyle(style, Expected(Scheme::Light, 1.0f)));
}

TEST_F(ThemeStyleStateTest, TwiceIsOnce)
{
    // Applying once to a fresh style must equal applying twice to the same one. This fails if
    // sizes compound with each call or if colours depend on what was there before.
    const auto check = [](const char *what) {
        ImGuiStyle once;
        cx::theme::applyStyle(once, 1.5f);
        ImGuiStyle twice;
        cx::theme::applyStyle(twice, 1.5f);
        cx::theme::applyStyle(twice, 1.5f);
        EXPECT_TRUE(ThemeStyleSameStyle(once, twice)) << what;
    };
    check("system");
    cx::theme::setMode(cx::theme::Light);
    check("light");
    Custom c = Custom::fromBase(Scheme::Light, "Twice");
    c.rounding = 5.0f;
    c.spacing = 0.8f;
    cx::theme::setCustom(c);
    // The custom case also covers rounding and spacing that differ from the built-in 4 and 1.
    check("custom");
}

TEST_F(ThemeStyleStateTest, TheLiveStyleOfAContext)
{
    // ImGui::GetStyle reads the current context. CreateContext makes the new context current, and
    // it is destroyed at the end so later tests do not inherit it.
    ImGuiContext *context = ImGui::CreateContext();
    cx::theme::setMode(cx::theme::Light);
    cx::theme::applyStyle(ImGui::GetStyle(), 1.0f);
    EXPECT_TRUE(ThemeStyleSameStyle(ImGui::GetStyle(), Expected(Scheme::Light, 1.0f)));
    ImGui::DestroyContext(context);
}

}  // namespace
