// The two input settings tabs drawn for the application on a Dear ImGui
// context without a renderer, each in a bare window as the Settings window's
// "Input" page will hold them: frames with and without a game and during a
// capture, the table's buttons, and the port and slot choices stored,
// saved and applied.
#include "input/devices_ui.h"
#include "input/remap_ui.h"

#include "host/config.h"
#include "input/binding_store.h"
#include "input/devices.h"
#include "shell/app.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/input/input_tabs_ui.h"
#include "tests/support/imgui_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins the host fixture, which supplies Path and cartridge, with the tab helpers Frame, Pick,
// ClickAt, Nth, ClickNth and SlotComboIds.
class InputTabsApp : public CoreHostTest, public InputTabsUi
{
};

}  // namespace

TEST_F(InputTabsApp, BothTabsDrawWithAndWithoutAGameAndDuringACapture)
{
    cx::App app;
    // Starts the application on the test data, so its input manager has a binding store and a
    // config file to save to.
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    // Both tabs in one tab bar, as the Settings page will hold them.
    auto both = [&] {
        if (ImGui::BeginTabBar("##inputtabs")) {
            if (ImGui::BeginTabItem("Devices & players")) {
                cx::drawDevicesPanel(app);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Key / button bindings")) {
                cx::drawControlsTab(app);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    };
    // Filled by SlotComboIds on each frame with the IDs of the eight player-slot combos.
    ImGuiID slotIds[8] = {};
    auto devices = [&] {
        SlotComboIds(slotIds);
        cx::drawDevicesPanel(app);
    };
    auto controls = [&] { cx::drawControlsTab(app); };
    Frame(ui, both);
    // Each panel is drawn twice before checking: ImGui lays a new window out on its first frame,
    // so item rects are read from the second.
    Frame(ui, devices);
    Frame(ui, devices);
    const ImGuiHarness::Item *gameOnly = ui.find("This game only");
    ASSERT_NE(gameOnly, nullptr);
    EXPECT_TRUE(gameOnly->disabled()) << "no game";
    ImRect rect;
    // The first two slots have combos; the third has none without a Team Tap.
    EXPECT_TRUE(ui.rectOf(slotIds[0], rect));
    EXPECT_TRUE(ui.rectOf(slotIds[1], rect));
    EXPECT_FALSE(ui.rectOf(slotIds[2], rect)) << "no Team Tap";
    EXPECT_NE(ui.find("Mouse speed"), nullptr);
    EXPECT_NE(ui.find("Stick dead zone"), nullptr);

    ImGuiID keyboardPlays = 0;
    auto controlsIds = [&] {
        // The ID is computed in the same ID scope the tab draws the combo in, so rectOf can find
        // it.
        keyboardPlays = ImGui::GetID("Keyboard plays");
        cx::drawControlsTab(app);
    };
    Frame(ui, controlsIds);
    Frame(ui, controlsIds);
    EXPECT_TRUE(ui.find("This game only")->disabled());
    EXPECT_TRUE(ui.rectOf(keyboardPlays, rect));
    // The table scrolls: the first rows show, the TV-menu row is at the end.
    EXPECT_GE(ui.count("Set"), 9);
    EXPECT_EQ(ui.count("Add hold"), 0);
    const ImVec2 inTable = ui.find("Set")->rect.GetCenter();
    ui.mouseMove(inTable.x, inTable.y);
    // Thirty downward wheel steps over the table scroll it to its end, where the TV-menu row is
    // the only one offering Add hold.
    for (int i = 0; i < 30; i++) {
        ImGui::GetIO().AddMouseWheelEvent(0.0f, -5.0f);
        Frame(ui, controls);
    }
    Frame(ui, controls);
    EXPECT_EQ(ui.count("Add hold"), 1) << "only the TV-menu row";
    // The tab's device is the keyboard at start, so the gamepad-only stick option is absent.
    EXPECT_EQ(ui.find("Left stick also drives the D-pad"), nullptr) << "keyboard chosen";

    // A game: "This game only" opens up on both tabs.
    app.input.contentId = "cafe0001";
    // Setting contentId directly is enough to give the tabs a game.
    Frame(ui, controls);
    EXPECT_FALSE(ui.find("This game only")->disabled());
    Frame(ui, devices);
    EXPECT_FALSE(ui.find("This game only")->disabled());

    // A capture in progress.
    app.input.beginCapture(cx::LayerId{}, cx::Ctl::A, false, false);
    // A capture for A on the default layer is drawn by the controls tab alone and by both tabs
    // together; it is cleared by hand before shutdown.
    Frame(ui, controls);
    Frame(ui, both);
    EXPECT_TRUE(app.input.capturingBinding());
    app.input.capture.active = false;
    app.shutdown();
}

// Unbind stores an empty binding list for A and saves it; Default removes the stored entry so the
// built-in keys resolve again.
TEST_F(InputTabsApp, UnbindAndDefaultAreStoredAndSaved)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ASSERT_NE(app.input.store, nullptr);
    ImGuiHarness ui;
    ImGuiID device = 0;
    auto controls = [&] {
        device = ImGui::GetID("Device");
        cx::drawControlsTab(app);
    };
    Frame(ui, controls);
    Frame(ui, controls);
    // The tab's device choice lasts for the run: pick the keyboard.
    Pick(ui, device, "Keyboard", controls);
    const cx::LayerId keyboard{};
    const int aRow = (int)cx::Ctl::A; // the first section lists controls 0-8 in order
    ASSERT_NE(Nth(ui, "Default", aRow), nullptr);
    // Nothing is stored for A yet, so Default has nothing to remove and is disabled.
    EXPECT_TRUE(Nth(ui, "Default", aRow)->disabled());
    const size_t keyboardA = (size_t)cx::Ctl::A;
    EXPECT_FALSE(app.input.keyboardProfile.bindings[keyboardA].empty());

    ClickNth(ui, "Unbind", aRow, controls);
    // Unbind stores an explicit empty list: the entry is defined, which is not the same as absent.
    EXPECT_TRUE(app.input.store->defined(keyboard, cx::Ctl::A));
    EXPECT_TRUE(app.input.store->get(keyboard, cx::Ctl::A).empty());
    EXPECT_TRUE(app.input.keyboardProfile.bindings[keyboardA].empty()) << "re-resolved";
    cx::Config saved;
    saved.load(app.paths.configFile);
    // Reading the file back shows the key, the layer's prefix plus the control's name, is written
    // with no separate save step.
    EXPECT_TRUE(saved.has(cx::BindingStore::prefix(keyboard) + "a")) << "saved at once";
    EXPECT_FALSE(Nth(ui, "Default", aRow)->disabled());

    ClickNth(ui, "Default", aRow, controls);
    // After Default the entry is gone, not merely refilled.
    EXPECT_FALSE(app.input.store->defined(keyboard, cx::Ctl::A));
    EXPECT_FALSE(app.input.keyboardProfile.bindings[keyboardA].empty()) << "the built-in keys are back";
    app.shutdown();
}

TEST_F(InputTabsApp, AGamePortChoiceIsWrittenAndSameAsEverywhereRemovesIt)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // With a game set, the devices panel can switch to the game's own scope.
    app.input.contentId = "cafe0001";
    ImGuiHarness ui;
    ImGuiID port2 = 0;
    auto devices = [&] {
        port2 = ImGui::GetID("Jaguar port 2");
        cx::drawDevicesPanel(app);
    };
    Frame(ui, devices);
    Frame(ui, devices);
    // Turns on game scope before opening Jaguar port 2's combo.
    ClickAt(ui, ui.find("This game only")->rect.GetCenter(), devices);
    ImRect combo;
    ASSERT_TRUE(ui.rectOf(port2, combo));
    ClickAt(ui, combo.GetCenter(), devices);
    const ImGuiHarness::Item *same = ui.find("(same as everywhere)");
    ASSERT_NE(same, nullptr) << "the game scope offers the global choice";
    ClickAt(ui, ui.find("Pro Controller (6-button)")->rect.GetCenter(), devices);
    // The game key for port index 1 is written and resolves to the value the choice stores, while
    // the global key stays undefined.
    EXPECT_TRUE(cx::portDeviceDefined(app.config, 1, "cafe0001"));
    EXPECT_EQ(cx::resolvePortDevice(app.config, 1, "cafe0001"), 65537);
    EXPECT_FALSE(cx::portDeviceDefined(app.config, 1, "")) << "the global key is left alone";
    cx::Config saved;
    saved.load(app.paths.configFile);
    EXPECT_TRUE(cx::portDeviceDefined(saved, 1, "cafe0001")) << "saved at once";

    // Picking "(same as everywhere)" deletes the game's key, so the port falls back to the global
    // choice.
    Pick(ui, port2, "(same as everywhere)", devices);
    EXPECT_FALSE(cx::portDeviceDefined(app.config, 1, "cafe0001"));
    app.shutdown();
}

