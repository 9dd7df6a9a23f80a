// What a finished capture stores: a control's list in a binding layer
// (replaced, appended, as a hold binding), saved and resolved at once, and a
// pad model's navigation bindings with their swaps, refusals and resets.
// Keyboard layers need no pads; pad layers and navigation use SDL's virtual
// gamepads.
#include "input/input.h"

#include "host/config.h"
#include "tests/frontend/input/input_test_events.h"
#include "tests/frontend/input/virtual_pads_fixture.h"
#include "tests/support/temp_dir.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using cx::Binding;
using cx::Ctl;
using cx::DeviceClass;
using cx::LayerId;
using cx::tv::Intent;

// Builds the expected binding for comparisons against the store and the resolved profile. A plain
// key or button needs only kind and code, because dir defaults to 0 and hold to false.
Binding storeTestBinding(Binding::Kind kind, int code, int dir = 0, bool hold = false)
{
    Binding b;
    b.kind = kind;
    b.code = code;
    b.dir = dir;
    b.hold = hold;
    return b;
}

// The raw config key for one control on one layer: the store's prefix for the layer followed by
// the control's id. Tests use it to set, erase and read the stored text directly.
std::string storeTestKey(const LayerId &layer, Ctl ctl)
{
    return cx::BindingStore::prefix(layer) + cx::ctlId(ctl);
}

const LayerId kStoreTestKeyboard{std::string(), DeviceClass::Keyboard, std::string()};

// Each test gets its own temporary folder with the settings file inside it. Toasts are collected
// in notices, so a test can check how many were shown and what they said.
class CaptureStoreKeyboard : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        config.path = Path("config.ini");
        // Hooked before init, so a notice raised at any point after setup is recorded.
        input.toast = [this](const std::string &text) { notices.push_back(text); };
        input.init(config, dir + "/");
    }

    // Captures one key for the control as a key press would.
    void CaptureKey(const LayerId &layer, Ctl ctl, bool append, bool hold, int scancode)
    {
        input.beginCapture(layer, ctl, append, hold);
        // Stops the helper when no capture began, so the key-down below is never judged as a
        // capture.
        ASSERT_TRUE(input.capturingBinding());
        // The key is consumed, and a single key ends the capture.
        EXPECT_TRUE(input.handleEvent(inputTestKeyDown(scancode)));
        EXPECT_FALSE(input.capturingBinding());
    }

    cx::Config config;
    cx::InputManager input;
    std::vector<std::string> notices;
};

}  // namespace

TEST_F(CaptureStoreKeyboard, ReplaceAppendAndHoldOnALayer)
{
    // The built-in keyboard list for A. An append onto a control that the layer leaves undefined
    // is expected to start from this list.
    const std::vector<Binding> builtinA =
        cx::Profile::builtin(DeviceClass::Keyboard, cx::PadCaps{true}, false).bindings[(size_t)Ctl::A];
    // The two built-in append cases need at least one built-in binding.
    ASSERT_FALSE(builtinA.empty());
    // Appending this binding again must leave the built-in list unchanged, with no duplicate.
    const Binding builtinFirst = builtinA.front();
    struct Case {
        const char *name;
        const char *stored; // the layer's value before, nullptr for none
        bool append;
        bool hold;
        int scancode;
        std::vector<Binding> want;
    };
    // Built-in list plus key 30: what appending key 30 gives when the layer does not define A.
    std::vector<Binding> builtinPlus = builtinA;
    builtinPlus.push_back(storeTestBinding(Binding::Key, 30));
    // Worked cases. "k4,k10" with key 10 appended stays two keys. "none" is an explicit empty
    // list, so an append gives only key 10 and not the built-in list. A hold on key 4 appended to
    // "k4" adds a second entry, because the hold flag makes it a different binding.
    const Case cases[] = {
        {"replace", "k4,k5", false, false, 10, {storeTestBinding(Binding::Key, 10)}},
        {"replace an undefined control", nullptr, false, false, 10, {storeTestBinding(Binding::Key, 10)}},
        {"append", "k4", true, false, 10, {storeTestBinding(Binding::Key, 4), storeTestBinding(Binding::Key, 10)}},
        {"append one already there", "k4,k10", true, false, 10,
         {storeTestBinding(Binding::Key, 4), storeTestBinding(Binding::Key, 10)}},
        {"append onto the built-in list", nullptr, true, false, 30, builtinPlus},
        {"append the built-in binding itself", nullptr, true, false, builtinFirst.code, builtinA},
        {"append onto an unbound control", "none", true, false, 10, {storeTestBinding(Binding::Key, 10)}},
        {"hold", nullptr, false, true, 10, {storeTestBinding(Binding::Key, 10, 0, true)}},
        {"append a hold", "k4", true, true, 4,
         {storeTestBinding(Binding::Key, 4), storeTestBinding(Binding::Key, 4, 0, true)}},
    };
    const std::string key = storeTestKey(kStoreTestKeyboard, Ctl::A);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one manager, so each one first sets or erases the raw value.
        if (c.stored)
            config.set(key, c.stored);
        else
            config.erase(key);
        // Rebuilds the store and profile from the value just written, so each capture starts from
        // that case's layer.
        input.reresolve();
        CaptureKey(kStoreTestKeyboard, Ctl::A, c.append, c.hold, c.scancode);
        // Even the replace of an undefined control writes the key.
        EXPECT_TRUE(config.has(key)) << "the layer now defines the control";
        EXPECT_EQ(input.store->get(kStoreTestKeyboard, Ctl::A), c.want);
        EXPECT_EQ(input.keyboardProfile.bindings[(size_t)Ctl::A], c.want) << "resolved at once";
        EXPECT_FALSE(config.dirty) << "saved at once";
        // A fresh Config read from the file matches memory, which proves the capture wrote to disk
        // and not only to memory.
        cx::Config onDisk;
        onDisk.load(config.path);
        EXPECT_EQ(onDisk.get(key), config.get(key));
    }
    // No case raised a toast, so every save succeeded.
    EXPECT_TRUE(notices.empty());
}

