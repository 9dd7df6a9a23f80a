// What the library window draws and scrolls for the pad: the shadow and
// ring geometry and colours, scrolling the focused item into view, right
// stick scrolling over a synthetic frame time and the focus that follows
// it, the hint line, and the Dear ImGui keys of the intents.
#include "input/desktop_nav_ui.h"

#include "desktop/theme.h"
#include "input/desktop_nav.h"
#include "input/desktop_nav_app.h"
#include "tests/frontend/input/desk_pad_fixture.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using DeskNavUiApp = DeskPadAppTest;

struct DeskHintCase {
    const char *confirm, *favorite, *tabPrev, *tabNext;
    bool states;
    const char *want;
};

// A window 400 high at the top left with content far taller than it; the
// draw function runs inside it every frame.
template <class Draw>
void deskNavUiFrame(ImGuiHarness &ui, Draw &&draw)
{
    ui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("grid", nullptr, ImGuiWindowFlags_AlwaysVerticalScrollbar);
        ImGui::Dummy(ImVec2(100, 20000));
        draw();
        ImGui::End();
    });
}

}  // namespace

TEST(DeskNavUiGeometry, TheShadowGrowsByTwoNScaleAndDropsByThreeScale)
{
    for (float s : {1.0f, 2.0f}) {
        const auto layers = cx::deskShadowLayers(ImVec2(10, 20), ImVec2(110, 170), 6.0f, s);
        const int ns[3] = {3, 2, 1};
        for (int i = 0; i < 3; i++) {
            const float g = 2.0f * (float)ns[i] * s;
            EXPECT_FLOAT_EQ(layers[i].min.x, 10 - g) << "layer " << i << " at scale " << s;
            EXPECT_FLOAT_EQ(layers[i].min.y, 20 - g + 3 * s);
            EXPECT_FLOAT_EQ(layers[i].max.x, 110 + g);
            EXPECT_FLOAT_EQ(layers[i].max.y, 170 + g + 3 * s);
            EXPECT_FLOAT_EQ(layers[i].rounding, g + 6.0f);
        }
    }
    EXPECT_EQ(cx::kDeskShadowColor, IM_COL32(0, 0, 0, 40));
}

TEST(DeskNavUiGeometry, TheRingRunsHalfItsThicknessOutsideTheTile)
{
    EXPECT_FLOAT_EQ(cx::deskRingThickness(1.0f), 2.5f);
    EXPECT_FLOAT_EQ(cx::deskRingThickness(2.0f), 5.0f);
    const cx::DeskShadowLayer ring = cx::deskRingRect(ImVec2(10, 20), ImVec2(110, 170), 6.0f, 2.0f);
    EXPECT_FLOAT_EQ(ring.min.x, 7.5f);
    EXPECT_FLOAT_EQ(ring.min.y, 17.5f);
    EXPECT_FLOAT_EQ(ring.max.x, 112.5f);
    EXPECT_FLOAT_EQ(ring.max.y, 172.5f);
    EXPECT_FLOAT_EQ(ring.rounding, 6.0f);
}

TEST(DeskNavUiGeometry, ShadowAndRingDrawInTheirColours)
{
    ImGuiHarness ui;
    ui.beginFrame();
    ImDrawList *draw = ImGui::GetForegroundDrawList();
    const int before = draw->VtxBuffer.Size;
    cx::deskDrawFocusShadow(draw, ImVec2(100, 100), ImVec2(200, 200), 4.0f);
    ASSERT_GT(draw->VtxBuffer.Size, before);
    // Black throughout; the filled cores at alpha 40, the anti-aliased
    // fringes fading to nothing.
    bool shadowCore = false;
    for (int i = before; i < draw->VtxBuffer.Size; i++) {
        const ImU32 col = draw->VtxBuffer[i].col;
        ASSERT_EQ(col & ~IM_COL32_A_MASK, 0u);
        ASSERT_LE(col >> IM_COL32_A_SHIFT, 40u);
        shadowCore |= col == cx::kDeskShadowColor;
    }
    EXPECT_TRUE(shadowCore);
    const int ringStart = draw->VtxBuffer.Size;
    cx::deskDrawFocusRing(draw, ImVec2(100, 100), ImVec2(200, 200), 4.0f);
    ASSERT_GT(draw->VtxBuffer.Size, ringStart);
    const ImU32 text = cx::theme::pal().text;
    bool solid = false;
    for (int i = ringStart; i < draw->VtxBuffer.Size; i++)
        solid |= draw->VtxBuffer[i].col == text; // the line's core (its fringe fades out)
    EXPECT_TRUE(solid) << "the ring is drawn in the palette's text colour";
    cx::deskDrawFocusShadow(nullptr, ImVec2(0, 0), ImVec2(1, 1), 0.0f); // no list: nothing, no crash
    ui.endFrame();
}

