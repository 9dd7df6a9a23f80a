// The input manager's devices and profiles, with SDL's virtual gamepads under
// the dummy video driver: the pad filter and its hint, what is known of each
// open pad, profiles from the binding layers before and after init and per
// game, the Pro Controller and mouse ports, the TV-menu texts, the shared
// default navigation map, and holds behind the release guard.
#include "input/input.h"

#include "host/config.h"
#include "tests/frontend/input/virtual_pads_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using cx::Binding;
using cx::Ctl;
using cx::DevKind;

// The SDL hint the pad filter controls. These tests expect it to read "1" whenever the filter is
// positive, and to go back to whatever the environment gave for the filter values -1 and 0.
constexpr const char *kManagerHint = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS";

// Builds a gamepad-button binding. All three fields the tests compare are set, so it can be
// matched with == against resolved profiles; the hold flag is the "~hold" suffix of the config
// text.
Binding managerTestButton(int code, bool hold = false)
{
    Binding b;
    b.kind = Binding::Button;
    b.code = code;
    b.hold = hold;
    return b;
}

// Builds a key binding whose code is an SDL scancode. The tests pair config text "k4" with
// SDL_SCANCODE_A, "k5" with B, "k61" with F4 and "k62" with F5, so "k" is followed by the scancode
// number.
Binding managerTestKey(int code, bool hold = false)
{
    Binding b;
    b.kind = Binding::Key;
    b.code = code;
    b.hold = hold;
    return b;
}

// Turns a null hint into "(unset)", so an unset hint can be compared and printed like any other
// value.
std::string managerTestHint()
{
    const char *value = SDL_GetHint(kManagerHint);
    return value ? value : "(unset)";
}

// The keyboard as the manager reads it: a staged set of held scancodes.
bool g_managerTestKeys[SDL_SCANCODE_COUNT] = {};

// Has the shape of SDL_GetKeyboardState: it reports the array length only when asked for it, and
// returns the staged array in place of the real keyboard.
const bool *managerTestKeyboard(int *count)
{
    if (count)
        *count = SDL_SCANCODE_COUNT;
    return g_managerTestKeys;
}

// True if the hold arbiter has any hold input registered for the device. In these tests device 0
// is the keyboard and pad ids come from SDL.
bool managerTestHoldsDevice(const cx::HoldArbiter &holds, uint32_t device)
{
    for (const cx::HoldArbiter::HoldInput &e : holds.inputs())
        if (e.device == device)
            return true;
    return false;
}

// True if the release guard holds a mask for the device, that is, something on that device is
// still being kept from the game.
bool managerTestGuardsDevice(const cx::ReleaseGuard &guard, uint32_t device)
{
    for (const cx::ReleaseGuard::Mask &m : guard.masks())
        if (m.device == device)
            return true;
    return false;
}

// The virtual-pad fixture, plus a keyboard that reads the staged global array.
class InputManagerPads : public InputVirtualPadsTest
{
protected:
    // Runs the base setup first, because the base may skip the test; the keyboard stub is then
    // left uninstalled.
    void SetUp() override
    {
        InputVirtualPadsTest::SetUp();
        if (IsSkipped())
            return;
        // The staged key array is global and outlives each test, so it is cleared here to stop
        // keys held by one test from leaking into the next.
        std::fill(std::begin(g_managerTestKeys), std::end(g_managerTestKeys), false);
        // From here on the manager reads held keys only from g_managerTestKeys, which lets tests
        // hold keys without a real keyboard.
        input.keyboardState = managerTestKeyboard;
    }
};

}  // namespace

TEST_F(InputManagerPads, TheFilterOpensAllOneOrNoPadAndSetsTheBackgroundHint)
{
    const SDL_JoystickID id = AttachXbox("Corvane Filter Pad");
    Init();
    // Captured before any filter is set, so the later checks compare against the environment's own
    // value rather than a fixed string.
    const std::string unsetHint = managerTestHint(); // whatever the environment gives

    // Filter 2 asks for the second connected pad. With only one pad nothing opens, yet the hint
    // still becomes "1" and the lone pad is refused.
    input.setPadFilter(2); // only one pad is connected
    EXPECT_EQ(input.padFilter, 2);
    EXPECT_TRUE(input.openPads.empty());
    EXPECT_EQ(managerTestHint(), "1");
    EXPECT_FALSE(input.padAllowed(id));

    // Any negative filter becomes -1, which opens every pad and allows any id, even one no device
    // has (id + 1000).
    input.setPadFilter(-5);
    EXPECT_EQ(input.padFilter, -1);
    ASSERT_EQ(input.openPads.size(), 1u);
    EXPECT_EQ(input.openPads[0].id, id);
    EXPECT_EQ(managerTestHint(), unsetHint);
    EXPECT_TRUE(input.padAllowed(id));
    EXPECT_TRUE(input.padAllowed(id + 1000));

    // Filter 0 closes all pads and refuses every id.
    input.setPadFilter(0);
    EXPECT_EQ(input.padFilter, 0);
    EXPECT_TRUE(input.openPads.empty());
    EXPECT_EQ(managerTestHint(), unsetHint);
    EXPECT_FALSE(input.padAllowed(id));

    // Filter 1 opens the first connected pad and allows only that pad's id.
    input.setPadFilter(1);
    ASSERT_EQ(input.openPads.size(), 1u);
    EXPECT_EQ(managerTestHint(), "1");
    EXPECT_TRUE(input.padAllowed(id));
    EXPECT_FALSE(input.padAllowed(id + 1000));
}