TEST_F(CaptureStoreKeyboard, AppendingToAGameLayerCopiesTheGlobalList)
{
    // The global keyboard layer binds Pause to key 20.
    config.set(storeTestKey(kStoreTestKeyboard, Ctl::Pause), "k20");
    // Content id and game layer use the same string, so the capture below targets the running
    // content's own layer.
    input.setContent("crc32-0badf00d");
    const LayerId game{"crc32-0badf00d", DeviceClass::Keyboard, std::string()};
    // Append with key 21: the game layer starts from the global list (key 20) and adds 21.
    CaptureKey(game, Ctl::Pause, true, false, 21);
    EXPECT_EQ(input.store->get(game, Ctl::Pause),
              (std::vector<Binding>{storeTestBinding(Binding::Key, 20), storeTestBinding(Binding::Key, 21)}));
    EXPECT_EQ(config.get(storeTestKey(kStoreTestKeyboard, Ctl::Pause)), "k20") << "the global layer keeps its own";
}

TEST_F(CaptureStoreKeyboard, NoControlOrNoStoreStoresNothing)
{
    // Snapshot of every entry, compared after the out-of-range captures.
    const std::map<std::string, std::string> before = config.entries;
    // kCtlCount is one past the last control. The key is still consumed and ends the capture, but
    // nothing is stored.
    CaptureKey(kStoreTestKeyboard, (Ctl)cx::kCtlCount, false, false, 10);
    // A value far out of range behaves the same, in append mode too.
    CaptureKey(kStoreTestKeyboard, (Ctl)200, true, false, 10);
    EXPECT_EQ(config.entries, before);

    cx::InputManager bare; // never initialised: no store, no settings
    bare.beginCapture(kStoreTestKeyboard, Ctl::A, false, false);
    // Without a store, the key is still consumed and ends the capture, but the profile stays
    // empty.
    EXPECT_TRUE(bare.handleEvent(inputTestKeyDown(10)));
    EXPECT_FALSE(bare.capturingBinding());
    EXPECT_TRUE(bare.keyboardProfile.bindings[(size_t)Ctl::A].empty());
    // With no store, no navigation edit is recorded.
    bare.applyNavBinding("030000005e040000ea02000000007801", Intent::Confirm, storeTestBinding(Binding::Button, 1));
    EXPECT_FALSE(bare.lastNavEdit.valid);
    // saveSettings reports failure when nothing was initialised.
    EXPECT_FALSE(bare.saveSettings());
}