TEST_F(InputTabsApp, ATeamTapShowsItsSocketsAndASlotChoiceIsStored)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // Port index 0's device is set in the config and applied to the app before the first frame, as
    // the slot checks below need.
    cx::setPortDevice(app.config, 0, "", 257);
    cx::applyPortDevices(app);
    ImGuiHarness ui;
    ImGuiID slotIds[8] = {};
    auto devices = [&] {
        SlotComboIds(slotIds);
        cx::drawDevicesPanel(app);
    };
    Frame(ui, devices);
    Frame(ui, devices);
    ImRect combo;
    for (unsigned slot = 0; slot < 8; slot++)
        EXPECT_EQ(ui.rectOf(slotIds[slot], combo), slot < 5) << "slots 0-4 with a Team Tap on port 1: " << slot;

    ASSERT_TRUE(ui.rectOf(slotIds[1], combo));
    ClickAt(ui, combo.GetCenter(), devices);
    ASSERT_NE(ui.find("Nobody"), nullptr);
    ClickAt(ui, ui.find("Nobody")->rect.GetCenter(), devices);
    // Nobody for slot 1 is stored in the global scope and resolves as SlotSource::Nobody, both in
    // memory and in the file.
    EXPECT_TRUE(cx::slotDefined(app.config, 1, ""));
    EXPECT_EQ(cx::resolveSlot(app.config, 1, "").kind, cx::SlotSource::Nobody);
    cx::Config saved;
    saved.load(app.paths.configFile);
    EXPECT_EQ(cx::resolveSlot(saved, 1, "").kind, cx::SlotSource::Nobody) << "saved at once";
    app.shutdown();
}

