// The controls overlay panel: which device the sheet describes (Player 1's
// pad after a pad press, the Pro profile on a Pro Controller port, the
// keyboard after a key press), and the panel drawn in a Dear ImGui context
// without a renderer: nothing while hidden or without a game, its window
// flags, place, width, colours and text, two columns and the folded keypad,
// and that it takes neither the mouse nor the focus.
#include "input/cheatsheet_ui.h"
#include "input/input.h"
#include "tests/frontend/input/virtual_pads_fixture.h"
#include "tests/support/imgui_harness.h"

#include "desktop/theme.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SDL_Event overlayUiTestButton(SDL_JoystickID pad)
{
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.which = pad;
    e.gbutton.button = SDL_GAMEPAD_BUTTON_SOUTH;
    e.gbutton.down = true;
    return e;
}

SDL_Event overlayUiTestKey(SDL_Scancode scancode)
{
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = scancode;
    e.key.down = true;
    return e;
}

// A manager with the keyboard's built-in profile and nothing else: the
// sheet it describes is the keyboard's for the standard joypad.
class ControlsOverlayPanel : public testing::Test
{
protected:
    void SetUp() override
    {
        input.keyboardProfile = cx::Profile::builtin(cx::DeviceClass::Keyboard, {true}, false);
        input.overlayState.shown = true;
    }