// Pads are counted in connection order across every connected pad, whether or not it is open.
// gamepadNames lists only the open ones; connectedPadNames lists them all.
TEST_F(InputManagerPads, TheFilterPicksTheNthConnectedPad)
{
    AttachXbox("Corvane First Pad");
    const SDL_JoystickID second = Attach("Corvane Second Pad", 0x1234, 0x0002, false);
    AttachXbox("Corvane Third Pad");
    // Runs without Init: the filter works on SDL's device list alone.
    input.setPadFilter(2);
    ASSERT_EQ(input.openPads.size(), 1u);
    EXPECT_EQ(input.openPads[0].id, second);
    EXPECT_EQ(input.gamepadNames(), std::vector<std::string>{"Corvane Second Pad"});
    EXPECT_EQ(input.connectedPadNames(),
              (std::vector<std::string>{"Corvane First Pad", "Corvane Second Pad", "Corvane Third Pad"}));
}

// A pad closed by the filter must take its hold inputs and its guard mask with it, so nothing
// keyed by its id is left behind.
TEST_F(InputManagerPads, APadThatGoesAwayWithTheFilterIsForgottenByHoldsAndGuard)
{
    const SDL_JoystickID id = AttachXbox("Corvane Forget Pad");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);
    // The virtual button is pressed and the state updated so SDL reports South as held;
    // armReleaseGuard then masks it for this pad.
    SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(input.openPads[0].handle), SDL_GAMEPAD_BUTTON_SOUTH, true);
    SDL_UpdateGamepads();
    input.armReleaseGuard();
    ASSERT_TRUE(managerTestHoldsDevice(input.holds, id));
    ASSERT_TRUE(managerTestGuardsDevice(input.releaseGuard, id));

    // Filter 0 closes the only pad, so both the hold and the guard entries keyed by its id must
    // go.
    input.setPadFilter(0);
    EXPECT_FALSE(managerTestHoldsDevice(input.holds, id));
    EXPECT_FALSE(managerTestGuardsDevice(input.releaseGuard, id));
}

TEST_F(InputManagerPads, WhatIsKnownOfEachPad)
{
    const SDL_JoystickID share = AttachXbox("Corvane Share Pad", true);
    // A pad with an empty name is reported as "Gamepad".
    const SDL_JoystickID plain = Attach("", 0x1234, 0x0001, false); // no name at all
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 2u);

    // pads() follows openPads order. Here the index is that position, guidOrdinal is 0 because the
    // two GUIDs differ, and slot is -1 because the default routes feed no slot.
    const std::vector<cx::InputManager::PadInfo> pads = input.pads();
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(pads[0].name, "Corvane Share Pad");
    EXPECT_TRUE(pads[0].hasShare);
    EXPECT_EQ(pads[0].family, cx::PadFamily::Xbox);
    EXPECT_EQ(pads[1].name, "Gamepad");
    EXPECT_FALSE(pads[1].hasShare);
    EXPECT_EQ(pads[1].family, cx::PadFamily::Generic);
    for (size_t i = 0; i < pads.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pads[i].index, (int32_t)i);
        EXPECT_EQ(pads[i].guidOrdinal, 0);
        EXPECT_EQ(pads[i].slot, -1);
        EXPECT_EQ(pads[i].guid, input.openPads[i].guid);
        EXPECT_EQ(pads[i].guid.size(), 32u);
        // SDL's GUID string is expected to be 32 hex digits, the same text that keys the
        // "input.padguid." config entries.
        EXPECT_TRUE(std::all_of(pads[i].guid.begin(), pads[i].guid.end(), [](char c) { return isxdigit((unsigned char)c); }))
            << pads[i].guid;
    }
    EXPECT_EQ(pads[0].guid, GuidOf(share));
    EXPECT_EQ(pads[1].guid, GuidOf(plain));
    EXPECT_NE(pads[0].guid, pads[1].guid);

    EXPECT_EQ(input.gamepadNames(), (std::vector<std::string>{"Corvane Share Pad", "Gamepad"}));
    EXPECT_EQ(input.connectedPadNames(), (std::vector<std::string>{"Corvane Share Pad", "Gamepad"}));
    EXPECT_EQ(input.padHandles(),
              (std::vector<SDL_Gamepad *>{SDL_GetGamepadFromID(share), SDL_GetGamepadFromID(plain)}));
}