TEST_F(InputTabsApp, WithoutABindingStoreTheControlsTabDrawsNothing)
{
    cx::App app; // never started: the input manager has no store
    ASSERT_EQ(app.input.store, nullptr);
    ImGuiHarness ui;
    auto controls = [&] { cx::drawControlsTab(app); };
    Frame(ui, controls);
    Frame(ui, controls);
    // With no store the tab draws neither its buttons nor the table.
    EXPECT_EQ(ui.find("Reset this layer"), nullptr);
    EXPECT_EQ(ui.find("Keypad overlay"), nullptr);
    EXPECT_EQ(ui.count("Set"), 0);
}

TEST_F(InputTabsApp, KeyboardPlaysIsStoredAndSavedAtOnce)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    ImGuiID device = 0, plays = 0;
    auto controls = [&] {
        device = ImGui::GetID("Device");
        plays = ImGui::GetID("Keyboard plays");
        cx::drawControlsTab(app);
    };
    Frame(ui, controls);
    Frame(ui, controls);
    // The device is set to the keyboard first; picking Jaguar port 2 then stores the zero-based
    // port 1.
    Pick(ui, device, "Keyboard", controls);
    Pick(ui, plays, "Jaguar port 2", controls);
    EXPECT_EQ(app.input.store->keyboardPort(), 1);
    cx::Config saved;
    saved.load(app.paths.configFile);
    // The value lands in the file under input.kb.port as text.
    EXPECT_EQ(saved.get("input.kb.port", ""), "1") << "saved at once";
    app.shutdown();
}

