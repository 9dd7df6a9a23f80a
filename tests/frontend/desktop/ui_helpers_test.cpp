// The window placement and hint helpers in a Dear ImGui context without a
// renderer: first-use sizes and limits, the keep-on-screen clamp and the
// hint's 1023-character cut.
#include "desktop/ui.h"
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>

namespace {

ImGuiWindow *UiHelpersWindow(const char *name)
{
    return ImGui::FindWindowByName(name);
}

TEST(UiHelpers, ClampKeepsWindowsInTheWorkAreaAndLargeOnesAtItsEdge)
{
    // Inside: unchanged.
    EXPECT_FLOAT_EQ(cx::ui::clampIntoWork(100.0f, 200.0f, 0.0f, 1280.0f), 100.0f);
    // Past the right or bottom edge: pulled back.
    EXPECT_FLOAT_EQ(cx::ui::clampIntoWork(5000.0f, 200.0f, 0.0f, 1280.0f), 1080.0f);
    // Before the left or top edge: the edge.
    EXPECT_FLOAT_EQ(cx::ui::clampIntoWork(-300.0f, 200.0f, 20.0f, 700.0f), 20.0f);
    // Larger than the area: the left or top edge wins, wherever it was.
    EXPECT_FLOAT_EQ(cx::ui::clampIntoWork(-50.0f, 900.0f, 20.0f, 700.0f), 20.0f);
    EXPECT_FLOAT_EQ(cx::ui::clampIntoWork(400.0f, 900.0f, 20.0f, 700.0f), 20.0f);
}

TEST(UiHelpers, NextWindowCapsTheFirstUseSizeAndTheLimits)
{
    ImGuiHarness ui;
    const float fs = 13.0f; // the default font's size
    ui.frame([&] {
        ASSERT_FLOAT_EQ(ImGui::GetFontSize(), fs);
        // 200 font sizes wide: 0.8 of the work width; 100 high: 0.85 of it.
        cx::ui::nextWindow(200, 100, 22, 14, cx::ui::WinFit::Fit);
        cx::ui::beginWindow("Big", nullptr, 0);
        ImGui::End();
        cx::ui::nextWindow(20, 10, 10, 5, cx::ui::WinFit::Fit);
        cx::ui::beginWindow("Small", nullptr, 0);
        ImGui::End();
        cx::ui::nextWindow(30, 10, 0, 0, cx::ui::WinFit::Width);
        cx::ui::beginWindow("Narrow", nullptr, 0);
        ImGui::Text("one line");
        ImGui::End();
    });
    ImGuiWindow *big = UiHelpersWindow("Big");
    ASSERT_NE(big, nullptr);
    EXPECT_FLOAT_EQ(big->SizeFull.x, 0.8f * 1280.0f);
    EXPECT_FLOAT_EQ(big->SizeFull.y, 0.85f * 720.0f);
    // Centred on the work area.
    EXPECT_NEAR(big->Pos.x + big->SizeFull.x * 0.5f, 640.0f, 1.0f);
    EXPECT_NEAR(big->Pos.y + big->SizeFull.y * 0.5f, 360.0f, 1.0f);

    ImGuiWindow *small = UiHelpersWindow("Small");
    ASSERT_NE(small, nullptr);
    EXPECT_FLOAT_EQ(small->SizeFull.x, 20.0f * fs);
    EXPECT_FLOAT_EQ(small->SizeFull.y, 10.0f * fs);

    ImGuiWindow *narrow = UiHelpersWindow("Narrow");
    ASSERT_NE(narrow, nullptr);
    EXPECT_FLOAT_EQ(narrow->SizeFull.x, 30.0f * fs);

    // A drag far out shrinks nothing; resizing beyond 0.95 of the area is
    // refused by the limits.
    ui.frame([&] {
        cx::ui::nextWindow(20, 10, 10, 5, cx::ui::WinFit::Fit);
        ImGui::SetNextWindowSize(ImVec2(5000.0f, 5000.0f));
        cx::ui::beginWindow("Small", nullptr, 0);
        ImGui::End();
    });
    EXPECT_FLOAT_EQ(small->SizeFull.x, 0.95f * 1280.0f);
    EXPECT_FLOAT_EQ(small->SizeFull.y, 0.95f * 720.0f);
}

TEST(UiHelpers, AWindowDraggedOffScreenComesBackIntoTheWorkArea)
{
    ImGuiHarness ui;
    ui.frame([&] {
        ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
        ImGui::SetNextWindowPos(ImVec2(4000.0f, -900.0f));
        cx::ui::beginWindow("Dragged", nullptr, 0);
        ImGui::End();
        ImGui::SetNextWindowSize(ImVec2(2000.0f, 1000.0f));
        ImGui::SetNextWindowPos(ImVec2(300.0f, 200.0f));
        cx::ui::beginWindow("Huge", nullptr, 0);
        ImGui::End();
    });
    ImGuiWindow *dragged = UiHelpersWindow("Dragged");
    ASSERT_NE(dragged, nullptr);
    EXPECT_FLOAT_EQ(dragged->Pos.x, 1280.0f - 300.0f);
    EXPECT_FLOAT_EQ(dragged->Pos.y, 0.0f);
    ImGuiWindow *huge = UiHelpersWindow("Huge");
    ASSERT_NE(huge, nullptr);
    EXPECT_FLOAT_EQ(huge->Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(huge->Pos.y, 0.0f);
}

// Glyph quads the hint drew: every visible character is four vertices.
int UiHelpersHintVertices(ImGuiHarness &ui, const std::string &text)
{
    int vertices = 0;
    ui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1280.0f, 720.0f));
        ImGui::Begin("Hint", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList *list = ImGui::GetWindowDrawList();
        const int before = list->VtxBuffer.Size;
        cx::ui::hint("%s", text.c_str());
        vertices = list->VtxBuffer.Size - before;
        ImGui::End();
    });
    return vertices;
}