// Two pads of one model share a GUID, so the ordinal is what tells them apart.
TEST_F(InputManagerPads, TwoPadsOfOneModelAndTheSlotsTheyFeed)
{
    const SDL_JoystickID first = AttachXbox("Corvane Twin Pad");
    const SDL_JoystickID second = AttachXbox("Corvane Twin Pad");
    const SDL_JoystickID other = Attach("Corvane Odd Pad", 0x1234, 0x0003, false);
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 3u);
    EXPECT_EQ(GuidOf(first), GuidOf(second));
    EXPECT_NE(GuidOf(first), GuidOf(other));

    // routes.pad is indexed by player slot and holds an open-pad index. Here pad 0 feeds slots 0
    // and 3, pad 2 feeds slot 1, and pad 1 feeds slot 5.
    input.routes.pad = {0, 2, -1, 0, -1, 1, -1, -1}; // the first pad feeds slots 0 and 3
    const std::vector<cx::InputManager::PadInfo> pads = input.pads();
    ASSERT_EQ(pads.size(), 3u);
    // guidOrdinal counts the earlier open pads with the same GUID: the twins get 0 and 1, and the
    // odd pad gets 0.
    EXPECT_EQ(pads[0].guidOrdinal, 0);
    EXPECT_EQ(pads[1].guidOrdinal, 1);
    EXPECT_EQ(pads[2].guidOrdinal, 0);
    // A pad feeding several slots reports the lowest one (0, not 3); each other pad reports its
    // only slot.
    EXPECT_EQ(pads[0].slot, 0);
    EXPECT_EQ(pads[1].slot, 5);
    EXPECT_EQ(pads[2].slot, 1);
}

// A gamecontrollerdb.txt in the data folder is read by Init. A mapping line for this GUID replaces
// the device name, both in pads() and in the connected list.
TEST_F(InputManagerPads, TheDataFoldersMappingDatabaseNamesThePad)
{
    const SDL_JoystickID id = Attach("Corvane Unmapped Pad", 0x1234, 0x0004, false);
    const std::string guid = GuidOf(id);
    // The file must be written before Init, because Init is where it is loaded.
    WriteFile(Path("gamecontrollerdb.txt"),
              "# test mappings\n" + guid +
                  ",Corvane Mapped Pad,a:b0,b:b1,x:b2,y:b3,back:b4,start:b6,leftx:a0,lefty:a1,platform:Linux,\n");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.pads().size(), 1u);
    EXPECT_EQ(input.pads()[0].name, "Corvane Mapped Pad");
    EXPECT_EQ(input.connectedPadNames(), std::vector<std::string>{"Corvane Mapped Pad"});
}

// Opening an already open id keeps one entry. An id with no device, and id 0, are ignored. A
// second shutdown on an empty manager is harmless.
TEST_F(InputManagerPads, OpeningIgnoresAnOpenPadAndOneThatFails)
{
    const SDL_JoystickID id = AttachXbox("Corvane Open Pad");
    input.openPad(id);
    input.openPad(id);
    EXPECT_EQ(input.openPads.size(), 1u);
    input.openPad(id + 5000); // no such device
    input.openPad(0);
    EXPECT_EQ(input.openPads.size(), 1u);
    input.shutdown();
    EXPECT_TRUE(input.openPads.empty());
    input.shutdown();
}

