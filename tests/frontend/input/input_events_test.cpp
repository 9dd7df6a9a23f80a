// The input manager's single events: hold edges, help and TV-menu requests,
// what a running capture swallows, the controls overlay, the mouse and its
// capture keys, pads coming and going, and the mouse capture each frame
// (with a staged window focus and mode switch, and once on a real X window).
#include "input/input.h"

#include "host/config.h"
#include "tests/frontend/input/input_test_events.h"
#include "tests/frontend/input/virtual_pads_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using cx::Binding;
using cx::DevKind;

// Builds a key press or release; mod defaults to no modifier, and repeat marks an auto-repeated
// press, which several tests expect to be ignored.
SDL_Event eventsTestKey(bool down, int scancode, uint16_t mod = SDL_KMOD_NONE, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = (SDL_Scancode)scancode;
    e.key.mod = mod;
    e.key.down = down;
    e.key.repeat = repeat;
    return e;
}

// Gamepad button edge for joystick id pad; the button is narrowed to the event's byte field.
SDL_Event eventsTestButton(bool down, SDL_JoystickID pad, int button)
{
    SDL_Event e{};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.which = pad;
    e.gbutton.button = (uint8_t)button;
    e.gbutton.down = down;
    return e;
}

// Motion with absolute position x, y and relative movement dx, dy; only the relative part feeds
// relMotion, and only in relative mode.
SDL_Event eventsTestMotion(float x, float y, float dx, float dy)
{
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// Mouse button press only; no test needs a matching release.
SDL_Event eventsTestClick(int button, float x, float y)
{
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = (uint8_t)button;
    e.button.down = true;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A bare, zero-filled event of a type; only gamepad added and removed events get a joystick id,
// the field the manager reads for them.
SDL_Event eventsTestOf(uint32_t type, SDL_JoystickID which = 0)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_EVENT_GAMEPAD_ADDED || type == SDL_EVENT_GAMEPAD_REMOVED)
        e.gdevice.which = which;
    return e;
}

Binding eventsTestBinding(Binding::Kind kind, int code, bool hold = false)
{
    // Only kind, code and hold are set; every other field keeps Binding's default.
    Binding b;
    b.kind = kind;
    b.code = code;
    b.hold = hold;
    return b;
}

// The arbiter's entry for a device's input is held now.
bool eventsTestHeld(const cx::HoldArbiter &holds, uint32_t device, const Binding &input)
{
    // Matches by device, kind and code and returns the first match's down flag; an input with no
    // entry counts as not held.
    for (const cx::HoldArbiter::HoldInput &e : holds.inputs())
        if (e.device == device && e.input.kind == input.kind && e.input.code == input.code)
            return e.down;
    return false;
}

// Notice texts are compared verbatim against what the manager passes to toast, so any change in
// wording must be made here as well.
constexpr const char *kEventsTestCaptured = "Mouse captured (Esc or F10 releases it)";
constexpr const char *kEventsTestReleased = "Mouse released (click the picture or press F10 to capture it again)";

// The staged window: its focus and whether the mode switch succeeds.
bool g_eventsTestFocus = true;
bool g_eventsTestSwitchWorks = true;
// Counts calls to the switch hook, so a test can tell a retried switch from a skipped one.
int g_eventsTestSwitches = 0;

// Installed as the manager's windowFlags hook: reports input focus from the global alone and
// ignores the window it is given.
SDL_WindowFlags eventsTestFlags(SDL_Window *)
{
    return g_eventsTestFocus ? SDL_WINDOW_INPUT_FOCUS : 0;
}

// Installed as the manager's relative-mode switch: counts each call and returns the staged result
// without touching any window.
bool eventsTestSwitch(SDL_Window *, bool)
{
    ++g_eventsTestSwitches;
    return g_eventsTestSwitchWorks;
}

// Each test gets a fresh manager whose notices land in a vector; tests that need a window start
// SDL video themselves.
class InputEvents : public testing::Test
{
protected:
    void SetUp() override
    {
        // Records every notice so tests can check both their texts and their number.
        input.toast = [this](const std::string &text) { notices.push_back(text); };
        // The toast hook is set before init, so a notice raised during init would be recorded too;
        // later config changes reach the manager only through reresolve.
        input.init(config, "/nonexistent-corvane-dir/");
    }