TEST(DeskNavUiGeometry, TheStickScrollsNothingInsideTheDeadZoneAndFortyFontHeightsAtFull)
{
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f}, {0.2f, 0.0f}, {-0.2f, 0.0f}, {0.25f, 0.0f},
        {0.625f, 20.0f}, {1.0f, 40.0f}, {-1.0f, -40.0f}, {-1.00003f, -40.0f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(cx::deskStickScrollSpeed(c.first), c.second, 1e-4f) << c.first;
}

TEST_F(DeskNavUiApp, StickScrollingMovesTheWindowOverTheFrameTime)
{
    ImGuiHarness ui;
    app->deskPad.active = true;
    float fontSize = 0.0f, scroll = 0.0f;
    bool scrollNow = false;
    auto draw = [&] {
        fontSize = ImGui::GetFontSize();
        scroll = ImGui::GetScrollY();
        if (scrollNow)
            cx::deskStickScroll(*app);
    };
    deskNavUiFrame(ui, draw);
    ImGui::GetIO().DeltaTime = 0.25f;

    app->deskPad.stick = 0.2f; // inside the dead zone
    scrollNow = true;
    deskNavUiFrame(ui, draw);
    scrollNow = false;
    deskNavUiFrame(ui, draw);
    EXPECT_FLOAT_EQ(scroll, 0.0f);

    app->deskPad.stick = 1.0f; // a quarter second at full deflection: ten font heights
    scrollNow = true;
    deskNavUiFrame(ui, draw);
    scrollNow = false;
    deskNavUiFrame(ui, draw);
    EXPECT_NEAR(scroll, fontSize * 40.0f * 0.25f, 0.5f);

    app->deskPad.active = false; // an inactive pad scrolls nothing
    const float before = scroll;
    scrollNow = true;
    deskNavUiFrame(ui, draw);
    scrollNow = false;
    deskNavUiFrame(ui, draw);
    EXPECT_FLOAT_EQ(scroll, before);
}

TEST_F(DeskNavUiApp, TheFocusFollowsTheStickOnlyWhileItScrolls)
{
    ImGuiHarness ui;
    int followed = -1;
    int index = 0;
    // Rows of 100 pixels, 4 columns, starting at the window's top; the view
    // ends 400 less the scrollbar down.
    auto draw = [&] { followed = cx::deskFollowStick(*app, index, 4, 40, 0.0f, 100.0f, 90.0f); };
    index = 30; // row 7, far below the view
    deskNavUiFrame(ui, draw);
    EXPECT_EQ(followed, 30) << "no stick: the index stays";
    app->deskPad.active = true;
    app->deskPad.stick = 0.8f;
    deskNavUiFrame(ui, draw);
    const float bottom = 400.0f - ImGui::GetStyle().ScrollbarSize;
    EXPECT_EQ(followed, cx::deskNearestVisibleIndex(30, 4, 40, 0.0f, 100.0f, 90.0f, 0.0f, bottom));
    EXPECT_NE(followed, 30);
    EXPECT_EQ(followed % 4, 2) << "same column";
}

TEST(DeskNavUiScroll, EnsureVisibleBringsTheSpanInsideWithTheItemSpacing)
{
    ImGuiHarness ui;
    float scroll = 0.0f;
    bool ensure = false;
    ImVec2 spanMin(0, 0), spanMax(0, 0);
    auto draw = [&] {
        scroll = ImGui::GetScrollY();
        if (ensure)
            cx::deskEnsureVisibleY(spanMin, spanMax);
    };
    deskNavUiFrame(ui, draw);
    const float margin = ImGui::GetStyle().ItemSpacing.y;
    const float bottom = 400.0f - ImGui::GetStyle().ScrollbarSize;
    // Below the view: its end comes to one margin inside the bottom.
    spanMin = ImVec2(0, 1000);
    spanMax = ImVec2(50, 1100);
    ensure = true;
    deskNavUiFrame(ui, draw);
    ensure = false;
    deskNavUiFrame(ui, draw);
    EXPECT_NEAR(scroll, 1100 + margin - bottom, 0.5f);
    // Already inside: nothing moves.
    const float before = scroll;
    spanMin = ImVec2(0, 100);
    spanMax = ImVec2(50, 150);
    ensure = true;
    deskNavUiFrame(ui, draw);
    ensure = false;
    deskNavUiFrame(ui, draw);
    EXPECT_FLOAT_EQ(scroll, before);
    // Above: its start comes to one margin below the top.
    spanMin = ImVec2(0, -300);
    spanMax = ImVec2(50, -250);
    ensure = true;
    deskNavUiFrame(ui, draw);
    ensure = false;
    deskNavUiFrame(ui, draw);
    EXPECT_NEAR(scroll, before - 300 - margin, 0.5f);
}