// Until Init supplies a config, resolving produces empty profiles, only the family guessed from
// the device, no holds and default slots. Init then resolves every open pad.
TEST_F(InputManagerPads, BeforeInitNothingResolvesAndInitResolvesEveryDevice)
{
    const SDL_JoystickID id = AttachXbox("Corvane Early Pad");
    const std::string guid = GuidOf(id);
    // Config layers by key prefix: "input.kb.<ctl>" is the keyboard layer,
    // "input.padguid.<guid>.<ctl>" the per-model pad layer, and ".nav.family" overrides the
    // navigation family.
    config.set("input.kb.a", "k4");
    config.set("input.padguid." + guid + ".b", "bx");
    config.set("input.padguid." + guid + ".nav.family", "switch");

    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);
    // Reresolving before Init is expected to change nothing, as the loop below checks.
    input.reresolve();
    const cx::InputManager::Pad *pad = PadOf(id);
    ASSERT_NE(pad, nullptr);
    for (int c = 0; c < cx::kCtlCount; c++) {
        EXPECT_TRUE(pad->profile.bindings[c].empty()) << c;
        EXPECT_TRUE(pad->proProfile.bindings[c].empty()) << c;
        EXPECT_TRUE(input.keyboardProfile.bindings[c].empty()) << c;
    }
    EXPECT_EQ(pad->navigation.family, cx::PadFamily::Xbox);
    EXPECT_FALSE(pad->navigation.familySet);
    EXPECT_TRUE(input.holds.inputs().empty());
    // Every slot is expected to hold its default-constructed source.
    EXPECT_EQ(input.slotConfig(), (std::array<cx::SlotSource, cx::kPlayerSlotCount>{}));

    Init();
    pad = PadOf(id);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(input.config, &config);
    ASSERT_NE(input.store, nullptr);
    // The source tag records which layer won: Global for the keyboard entry and GlobalPad for the
    // per-GUID pad entry.
    EXPECT_EQ(input.keyboardProfile.bindings[(int)Ctl::A], std::vector<Binding>{managerTestKey(SDL_SCANCODE_A)});
    EXPECT_EQ(input.keyboardProfile.source[(int)Ctl::A], cx::Source::Global);
    EXPECT_FALSE(input.keyboardProfile.bindings[(int)Ctl::Up].empty()); // the built-in keyboard
    EXPECT_EQ(pad->profile.bindings[(int)Ctl::B], std::vector<Binding>{managerTestButton(SDL_GAMEPAD_BUTTON_WEST)});
    EXPECT_EQ(pad->profile.source[(int)Ctl::B], cx::Source::GlobalPad);
    EXPECT_EQ(pad->proProfile.bindings[(int)Ctl::B], std::vector<Binding>{managerTestButton(SDL_GAMEPAD_BUTTON_WEST)});
    // The Pro profile leaves keypad 0 to 4 to the Pro Controller's buttons.
    EXPECT_FALSE(pad->profile.bindings[(int)Ctl::K0].empty());
    // The Pro profile keeps the same configured B but leaves K0 unbound, unlike the plain profile.
    EXPECT_TRUE(pad->proProfile.bindings[(int)Ctl::K0].empty());
    EXPECT_EQ(pad->navigation.family, cx::PadFamily::Switch);
    EXPECT_TRUE(pad->navigation.familySet);
    // The pad's held Share opens the TV menu; the built-in keyboard has no hold.
    EXPECT_TRUE(input.holds.isHoldInput(id, managerTestButton(SDL_GAMEPAD_BUTTON_MISC1)));
    // No hold input is registered for device 0, the keyboard, after Init.
    EXPECT_FALSE(managerTestHoldsDevice(input.holds, 0));

    // A pad opened after init gets its profiles at once.
    const SDL_JoystickID late = Attach("Corvane Late Pad", 0x1234, 0x0005, false);
    // Opened after Init, this pad is resolved at once, with its family guessed as Generic.
    input.openPad(late);
    const cx::InputManager::Pad *latePad = PadOf(late);
    ASSERT_NE(latePad, nullptr);
    EXPECT_FALSE(latePad->profile.bindings[(int)Ctl::A].empty());
    EXPECT_EQ(latePad->navigation.family, cx::PadFamily::Generic);
    // Without Share the TV menu's hold goes to Guide.
    EXPECT_TRUE(input.holds.isHoldInput(late, managerTestButton(SDL_GAMEPAD_BUTTON_GUIDE)));
}

// Changing config and calling reresolve replaces the old hold inputs and navigation bindings with
// the new ones.
TEST_F(InputManagerPads, ReresolvingFollowsChangedBindingsAndHolds)
{
    const SDL_JoystickID id = AttachXbox("Corvane Rebind Pad");
    const std::string guid = GuidOf(id);
    Init();
    input.setPadFilter(-1);
    ASSERT_TRUE(input.holds.isHoldInput(id, managerTestButton(SDL_GAMEPAD_BUTTON_MISC1)));

    // Entries are comma separated and "~hold" marks a held binding: F5 ("k62") becomes a hold
    // input while F4 ("k61") stays a plain press.
    config.set("input.kb.tvmenu", "k62~hold,k61");
    config.set("input.padguid." + guid + ".tvmenu", "bstart~hold");
    config.set("input.padguid." + guid + ".nav.confirm", "by");
    input.reresolve();
    EXPECT_TRUE(input.holds.isHoldInput(0, managerTestKey(SDL_SCANCODE_F5)));
    EXPECT_FALSE(input.holds.isHoldInput(0, managerTestKey(SDL_SCANCODE_F4)));
    EXPECT_TRUE(input.holds.isHoldInput(id, managerTestButton(SDL_GAMEPAD_BUTTON_START)));
    // The pad's old Share hold must go once tvmenu names only Start.
    EXPECT_FALSE(input.holds.isHoldInput(id, managerTestButton(SDL_GAMEPAD_BUTTON_MISC1)));
    EXPECT_EQ(input.navProfile(id).binding(cx::tv::Intent::Confirm), managerTestButton(SDL_GAMEPAD_BUTTON_NORTH));
}