    void TearDown() override
    {
        // Video is quit only when StartDummyVideo started it, so every successful init is matched
        // by exactly one quit.
        if (videoUp)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Later windows in the process get the real video driver again.
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    }

    // SDL's video under the dummy driver, until the test ends.
    void StartDummyVideo()
    {
        // The dummy driver lets a hidden window be created without any display.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        // An ASSERT inside a helper returns only from the helper, so the caller wraps this in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        // Set only after the init succeeded, so TearDown never quits a subsystem that failed to
        // start.
        videoUp = true;
    }

    bool videoUp = false;
    cx::Config config;
    cx::InputManager input;
    std::vector<std::string> notices;
};

}  // namespace

TEST_F(InputEvents, HoldEdgesReachTheArbiterOnlyWhenTheyShould)
{
    constexpr SDL_JoystickID pad = 7;
    const Binding key = eventsTestBinding(Binding::Key, SDL_SCANCODE_F5);
    const Binding button = eventsTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_GUIDE);
    // F5 on device 0 and the guide button on pad 7 become hold inputs; eventsTestHeld later reads
    // their down flags.
    input.holds.setHoldInputs(0, {eventsTestBinding(Binding::Key, SDL_SCANCODE_F5, true)});
    input.holds.setHoldInputs(pad, {eventsTestBinding(Binding::Button, SDL_GAMEPAD_BUTTON_GUIDE, true)});
    // Each case is one press under a given capture and keyboard-ownership state, with the down
    // flags expected afterwards.
    struct Case {
        const char *name;
        SDL_Event event;
        bool capturing;
        bool uiKeyboard;
        bool keyHeld;    // after the event
        bool buttonHeld; // after the event
    };
    // Shift is allowed but Ctrl, Alt and GUI chords are not; a repeat adds nothing; a capture
    // blocks keys and buttons alike, while an interface that owns the keyboard blocks only the
    // key; pad 99 has no entries at all.
    const Case presses[] = {
        {"key", eventsTestKey(true, SDL_SCANCODE_F5), false, false, true, false},
        {"key with shift", eventsTestKey(true, SDL_SCANCODE_F5, SDL_KMOD_LSHIFT), false, false, true, false},
        {"repeat", eventsTestKey(true, SDL_SCANCODE_F5, SDL_KMOD_NONE, true), false, false, false, false},
        {"key during a capture", eventsTestKey(true, SDL_SCANCODE_F5), true, false, false, false},
        {"key the interface has", eventsTestKey(true, SDL_SCANCODE_F5), false, true, false, false},
        {"ctrl chord", eventsTestKey(true, SDL_SCANCODE_F5, SDL_KMOD_RCTRL), false, false, false, false},
        {"alt chord", eventsTestKey(true, SDL_SCANCODE_F5, SDL_KMOD_LALT), false, false, false, false},
        {"gui chord", eventsTestKey(true, SDL_SCANCODE_F5, SDL_KMOD_RGUI), false, false, false, false},
        {"button", eventsTestButton(true, pad, SDL_GAMEPAD_BUTTON_GUIDE), false, false, false, true},
        {"button, interface has the keyboard", eventsTestButton(true, pad, SDL_GAMEPAD_BUTTON_GUIDE), false, true,
         false, true},
        {"button during a capture", eventsTestButton(true, pad, SDL_GAMEPAD_BUTTON_GUIDE), true, false, false, false},
        {"button of a pad never opened", eventsTestButton(true, 99, SDL_GAMEPAD_BUTTON_GUIDE), false, false, false,
         false},
    };
    for (const Case &c : presses) {
        SCOPED_TRACE(c.name);
        // clear returns both entries to idle, so each case sees only its own press.
        input.holds.clear();
        input.capture.active = c.capturing;
        input.uiWantsKeyboard = c.uiKeyboard;
        input.feedHoldEdges(c.event);
        EXPECT_EQ(eventsTestHeld(input.holds, 0, key), c.keyHeld);
        EXPECT_EQ(eventsTestHeld(input.holds, pad, button), c.buttonHeld);
    }
    // Reset so the following steps run outside a capture.
    input.capture.active = false;
    input.uiWantsKeyboard = false;

    // Releases always count, even during a capture or with a chord held.
    input.holds.clear();
    input.feedHoldEdges(eventsTestKey(true, SDL_SCANCODE_F5));
    input.feedHoldEdges(eventsTestButton(true, pad, SDL_GAMEPAD_BUTTON_GUIDE));
    // Capture and keyboard ownership are switched on only after both presses have registered.
    input.capture.active = true;
    input.uiWantsKeyboard = true;
    // The release carries left Ctrl, a chord that would have blocked a press.
    input.feedHoldEdges(eventsTestKey(false, SDL_SCANCODE_F5, SDL_KMOD_LCTRL));
    input.feedHoldEdges(eventsTestButton(false, pad, SDL_GAMEPAD_BUTTON_GUIDE));
    EXPECT_FALSE(eventsTestHeld(input.holds, 0, key));
    EXPECT_FALSE(eventsTestHeld(input.holds, pad, button));
    // A release without a press changes nothing.
    input.feedHoldEdges(eventsTestButton(false, 99, SDL_GAMEPAD_BUTTON_GUIDE));
    // F5's entry is already up, so this release also has nothing to end.
    input.feedHoldEdges(eventsTestKey(false, SDL_SCANCODE_F5));
    input.capture.active = false;
    input.uiWantsKeyboard = false;

    // A lost focus ends every hold and a pending TV-menu request.
    input.feedHoldEdges(eventsTestKey(true, SDL_SCANCODE_F5));
    input.feedHoldEdges(eventsTestButton(true, pad, SDL_GAMEPAD_BUTTON_GUIDE));
    input.tvMenuRequested = true;
    // Focus loss arrives through the same feed as the key and button edges.
    input.feedHoldEdges(eventsTestOf(SDL_EVENT_WINDOW_FOCUS_LOST));
    EXPECT_FALSE(eventsTestHeld(input.holds, 0, key));
    EXPECT_FALSE(eventsTestHeld(input.holds, pad, button));
    EXPECT_FALSE(input.tvMenuRequested);
    EXPECT_EQ(input.holds.inputs().size(), 2u) << "the hold inputs themselves stay";
}

