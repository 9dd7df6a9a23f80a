// The input manager's per-frame poll with the keyboard, modifiers and
// pointer staged behind its seams (a pushed event changes none of SDL's
// states): what reaches the core from the keyboard, chords, captures and the
// in-game menu, the keypad overlay's taps by emulated frames, holds that
// keep raw keys back, the mouse's motion and the swallowed click, and the
// gamepads through SDL's virtual pads.
#include "input/input.h"

#include "host/config.h"
#include "tests/frontend/input/virtual_pads_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using cx::Ctl;
using cx::DevKind;

// Keyboard array the poll reads in place of SDL's, indexed by scancode: a test presses a key by
// setting its entry true before calling poll.
bool g_pollTestKeys[SDL_SCANCODE_COUNT] = {};
// Set true to make pollTestKeyboard return null while still reporting a count; this is the "no
// keyboard state" case of the chord test.
bool g_pollTestKeyboardNull = false;
// Modifier mask the poll sees; the chord cases put control, alt, GUI, shift or caps lock here.
SDL_Keymod g_pollTestMods = SDL_KMOD_NONE;
SDL_MouseButtonFlags g_pollTestButtons = 0;
// Pointer position, x then y, that pollTestMouse writes out; the light-gun test puts it at the
// centre of a 100 by 100 picture.
float g_pollTestPointer[2] = {0.0f, 0.0f};

// Has the shape of SDL_GetKeyboardState, so it can be assigned to the manager's keyboardState
// seam; the count is written even when the array is withheld.
const bool *pollTestKeyboard(int *count)
{
    if (count)
        *count = SDL_SCANCODE_COUNT;
    return g_pollTestKeyboardNull ? nullptr : g_pollTestKeys;
}

SDL_Keymod pollTestMods()
{
    return g_pollTestMods;
}

// Writes through both pointers unconditionally, so the poll has to pass real x and y addresses.
SDL_MouseButtonFlags pollTestMouse(float *x, float *y)
{
    *x = g_pollTestPointer[0];
    *y = g_pollTestPointer[1];
    return g_pollTestButtons;
}

// Puts every staged global back to released, unmodified and at the origin. The globals outlive a
// single test, so both fixtures call this on set-up and tear-down, and the loops call it between
// cases.
void pollTestStageReset()
{
    for (bool &k : g_pollTestKeys)
        k = false;
    g_pollTestKeyboardNull = false;
    g_pollTestMods = SDL_KMOD_NONE;
    g_pollTestButtons = 0;
    g_pollTestPointer[0] = g_pollTestPointer[1] = 0.0f;
}

// Points the manager's three state seams at the staged functions; both fixtures do this after
// init, so each poll reads the globals rather than SDL's own state.
void pollTestWire(cx::InputManager &input)
{
    input.keyboardState = pollTestKeyboard;
    input.modState = pollTestMods;
    input.mouseState = pollTestMouse;
}

// Builds the expected joypad bit from CoreInput::padId, so the checks follow the core's numbering;
// A gives 0x100, matching the literal in the first test.
uint32_t pollTestBit(Ctl c)
{
    return 1u << cx::CoreInput::padId(c);
}

class InputPoll : public testing::Test
{
protected:
    void SetUp() override
    {
        pollTestStageReset();
        // A default Config and a directory that does not exist, so the keys each case presses map
        // through the defaults, X for instance to A.
        input.init(config, "/nonexistent-corvane-dir/");
        pollTestWire(input);
    }
    // Resetting again here keeps keys staged by a failing test from reaching the next test that
    // shares these globals.
    void TearDown() override { pollTestStageReset(); }

    cx::Config config;
    cx::InputManager input;
};

}  // namespace

TEST_F(InputPoll, HeldKeysPlayPlayerOneAndTypeThroughAsRawKeys)
{
    struct Case {
        SDL_Scancode key;
        uint32_t mask;
        unsigned retro;
    };
    // Each key sets one libretro joypad bit (0x100 is bit 8, 0x1 bit 0, 0x10 bit 4) and also types
    // its libretro key code, 273 being libretro's code for Up.
    const Case cases[] = {
        {SDL_SCANCODE_X, 0x100, 'x'},
        {SDL_SCANCODE_Z, 0x1, 'z'},
        {SDL_SCANCODE_UP, 0x10, 273},
    };
    // The manager is not reset between cases; each case ends with its key released and polled, so
    // the next starts from an empty frame.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        pollTestStageReset();
        g_pollTestKeys[c.key] = true;
        // The first argument lets the game have the keyboard; the second is how many emulated
        // frames passed since the last poll.
        input.poll(true, 1);
        EXPECT_EQ(input.coreInput.joypad[0], c.mask);
        // Only Player 1 is driven by the keyboard here, so Player 2's mask stays zero.
        EXPECT_EQ(input.coreInput.joypad[1], 0u);
        EXPECT_EQ(input.coreInput.keyboard[c.retro], 1);
        g_pollTestKeys[c.key] = false;
        input.poll(true, 1);
        EXPECT_EQ(input.coreInput.joypad[0], 0u);
        EXPECT_EQ(input.coreInput.keyboard[c.retro], 0);
    }
}

