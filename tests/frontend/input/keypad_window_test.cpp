// The "Jaguar keypad" window, drawn in a Dear ImGui context without a
// renderer and clicked through Dear ImGui's input events: its keys, sizes
// and place, the player radios, clicks that move the cursor and queue taps
// that then play 6 frames on and 4 off, the 32-tap limit, the close box, the
// cursor key's colour, staying inside the work area, and its hint.
#include "input/remap.h"
#include "input/remap_ui.h"
#include "tests/support/imgui_harness.h"

#include "desktop/theme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fixture whose harness is 1280 wide and `height` high. The tests' expected positions use those
// numbers as the work area: right edge 1280, bottom 720 by default.
class KeypadWindow : public testing::Test
{
protected:
    // `overlay.open` is set here, so every TEST_F draws the window from its first frame.
    // DrawnOnlyWhileOpen clears it to test the closed case.
    explicit KeypadWindow(float height = 720.0f) : ui(1280.0f, height) { overlay.open = true; }

    // Draws one frame of the keypad window and returns the text Dear ImGui logged during it.
    // Logging starts before `drawKeypadOverlay`, and the buffer is copied out before `LogFinish`
    // ends the capture. The hint test searches this text.
    std::string Draw()
    {
        std::string text;
        ui.frame([&] {
            ImGui::LogToBuffer();
            cx::drawKeypadOverlay(overlay);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }
    // Looks the window up by its title in the current context. `FindWindowByName` gives null until
    // a frame has created the window.
    static ImGuiWindow *Window() { return ImGui::FindWindowByName("Jaguar keypad"); }

    // Presses at a screen point while the harness runs `Draw` as the body of its frames. Whatever
    // the click changes lands in `overlay`.
    void ClickAt(ImVec2 at)
    {
        ui.clickAt(at, [&] { Draw(); });
    }
    // Clicks the centre of the item recorded under the label. `ASSERT_NE` returns only from this
    // helper, so a missing label fails the test while the caller goes on.
    void Click(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        ClickAt(item->rect.GetCenter());
    }

    ImGuiHarness ui;
    cx::KeypadOverlay overlay;
};

// The same fixture on a work area 150 high. That is short enough that `keypadScale` falls below 1.
class KeypadWindowShort : public KeypadWindow
{
protected:
    KeypadWindowShort() : KeypadWindow(150.0f) {}
};

// Key captions in grid order, indexed [row][col] like `keyAt`. `row * 3 + col` is the int id each
// key is pushed with; for example "5" is 4 and "#" is 11.
const char *const kKeypadWindowLabels[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"*", "0", "#"}};

}  // namespace

TEST(KeypadWindowMeasures, KeysShrinkOnShortWorkAreasAndNeverGrow)
{
    struct Case {
        float height;
        float scale;
    };
    // Full size needs 0.5 h >= 2.6 x 13 x 5.4 = 182.52.
    const Case cases[] = {{2000.0f, 1.0f}, {365.04f, 1.0f}, {300.0f, 150.0f / 182.52f}, {100.0f, 50.0f / 182.52f}};
    // A full-size key needs 0.5 × height ≥ 182.52. So 2000 and exactly 365.04 give scale 1. Below
    // that the scale is 0.5h / 182.52: height 300 gives 150 / 182.52 ≈ 0.822, and height 100 gives
    // ≈ 0.274.
    for (const Case &c : cases) {
        const float s = cx::keypadScale(c.height, 13.0f);
        EXPECT_NEAR(s, c.scale, 1e-4f) << c.height;
        const ImVec2 button = cx::keypadButtonSize(13.0f, s);
        EXPECT_NEAR(button.x, 3.4f * 13.0f * c.scale, 1e-3f);
        EXPECT_NEAR(button.y, 2.6f * 13.0f * c.scale, 1e-3f);
        // On the tallest work area the width still stays at 3.4 × 13. Keys only ever shrink from
        // full size.
        EXPECT_LE(button.x, 3.4f * 13.0f + 1e-3f);
    }
    EXPECT_EQ(cx::keypadScale(720.0f, 0.0f), 1.0f) << "no font size: full size, no division by zero";
    for (int32_t row = 0; row < 4; row++)
        for (int32_t col = 0; col < 3; col++)
            EXPECT_STREQ(cx::keypadKeyLabel(row, col), kKeypadWindowLabels[row][col]);
}

// Two frames while closed must leave the window unshown. One frame after reopening must show it.
TEST_F(KeypadWindow, DrawnOnlyWhileOpen)
{
    overlay.open = false;
    Draw();
    Draw();
    EXPECT_FALSE(ImGuiHarness::windowShown("Jaguar keypad"));
    overlay.open = true;
    Draw();
    EXPECT_TRUE(ImGuiHarness::windowShown("Jaguar keypad"));
}