TEST_F(CaptureStoreKeyboard, EscapeCancelsAndStartCaptureKeepsTheTarget)
{
    // B starts bound to key 4, so a replace is visible below.
    config.set(storeTestKey(kStoreTestKeyboard, Ctl::B), "k4");
    input.reresolve();
    const std::map<std::string, std::string> before = config.entries;
    input.beginCapture(kStoreTestKeyboard, Ctl::B, false, false);
    // Escape is consumed and ends the capture without touching any entry.
    EXPECT_TRUE(input.handleEvent(inputTestKeyDown(SDL_SCANCODE_ESCAPE)));
    EXPECT_FALSE(input.capturingBinding());
    EXPECT_EQ(config.entries, before);

    // Restarts a capture for the keyboard class with the target kept from the cancelled one. Key 9
    // therefore replaces B's list on the global layer.
    input.startCapture(DeviceClass::Keyboard);
    EXPECT_TRUE(input.handleEvent(inputTestKeyDown(9)));
    EXPECT_EQ(input.store->get(kStoreTestKeyboard, Ctl::B), std::vector<Binding>{storeTestBinding(Binding::Key, 9)});
}

TEST_F(CaptureStoreKeyboard, AFailedSaveKeepsTheChangeAndSaysSoOnce)
{
    // A folder that does not exist: the write fails whoever runs the test.
    config.path = Path("missing/config.ini");
    // Both captures fail to save. The second failure must not raise a second notice.
    CaptureKey(kStoreTestKeyboard, Ctl::A, false, false, 10);
    CaptureKey(kStoreTestKeyboard, Ctl::B, false, false, 11);
    ASSERT_EQ(notices.size(), 1u);
    // The exact text is shown to the user.
    EXPECT_EQ(notices[0], "Settings could not be saved; this change lasts until Corvane closes");
    // The unsaved change stays pending in memory.
    EXPECT_TRUE(config.dirty) << "still to be written";
    EXPECT_EQ(input.keyboardProfile.bindings[(size_t)Ctl::A],
              std::vector<Binding>{storeTestBinding(Binding::Key, 10)})
        << "the binding acts for the rest of the run";
    EXPECT_EQ(input.keyboardProfile.bindings[(size_t)Ctl::B],
              std::vector<Binding>{storeTestBinding(Binding::Key, 11)});
}

namespace {

// Pad tests attach SDL virtual gamepads before Init, so SetUp only sets the settings path and the
// toast hook.
class CaptureStorePads : public InputVirtualPadsTest
{
protected:
    void SetUp() override
    {
        InputVirtualPadsTest::SetUp();
        // When the base setup skipped the test, nothing else is prepared.
        if (IsSkipped())
            return;
        config.path = Path("config.ini");
        input.toast = [this](const std::string &text) { notices.push_back(text); };
    }

    std::vector<std::string> notices;
};

}  // namespace

TEST_F(CaptureStorePads, PadLayersTakeButtonsAndAxesFromTheirRestingPlace)
{
    const SDL_JoystickID id = AttachXbox("Corvane Capture Pad");
    // Init runs after the pad is attached; openPad then builds its profile and navigation.
    Init();
    input.openPad(id);
    ASSERT_NE(PadOf(id), nullptr);
    const std::string guid = GuidOf(id);
    // A pad layer with empty content, keyed by this device's GUID.
    const LayerId layer{std::string(), DeviceClass::Pad, guid};

    // A hold on a button keeps the flag; on an axis it never does.
    input.beginCapture(layer, Ctl::TvMenu, false, true);
    EXPECT_TRUE(input.handleEvent(inputTestButtonDown(id, SDL_GAMEPAD_BUTTON_NORTH)));
    EXPECT_EQ(PadOf(id)->profile.bindings[(size_t)Ctl::TvMenu],
              std::vector<Binding>{storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_NORTH, 0, true)});

    // The trigger rests half pressed when the capture starts.
    SDL_Joystick *joy = SDL_GetJoystickFromID(id);
    ASSERT_NE(joy, nullptr);
    // Sets the trigger to 30000 and updates, so the capture started below reads it as the
    // trigger's resting value.
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joy, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 30000));
    SDL_UpdateJoysticks();
    const int16_t resting = SDL_GetGamepadAxis(PadOf(id)->handle, SDL_GAMEPAD_AXIS_LEFT_TRIGGER);
    // The rest lies within kTriggerTravel of full travel, so moving the trigger to 32767 is too
    // small a move to bind.
    ASSERT_GT(resting, 32767 - cx::BindCapture::kTriggerTravel) << "the trigger rests well pressed";
    input.beginCapture(layer, Ctl::C, false, true);
    EXPECT_TRUE(input.handleEvent(inputTestAxis(id, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 32767)))
        << "a small move is swallowed";
    // Too small a move as well: the event is consumed and the capture goes on.
    EXPECT_TRUE(input.handleEvent(inputTestAxis(id, SDL_GAMEPAD_AXIS_LEFTX, 5000)));
    EXPECT_TRUE(input.capturingBinding());
    // A large move from rest binds the stick in the negative direction, without the requested
    // hold.
    EXPECT_TRUE(input.handleEvent(inputTestAxis(id, SDL_GAMEPAD_AXIS_LEFTX, -25000)));
    EXPECT_FALSE(input.capturingBinding());
    EXPECT_EQ(PadOf(id)->profile.bindings[(size_t)Ctl::C],
              std::vector<Binding>{storeTestBinding(Binding::Axis, SDL_GAMEPAD_AXIS_LEFTX, -1)});
    // Baselines were recorded for every gamepad axis.
    EXPECT_EQ(input.capture.baselines.size(), (size_t)SDL_GAMEPAD_AXIS_COUNT);
    EXPECT_TRUE(notices.empty());
}