// Keys under "input.game.<contentId>." form a per-game layer that setContent applies on top of the
// global layers.
TEST_F(InputManagerPads, EachContentResolvesWithTheGamesLayers)
{
    const SDL_JoystickID id = AttachXbox("Corvane Game Pad");
    const std::string guid = GuidOf(id);
    config.set("input.game.crc32-0badf00d.kb.a", "k5");
    config.set("input.game.crc32-0badf00d.padguid." + guid + ".c", "bback");
    config.set("input.game.crc32-0badf00d.dev.deadzone", "30");
    // "none" makes slot 1 Nobody, "kb" makes slot 0 the keyboard, and any slot left unset stays
    // Auto.
    config.set("input.game.crc32-0badf00d.slot.1", "none");
    config.set("input.slot.0", "kb");
    Init();
    input.setPadFilter(-1);

    input.setContent("crc32-0badf00d");
    EXPECT_EQ(input.contentId, "crc32-0badf00d");
    EXPECT_EQ(input.keyboardProfile.bindings[(int)Ctl::A], std::vector<Binding>{managerTestKey(SDL_SCANCODE_B)});
    EXPECT_EQ(input.keyboardProfile.source[(int)Ctl::A], cx::Source::Game);
    EXPECT_EQ(input.openPads[0].profile.bindings[(int)Ctl::C],
              std::vector<Binding>{managerTestButton(SDL_GAMEPAD_BUTTON_BACK)});
    EXPECT_EQ(input.openPads[0].profile.source[(int)Ctl::C], cx::Source::GamePad);
    EXPECT_EQ(input.deviceSettings.deadzone, 30);
    const auto slots = input.slotConfig();
    EXPECT_EQ(slots[0].kind, cx::SlotSource::Keyboard);
    EXPECT_EQ(slots[1].kind, cx::SlotSource::Nobody);
    EXPECT_EQ(slots[2].kind, cx::SlotSource::Auto);

    // An empty content id drops the game layer. A and C had no global binding here, so their
    // source falls back to Default, the deadzone returns to 10 and slot 1 to Auto.
    input.setContent(std::string());
    EXPECT_EQ(input.keyboardProfile.source[(int)Ctl::A], cx::Source::Default);
    EXPECT_EQ(input.openPads[0].profile.source[(int)Ctl::C], cx::Source::Default);
    EXPECT_EQ(input.deviceSettings.deadzone, 10);
    EXPECT_EQ(input.slotConfig()[1].kind, cx::SlotSource::Auto);
}

// proPortFor answers whether a device, named by GUID, plays a PadPro port through the routes.
TEST_F(InputManagerPads, ProControllerPortsByDevice)
{
    const SDL_JoystickID id = AttachXbox("Corvane Pro Pad");
    const std::string guid = GuidOf(id);
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);

    struct Case {
        DevKind port1, port2;
        std::array<int32_t, 8> routes;
        bool keyboard, pad;
    };
    // Slot 0 sits on port 1 and slot 1 on port 2. For example, in the row {PadPro, Pad, slot 0 =
    // 0} the one open pad feeds slot 0 on port 1, which is PadPro, so it is true; with slot 1 = 0
    // it lands on port 2's Pad, which is false. The keyboard column is true in every row that has
    // a PadPro port.
    const Case cases[] = {
        {DevKind::Pad, DevKind::PadPro, {-1, -1, -1, -1, -1, -1, -1, -1}, true, false},
        {DevKind::PadPro, DevKind::Pad, {-1, -1, -1, -1, -1, -1, -1, -1}, true, false},
        {DevKind::Pad, DevKind::Pad, {0, -1, -1, -1, -1, -1, -1, -1}, false, false},
        // Feeding only slot 3 (a Team Tap socket) plays no Pro port.
        {DevKind::PadPro, DevKind::PadPro, {-1, -1, -1, 0, -1, -1, -1, -1}, true, false},
        {DevKind::PadPro, DevKind::Pad, {0, -1, -1, -1, -1, -1, -1, -1}, true, true},
        {DevKind::PadPro, DevKind::Pad, {-1, 0, -1, -1, -1, -1, -1, -1}, true, false},
        {DevKind::Pad, DevKind::PadPro, {-1, 0, -1, -1, -1, -1, -1, -1}, true, true},
        {DevKind::TeamTap, DevKind::PadPro, {0, -1, -1, -1, -1, -1, -1, -1}, true, false},
        // A route past the open pads is nobody.
        {DevKind::PadPro, DevKind::PadPro, {4, 7, -1, -1, -1, -1, -1, -1}, true, false},
    };
    for (const Case &c : cases) {
        // Labels each row, so a failure names the ports and routes that produced it.
        SCOPED_TRACE(std::to_string((int)c.port1) + "/" + std::to_string((int)c.port2) + " routes " +
                     std::to_string(c.routes[0]) + "," + std::to_string(c.routes[1]) + "," + std::to_string(c.routes[3]));
        input.setPortKinds(c.port1, c.port2);
        EXPECT_EQ(input.portKinds[0], c.port1);
        EXPECT_EQ(input.portKinds[1], c.port2);
        input.routes.pad = c.routes;
        EXPECT_EQ(input.proPortFor(""), c.keyboard);
        EXPECT_EQ(input.proPortFor(guid), c.pad);
        EXPECT_FALSE(input.proPortFor("00000000000000000000000000000000"));
    }
}