TEST(DeskNavUiScroll, LeavingTextInputReleasesTheActiveWidget)
{
    ImGuiHarness ui;
    ui.beginFrame();
    ImGui::SetActiveID(ImGui::GetID("search"), ImGui::GetCurrentContext()->CurrentWindow);
    EXPECT_TRUE(ImGui::IsAnyItemActive());
    cx::deskLeaveTextInput();
    EXPECT_FALSE(ImGui::IsAnyItemActive());
    ui.endFrame();
}

TEST(DeskNavUiHint, ItemsAreLeftOutWithoutTheirLabels)
{
    const DeskHintCase cases[] = {
        {"A", "Y", "LB", "RB", false, "A Play  |  hold A Menu  |  Y Favorite  |  LB/RB Tabs"},
        {"A", "Y", "LB", "RB", true, "A Load  |  LB/RB Tabs"},
        {"A", "Y", "", "RB", false, "A Play  |  hold A Menu  |  Y Favorite"},
        {"A", "", "LB", "RB", false, "A Play  |  hold A Menu  |  LB/RB Tabs"},
        {"", "Y", "L1", "R1", false, "Y Favorite  |  L1/R1 Tabs"},
        {"", "", "", "", false, ""},
        {"", "Y", "", "", true, ""},
    };
    for (const DeskHintCase &c : cases)
        EXPECT_EQ(cx::deskHintLineFor(c.confirm, c.favorite, c.tabPrev, c.tabNext, c.states), c.want);
}

TEST_F(DeskNavUiApp, TheHintLineShowsTheButtonsOfThePadUsedLast)
{
    // No open pad: the default Xbox-layout map.
    EXPECT_EQ(cx::deskHintLine(*app, false), "A Play  |  hold A Menu  |  Y Favorite  |  LB/RB Tabs");
    EXPECT_EQ(cx::deskHintLine(*app, true), "A Load  |  LB/RB Tabs");

    // The pad used last has no previous-tab button: no Tabs item.
    cx::InputManager::Pad pad;
    pad.id = 42;
    pad.navigation = cx::familyNavProfile(cx::PadFamily::PlayStation);
    pad.navigation.nav[(int)cx::tv::Intent::TabPrev - cx::kNavFirstIntent] = cx::Binding{};
    app->input.openPads.push_back(pad);
    app->input.lastPadId = 42;
    const std::string line = cx::deskHintLine(*app, false);
    EXPECT_EQ(line.find("Tabs"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("Cross Play", 0), 0u) << line;
    app->input.openPads.clear();
}

TEST(DeskNavUiKeys, TheSixNavigationIntentsHaveGamepadKeys)
{
    using cx::tv::Intent;
    const std::pair<Intent, ImGuiKey> cases[] = {
        {Intent::Up, ImGuiKey_GamepadDpadUp},       {Intent::Down, ImGuiKey_GamepadDpadDown},
        {Intent::Left, ImGuiKey_GamepadDpadLeft},   {Intent::Right, ImGuiKey_GamepadDpadRight},
        {Intent::Confirm, ImGuiKey_GamepadFaceDown}, {Intent::Back, ImGuiKey_GamepadFaceRight},
        {Intent::TileMenu, ImGuiKey_None},          {Intent::Start, ImGuiKey_None},
        {Intent::PageNext, ImGuiKey_None},          {Intent::LongConfirm, ImGuiKey_None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::deskImGuiKeyFor(c.first), c.second) << (int)c.first;
    EXPECT_FALSE(cx::deskSendImGuiNav(Intent::Up)) << "no context";
}