TEST_F(InputEvents, HelpAndTvMenuKeysAndTheirRepeats)
{
    struct Case {
        const char *name;
        SDL_Event event;
        bool uiKeyboard;
        bool consumed;
        bool help;
        bool tvMenu;
    };
    // Plain F3 asks for help and plain F4 for the TV menu; repeats, modifier chords, releases and
    // other keys ask for nothing, and so does F4 while the interface owns the keyboard; no case is
    // consumed.
    const Case cases[] = {
        {"F3", eventsTestKey(true, SDL_SCANCODE_F3), false, false, true, false},
        {"F4", eventsTestKey(true, SDL_SCANCODE_F4), false, false, false, true},
        {"F4 repeat", eventsTestKey(true, SDL_SCANCODE_F4, SDL_KMOD_NONE, true), false, false, false, false},
        {"ctrl F4", eventsTestKey(true, SDL_SCANCODE_F4, SDL_KMOD_LCTRL), false, false, false, false},
        {"gui F3", eventsTestKey(true, SDL_SCANCODE_F3, SDL_KMOD_LGUI), false, false, false, false},
        {"F4, interface has the keyboard", eventsTestKey(true, SDL_SCANCODE_F4), true, false, false, false},
        {"F4 up", eventsTestKey(false, SDL_SCANCODE_F4), false, false, false, false},
        {"another key", eventsTestKey(true, SDL_SCANCODE_A), false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        input.helpRequested = input.tvMenuRequested = false;
        // Set to pad every time, so a key press visibly switches it back to the keyboard.
        input.lastInputPad = true;
        input.uiWantsKeyboard = c.uiKeyboard;
        EXPECT_EQ(input.handleEvent(c.event), c.consumed);
        EXPECT_EQ(input.helpRequested, c.help);
        EXPECT_EQ(input.tvMenuRequested, c.tvMenu);
        // Every new key press, chords too, says the keyboard was used last.
        const bool press = c.event.type == SDL_EVENT_KEY_DOWN && !c.event.key.repeat;
        EXPECT_EQ(input.lastInputPad, !press);
    }

    // A hold binding on the key acts through the arbiter, not here.
    config.set("input.kb.tvmenu", "k61~hold");
    // The config change reaches the manager only through reresolve.
    input.reresolve();
    input.tvMenuRequested = false;
    // With the key bound as hold, handleEvent no longer raises the request itself.
    input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F4));
    EXPECT_FALSE(input.tvMenuRequested);
}

