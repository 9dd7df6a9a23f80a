// The devices and players panel's decisions: the port lists (built-in and
// the core's own, with the Pro Controller put in), the port and slot
// previews, the slot items, the tuning texts, the mouse hint, the widths and
// the pad filter's texts; and the core host keeping the controller types the
// core declares.
#include "input/devices_ui.h"

#include "host/core_host.h"
#include "libretro/libretro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::devicesui::Choice;

// Keeps only the labels, in list order, so a whole list is checked with one EXPECT_EQ and a
// mismatch prints every label on both sides.
std::vector<std::string> DevicesPanelLabels(const std::vector<Choice> &choices)
{
    std::vector<std::string> labels;
    for (const Choice &c : choices)
        labels.push_back(c.label);
    return labels;
}

}  // namespace

// With an empty core list portChoices falls back to the built-in table: index 0 gets the light gun
// and no mice, index 1 gets the three mouse kinds and no light gun, and on both the PadPro entry
// comes second, right after the joypad.
TEST(DevicesPanel, BuiltInPortListsWithoutAGame)
{
    const std::vector<std::string> port1 = {
        "Standard Joypad",    "Pro Controller (6-button)",        "Team Tap (4-player adaptor)",
        "Rotary (Tempest)",   "Analog Joystick (bank-switching)", "Driving Controller (bank-switching)",
        "Analog Stick (paddle ADC)", "6D Controller (bank-switching)", "Light Gun"};
    const std::vector<std::string> port2 = {
        "Standard Joypad",          "Pro Controller (6-button)",        "Team Tap (4-player adaptor)",
        "Atari ST / PS2 Mouse",     "Amiga Mouse (ST adapter)",         "Amiga Mouse (Amiga adapter)",
        "Rotary (Tempest)",         "Analog Joystick (bank-switching)", "Driving Controller (bank-switching)",
        "Analog Stick (paddle ADC)", "6D Controller (bank-switching)"};
    EXPECT_EQ(DevicesPanelLabels(cx::devicesui::portChoices(0, {})), port1);
    EXPECT_EQ(DevicesPanelLabels(cx::devicesui::portChoices(1, {})), port2);
    // The ids are the libretro device ids from the kind table: 1 for the joypad and 65537 for
    // PadPro.
    const std::vector<Choice> list = cx::devicesui::portChoices(0, {});
    EXPECT_EQ(list[0].id, 1u);
    EXPECT_EQ(list[1].id, 65537u);
}

