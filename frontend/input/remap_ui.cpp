/*
 * Draws the on-screen keypad window of a KeypadOverlay, plus the sizing and label helpers it uses.
 * keypadScale shrinks the keys so the grid fits within half of the work area's height, and
 * keypadButtonSize turns that scale into one button's size. drawKeypadOverlay lays out the twelve
 * keys row by row and highlights the overlay's cursor cell. A click moves the cursor and queues a
 * tap on the overlay, which the overlay's tap player then plays to the core. The App overload only
 * forwards the app's overlay.
 */
#include "input/remap_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "input/input.h"
#include "shell/app.h"

#include <algorithm>

namespace cx {

namespace {

constexpr const char *kRemapUiKeypadHint =
    "Gamepad: D-pad moves, A/B presses, C closes. The game keeps running underneath.";

}  // namespace

float keypadScale(float workHeight, float fontSize)
{
    // The height the scale is measured against; 2.6 f is one key's height at scale 1, as in
    // keypadButtonSize. Example: f = 20 gives 280.8. A work area 400 high gives 0.5 × 400 / 280.8
    // ≈ 0.71, and one 800 high gives ≈ 1.42, which is capped to 1.
    const float full = 2.6f * fontSize * 5.4f;
    // Written as a negated test so that a zero, negative or NaN font size all fall back to scale 1
    // instead of dividing by it.
    if (!(full > 0.0f))
        return 1.0f;
    return std::min(1.0f, 0.5f * workHeight / full);
}

ImVec2 keypadButtonSize(float fontSize, float scale)
{
    return ImVec2(3.4f * fontSize * scale, 2.6f * fontSize * scale);
}

const char *keypadKeyLabel(int32_t row, int32_t col)
{
    static const char *const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const Ctl key = KeypadOverlay::keyAt(row, col);
    if (key == Ctl::Star)
        return "*";
    if (key == Ctl::Hash)
        return "#";
    // Every other cell is K0..K9, so the offset from K0 picks the digit. This relies on K0 to K9
    // being consecutive in Ctl.
    return digits[(int)key - (int)Ctl::K0];
}

void drawKeypadOverlay(KeypadOverlay &overlay)
{
    if (!overlay.open)
        return;
    const ImGuiViewport *main = ImGui::GetMainViewport();
    const ImGuiStyle &style = ImGui::GetStyle();
    const float f = ImGui::GetFontSize();
    const float s = keypadScale(main->WorkSize.y, f);
    const ImVec2 button = keypadButtonSize(f, s);

    // First use only: afterwards the layout file keeps where the user put it.
    ImGui::SetNextWindowPos(ImVec2(main->WorkPos.x + main->WorkSize.x - f, main->WorkPos.y + main->WorkSize.y - 2.5f * f),
                            ImGuiCond_FirstUseEver, ImVec2(1.0f, 1.0f));
    // Three buttons with two gaps between them. The minimum window width adds the padding on both
    // sides, so the grid is never clipped.
    const float gridWidth = 3.0f * button.x + 2.0f * style.ItemSpacing.x;
    ImGui::SetNextWindowSizeConstraints(ImVec2(gridWidth + 2.0f * style.WindowPadding.x, 0.0f),
                                        ImVec2(0.95f * main->WorkSize.x, 0.95f * main->WorkSize.y));
    // The no-focus and no-nav flags keep keyboard and gamepad navigation out of this window, so
    // those inputs still reach the game.
    const int flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                      ImGuiWindowFlags_NoNavFocus;
    // beginWindow keeps the window inside the main viewport's work area.
    if (ui::beginWindow(desktopWindowTitle(DesktopWindowId::Keypad), &overlay.open, flags)) {
        // Writes 0 or 1 into player, the port that later taps go to.
        ImGui::RadioButton("Player 1", &overlay.player, 0);
        ImGui::SameLine();
        ImGui::RadioButton("Player 2", &overlay.player, 1);

        const theme::Color selection = theme::pal().accentFill;
        const ImVec4 selectionColor = ui::colorVec(selection);
        // The overlay's cursor cell gets the accent color, pushed before its button and popped
        // right after it.
        for (int32_t row = 0; row < 4; row++)
            for (int32_t col = 0; col < 3; col++) {
                if (col > 0)
                    ImGui::SameLine();
                const bool cursor = row == overlay.row && col == overlay.col;
                if (cursor)
                    ImGui::PushStyleColor(ImGuiCol_Button, selectionColor);
                // The cell index gives each button its own ID within the window.
                ImGui::PushID((int)(row * 3 + col));
                if (ImGui::Button(keypadKeyLabel(row, col), button)) {
                    overlay.row = row;
                    overlay.col = col;
                    // A click also moves the cursor, so a gamepad carries on from the clicked key.
                    overlay.tap(KeypadOverlay::keyAt(row, col));
                }
                ImGui::PopID();
                if (cursor)
                    ImGui::PopStyleColor();
            }

        // Wraps the hint at the grid's width, but never narrower than 15 f.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(15.0f * f, gridWidth));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(kRemapUiKeypadHint);
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
    }
    // As with ImGui::Begin, End is paired with beginWindow whatever it returned.
    ImGui::End();
}

void drawKeypadOverlay(App &app)
{
    drawKeypadOverlay(app.input.keypadOverlay);
}

}  // namespace cx