TEST_F(InputEvents, ACaptureSwallowsPressesAndMovesButNotTheMouse)
{
    // A pad capture is started; the following events show what it takes from handleEvent.
    input.startCapture(cx::DeviceClass::Pad);
    // The axis event is swallowed by the capture.
    EXPECT_TRUE(input.handleEvent(inputTestAxis(3, SDL_GAMEPAD_AXIS_LEFTX, 9000)));
    // Key presses are swallowed too, before the help key is looked at.
    EXPECT_TRUE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F3)));
    EXPECT_FALSE(input.helpRequested) << "a swallowed key requests nothing";
    // Mouse motion passes through and still updates the pointer position.
    EXPECT_FALSE(input.handleEvent(eventsTestMotion(40.0f, 50.0f, 1.0f, 1.0f)));
    EXPECT_EQ(input.pointerPos[0], 40.0f);
    // A key release is not swallowed, and it does not end the capture.
    EXPECT_FALSE(input.handleEvent(eventsTestKey(false, SDL_SCANCODE_F3)));
    EXPECT_TRUE(input.capturingBinding());
    // A pad going away during a capture is still dealt with.
    EXPECT_TRUE(input.handleEvent(eventsTestOf(SDL_EVENT_GAMEPAD_REMOVED, 1234)));
}