TEST_F(InputPoll, ChordsAndAKeyboardTheGameMayNotHaveGiveNothing)
{
    struct Case {
        const char *name;
        SDL_Keymod mods;
        bool allow;
        bool nullState;
        bool reaches;
    };
    // Shift and Caps Lock leave X playing. Ctrl, Alt or GUI turn it into a chord that reaches
    // neither the joypad nor the raw keyboard. A frame where the interface holds the keyboard, or
    // where SDL reports no keyboard array, gives nothing either.
    const Case cases[] = {
        {"plain", SDL_KMOD_NONE, true, false, true},
        {"shift", SDL_KMOD_LSHIFT, true, false, true},
        {"caps lock", SDL_KMOD_CAPS, true, false, true},
        {"left ctrl", SDL_KMOD_LCTRL, true, false, false},
        {"right alt", SDL_KMOD_RALT, true, false, false},
        {"gui", SDL_KMOD_LGUI, true, false, false},
        {"interface has the keyboard", SDL_KMOD_NONE, false, false, false},
        {"no keyboard state", SDL_KMOD_NONE, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pollTestStageReset();
        g_pollTestKeys[SDL_SCANCODE_X] = true;
        g_pollTestMods = c.mods;
        g_pollTestKeyboardNull = c.nullState;
        input.poll(c.allow, 1);
        // Equality with A's bit rather than a non-zero test also catches any extra bit set
        // alongside it.
        EXPECT_EQ(input.coreInput.joypad[0] == pollTestBit(Ctl::A), c.reaches);
        EXPECT_EQ(input.coreInput.keyboard['x'] != 0, c.reaches);
    }
}

TEST_F(InputPoll, ACaptureOrTheInGameMenuGivesAnEmptyFrame)
{
    g_pollTestKeys[SDL_SCANCODE_X] = true;
    input.relMotion[0] = 4.0f;
    // A binding capture empties the frame but leaves the pending relative motion untouched, per
    // the check below.
    input.capture.active = true;
    input.poll(true, 1);
    EXPECT_EQ(input.coreInput.joypad[0], 0u);
    EXPECT_EQ(input.coreInput.keyboard['x'], 0);
    EXPECT_FLOAT_EQ(input.relMotion[0], 4.0f); // left for after the capture

    input.capture.active = false;
    // The in-game menu empties the frame too, and unlike a capture it discards the pending motion:
    // relMotion reads zero afterwards.
    input.suspended = true;
    input.poll(true, 1);
    EXPECT_EQ(input.coreInput.joypad[0], 0u);
    EXPECT_FLOAT_EQ(input.relMotion[0], 0.0f);

    // X is still staged, so A returns on the first poll after the menu closes; neither state
    // latches.
    input.suspended = false;
    input.poll(true, 1);
    EXPECT_EQ(input.coreInput.joypad[0], pollTestBit(Ctl::A));
}

TEST_F(InputPoll, KeypadTapsAdvanceByEmulatedFramesAndGoToTheOverlaysPlayer)
{
    // Runs once per overlay player to show the tap lands on that player's keypad key and never on
    // the other player's.
    for (int player = 0; player < 2; player++) {
        SCOPED_TRACE(player);
        // A fresh overlay for each pass, so the previous player's finished tap cannot carry over.
        input.keypadOverlay = cx::KeypadOverlay();
        input.keypadOverlay.player = player;
        input.keypadOverlay.tap(Ctl::K5);
        const unsigned key = cx::CoreInput::keypadKey((unsigned)player, Ctl::K5);
        const unsigned other = cx::CoreInput::keypadKey(1u - (unsigned)player, Ctl::K5);
        // No emulated frame passed: the tap has not started, yet the frame is routed.
        g_pollTestKeys[SDL_SCANCODE_X] = true;
        input.poll(true, 0);
        EXPECT_EQ(input.coreInput.keyboard[key], 0);
        // The keyboard's A still reaches Player 1 on a zero-frame poll; only the overlay waits for
        // emulated frames.
        EXPECT_EQ(input.coreInput.joypad[0], pollTestBit(Ctl::A));
        // After one emulated frame the tap is down on this player's key, and the other player's
        // same key stays up.
        input.poll(true, 1);
        EXPECT_EQ(input.coreInput.keyboard[key], 1);
        EXPECT_EQ(input.coreInput.keyboard[other], 0);
        // The whole hold passes in one poll of many frames.
        input.poll(true, cx::KeypadOverlay::kHoldFrames);
        EXPECT_EQ(input.coreInput.keyboard[key], 0);
        // Releasing X leaves the second pass with the same staging as the first.
        g_pollTestKeys[SDL_SCANCODE_X] = false;
    }
}

// F5 types through as a raw key until a hold input bound to it is pressed; from then on the held
// key is kept back from the core as well.
TEST_F(InputPoll, AHeldHoldKeyIsKeptFromTheGameAsARawKeyToo)
{
    cx::Binding f5;
    f5.kind = cx::Binding::Key;
    f5.code = SDL_SCANCODE_F5;
    // The hold list takes the binding with hold set, while press and withholds are called with the
    // plain binding.
    cx::Binding f5Hold = f5;
    f5Hold.hold = true;
    g_pollTestKeys[SDL_SCANCODE_F5] = true;
    input.poll(true, 1);
    const unsigned retroF5 = cx::InputManager::retroKey(SDL_SCANCODE_F5);
    // A zero result would point both checks at entry 0 rather than F5's key, so the test stops
    // there.
    ASSERT_NE(retroF5, 0u);
    EXPECT_EQ(input.coreInput.keyboard[retroF5], 1);

    input.holds.setHoldInputs(0, {f5Hold});
    // Pressing on slot 0 starts the hold; the assertion confirms F5 is withheld before the poll
    // result is checked.
    input.holds.press(0, f5, 1000);
    ASSERT_TRUE(input.holds.withholds(0, f5));
    input.poll(true, 1);
    EXPECT_EQ(input.coreInput.keyboard[retroF5], 0);
}

TEST_F(InputPoll, TheCapturedMouseMovesItsPortAndTheTakingClickIsSwallowed)
{
    // Port 0 takes a mouse and port 1 a pad, so motion and buttons are read from ports[0].
    input.setPortKinds(DevKind::MouseSt, DevKind::Pad);
    input.relativeMode = true;
    input.relMotion[0] = 3.0f;
    input.relMotion[1] = -2.0f;
    // The flag marks the click that captured the mouse; the left button is staged as still held on
    // this poll.
    input.swallowClick = true;
    g_pollTestButtons = SDL_BUTTON_LMASK;
    input.poll(true, 1);
    // The float motion of 3 and -2 arrives as whole counts on port 0, and relMotion is then
    // zeroed, so the same motion is not sent twice.
    EXPECT_EQ(input.coreInput.ports[0].mouseX, 3);
    EXPECT_EQ(input.coreInput.ports[0].mouseY, -2);
    EXPECT_EQ(input.coreInput.ports[0].mouseButtons, 0u); // the click that took the mouse
    EXPECT_FLOAT_EQ(input.relMotion[0], 0.0f);
    // Still set while the button is down; it only clears on a poll that sees the button released.
    EXPECT_TRUE(input.swallowClick);

    g_pollTestButtons = 0;
    input.poll(true, 1);
    EXPECT_FALSE(input.swallowClick);
    // The motion was consumed by the previous poll, so with nothing new the port reports zero.
    EXPECT_EQ(input.coreInput.ports[0].mouseX, 0);

    g_pollTestButtons = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    input.poll(true, 1);
    // Left and right together read 3, each button taking its own bit.
    EXPECT_EQ(input.coreInput.ports[0].mouseButtons, 3u);
}

TEST_F(InputPoll, AnUncapturedPointerAimsOnlyOverAFocusedWindowTheInterfaceLeavesAlone)
{
    // Port 0 holds a light gun. The pointer sits at 50,50, inside the picture rectangle however
    // its last two fields are read, with the left button down.
    input.setPortKinds(DevKind::LightGun, DevKind::Pad);
    input.pictureRect = cx::PicRect{0.0f, 0.0f, 100.0f, 100.0f};
    g_pollTestPointer[0] = 50.0f;
    g_pollTestPointer[1] = 50.0f;
    g_pollTestButtons = SDL_BUTTON_LMASK;
    struct Case {
        const char *name;
        bool focused;
        bool inWindow;
        bool uiMouse;
        bool aims;
    };
    // Only a focused window with the pointer inside and the interface not wanting the mouse aims;
    // every other case reports the gun offscreen with no buttons.
    const Case cases[] = {
        {"focused over the picture", true, true, false, true},
        {"no focus", false, true, false, false},
        {"outside", true, false, false, false},
        {"over the interface", true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        input.windowFocused = c.focused;
        input.mouseInWindow = c.inWindow;
        input.uiWantsMouse = c.uiMouse;
        input.router.reset();
        input.poll(true, 1);
        EXPECT_EQ(!input.coreInput.ports[0].gunOffscreen, c.aims);
        // Aiming with the left button down gives gun button value 1; not aiming gives 0 even
        // though the button is staged.
        EXPECT_EQ(input.coreInput.ports[0].gunButtons, c.aims ? 1u : 0u);
    }
}

namespace {

class InputPollPads : public InputVirtualPadsTest
{
protected:
    // If the base set-up skipped the test, staging is left alone; TearDown still resets it and
    // hands on to the base.
    void SetUp() override
    {
        InputVirtualPadsTest::SetUp();
        if (IsSkipped())
            return;
        pollTestStageReset();
        // Wired after the base set-up, so these polls read the staged keyboard while the pads come
        // from SDL.
        pollTestWire(input);
    }
    void TearDown() override
    {
        pollTestStageReset();
        InputVirtualPadsTest::TearDown();
    }

    // Virtual buttons and axes are set on the joystick, so this gets the joystick out of an open
    // gamepad by its index in openPads.
    SDL_Joystick *JoyOf(size_t index) { return SDL_GetGamepadJoystick(input.openPads[index].handle); }
};

}  // namespace

TEST_F(InputPollPads, PadsPlayTheirSlotsAndAChordLeavesThemAlone)
{
    AttachXbox("Corvane Poll Pad 1");
    AttachXbox("Corvane Poll Pad 2");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 2u);
    // Pad 0 presses East and pad 1 South; the expectations below read these as 0x100 and 0x1.
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(JoyOf(0), SDL_GAMEPAD_BUTTON_EAST, true));
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(JoyOf(1), SDL_GAMEPAD_BUTTON_SOUTH, true));
    // Virtual joystick changes become visible to gamepad reads only after this update.
    SDL_UpdateGamepads();
    g_pollTestKeys[SDL_SCANCODE_UP] = true;
    // Ctrl+Up is a chord, so the keyboard contributes nothing and each mask holds only its pad's
    // button.
    g_pollTestMods = SDL_KMOD_LCTRL;
    input.poll(true, 1);
    EXPECT_EQ(input.coreInput.joypad[0], 0x100u);
    EXPECT_EQ(input.coreInput.joypad[1], 0x1u);
    // Each pad is routed to its own slot: pad 0 to Player 1, pad 1 to Player 2.
    EXPECT_EQ(input.routes.pad[0], 0);
    EXPECT_EQ(input.routes.pad[1], 1);
}