TEST(UiHelpers, AHintLongerThanItsBufferDrawsItsFirst1023Characters)
{
    ImGuiHarness ui;
    const int full = UiHelpersHintVertices(ui, std::string(1023, 'x'));
    EXPECT_EQ(full, 1023 * 4);
    EXPECT_EQ(UiHelpersHintVertices(ui, std::string(2000, 'x')), full);
    EXPECT_EQ(UiHelpersHintVertices(ui, std::string(1000, 'x')), 1000 * 4);
}

TEST(UiHelpers, AHintIsDrawnInTheDisabledTextColour)
{
    ImGuiHarness ui;
    ImU32 drawn = 0;
    ui.frame([&] {
        ImGui::Begin("Colour");
        ImDrawList *list = ImGui::GetWindowDrawList();
        const int before = list->VtxBuffer.Size;
        cx::ui::hint("%s", "x");
        ASSERT_GT(list->VtxBuffer.Size, before);
        drawn = list->VtxBuffer[before].col;
        ImGui::End();
    });
    EXPECT_EQ(drawn, ImGui::GetColorU32(ImGuiCol_TextDisabled));
}

// A combo box too narrow for its choice shows the whole choice in a tooltip
// while the pointer rests on the closed box; one that fits shows none.
TEST(UiHelpers, AComboTooNarrowForItsChoiceShowsItWholeInATooltip)
{
    const std::string choice = "Automatic (use netplay when a session runs, else the cable)";
    struct Case {
        const char *name;
        float width;
        std::string preview;
        bool hovered;
        bool tooltip;
    };
    const Case cases[] = {
        {"too narrow, hovered", 150.0f, choice, true, true},
        {"too narrow, not hovered", 150.0f, choice, false, false},
        {"wide enough, hovered", 600.0f, choice, true, false},
        {"a short choice, hovered", 150.0f, "Off", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImGuiHarness ui;
        ui.mouseMove(c.hovered ? 40.0f : 700.0f, c.hovered ? 40.0f : 700.0f);
        std::string logged;
        bool cut = false;
        for (int frame = 0; frame < 40; ++frame) {
            ui.frame([&] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                ImGui::SetNextWindowSize(ImVec2(800.0f, 600.0f));
                ImGui::Begin("Combo", nullptr, ImGuiWindowFlags_NoDecoration);
                ImGui::SetCursorScreenPos(ImVec2(20.0f, 30.0f));
                ImGui::SetNextItemWidth(c.width);
                cut = cx::ui::comboCutsPreview(ImGui::CalcItemWidth(), c.preview.c_str(), 0);
                ImGui::LogToBuffer();
                if (cx::ui::beginCombo("##choice", c.preview.c_str()))
                    ImGui::EndCombo();
                logged = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
                ImGui::End();
            });
        }
        EXPECT_EQ(cut, c.width < 400.0f && c.preview == choice);
        // The box logs its preview once; the tooltip writes it once more.
        size_t seen = 0;
        for (size_t at = logged.find(c.preview); at != std::string::npos; at = logged.find(c.preview, at + 1))
            ++seen;
        EXPECT_EQ(seen, c.tooltip ? 2u : 1u) << logged;
    }
}

}  // namespace