TEST_F(InputEvents, TheOverlayHidesOnEscapeClickOrTouch)
{
    struct Case {
        const char *name;
        SDL_Event event;
        bool uiKeyboard;
        bool uiMouse;
        bool hidden;
        bool swallow;
    };
    // Escape and touch hide the overlay; clicks hide it and mark the click to be swallowed unless
    // the interface has the mouse; Escape while the interface owns the keyboard, and any other
    // key, leave it shown.
    const Case cases[] = {
        {"escape", eventsTestKey(true, SDL_SCANCODE_ESCAPE), false, false, true, false},
        {"escape, interface has the keyboard", eventsTestKey(true, SDL_SCANCODE_ESCAPE), true, false, false, false},
        {"right click", eventsTestClick(SDL_BUTTON_RIGHT, 5.0f, 5.0f), false, false, true, true},
        {"left click", eventsTestClick(SDL_BUTTON_LEFT, 5.0f, 5.0f), false, false, true, true},
        {"click on the interface", eventsTestClick(SDL_BUTTON_RIGHT, 5.0f, 5.0f), false, true, false, false},
        {"touch", eventsTestOf(SDL_EVENT_FINGER_DOWN), false, false, true, true},
        {"other key", eventsTestKey(true, SDL_SCANCODE_B), false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the overlay shown and no click pending.
        input.overlayState.shown = true;
        input.swallowClick = false;
        input.uiWantsKeyboard = c.uiKeyboard;
        input.uiWantsMouse = c.uiMouse;
        // Hiding never consumes the event; the swallowing is only recorded in swallowClick.
        EXPECT_FALSE(input.handleEvent(c.event)) << "passed on";
        EXPECT_EQ(input.overlayState.shown, !c.hidden);
        EXPECT_EQ(input.swallowClick, c.swallow);
    }
    // While hidden a click is the game's.
    input.overlayState.shown = false;
    input.swallowClick = false;
    input.uiWantsMouse = false;
    EXPECT_FALSE(input.handleEvent(eventsTestClick(SDL_BUTTON_RIGHT, 5.0f, 5.0f)));
    EXPECT_FALSE(input.swallowClick);
}

TEST_F(InputEvents, MotionAndTheClickThatTakesTheMouseAgain)
{
    // Motion sets the pointer position and marks the mouse as inside the window.
    EXPECT_FALSE(input.handleEvent(eventsTestMotion(10.0f, 20.0f, 3.0f, -4.0f)));
    EXPECT_EQ(input.pointerPos[0], 10.0f);
    EXPECT_EQ(input.pointerPos[1], 20.0f);
    EXPECT_TRUE(input.mouseInWindow);
    EXPECT_EQ(input.relMotion[0], 0.0f) << "free: no relative motion";
    input.relativeMode = true;
    input.handleEvent(eventsTestMotion(11.0f, 21.0f, 3.0f, -4.0f));
    input.handleEvent(eventsTestMotion(12.0f, 22.0f, 2.5f, 1.0f));
    // In relative mode motions add up: x gives 3 + 2.5 = 5.5 and y gives -4 + 1 = -3.
    EXPECT_EQ(input.relMotion[0], 5.5f);
    EXPECT_EQ(input.relMotion[1], -3.0f);
    // Leaving the window is passed on and clears mouseInWindow.
    EXPECT_FALSE(input.handleEvent(eventsTestOf(SDL_EVENT_WINDOW_MOUSE_LEAVE)));
    EXPECT_FALSE(input.mouseInWindow);
    input.relativeMode = false;

    struct Case {
        const char *name;
        int button;
        float x, y;
        float w;
        bool uiMouse;
        bool stillReleased;
    };
    // With the picture at x 10, y 20 and width 320, a left click at (10, 20) is inside but one at
    // x 330 = 10 + 320 is not, so the left and top edges count and the right one does not; the
    // interface, the right button or a zero-width picture keep the mouse released.
    const Case cases[] = {
        {"left on the picture", SDL_BUTTON_LEFT, 100.0f, 50.0f, 320.0f, false, false},
        {"on the left and top edges", SDL_BUTTON_LEFT, 10.0f, 20.0f, 320.0f, false, false},
        {"on the right edge", SDL_BUTTON_LEFT, 330.0f, 50.0f, 320.0f, false, true},
        {"outside", SDL_BUTTON_LEFT, 5.0f, 50.0f, 320.0f, false, true},
        {"on the interface", SDL_BUTTON_LEFT, 100.0f, 50.0f, 320.0f, true, true},
        {"right button", SDL_BUTTON_RIGHT, 100.0f, 50.0f, 320.0f, false, true},
        {"picture without area", SDL_BUTTON_LEFT, 10.0f, 20.0f, 0.0f, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        input.pictureRect = {10.0f, 20.0f, c.w, 240.0f};
        // Each case starts released, so a click that qualifies shows up as userReleased being
        // cleared.
        input.userReleased = true;
        input.uiWantsMouse = c.uiMouse;
        EXPECT_FALSE(input.handleEvent(eventsTestClick(c.button, c.x, c.y))) << "a click is passed on";
        EXPECT_EQ(input.userReleased, c.stillReleased);
    }
    EXPECT_TRUE(notices.empty()) << "the capture notice follows when the frame captures";
}

TEST_F(InputEvents, F10AndEscapeReleaseAndRetakeTheMouse)
{
    // An Amiga mouse on port 2: F10 toggles and is consumed.
    input.setPortKinds(DevKind::Pad, DevKind::MouseAmiga);
    // F10 toggles according to the current relativeMode: while captured, it releases.
    input.relativeMode = true;
    EXPECT_TRUE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F10)));
    EXPECT_TRUE(input.userReleased);
    // relativeMode is set by hand to stage each direction; with the mouse free, F10 clears
    // userReleased and announces the capture.
    input.relativeMode = false;
    EXPECT_TRUE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F10)));
    EXPECT_FALSE(input.userReleased);
    // One notice per toggle, in order.
    EXPECT_EQ(notices, (std::vector<std::string>{kEventsTestReleased, kEventsTestCaptured}));
    // A repeat does nothing.
    EXPECT_FALSE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F10, SDL_KMOD_NONE, true)));
    EXPECT_EQ(notices.size(), 2u);

    // Escape releases a captured mouse and still reaches the application.
    notices.clear();
    input.relativeMode = true;
    // Escape releases like F10 does, but it is not consumed.
    EXPECT_FALSE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_ESCAPE)));
    EXPECT_TRUE(input.userReleased);
    EXPECT_EQ(notices, std::vector<std::string>{kEventsTestReleased});
    input.relativeMode = false;
    input.userReleased = false;
    // With the mouse free, Escape leaves userReleased as it was.
    EXPECT_FALSE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_ESCAPE)));
    EXPECT_FALSE(input.userReleased) << "a free mouse is not released";

    // A light gun on port 1 and no mouse port: F10 is an ordinary key.
    notices.clear();
    input.setPortKinds(DevKind::LightGun, DevKind::Pad);
    // A light gun port does not make F10 a mouse key, so it is passed on.
    EXPECT_FALSE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F10)));
    // Without a pointer port at all F10 is an ordinary key too.
    input.setPortKinds(DevKind::Pad, DevKind::Pad);
    EXPECT_FALSE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F10)));
    EXPECT_FALSE(input.userReleased);
    // None of the passed-on F10 presses raised a notice.
    EXPECT_TRUE(notices.empty());

    // Without a notice callback the state still changes.
    input.toast = nullptr;
    // A rotary port counts as a mouse port for F10.
    input.setPortKinds(DevKind::Rotary, DevKind::Pad);
    input.relativeMode = true;
    // With toast null the release still happens and no notice is called.
    EXPECT_TRUE(input.handleEvent(eventsTestKey(true, SDL_SCANCODE_F10)));
    EXPECT_TRUE(input.userReleased);
}