TEST_F(CaptureStorePads, AppendingResolvesWithThePadsShareButtonAndProPort)
{
    // Attached with false. The expectation below treats this pad as having no Share button.
    const SDL_JoystickID id = AttachXbox("Corvane Plain Pad", false);
    Init();
    input.openPad(id);
    ASSERT_NE(PadOf(id), nullptr);
    const std::string guid = GuidOf(id);
    const LayerId layer{std::string(), DeviceClass::Pad, guid};
    const Binding west = storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_WEST);

    // Without a Share button the TV-menu hold is on Guide.
    input.beginCapture(layer, Ctl::TvMenu, true, false);
    ASSERT_TRUE(input.handleEvent(inputTestButtonDown(id, SDL_GAMEPAD_BUTTON_WEST)));
    const std::vector<Binding> tv = input.store->get(layer, Ctl::TvMenu);
    ASSERT_GE(tv.size(), 2u);
    EXPECT_EQ(tv.front(), storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_GUIDE, 0, true));
    EXPECT_EQ(tv.back(), west);

    // Keypad 0 is the north button, except on a Pro Controller port.
    input.beginCapture(layer, Ctl::K0, true, false);
    ASSERT_TRUE(input.handleEvent(inputTestButtonDown(id, SDL_GAMEPAD_BUTTON_WEST)));
    EXPECT_EQ(input.store->get(layer, Ctl::K0),
              (std::vector<Binding>{storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_NORTH), west}));

    // First port is a Pro Controller. Routing pad slot 0 to port 0 makes proPortFor report true
    // for this pad.
    input.setPortKinds(cx::DevKind::PadPro, cx::DevKind::Pad);
    input.routes.pad[0] = 0;
    ASSERT_TRUE(input.proPortFor(guid));
    // Under the Pro profile K1 has no binding, so the append leaves West alone.
    input.beginCapture(layer, Ctl::K1, true, false);
    ASSERT_TRUE(input.handleEvent(inputTestButtonDown(id, SDL_GAMEPAD_BUTTON_WEST)));
    EXPECT_EQ(input.store->get(layer, Ctl::K1), std::vector<Binding>{west}) << "the Pro profile leaves it unbound";
}