TEST_F(KeypadWindow, TwelveKeysInTheConsolesLayoutWithTheirIds)
{
    // Two frames are drawn; the items, rects and logged text checked below come from the second.
    Draw();
    const std::string text = Draw();
    ImGuiWindow *window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(ui.find("Player 1"), nullptr);
    ASSERT_NE(ui.find("Player 2"), nullptr);
    const ImVec2 size = cx::keypadButtonSize(13.0f, 1.0f);
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 3; col++) {
            const char *label = kKeypadWindowLabels[row][col];
            const ImGuiHarness::Item *item = ui.find(label);
            ASSERT_NE(item, nullptr) << label;
            const int id = row * 3 + col;
            // The expected id is the label hashed with a seed of `row * 3 + col`, pushed as an int
            // under the window's id. Keys with equal text in other windows cannot collide.
            EXPECT_EQ(item->id, ImHashStr(label, 0, ImHashData(&id, sizeof id, window->ID))) << label;
            EXPECT_NEAR(item->rect.GetWidth(), size.x, 0.5f) << label;
            EXPECT_NEAR(item->rect.GetHeight(), size.y, 0.5f) << label;
            // Rows run down the window, columns across.
            if (col > 0) {
                // Strictly greater, so neighbouring keys have a gap. Each key starts right of the
                // one before it in the row and below the one above it in the column.
                EXPECT_GT(item->rect.Min.x, ui.find(kKeypadWindowLabels[row][col - 1])->rect.Max.x) << label;
            }
            if (row > 0) {
                EXPECT_GT(item->rect.Min.y, ui.find(kKeypadWindowLabels[row - 1][col])->rect.Max.y) << label;
            }
        }
    // No collapsing, auto-resized, no focus on appearing, no navigation.
    const ImGuiWindowFlags want = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                  ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                                  ImGuiWindowFlags_NoNavFocus;
    // Only these bits are required; any other flag may also be set. A title bar must stay, since
    // the close-box test clicks in it.
    EXPECT_EQ(window->Flags & want, want);
    EXPECT_EQ(window->Flags & ImGuiWindowFlags_NoTitleBar, 0);

    // The log may break the hint across lines. Newlines turn into spaces so that the whole
    // sentence can be found as one string.
    std::string flat = text;
    for (char &c : flat)
        if (c == '\n')
            c = ' ';
    EXPECT_NE(flat.find("Gamepad: D-pad moves, A/B presses, C closes. The game keeps running underneath."),
              std::string::npos)
        << text;
}

TEST_F(KeypadWindow, FirstPlacedAtTheBottomRightAndKeptInsideTheWorkArea)
{
    for (int i = 0; i < 3; i++)
        Draw();
    ImGuiWindow *window = Window();
    ASSERT_NE(window, nullptr);
    // Bottom-right corner at the work area's minus (f, 2.5 f).
    EXPECT_NEAR(window->Pos.x + window->Size.x, 1280.0f - 13.0f, 1.0f);
    EXPECT_NEAR(window->Pos.y + window->Size.y, 720.0f - 2.5f * 13.0f, 1.0f);
    // At least the grid's width; auto-resized to its content.
    const ImGuiStyle &style = ImGui::GetStyle();
    // The lower bound is three key widths, two item gaps and the window padding on both sides. The
    // extra 0.5 absorbs rounding.
    EXPECT_GE(window->Size.x + 0.5f, 3.0f * cx::keypadButtonSize(13.0f, 1.0f).x + 2.0f * style.ItemSpacing.x +
                                         2.0f * style.WindowPadding.x);

    // Moved off the screen: back inside at the next frame, at the edge.
    ImGui::SetWindowPos("Jaguar keypad", ImVec2(5000.0f, -300.0f));
    // One frame after the window is moved to (5000, −300), it is clamped back. Its right edge sits
    // on 1280 and its top on 0.
    Draw();
    EXPECT_NEAR(window->Pos.x, 1280.0f - window->Size.x, 1.0f);
    EXPECT_NEAR(window->Pos.y, 0.0f, 1.0f);
}