TEST_F(InputEvents, MouseCaptureFollowsItsConditions)
{
    // Wrapped so that a failed video start ends the test here.
    ASSERT_NO_FATAL_FAILURE(StartDummyVideo());
    SDL_Window *window = SDL_CreateWindow("capture", 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Both hooks are replaced, so focus and the switch result come from the globals.
    input.windowFlags = eventsTestFlags;
    input.setRelativeMouseMode = eventsTestSwitch;
    g_eventsTestSwitchWorks = true;

    struct Case {
        const char *name;
        DevKind port1, port2;
        bool focus, running, uiOpen, released;
        bool captured;
    };
    // Capture needs a mouse kind or the rotary on a port, plus focus, a running game, no open
    // window and no user release; each later row drops one condition from the first.
    const Case cases[] = {
        {"atari mouse", DevKind::MouseSt, DevKind::Pad, true, true, false, false, true},
        {"amiga mouse on port 2", DevKind::Pad, DevKind::MouseAmiga, true, true, false, false, true},
        {"adapter", DevKind::MouseAmigaAdapter, DevKind::Pad, true, true, false, false, true},
        {"rotary", DevKind::Rotary, DevKind::Pad, true, true, false, false, true},
        {"light gun", DevKind::LightGun, DevKind::Pad, true, true, false, false, false},
        {"pads only", DevKind::Pad, DevKind::Analog, true, true, false, false, false},
        {"no focus", DevKind::MouseSt, DevKind::Pad, false, true, false, false, false},
        {"game stopped", DevKind::MouseSt, DevKind::Pad, true, false, false, false, false},
        {"window open", DevKind::MouseSt, DevKind::Pad, true, true, true, false, false},
        {"released by the user", DevKind::MouseSt, DevKind::Pad, true, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // From free, with some motion left over.
        input.relativeMode = false;
        // Leftover motion shows whether the capture clears it.
        input.relMotion[0] = 3.0f;
        notices.clear();
        input.setPortKinds(c.port1, c.port2);
        g_eventsTestFocus = c.focus;
        input.userReleased = c.released;
        // Arguments are the window, whether the game runs, whether a window is open, and a flag
        // that the next line finds copied into uiWantsMouse.
        input.syncMouseCapture(window, c.running, c.uiOpen, true);
        EXPECT_TRUE(input.uiWantsMouse);
        // windowFocused follows what the flags hook reports.
        EXPECT_EQ(input.windowFocused, c.focus);
        EXPECT_EQ(input.relativeMode, c.captured);
        // A capture announces itself once; staying free says nothing.
        EXPECT_EQ(notices, c.captured ? std::vector<std::string>{kEventsTestCaptured} : std::vector<std::string>{});
        // Capturing discards motion gathered while free, so captured motion starts from zero.
        EXPECT_EQ(input.relMotion[0], c.captured ? 0.0f : 3.0f);
        if (!c.captured)
            continue;
        // Losing the condition again releases silently.
        notices.clear();
        // Stopping the game releases the mouse, but this is not a user release, so there is no
        // notice and userReleased stays false.
        input.syncMouseCapture(window, false, c.uiOpen, false);
        EXPECT_FALSE(input.relativeMode);
        EXPECT_FALSE(input.uiWantsMouse);
        EXPECT_TRUE(notices.empty());
        EXPECT_FALSE(input.userReleased);
    }

    // A refused switch changes nothing and is tried again next frame.
    input.setPortKinds(DevKind::MouseSt, DevKind::Pad);
    g_eventsTestFocus = true;
    input.userReleased = false;
    input.relativeMode = false;
    notices.clear();
    g_eventsTestSwitchWorks = false;
    g_eventsTestSwitches = 0;
    // The switch hook refuses, so relativeMode stays false and no notice is raised.
    input.syncMouseCapture(window, true, false, false);
    EXPECT_FALSE(input.relativeMode);
    EXPECT_TRUE(notices.empty());
    g_eventsTestSwitchWorks = true;
    // The next sync tries again and succeeds: two calls in all.
    input.syncMouseCapture(window, true, false, false);
    EXPECT_TRUE(input.relativeMode);
    EXPECT_EQ(g_eventsTestSwitches, 2);
    // Once relativeMode matches the wanted state, no switch call is made.
    input.syncMouseCapture(window, true, false, false);
    EXPECT_EQ(g_eventsTestSwitches, 2) << "no switch while the mode is right";

    // Without a window nothing switches and the focus is gone.
    input.syncMouseCapture(nullptr, false, false, false);
    EXPECT_TRUE(input.relativeMode);
    EXPECT_FALSE(input.windowFocused);

    SDL_DestroyWindow(window);
}

// On a real X window SDL's own switch is used.
TEST(InputMouseCaptureX11, ARealWindowIsCapturedAndReleased)
{
    // Skipped rather than failed when there is no X display.
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run the tests under xvfb-run";
    // Forces the x11 driver so that SDL's real relative-mouse switch is exercised.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        // The hint is reset before skipping, so later tests choose their driver as usual.
        SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
        GTEST_SKIP() << "no X11 video: " << SDL_GetError();
    }
    SDL_Window *window = SDL_CreateWindow("capture", 160, 120, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Raise, sync and pump so the window is mapped and its events are processed before capturing.
    SDL_RaiseWindow(window);
    SDL_SyncWindow(window);
    SDL_PumpEvents();

    cx::Config config;
    cx::InputManager input;
    std::vector<std::string> notices;
    input.toast = [&notices](const std::string &text) { notices.push_back(text); };
    input.init(config, "/nonexistent-corvane-dir/");
    input.setPortKinds(DevKind::MouseSt, DevKind::Pad);
    // Without a window manager X may give no focus: only the focus is staged.
    input.windowFlags = eventsTestFlags;
    // Only focus is staged; setRelativeMouseMode is left alone, so the switch goes to SDL.
    g_eventsTestFocus = true;

    input.syncMouseCapture(window, true, false, false);
    // The manager's state must agree with what SDL reports for the window.
    EXPECT_EQ(input.relativeMode, SDL_GetWindowRelativeMouseMode(window));
    EXPECT_TRUE(input.relativeMode) << SDL_GetError();
    // The notice is expected only if the capture took effect.
    EXPECT_EQ(notices, input.relativeMode ? std::vector<std::string>{kEventsTestCaptured} : std::vector<std::string>{});
    input.syncMouseCapture(window, false, false, false);
    EXPECT_FALSE(input.relativeMode);
    EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(window));

    SDL_DestroyWindow(window);
    // The video subsystem and the hint are undone so later tests start from the default driver.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
}

namespace {

// Reuses the virtual-pad fixture unchanged under its own test-suite name.
class InputEventsPads : public InputVirtualPadsTest
{
};

}  // namespace

TEST_F(InputEventsPads, PadPressesRequestHelpAndTheTvMenu)
{
    // The pad is attached before Init and opened by hand, so it is in openPads when its buttons
    // arrive.
    const SDL_JoystickID id = AttachXbox("Corvane Events Pad");
    Init();
    input.openPad(id);
    ASSERT_NE(PadOf(id), nullptr);
    struct Case {
        const char *name;
        SDL_JoystickID pad;
        int button;
        bool help;
        bool tvMenu;
    };
    // The touchpad asks for help and the first right paddle for the TV menu; share is a hold
    // binding and goes through the arbiter; south and a pad never opened ask for nothing.
    const Case cases[] = {
        {"touchpad", id, SDL_GAMEPAD_BUTTON_TOUCHPAD, true, false},
        {"paddle", id, SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1, false, true},
        {"share is a hold binding", id, SDL_GAMEPAD_BUTTON_MISC1, false, false},
        {"south", id, SDL_GAMEPAD_BUTTON_SOUTH, false, false},
        {"a pad never opened", id + 100, SDL_GAMEPAD_BUTTON_TOUCHPAD, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        input.helpRequested = input.tvMenuRequested = false;
        // Cleared every time, so each button press, even from a pad never opened, is seen to set
        // it.
        input.lastInputPad = false;
        // Pad button presses are passed on in every case.
        EXPECT_FALSE(input.handleEvent(eventsTestButton(true, c.pad, c.button)));
        EXPECT_EQ(input.helpRequested, c.help);
        EXPECT_EQ(input.tvMenuRequested, c.tvMenu);
        EXPECT_TRUE(input.lastInputPad);
    }
}

TEST_F(InputEventsPads, PadsComeByTheFilterAndGo)
{
    const SDL_JoystickID first = AttachXbox("Corvane Events First");
    const SDL_JoystickID second = AttachXbox("Corvane Events Second");
    const SDL_JoystickID third = AttachXbox("Corvane Events Third");
    Init();
    struct Case {
        int32_t filter;
        std::vector<SDL_JoystickID> opened;
    };
    // Filter -1 opens every added pad, 0 opens none, and 2 opens only the second.
    const Case cases[] = {{-1, {first, second, third}}, {0, {}}, {2, {second}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        // shutdown closes the previous case's pads, so each case's list starts empty.
        input.shutdown();
        input.padFilter = c.filter;
        for (SDL_JoystickID id : {first, second, third})
            EXPECT_TRUE(input.handleEvent(eventsTestOf(SDL_EVENT_GAMEPAD_ADDED, id)));
        std::vector<SDL_JoystickID> opened;
        for (const cx::InputManager::Pad &p : input.openPads)
            opened.push_back(p.id);
        EXPECT_EQ(opened, c.opened);
    }

    input.shutdown();
    input.padFilter = -1;
    for (SDL_JoystickID id : {first, second, third})
        input.handleEvent(eventsTestOf(SDL_EVENT_GAMEPAD_ADDED, id));
    // The guard keeps only pads that hold something.
    for (const cx::InputManager::Pad &p : input.openPads)
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(p.handle), SDL_GAMEPAD_BUTTON_EAST, true));
    SDL_UpdateGamepads();
    input.armReleaseGuard();
    auto guards = [this](SDL_JoystickID id) {
        for (const cx::ReleaseGuard::Mask &m : input.releaseGuard.masks())
            if (m.device == id)
                return true;
        return false;
    };
    auto holdsFor = [this](SDL_JoystickID id) {
        for (const cx::HoldArbiter::HoldInput &e : input.holds.inputs())
            if (e.device == id)
                return true;
        return false;
    };
    // Before removal the second pad has both hold entries and a guard mask.
    ASSERT_TRUE(holdsFor(second));
    ASSERT_TRUE(guards(second));
    // Removal is consumed and drops the pad along with its hold entries and guard mask, while the
    // other pads keep their order and entries.
    EXPECT_TRUE(input.handleEvent(eventsTestOf(SDL_EVENT_GAMEPAD_REMOVED, second)));
    ASSERT_EQ(input.openPads.size(), 2u);
    EXPECT_EQ(input.openPads[0].id, first);
    EXPECT_EQ(input.openPads[1].id, third);
    EXPECT_FALSE(holdsFor(second));
    EXPECT_FALSE(guards(second));
    EXPECT_TRUE(holdsFor(first));
    // Gone already, or never opened: consumed, nothing changes.
    EXPECT_TRUE(input.handleEvent(eventsTestOf(SDL_EVENT_GAMEPAD_REMOVED, second)));
    EXPECT_TRUE(input.handleEvent(eventsTestOf(SDL_EVENT_GAMEPAD_REMOVED, 424242)));
    // The failed removals left both remaining pads open.
    EXPECT_EQ(input.openPads.size(), 2u);
}