TEST_F(CaptureStorePads, NavigationBindingsSwapRefuseAndReset)
{
    const SDL_JoystickID id = AttachXbox("Corvane Nav Pad");
    Init();
    input.openPad(id);
    ASSERT_NE(PadOf(id), nullptr);
    const std::string guid = GuidOf(id);
    // The defaults of the pad's navigation family, used to check the swap and the reset.
    const cx::NavProfile defaults = cx::familyNavProfile(PadOf(id)->navigation.family);
    const Binding confirmDefault = defaults.binding(Intent::Confirm);
    const Binding backDefault = defaults.binding(Intent::Back);
    // A swap is only visible when confirm and back differ.
    ASSERT_NE(confirmDefault, backDefault);

    // A swap: confirm takes back's button, back gets confirm's.
    input.beginNavCapture(guid, Intent::Confirm);
    // Starting a navigation capture clears the last edit record.
    EXPECT_FALSE(input.lastNavEdit.valid);
    // No control is captured while navigation is.
    EXPECT_EQ(input.captureCtl, (Ctl)cx::kCtlCount);
    // Pressing back's default button for Confirm makes the two intents swap.
    ASSERT_TRUE(input.handleEvent(inputTestButtonDown(id, backDefault.code)));
    EXPECT_TRUE(input.lastNavEdit.valid);
    EXPECT_EQ(input.lastNavEdit.guid, guid);
    EXPECT_EQ(input.lastNavEdit.intent, Intent::Confirm);
    // This test reads result 1 as a swap and 2 as a refusal.
    EXPECT_EQ(input.lastNavEdit.result, 1);
    EXPECT_EQ(input.lastNavEdit.swappedWith, Intent::Back);
    EXPECT_EQ(input.lastNavEdit.binding, backDefault);
    EXPECT_EQ(PadOf(id)->navigation.binding(Intent::Confirm), backDefault);
    EXPECT_EQ(PadOf(id)->navigation.binding(Intent::Back), confirmDefault);
    EXPECT_FALSE(config.dirty) << "saved";

    // The game's help and TV-menu buttons, and what cannot navigate, are refused.
    const std::map<std::string, std::string> before = config.entries;
    struct Refused {
        const char *name;
        Intent intent;
        Binding binding;
    };
    // Refused: help, TV-menu, d-pad and stick inputs, a negative trigger, and the intents Up,
    // LongConfirm and None.
    const Refused refused[] = {
        {"help button", Intent::Favorite, storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_TOUCHPAD)},
        {"tv-menu paddle", Intent::Favorite, storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1)},
        {"d-pad", Intent::Favorite, storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_DPAD_UP)},
        {"stick", Intent::Favorite, storeTestBinding(Binding::Axis, SDL_GAMEPAD_AXIS_LEFTX, 1)},
        {"negative trigger", Intent::Favorite, storeTestBinding(Binding::Axis, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -1)},
        {"intent up", Intent::Up, storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_WEST)},
        {"intent 15", Intent::LongConfirm, storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_WEST)},
        {"intent 0", Intent::None, storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_WEST)},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        // Clearing the record first proves that each refusal writes its own record.
        input.lastNavEdit = {};
        input.applyNavBinding(guid, r.intent, r.binding);
        EXPECT_TRUE(input.lastNavEdit.valid);
        EXPECT_EQ(input.lastNavEdit.result, 2);
        EXPECT_EQ(input.lastNavEdit.swappedWith, Intent::None);
        EXPECT_EQ(config.entries, before);
    }

    // An unknown or empty GUID changes nothing, not even the record.
    input.lastNavEdit = {};
    input.applyNavBinding("00000000000000000000000000000000", Intent::Confirm, confirmDefault);
    input.applyNavBinding("", Intent::Confirm, confirmDefault);
    input.resetNavBinding("00000000000000000000000000000000", Intent::Confirm);
    EXPECT_FALSE(input.lastNavEdit.valid);
    EXPECT_EQ(config.entries, before);

    // Up is no remappable intent: resetting it does nothing.
    input.resetNavBinding(guid, Intent::Up);
    EXPECT_FALSE(input.lastNavEdit.valid);
    // Confirm goes back to its default, and back with it.
    input.resetNavBinding(guid, Intent::Confirm);
    EXPECT_TRUE(input.lastNavEdit.valid);
    EXPECT_NE(input.lastNavEdit.result, 2);
    EXPECT_EQ(PadOf(id)->navigation.binding(Intent::Confirm), confirmDefault);
    EXPECT_EQ(PadOf(id)->navigation.binding(Intent::Back), backDefault);

    // A navigation capture cancelled by Escape keeps the record it cleared.
    input.beginNavCapture(guid, Intent::Favorite);
    EXPECT_TRUE(input.handleEvent(inputTestKeyDown(SDL_SCANCODE_ESCAPE)));
    EXPECT_FALSE(input.lastNavEdit.valid);
    // Escape ends the capture but keeps the navigation target set.
    EXPECT_TRUE(input.navCapture);
    // bindNavCaptured uses the stored target.
    input.bindNavCaptured(storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_WEST));
    EXPECT_EQ(input.lastNavEdit.intent, Intent::Favorite);
    EXPECT_NE(input.lastNavEdit.result, 2);
    EXPECT_EQ(PadOf(id)->navigation.binding(Intent::Favorite),
              storeTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_WEST));
}