TEST_F(InputManagerPads, TheTvMenuButtonAndKeyTexts)
{
    const SDL_JoystickID xbox = AttachXbox("Corvane Menu Pad");
    const SDL_JoystickID ps = Attach("Corvane Menu PS Pad", 0x054c, 0x09cc, true); // a DualShock 4
    const std::string xboxGuid = GuidOf(xbox);
    const std::string psGuid = GuidOf(ps);
    // The Xbox pad lists Guide first and a held Share second. The PS pad starts its list with a
    // key, then the Guide button.
    config.set("input.padguid." + xboxGuid + ".tvmenu", "bguide,bmisc1~hold");
    config.set("input.padguid." + psGuid + ".tvmenu", "k20,bguide,bstart");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 2u);

    // The binding text prefers a held binding over list order and names it by the pad family's
    // button name, so Guide reads "PS" on the PlayStation pad. An unknown id gives an empty
    // string.
    EXPECT_EQ(input.tvMenuBindingText(xbox), "Share (hold)"); // the held one, though listed second
    EXPECT_EQ(input.tvMenuBindingText(ps), "PS");             // the first button, in the family's words
    EXPECT_EQ(input.tvMenuBindingText(xbox + ps + 1000), "");
    // With only the built-in keyboard binding, the key text is "F4".
    EXPECT_EQ(input.tvMenuKeyText(), "F4");

    config.set("input.padguid." + xboxGuid + ".tvmenu", "none");
    // The key text names only a plain, non-held key: "k61~hold,k62" gives F5, and "k61~hold" alone
    // gives an empty string.
    config.set("input.kb.tvmenu", "k61~hold,k62");
    input.reresolve();
    EXPECT_EQ(input.tvMenuBindingText(xbox), "");
    EXPECT_EQ(input.tvMenuKeyText(), "F5");
    config.set("input.kb.tvmenu", "k61~hold");
    input.reresolve();
    EXPECT_EQ(input.tvMenuKeyText(), "");
}

TEST_F(InputManagerPads, NavigationMapsOfOpenPadsAndTheSharedDefault)
{
    // The same vendor and product as the DualShock 4 pad above, so the expected family is
    // PlayStation.
    const SDL_JoystickID id = Attach("Corvane Nav Pad", 0x054c, 0x09cc, false);
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);
    // For an open pad, navProfile returns a reference to that pad's own navigation member.
    EXPECT_EQ(&input.navProfile(id), &input.openPads[0].navigation);
    EXPECT_EQ(input.navProfile(id).family, cx::PadFamily::PlayStation);

    // Any id with no open pad, 0 included, gets one shared fallback. The same object comes back
    // from a fresh manager, and it equals the Xbox family map.
    const cx::NavProfile &fallback = input.navProfile(id + 77);
    EXPECT_EQ(&input.navProfile(0), &fallback);
    EXPECT_EQ(&input.navProfile(id + 78), &fallback);
    EXPECT_EQ(&cx::InputManager().navProfile(id + 77), &fallback); // shared by every manager
    const cx::NavProfile xbox = cx::familyNavProfile(cx::PadFamily::Xbox);
    EXPECT_EQ(fallback.family, cx::PadFamily::Xbox);
    EXPECT_EQ(fallback.nav, xbox.nav);
}