// The rule the cases pin down: the core's order is kept, the PadPro entry goes right after the
// entry with id 1, or first when no entry has id 1, and is not added when the core already lists
// 65537 under any label.
TEST(DevicesPanel, TheCoresOwnListKeepsItsOrderWithTheProControllerPutIn)
{
    struct Case {
        std::vector<Choice> core;
        std::vector<std::string> want;
    };
    // First case traced: the list is 2, 1, 257, so the PadPro label lands third, between id 1 and
    // id 257, and 257 stays last.
    const Case cases[] = {
        // After the joypad entry.
        {{{"Mouse", 2}, {"Joypad", 1}, {"Team Tap", 257}},
         {"Mouse", "Joypad", "Pro Controller (6-button)", "Team Tap"}},
        // First when the core lists no joypad.
        {{{"Team Tap", 257}, {"Mouse", 2}}, {"Pro Controller (6-button)", "Team Tap", "Mouse"}},
        // Never twice.
        {{{"Joypad", 1}, {"Pro", 65537}}, {"Joypad", "Pro"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevicesPanelLabels(cx::devicesui::portChoices(0, c.core)), c.want);
}

// portPreview gives the label of the current id when it is in the list, otherwise the first label,
// and puts "(same as everywhere) " in front when the scope is a game but nothing is defined for
// it.
TEST(DevicesPanel, PortPreview)
{
    // The built-in list for index 1, which has no light gun, so id 4 below is a value the list
    // does not hold.
    const std::vector<Choice> list = cx::devicesui::portChoices(1, {});
    struct Case {
        std::vector<Choice> choices;
        int current;
        bool gameScope;
        bool defined;
        const char *want;
    };
    // An id of -1 and an empty list both fall back to the joypad label; the last two cases differ
    // only in the defined flag, which alone drops the prefix.
    const Case cases[] = {
        {list, 257, false, false, "Team Tap (4-player adaptor)"},
        {list, 4, false, true, "Standard Joypad"}, // the light gun is not on port 2: first label
        {list, -1, false, false, "Standard Joypad"},
        {{}, 257, false, false, "Standard Joypad"},
        {list, 65537, true, false, "(same as everywhere) Pro Controller (6-button)"},
        {list, 65537, true, true, "Pro Controller (6-button)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::devicesui::portPreview(c.choices, c.current, c.gameScope, c.defined), c.want);
}

// slotNowText joins the pad name and "keyboard" with " + " when both play a slot, and gives
// "nobody" when neither does.
TEST(DevicesPanel, WhoPlaysASlotNow)
{
    // The first array holds each slot's pad index (-1 for none), the second whether the keyboard
    // also plays it; slot 3 names pad 5 while only two names are known, and slot 9 lies past the
    // eight slots, so both give "nobody".
    cx::SlotAssignment routes{{-1, 0, 1, 5, -1, -1, -1, -1}, {true, true, false, false, false, false, false, false}};
    const std::vector<std::string> names = {"Xbox Controller", "DualSense"};
    EXPECT_EQ(cx::devicesui::slotNowText(routes, 0, names), "keyboard");
    EXPECT_EQ(cx::devicesui::slotNowText(routes, 1, names), "Xbox Controller + keyboard");
    EXPECT_EQ(cx::devicesui::slotNowText(routes, 2, names), "DualSense");
    EXPECT_EQ(cx::devicesui::slotNowText(routes, 3, names), "nobody") << "past the pad list";
    EXPECT_EQ(cx::devicesui::slotNowText(routes, 4, names), "nobody");
    EXPECT_EQ(cx::devicesui::slotNowText(routes, 9, names), "nobody");
}

// slotPreview writes the source's label, two spaces, an arrow, two spaces, then the text of who
// plays the slot now.
TEST(DevicesPanel, SlotPreview)
{
    using Src = cx::SlotSource;
    struct Case {
        Src source;
        bool gameScope;
        bool defined;
        const char *now;
        const char *want;
    };
    // A default SlotSource reads as Automatic; a Pad source shows "Gamepad: " and only the first
    // eight characters of its guid, and the game-scope prefix appears only when the scope is a
    // game and nothing is defined.
    const Case cases[] = {
        {Src{}, false, false, "Xbox Controller", "Automatic  ->  Xbox Controller"},
        {Src{Src::Nobody, {}, 0}, false, true, "nobody", "Nobody  ->  nobody"},
        {Src{Src::Keyboard, {}, 0}, true, false, "keyboard", "(same as everywhere) Keyboard  ->  keyboard"},
        {Src{Src::Pad, "030000005e040000ea02000000007801", 1}, false, true, "nobody", "Gamepad: 03000000  ->  nobody"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::devicesui::slotPreview(c.source, c.gameScope, c.defined, c.now), c.want);
}

// Three fixed items come first, then one per pad in order; a pad whose third field is 1 gets " #2"
// after its name, while the first pad of the same guid keeps the bare name.
TEST(DevicesPanel, SlotItemsNumberTheSecondPadOfAModel)
{
    const std::vector<cx::devicesui::SlotPad> pads = {
        {"Xbox Controller", "aaaa", 0}, {"DualSense", "bbbb", 0}, {"Xbox Controller", "aaaa", 1}};
    const std::vector<cx::devicesui::SlotItem> items = cx::devicesui::slotItems(pads);
    // Three fixed items plus three pads.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].label, "Automatic (next free controller)");
    EXPECT_EQ(items[0].source.kind, cx::SlotSource::Auto);
    EXPECT_EQ(items[1].label, "Keyboard");
    EXPECT_EQ(items[1].source.kind, cx::SlotSource::Keyboard);
    EXPECT_EQ(items[2].label, "Nobody");
    EXPECT_EQ(items[2].source.kind, cx::SlotSource::Nobody);
    EXPECT_EQ(items[3].label, "Xbox Controller");
    EXPECT_EQ(items[4].label, "DualSense");
    EXPECT_EQ(items[5].label, "Xbox Controller #2");
    EXPECT_EQ(items[5].source, (cx::SlotSource{cx::SlotSource::Pad, "aaaa", 1}));
}

// speedText prints three decimals; mouseDrivesText prints the picker index minus one, so 0 gives
// "-1"; the mouse hint is on only for the three mouse kinds and the rotary kind.
TEST(DevicesPanel, TuningTextsAndTheMouseHint)
{
    EXPECT_EQ(cx::devicesui::speedText(1.5f), "1.500");
    EXPECT_EQ(cx::devicesui::speedText(0.1f), "0.100");
    EXPECT_EQ(cx::devicesui::mouseDrivesText(0), "-1");
    EXPECT_EQ(cx::devicesui::mouseDrivesText(1), "0");
    EXPECT_EQ(cx::devicesui::mouseDrivesText(2), "1");
    using K = cx::DevKind;
    const std::pair<K, bool> hint[] = {{K::Pad, false},       {K::TeamTap, false},          {K::MouseSt, true},
                                       {K::MouseAmiga, true}, {K::MouseAmigaAdapter, true}, {K::Rotary, true},
                                       {K::LightGun, false},  {K::PadPro, false}};
    for (const auto &[kind, want] : hint)
        EXPECT_EQ(cx::devicesui::mouseHintFor(kind), want) << (int)kind;
    // With the first argument true the second picks the player, 1 giving "Player 2"; with it false
    // the answer is "Player 1" whatever the second is.
    EXPECT_STREQ(cx::devicesui::keyboardDefaultPlayer(true, 1), "Player 2");
    EXPECT_STREQ(cx::devicesui::keyboardDefaultPlayer(true, 0), "Player 1");
    EXPECT_STREQ(cx::devicesui::keyboardDefaultPlayer(false, 1), "Player 1");
}

// Choice traced: 400 * 0.55 = 220 lies inside 140..300; 200 * 0.55 = 110 is raised to 140; at 100
// the 140 floor is cut back to the width; at 0 the result is 1, not 0.
TEST(DevicesPanel, Widths)
{
    const float f = 10.0f;
    // Choice: between 14 f and 30 f, 0.55 of the width, never wider than it.
    EXPECT_FLOAT_EQ(cx::devicesui::choiceWidth(1000.0f, f), 300.0f);
    EXPECT_FLOAT_EQ(cx::devicesui::choiceWidth(400.0f, f), 220.0f);
    EXPECT_FLOAT_EQ(cx::devicesui::choiceWidth(200.0f, f), 140.0f);
    EXPECT_FLOAT_EQ(cx::devicesui::choiceWidth(100.0f, f), 100.0f);
    EXPECT_FLOAT_EQ(cx::devicesui::choiceWidth(0.0f, f), 1.0f);
    // Tuning: between 10 f and 20 f, 0.4 of the width.
    EXPECT_FLOAT_EQ(cx::devicesui::tuningWidth(1000.0f, f), 200.0f);
    EXPECT_FLOAT_EQ(cx::devicesui::tuningWidth(400.0f, f), 160.0f);
    EXPECT_FLOAT_EQ(cx::devicesui::tuningWidth(150.0f, f), 100.0f);
    EXPECT_FLOAT_EQ(cx::devicesui::tuningWidth(50.0f, f), 50.0f);
}

// padFilterPreview: -1 is all, 0 is keyboard only, n within the name list shows "Controller n:
// name", and n past it shows "(not connected)"; instances 0 and 1 share the plain caption, 2 and
// up add the instance tag.
TEST(DevicesPanel, PadFilterTexts)
{
    const std::vector<std::string> two = {"Xbox Controller", "DualSense"};
    EXPECT_EQ(cx::padFilterPreview(-1, two), "All controllers");
    EXPECT_EQ(cx::padFilterPreview(0, two), "Keyboard only (no controllers)");
    EXPECT_EQ(cx::padFilterPreview(1, two), "Controller 1: Xbox Controller");
    EXPECT_EQ(cx::padFilterPreview(3, two), "Controller 3 (not connected)");
    EXPECT_EQ(cx::padFilterCaption(1), "Controllers used by this window");
    EXPECT_EQ(cx::padFilterCaption(0), "Controllers used by this window");
    EXPECT_EQ(cx::padFilterCaption(2), "Controllers used by this window [Instance 2]");
    // padFilterValue keeps 1 and 9 as digits, while 10 falls back to "all" like -1.
    const std::pair<int, const char *> values[] = {{-1, "all"}, {0, "none"}, {1, "1"}, {9, "9"}, {10, "all"}};
    for (const auto &[pick, want] : values)
        EXPECT_EQ(cx::padFilterValue(pick), want) << pick;
}

// CoreHost is one shared instance, so what this test stores stays for later tests; the last call
// leaves the port list empty again.
TEST(DevicesPanel, TheCoreHostKeepsTheDeclaredControllerTypes)
{
    cx::CoreHost &host = cx::CoreHost::instance();
    const retro_controller_description port1[] = {{"Joypad", 1}, {"Team Tap", 257}};
    const retro_controller_description port2[] = {{"Mouse", 2}};
    // A libretro controller-info array ends at an entry with a null list, so the host reads two
    // ports and stops there.
    const retro_controller_info info[] = {{port1, 2}, {port2, 1}, {nullptr, 0}};
    EXPECT_TRUE(host.env(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, (void *)info));
    ASSERT_EQ(host.controllerPorts.size(), 2u);
    ASSERT_EQ(host.controllerPorts[0].size(), 2u);
    EXPECT_EQ(host.controllerPorts[0][1].description, "Team Tap");
    EXPECT_EQ(host.controllerPorts[0][1].id, 257u);
    EXPECT_EQ(host.controllerPorts[1][0].description, "Mouse");
    // A missing list declares nothing.
    EXPECT_TRUE(host.env(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, nullptr));
    EXPECT_TRUE(host.controllerPorts.empty());
}