TEST_F(InputPollPads, TheStickIsNoDpadForThePadOnAnAnalogPort)
{
    AttachXbox("Corvane Poll Stick Pad");
    Init();
    input.setPadFilter(-1);
    ASSERT_EQ(input.openPads.size(), 1u);
    // -20000 of SDL's -32768..32767 axis range, well left of centre.
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(JoyOf(0), SDL_GAMEPAD_AXIS_LEFTX, -20000));
    SDL_UpdateGamepads();
    struct Case {
        DevKind kind;
        bool dpad;
    };
    // Only the Pad and TeamTap kinds let the stick act as the D-pad. The other kinds turn
    // stickDpad off in both of the pad's profiles, and the stick no longer sets Left.
    const Case cases[] = {
        {DevKind::Pad, true},     {DevKind::TeamTap, true}, {DevKind::Analog, false},
        {DevKind::Driving, false}, {DevKind::Paddle, false}, {DevKind::SixD, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.kind);
        // Port 2 stays a Pad each time, so only Player 1's port kind varies.
        input.setPortKinds(c.kind, DevKind::Pad);
        input.poll(true, 1);
        EXPECT_EQ((input.coreInput.joypad[0] & pollTestBit(Ctl::Left)) != 0, c.dpad);
        EXPECT_EQ(input.openPads[0].profile.stickDpad, c.dpad);
        EXPECT_EQ(input.openPads[0].proProfile.stickDpad, c.dpad);
    }
    // Player 2's port does not change Player 1's pad.
    input.setPortKinds(DevKind::Pad, DevKind::Analog);
    // Player 2's port is now analog, yet Player 1's pad still uses the stick as its D-pad, so its
    // mask is Left alone.
    input.poll(true, 1);
    EXPECT_EQ(input.coreInput.joypad[0], pollTestBit(Ctl::Left));
}