TEST_F(KeypadWindowShort, KeysShrinkOnAShortScreenAndTheWindowStaysWithinIt)
{
    for (int i = 0; i < 3; i++)
        Draw();
    // At height 150, 0.5 × 150 = 75 is below 182.52. So s = 75 / 182.52 ≈ 0.411, and key "5" must
    // match that size.
    const float s = cx::keypadScale(150.0f, 13.0f);
    ASSERT_LT(s, 1.0f);
    const ImGuiHarness::Item *five = ui.find("5");
    ASSERT_NE(five, nullptr);
    EXPECT_NEAR(five->rect.GetHeight(), 2.6f * 13.0f * s, 0.5f);
    EXPECT_NEAR(five->rect.GetWidth(), 3.4f * 13.0f * s, 0.5f);
    // At most 95 % of the work area high.
    EXPECT_LE(Window()->Size.y, 0.95f * 150.0f + 0.5f);
    // The clamp also keeps the shrunken window's top on screen.
    EXPECT_GE(Window()->Pos.y, 0.0f);
}

TEST_F(KeypadWindow, ClickingFiveThenHashPlaysBothInTurn)
{
    Draw();
    Draw();
    // A click both moves the cursor onto the key (row 1, column 1 for "5") and queues the tap.
    Click("5");
    EXPECT_EQ(overlay.row, 1);
    EXPECT_EQ(overlay.col, 1);
    Click("#");
    EXPECT_EQ(overlay.row, 3);
    EXPECT_EQ(overlay.col, 2);
    ASSERT_EQ(overlay.queue.size(), 2u);

    // One tick per emulated frame: 6 frames of 5, 4 of nothing, 6 of #.
    std::string played;
    // Ticks are counted out: 6 ticks of K5, 4 with nothing held, then 6 of Hash. The seventeenth
    // tick is empty again because the queue has run out.
    for (int frame = 0; frame < 17; frame++) {
        overlay.tick();
        const cx::ControlSet held = overlay.held();
        // '?' marks any other non-empty held set. A wrong or mixed key then shows in the string
        // rather than passing as silence.
        played += held == cx::ctlBit(cx::Ctl::K5) ? '5' : held == cx::ctlBit(cx::Ctl::Hash) ? '#' : held ? '?' : '.';
    }
    EXPECT_EQ(played, "555555....######.");
}

TEST_F(KeypadWindow, WithThirtyTwoTapsPendingAClickQueuesNothing)
{
    // These fill the queue to its 32-tap limit before the window is drawn.
    for (int i = 0; i < 32; i++)
        overlay.tap(cx::Ctl::K1);
    Draw();
    Draw();
    Click("5");
    ASSERT_EQ(overlay.queue.size(), 32u);
    // The full queue is unchanged: the click added no K5 and replaced no K1.
    for (cx::Ctl key : overlay.queue)
        EXPECT_EQ(key, cx::Ctl::K1);
}

TEST_F(KeypadWindow, TheRadiosChooseThePlayer)
{
    Draw();
    Draw();
    Click("Player 2");
    // The player index counts from 0, so "Player 2" stores 1.
    EXPECT_EQ(overlay.player, 1);
    Click("Player 1");
    EXPECT_EQ(overlay.player, 0);
}

TEST_F(KeypadWindow, TheCloseBoxClosesTheOverlay)
{
    Draw();
    Draw();
    ImRect close;
    // `ImHashStr("#CLOSE", 0, window ID)` is the id Dear ImGui gives the title bar's close button.
    // The harness must have recorded its rect.
    ASSERT_TRUE(ui.rectOf(ImHashStr("#CLOSE", 0, Window()->ID), close));
    ClickAt(close.GetCenter());
    EXPECT_FALSE(overlay.open);
    // Two frames after the click, the window must no longer be shown.
    Draw();
    Draw();
    EXPECT_FALSE(ImGuiHarness::windowShown("Jaguar keypad"));
}

TEST_F(KeypadWindow, TheCursorKeyHasTheSelectionColour)
{
    // Row 2, column 0 holds key "7".
    overlay.row = 2;
    overlay.col = 0;
    Draw();
    Draw();
    const cx::theme::Color c = cx::theme::pal().accentFill;
    // The theme colour is packed with full alpha, so it compares equal to the vertex colours in
    // the draw list.
    const ImU32 selection = IM_COL32(cx::theme::redOf(c), cx::theme::greenOf(c), cx::theme::blueOf(c), 255);
    ImRect seven = ui.find("7")->rect;
    seven.Expand(1.0f); // its right and bottom edges are on the rectangle's border
    int inside = 0, outside = 0;
    // Every vertex in the selection colour must fall on key 7's rectangle, and at least one must.
    // Any other key drawn in that colour counts as outside.
    for (const ImDrawVert &v : Window()->DrawList->VtxBuffer) {
        if (v.col != selection)
            continue;
        (seven.Contains(ImVec2(v.pos.x, v.pos.y)) ? inside : outside)++;
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}