TEST_F(InputTabsApp, TuningRowsStoreTheirKeysAndSave)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    ImGuiID mouseDrives = 0;
    auto devices = [&] {
        mouseDrives = ImGui::GetID("Mouse drives");
        cx::drawDevicesPanel(app);
    };
    Frame(ui, devices);
    Frame(ui, devices);
    // Drag the dead zone past its right end: it stops at 40.
    const ImGuiHarness::Item *deadzone = ui.find("Stick dead zone");
    ASSERT_NE(deadzone, nullptr);
    const ImVec2 at = deadzone->rect.GetCenter();
    // Hover, press, drag 2000 pixels right and release, each on its own frame, since ImGui reads
    // the input state once per frame.
    ui.mouseMove(at.x, at.y);
    Frame(ui, devices);
    ui.mouseButton(0, true);
    Frame(ui, devices);
    ui.mouseMove(at.x + 2000.0f, at.y);
    Frame(ui, devices);
    ui.mouseButton(0, false);
    Frame(ui, devices);
    // The clamp holds both in the stored text and in what DeviceSettings::load reads back.
    EXPECT_EQ(app.config.get(cx::devKey("", "deadzone"), ""), "40");
    EXPECT_EQ(cx::DeviceSettings::load(app.config, "").deadzone, 40);

    // Jaguar port 2 stores the zero-based "1"; reopening the combo and choosing Automatic stores
    // "-1".
    Pick(ui, mouseDrives, "Jaguar port 2", devices);
    ImRect combo;
    ASSERT_TRUE(ui.rectOf(mouseDrives, combo));
    EXPECT_EQ(app.config.get(cx::devKey("", "mouse_port"), ""), "1");
    ClickAt(ui, combo.GetCenter(), devices);
    ASSERT_NE(ui.find("Automatic"), nullptr);
    ClickAt(ui, ui.find("Automatic")->rect.GetCenter(), devices);
    EXPECT_EQ(app.config.get(cx::devKey("", "mouse_port"), ""), "-1");
    cx::Config saved;
    saved.load(app.paths.configFile);
    // Both values are in the file after the last change.
    EXPECT_EQ(saved.get(cx::devKey("", "deadzone"), ""), "40") << "saved with the change";
    EXPECT_EQ(saved.get(cx::devKey("", "mouse_port"), ""), "-1");
    app.shutdown();
}

TEST_F(InputTabsApp, BothTabsDrawWithALoadedGame)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // Opening a cartridge sets contentId itself, so game scope is available without setting it by
    // hand.
    OpenQuietly(app, cartridge("Game.j64"));
    ASSERT_TRUE(app.host.isLoaded());
    ASSERT_FALSE(app.input.contentId.empty());
    ImGuiHarness ui;
    ImGuiID port1 = 0;
    auto devices = [&] {
        port1 = ImGui::GetID("Jaguar port 1");
        cx::drawDevicesPanel(app);
    };
    auto controls = [&] { cx::drawControlsTab(app); };
    Frame(ui, devices);
    Frame(ui, devices);
    EXPECT_FALSE(ui.find("This game only")->disabled());
    // A core that declares no types of its own: the built-in list, Pro
    // Controller second.
    ImRect combo;
    ASSERT_TRUE(ui.rectOf(port1, combo));
    // Opening port 1's combo lists the built-in device types.
    ClickAt(ui, combo.GetCenter(), devices);
    EXPECT_NE(ui.find("Light Gun"), nullptr);
    EXPECT_NE(ui.find("Pro Controller (6-button)"), nullptr);
    // Escape is pressed and released on separate frames to close the open popup.
    ui.key(ImGuiKey_Escape, true);
    Frame(ui, devices);
    ui.key(ImGuiKey_Escape, false);
    Frame(ui, devices);

    // This game only on the controls tab, with a capture running.
    Frame(ui, controls);
    Frame(ui, controls);
    // Game scope on the controls tab: Set on A starts a capture that goes into the game's own
    // layer rather than the global one.
    ClickAt(ui, ui.find("This game only")->rect.GetCenter(), controls);
    EXPECT_FALSE(ui.find("This game only")->disabled());
    const int aRow = (int)cx::Ctl::A;
    ClickNth(ui, "Set", aRow, controls);
    EXPECT_TRUE(app.input.capturingBinding());
    EXPECT_EQ(app.input.captureLayer.contentId, app.input.contentId) << "the game's own layer";
    Frame(ui, controls);
    // The capture is cleared by hand before shutdown.
    app.input.capture.active = false;
    app.shutdown();
}