    // One frame with the panel over the area; returns the text it drew.
    std::string Draw(bool gameLoaded, ImVec2 pos, ImVec2 size)
    {
        std::string text;
        ui.frame([&] {
            ImGui::LogToBuffer();
            cx::drawControlsOverlay(input, gameLoaded, pos, size);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        return text;
    }

    static ImGuiWindow *Panel() { return ImGui::FindWindowByName("##controls_overlay"); }

    // How many vertices of the panel's draw list have the colour.
    static int VerticesOf(ImU32 colour)
    {
        int n = 0;
        for (const ImDrawVert &v : Panel()->DrawList->VtxBuffer)
            n += v.col == colour;
        return n;
    }

    ImGuiHarness ui;
    cx::InputManager input;
};

class ControlsOverlaySheetPads : public InputVirtualPadsTest
{
};

}  // namespace

TEST_F(ControlsOverlaySheetPads, TheKeyboardSheetWithoutAPad)
{
    Init();
    EXPECT_EQ(cx::currentControlsSheet(input).title, "Player 1: Standard Joypad - keyboard");
    // A pad press with no pad open still leaves the keyboard.
    input.lastInputPad = true;
    EXPECT_EQ(cx::currentControlsSheet(input).title, "Player 1: Standard Joypad - keyboard");
}

TEST_F(ControlsOverlaySheetPads, PlayerOnesPadAfterAPadPressAndTheKeyboardAfterAKeyPress)
{
    const SDL_JoystickID id = AttachXbox("Corvane Sheet Pad");
    Init();
    input.openPad(id);
    ASSERT_EQ(input.openPads.size(), 1u);
    const std::string name = input.pads()[0].name;

    input.handleEvent(overlayUiTestButton(id));
    ASSERT_TRUE(input.lastInputPad);
    cx::Sheet sheet = cx::currentControlsSheet(input);
    EXPECT_EQ(sheet.title, "Player 1: Standard Joypad - " + name);
    EXPECT_EQ(sheet.text(), cx::buildSheet(input.openPads[0].profile, cx::DevKind::Pad, cx::SheetSource::Gamepad, name)
                                .text());
    EXPECT_NE(sheet.text().find("  Left stick: also the D-pad\n"), std::string::npos);

    // A Pro Controller port: the pad's Pro profile, keypad 0 to 4 unbound.
    input.setPortKinds(cx::DevKind::PadPro, cx::DevKind::Pad);
    sheet = cx::currentControlsSheet(input);
    EXPECT_EQ(sheet.title, "Player 1: Pro Controller (6-button) - " + name);
    EXPECT_EQ(sheet.text(),
              cx::buildSheet(input.openPads[0].proProfile, cx::DevKind::PadPro, cx::SheetSource::Gamepad, name).text());
    EXPECT_NE(sheet.text().find("  Keypad 0: (unbound)\n"), std::string::npos);

    // A key press while the slot still holds the pad: the keyboard's sheet,
    // for port 1's kind.
    input.handleEvent(overlayUiTestKey(SDL_SCANCODE_X));
    ASSERT_FALSE(input.lastInputPad);
    ASSERT_EQ(input.routes.pad[0], 0);
    sheet = cx::currentControlsSheet(input);
    EXPECT_EQ(sheet.title, "Player 1: Pro Controller (6-button) - keyboard");
    EXPECT_EQ(sheet.text(),
              cx::buildSheet(input.keyboardProfile, cx::DevKind::PadPro, cx::SheetSource::Keyboard, "").text());
}

TEST_F(ControlsOverlayPanel, NothingWhileHiddenOrWithoutAGame)
{
    const ImVec2 pos(0, 0), size(1280, 720);
    input.overlayState.shown = false;
    Draw(true, pos, size);
    Draw(true, pos, size);
    EXPECT_FALSE(ImGuiHarness::windowShown("##controls_overlay"));
    input.overlayState.shown = true;
    Draw(false, pos, size);
    Draw(false, pos, size);
    EXPECT_FALSE(ImGuiHarness::windowShown("##controls_overlay"));
    Draw(true, pos, size);
    EXPECT_TRUE(ImGuiHarness::windowShown("##controls_overlay"));
}

TEST_F(ControlsOverlayPanel, HangsFromTheTopCentreWithTheOverlayPalette)
{
    const ImVec2 pos(40, 30), size(1200, 680);
    Draw(true, pos, size);
    const std::string text = Draw(true, pos, size);
    ImGuiWindow *panel = Panel();
    ASSERT_NE(panel, nullptr);
    // Dear ImGui adds flags of its own (NoMove with NoMouseInputs).
    EXPECT_EQ(panel->Flags & cx::controlsOverlayFlags(), cx::controlsOverlayFlags());
    EXPECT_EQ(cx::controlsOverlayFlags(),
              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                  ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs |
                  ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                  ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);

    // 1200 is wide for a 13-pixel font (52 U = 676) and the keyboard sheet
    // has more than 16 rows: two columns at 0.62 w.
    const float u = ImGui::GetFontSize();
    const cx::ControlsOverlayLayout layout = cx::controlsOverlayLayout(
        size.x, size.y, u, ImGui::GetStyle().ItemSpacing.y, cx::currentControlsSheet(input).rows.size(), 0);
    EXPECT_EQ(layout.columns, 2);
    // Dear ImGui keeps window positions and sizes on whole pixels.
    EXPECT_NEAR(panel->Size.x, 0.62f * 1200.0f, 1.0f);
    EXPECT_NEAR(panel->Pos.x + 0.5f * panel->Size.x, pos.x + 0.5f * size.x, 1.0f);
    EXPECT_NEAR(panel->Pos.y, pos.y + 0.6f * u, 1.0f);
    EXPECT_NE(ImGui::TableFindByID(panel->GetID("##cs")), nullptr);

    // The background at 0.8 alpha, the title, heading, row and footer colours.
    const cx::theme::OverlayColors &o = cx::theme::overlay();
    auto withAlpha = [](cx::theme::Color c, int alpha) {
        return IM_COL32(cx::theme::redOf(c), cx::theme::greenOf(c), cx::theme::blueOf(c), alpha);
    };
    EXPECT_GT(VerticesOf(withAlpha(o.sheetBg, 204)), 0);
    EXPECT_EQ(VerticesOf(withAlpha(o.sheetBg, 255)), 0);
    for (cx::theme::Color c : {o.sheetTitle, o.sheetLine, o.sheetText, o.sheetMuted, o.sheetSeparator})
        EXPECT_GT(VerticesOf(withAlpha(c, 255)), 0) << std::hex << c;

    // The title first, the footer last.
    EXPECT_EQ(text.rfind("Player 1: Standard Joypad - keyboard", 0), 0u) << text;
    const std::string footer = "Hide: click / tap, Esc or the Controls overlay key. Rebind: Settings > Input.";
    std::string flat = text;
    for (char &c : flat)
        if (c == '\n')
            c = ' ';
    while (!flat.empty() && flat.back() == ' ')
        flat.pop_back();
    ASSERT_GE(flat.size(), footer.size());
    EXPECT_EQ(flat.substr(flat.size() - footer.size()), footer) << text;
    EXPECT_NE(text.find("D-pad Up: Up"), std::string::npos) << text;
}

TEST_F(ControlsOverlayPanel, ANarrowAreaUsesOneColumnAndAShortOneFoldsTheKeypad)
{
    // 600 is below 52 U: one column, the keypad rows listed.
    std::string text = Draw(true, ImVec2(0, 0), ImVec2(600, 700));
    text = Draw(true, ImVec2(0, 0), ImVec2(600, 700));
    EXPECT_EQ(ImGui::TableFindByID(Panel()->GetID("##cs")), nullptr);
    EXPECT_NE(text.find("Keypad 5: 5, Keypad 5"), std::string::npos) << text;
    EXPECT_NEAR(Panel()->Size.x, 34.0f * 13.0f + 13.0f, 0.5f);

    // 250 high cannot hold 37 rows: the keypad folds into one row and the
    // font shrinks, never below half size.
    text = Draw(true, ImVec2(0, 0), ImVec2(600, 250));
    text = Draw(true, ImVec2(0, 0), ImVec2(600, 250));
    EXPECT_EQ(text.find("Keypad 5:"), std::string::npos) << text;
    EXPECT_NE(text.find("Keypad: number row / numpad, the full list is in Settings > Input"), std::string::npos)
        << text;
    EXPECT_LT(Panel()->Size.x, 34.0f * 13.0f + 13.0f);
    EXPECT_GE(Panel()->Size.x, 34.0f * 13.0f * 0.5f + 13.0f - 0.5f);
}

TEST_F(ControlsOverlayPanel, NeverTakesTheMouseOrTheFocus)
{
    Draw(true, ImVec2(0, 0), ImVec2(1280, 720));
    Draw(true, ImVec2(0, 0), ImVec2(1280, 720));
    const ImVec2 centre = Panel()->Rect().GetCenter();
    ui.mouseMove(centre.x, centre.y);
    Draw(true, ImVec2(0, 0), ImVec2(1280, 720));
    ui.mouseButton(0, true);
    Draw(true, ImVec2(0, 0), ImVec2(1280, 720));
    EXPECT_FALSE(ImGui::GetIO().WantCaptureMouse);
    EXPECT_NE(GImGui->HoveredWindow, Panel());
    EXPECT_NE(GImGui->NavWindow, Panel());
    ui.mouseButton(0, false);
    Draw(true, ImVec2(0, 0), ImVec2(1280, 720));
    EXPECT_NE(GImGui->NavWindow, Panel());
}