// clearHolds drops the pending TV-menu request and any pressed hold. It then masks whatever is
// held at that moment, here the staged A, until a release is seen.
TEST_F(InputManagerPads, ClearingHoldsKeepsAHeldKeyFromTheGameUntilReleased)
{
    Init();
    g_managerTestKeys[SDL_SCANCODE_A] = true;
    input.tvMenuRequested = true;
    input.holds.setHoldInputs(0, {managerTestKey(SDL_SCANCODE_F4, true)});
    // Pressed at time 100, this hold would fire later. takeFires(10000) returning 0 shows that
    // clearing discarded it.
    input.holds.press(0, managerTestKey(SDL_SCANCODE_F4), 100);
    input.clearHolds();
    EXPECT_FALSE(input.tvMenuRequested);
    EXPECT_FALSE(input.holds.withholds(0, managerTestKey(SDL_SCANCODE_F4)));
    EXPECT_EQ(input.holds.takeFires(10000), 0);

    // What the poll hands the game: the held A stays hidden until let go.
    cx::DeviceSnapshot held;
    held.keys[SDL_SCANCODE_A] = 1;
    // B was not held when clearHolds ran, so it has no mask and passes through at once.
    held.keys[SDL_SCANCODE_B] = 1; // pressed after the clear: not masked
    cx::DeviceSnapshot frame = held;
    input.releaseGuard.apply(0, frame);
    EXPECT_EQ(frame.keys[SDL_SCANCODE_A], 0);
    EXPECT_EQ(frame.keys[SDL_SCANCODE_B], 1);
    frame = held;
    // The mask lasts across frames: A stays hidden until a frame arrives without it.
    input.releaseGuard.apply(0, frame);
    EXPECT_EQ(frame.keys[SDL_SCANCODE_A], 0);
    cx::DeviceSnapshot released;
    // A frame with nothing held lifts the mask, so the next frame with A held passes A through.
    input.releaseGuard.apply(0, released);
    frame = held;
    input.releaseGuard.apply(0, frame);
    EXPECT_EQ(frame.keys[SDL_SCANCODE_A], 1);
}

// The same guard for a pad: a button and a trigger axis held at clear are both zeroed until a
// released frame.
TEST_F(InputManagerPads, ClearingHoldsKeepsAHeldPadButtonFromTheGameUntilReleased)
{
    const SDL_JoystickID id = AttachXbox("Corvane Held Pad");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);
    SDL_Joystick *joy = SDL_GetGamepadJoystick(input.openPads[0].handle);
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(joy, SDL_GAMEPAD_BUTTON_EAST, true)) << SDL_GetError();
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000)) << SDL_GetError();
    // Updates the state so SDL reports the virtual button and axis as held before clearHolds
    // samples them.
    SDL_UpdateGamepads();
    ASSERT_TRUE(SDL_GetGamepadButton(input.openPads[0].handle, SDL_GAMEPAD_BUTTON_EAST));
    input.clearHolds();

    cx::DeviceSnapshot held;
    held.buttons[SDL_GAMEPAD_BUTTON_EAST] = 1;
    held.buttons[SDL_GAMEPAD_BUTTON_SOUTH] = 1;
    held.axes[SDL_GAMEPAD_AXIS_RIGHT_TRIGGER] = 30000;
    cx::DeviceSnapshot frame = held;
    input.releaseGuard.apply(id, frame);
    EXPECT_EQ(frame.buttons[SDL_GAMEPAD_BUTTON_EAST], 0);
    EXPECT_EQ(frame.axes[SDL_GAMEPAD_AXIS_RIGHT_TRIGGER], 0);
    // South was up at clear time, so it is not masked.
    EXPECT_EQ(frame.buttons[SDL_GAMEPAD_BUTTON_SOUTH], 1);
    cx::DeviceSnapshot released;
    input.releaseGuard.apply(id, released);
    frame = held;
    input.releaseGuard.apply(id, frame);
    EXPECT_EQ(frame.buttons[SDL_GAMEPAD_BUTTON_EAST], 1);
    EXPECT_EQ(frame.axes[SDL_GAMEPAD_AXIS_RIGHT_TRIGGER], 30000);
    // The keyboard held nothing: it has no mask.
    EXPECT_FALSE(managerTestGuardsDevice(input.releaseGuard, 0));
}

// A held Share press reaches its firing time, and the fire turns into a TV-menu request.
TEST_F(InputManagerPads, AFiredHoldRequestsTheTvMenu)
{
    const SDL_JoystickID id = AttachXbox("Corvane Hold Pad");
    Init();
    input.setPadFilter(-1);
    const Binding share = managerTestButton(SDL_GAMEPAD_BUTTON_MISC1);
    input.holds.press(id, share, 1000);
    // 499 after the press is still short: the hold is live but has not fired.
    input.tickHolds(1499, true);
    EXPECT_TRUE(input.holds.live());
    EXPECT_FALSE(input.tvMenuRequested);
    // Exactly 500 after the press fires and sets tvMenuRequested.
    input.tickHolds(1500, true);
    EXPECT_TRUE(input.tvMenuRequested);
    input.tvMenuRequested = false;
    // After firing, the press does not fire again, and by 3000 it is no longer live.
    input.tickHolds(3000, false); // fires once per press
    EXPECT_FALSE(input.holds.live());
    EXPECT_FALSE(input.tvMenuRequested);

    // A keyboard hold fires the same way.
    config.set("input.kb.tvmenu", "k61~hold");
    input.reresolve();
    // Once "k61~hold" is resolved, F4 on device 0 is a hold: pressed at 5000, it has fired by
    // 5600.
    input.holds.press(0, managerTestKey(SDL_SCANCODE_F4), 5000);
    input.tickHolds(5600, false);
    EXPECT_TRUE(input.tvMenuRequested);
}

