// The input settings tabs with SDL's virtual gamepads connected to the
// application: the device list numbers the pads by port, a pad model shows
// its menu buttons, the tab falls back to every gamepad when the chosen pad
// goes, and two pads of one model are told apart in the player list.
#include "input/devices_ui.h"
#include "input/remap_ui.h"

#include "input/devices.h"
#include "input/pad_profile.h"
#include "shell/app.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/input/virtual_pads_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/input/input_tabs_ui.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class InputTabsPads : public InputVirtualPadsTest, public InputTabsUi
{
protected:
    void SetUp() override
    {
        InputVirtualPadsTest::SetUp();
        if (IsSkipped())
            return;
        scripted::reset();
        resetHost();
    }
    void TearDown() override
    {
        resetHost();
        scripted::reset();
        InputVirtualPadsTest::TearDown();
    }

    void Drain(cx::App &app)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            app.input.handleEvent(event);
    }
};

}  // namespace

TEST_F(InputTabsPads, TheDeviceListNumbersPadsByPortAndFallsBackWhenOneGoes)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    const SDL_JoystickID first = AttachXbox("Xbox Pad");
    const SDL_JoystickID second = Attach("Plain Pad", 0x1234, 0x5678, false);
    app.input.openPad(first);
    app.input.openPad(second);
    ASSERT_EQ(app.input.pads().size(), 2u);

    ImGuiHarness ui;
    ImGuiID device = 0, family = 0;
    auto controls = [&] {
        device = ImGui::GetID("Device");
        cx::drawControlsTab(app);
        // The family combo sits inside the open "Menu buttons" section.
        family = ImGui::GetID("Family");
    };
    Frame(ui, controls);
    Frame(ui, controls);
    Pick(ui, device, "Gamepads (every controller)", controls);
    EXPECT_NE(ui.find("Left stick also drives the D-pad"), nullptr);

    ImRect rect;
    ASSERT_TRUE(ui.rectOf(device, rect));
    ClickAt(ui, rect.GetCenter(), controls);
    EXPECT_NE(ui.find("Xbox Pad (this model, port 1)"), nullptr);
    ASSERT_NE(ui.find("Plain Pad (this model, port 2)"), nullptr);
    ClickAt(ui, ui.find("Plain Pad (this model, port 2)")->rect.GetCenter(), controls);

    ClickAt(ui, ui.find("Menu buttons")->rect.GetCenter(), controls);
    const ImGuiHarness::Item *reset = ui.find("Reset menu buttons");
    ASSERT_NE(reset, nullptr) << "one pad model edits its menu buttons";
    EXPECT_TRUE(reset->disabled()) << "no keys stored for the model";

    // A stored menu button enables the reset; a family change erases it,
    // clears the edit result and saves.
    const std::string guid = GuidOf(second);
    app.config.set(cx::navKeyPrefix(guid) + cx::navIntentKey(cx::tv::Intent::Back), "b0");
    app.input.lastNavEdit.valid = true;
    app.input.lastNavEdit.guid = guid;
    Frame(ui, controls);
    Frame(ui, controls);
    ASSERT_NE(ui.find("Reset menu buttons"), nullptr);
    EXPECT_FALSE(ui.find("Reset menu buttons")->disabled());
    Pick(ui, family, cx::familyName(cx::PadFamily::Switch), controls);
    EXPECT_FALSE(app.config.has(cx::navKeyPrefix(guid) + cx::navIntentKey(cx::tv::Intent::Back)));
    EXPECT_FALSE(app.input.lastNavEdit.valid);
    cx::Config saved;
    saved.load(app.paths.configFile);
    EXPECT_FALSE(saved.withPrefix(cx::navKeyPrefix(guid)).empty()) << "the chosen family is saved";
    EXPECT_FALSE(saved.has(cx::navKeyPrefix(guid) + cx::navIntentKey(cx::tv::Intent::Back)));

    // A menu-button capture draws its prompt and the waiting row.
    app.input.beginNavCapture(guid, cx::tv::Intent::Confirm);
    Frame(ui, controls);
    EXPECT_TRUE(app.input.capturingBinding());
    EXPECT_TRUE(app.input.navCapture);
    app.input.capture.active = false;

    // The chosen pad goes: the tab shows every gamepad again.
    SDL_DetachVirtualJoystick(second);
    Drain(app);
    ASSERT_EQ(app.input.pads().size(), 1u);
    Frame(ui, controls);
    Frame(ui, controls);
    EXPECT_EQ(ui.find("Reset menu buttons"), nullptr) << "the read-only table of every gamepad";
    EXPECT_NE(ui.find("Left stick also drives the D-pad"), nullptr);

    Pick(ui, device, "Keyboard", controls);
    EXPECT_EQ(ui.find("Left stick also drives the D-pad"), nullptr);
    app.shutdown();
}

TEST_F(InputTabsPads, TheSecondPadOfAModelIsStoredWithItsNumber)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    const SDL_JoystickID first = AttachXbox("Twin Pad");
    const SDL_JoystickID second = AttachXbox("Twin Pad");
    app.input.openPad(first);
    app.input.openPad(second);
    ASSERT_EQ(app.input.pads().size(), 2u);
    const std::string guid = GuidOf(second);

    ImGuiHarness ui;
    ImGuiID player1 = 0;
    auto devices = [&] {
        ImGui::PushID(0);
        player1 = ImGui::GetID(cx::slotName(0).c_str());
        ImGui::PopID();
        cx::drawDevicesPanel(app);
    };
    Frame(ui, devices);
    Frame(ui, devices);
    Pick(ui, player1, "Twin Pad #2", devices);
    const cx::SlotSource stored = cx::resolveSlot(app.config, 0, "");
    EXPECT_EQ(stored.kind, cx::SlotSource::Pad);
    EXPECT_EQ(stored.guid, guid);
    EXPECT_EQ(stored.index, 1);
    // Applied at once: the second pad plays Player 1 now.
    EXPECT_EQ(app.input.routes.pad[0], 1);
    app.shutdown();
}