// shutdown closes the handles but keeps the hold inputs. connectedPadNames still lists the pad
// because SDL still has it.
TEST_F(InputManagerPads, ShutdownClosesThePadsAndKeepsTheHolds)
{
    const SDL_JoystickID id = AttachXbox("Corvane Closing Pad");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);
    input.shutdown();
    EXPECT_TRUE(input.openPads.empty());
    EXPECT_TRUE(input.padHandles().empty());
    EXPECT_TRUE(input.pads().empty());
    EXPECT_TRUE(managerTestHoldsDevice(input.holds, id));
    // With no open pad, the binding text is empty even though the hold is still registered.
    EXPECT_EQ(input.tvMenuBindingText(id), "");
    EXPECT_EQ(input.connectedPadNames(), std::vector<std::string>{"Corvane Closing Pad"});
}

// Without SDL's gamepads: the members as the application builds them, and
// the lookups that need no device.
TEST(InputManager, StartsWithItsDefaults)
{
    // A manager that has not been initialized: it has no config or store, every route is -1 and
    // every port is Pad. Its TV-menu key text is empty, unlike the "F4" it gets after Init.
    const cx::InputManager m;
    EXPECT_TRUE(m.stickDpad);
    EXPECT_FALSE(m.uiWantsKeyboard);
    EXPECT_FALSE(m.toast);
    EXPECT_FALSE(m.keypadOverlay.open);
    EXPECT_FALSE(m.overlayState.shown);
    EXPECT_FALSE(m.lastInputPad);
    EXPECT_EQ(m.padFilter, -1);
    EXPECT_EQ(m.lastPadId, 0u);
    EXPECT_TRUE(m.openPads.empty());
    EXPECT_EQ(m.config, nullptr);
    EXPECT_EQ(m.store, nullptr);
    EXPECT_TRUE(m.contentId.empty());
    EXPECT_EQ(m.portKinds[0], DevKind::Pad);
    EXPECT_EQ(m.portKinds[1], DevKind::Pad);
    EXPECT_EQ(m.deviceSettings.deadzone, 10);
    for (unsigned s = 0; s < cx::kPlayerSlotCount; s++) {
        EXPECT_EQ(m.routes.pad[s], -1);
        EXPECT_FALSE(m.routes.keyboard[s]);
    }
    EXPECT_EQ(m.pictureRect.w, 0.0f);
    EXPECT_FALSE(m.helpRequested);
    EXPECT_FALSE(m.tvMenuRequested);
    EXPECT_FALSE(m.suspended);
    EXPECT_TRUE(m.holds.inputs().empty());
    EXPECT_FALSE(m.releaseGuard.armed());
    EXPECT_FALSE(m.relativeMode);
    EXPECT_EQ(m.relMotion[0], 0.0f);
    EXPECT_EQ(m.tvMenuKeyText(), "");
    EXPECT_EQ(m.tvMenuBindingText(1), "");
    EXPECT_FALSE(m.proPortFor(""));
}

TEST(InputManager, TheMousePortsKind)
{
    cx::Config config;
    cx::InputManager m;
    // Init works with a data folder that does not exist; these tests need no files from it.
    m.init(config, "/nonexistent-corvane-dir/");
    struct Case {
        DevKind port1, port2;
        const char *preference;
        DevKind kind;
    };
    // For "-1" the rows expect Rotary from port 1, and MouseSt when only port 2 has it. "1" picks
    // port 2's LightGun over port 1's Rotary. "0" with Analog and MouseAmiga still gives
    // MouseAmiga. TeamTap with PadPro gives Pad.
    const Case cases[] = {
        {DevKind::Pad, DevKind::Pad, "-1", DevKind::Pad},
        {DevKind::Pad, DevKind::MouseSt, "-1", DevKind::MouseSt},
        {DevKind::Rotary, DevKind::LightGun, "-1", DevKind::Rotary},
        {DevKind::Rotary, DevKind::LightGun, "1", DevKind::LightGun},
        {DevKind::Analog, DevKind::MouseAmiga, "0", DevKind::MouseAmiga},
        {DevKind::TeamTap, DevKind::PadPro, "1", DevKind::Pad},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string((int)c.port1) + "/" + std::to_string((int)c.port2) + " prefer " + c.preference);
        config.set("input.dev.mouse_port", c.preference);
        // The preference is read when profiles are resolved, so the new config value takes effect
        // only after reresolve.
        m.reresolve();
        m.setPortKinds(c.port1, c.port2);
        EXPECT_EQ(m.mousePortKind(), c.kind);
    }
}
