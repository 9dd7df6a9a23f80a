// The TV shell's event routing over the fake host, with synthesized SDL
// events: what is consumed, what reaches the screen in front as typed
// characters or intents, the pad mappings, the pad-in-use flag, and held
// input forgotten when a pad goes or the window loses the focus.
#include "tests/frontend/input/input_test_events.h"
#include "tests/frontend/tv/tv_shell_fixture.h"
#include "tests/support/imgui_harness.h"

#include "tv/shell.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using tvtest::StubScreen;

constexpr SDL_JoystickID kTvPad = 7;

// Each case is a host state in which TV mode does not own the input: TV mode off, a game running
// with the menu closed, or a desktop window open. In each one, every event must be declined, must
// leave the pad-use flag unset and must type nothing.
TEST_F(TvShellTest, EventsWhileTvModeDoesNotOwnInputAreLeftAlone)
{
    StubScreen *stub = StartWithStub();
    stub->takesChars = true;
    struct Case {
        const char *what;
        bool tv, loaded, desktop;
    };
    const Case cases[] = {
        {"TV mode off", false, false, false},
        {"a game loaded, the menu closed", true, true, false},
        {"a desktop window open", true, false, true},
    };
    // The set covers a navigation key, a typed letter, Escape, a face button, a stick past a
    // direction and a trigger pull, so every kind of input is checked in every state.
    const SDL_Event events[] = {
        inputTestKeyDown(SDL_SCANCODE_RETURN),
        inputTestKeyTyped(SDL_SCANCODE_A, SDLK_A),
        inputTestKeyDown(SDL_SCANCODE_ESCAPE),
        inputTestButtonDown(kTvPad, SDL_GAMEPAD_BUTTON_SOUTH),
        inputTestAxis(kTvPad, SDL_GAMEPAD_AXIS_LEFTY, 30000),
        inputTestAxis(kTvPad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000),
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.tv = c.tv;
        host.loaded = c.loaded;
        host.desktopOpen = c.desktop;
        for (const SDL_Event &e : events)
            EXPECT_FALSE(shell.handleEvent(e, 0)) << e.type;
        EXPECT_FALSE(shell.padActive);
        EXPECT_EQ(stub->chars, "");
    }
    // Ownership is restored only after the loop, and the frame then runs a second later, when any
    // held input would already be repeating. An empty intent list therefore shows that none of the
    // declined presses was recorded as held.
    host.tv = true;
    host.loaded = false;
    host.desktopOpen = false;
    shell.frame(1000);
    EXPECT_TRUE(stub->intents.empty()) << "nothing was held or queued";
    // The fake host logs each button lookup, so a zero count shows the pad mapping was never asked
    // while TV mode did not own the input.
    EXPECT_EQ(host.count("padIntent"), 0);
}

TEST_F(TvShellTest, AHeldKeysRepeatsAreConsumedWithoutExtraIntents)
{
    StubScreen *stub = StartWithStub();
    // The first press is consumed and queued as Down. The three presses that follow carry the
    // repeat flag, and the shell consumes them so nothing else acts on them, but it adds no intent
    // for them.
    ASSERT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_DOWN), 0));
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_DOWN, true), 10 + i));
    shell.frame(20);
    EXPECT_EQ(stub->intents, std::vector<Intent>{Intent::Down});
    // Releases are declined, so other handlers still see the key go up.
    EXPECT_FALSE(shell.handleEvent(inputTestKeyUp(SDL_SCANCODE_DOWN), 30)) << "a release is not consumed";
    // A full second after the release, a held key would have repeated. The count staying at 1
    // shows the release ended the hold.
    shell.frame(1000);
    EXPECT_EQ(stub->intents.size(), 1u) << "released before its first repeat";

    // A repeat of a key without an intent is not TV mode's.
    EXPECT_FALSE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_F5, true), 40));
}

TEST_F(TvShellTest, EscapeIsTheAppsAtHomesRootAndBackElsewhere)
{
    host.tv = true;
    shell.frame(0);
    // At Home's root the shell declines Escape, leaving the key to the app.
    EXPECT_FALSE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_ESCAPE), 0)) << "Home's root";

    StubScreen *stub = nullptr;
    shell.push(tvtest::MakeStub(life, "details", stub));
    // With a screen pushed over Home, Escape is consumed. It reaches the screen as Back on the
    // next frame.
    EXPECT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_ESCAPE), 0));
    shell.frame(0);
    // The stub does not handle Back itself, so after asking it once, the shell pops it.
    EXPECT_EQ(stub->backs, 1);
    EXPECT_EQ(shell.screenId(), "home") << "Back popped the screen";

    shell.setSection(cx::tv::Section::Library);
    // The root of any section other than Home still consumes Escape, because Back there leads to
    // Home.
    EXPECT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_ESCAPE), 0)) << "another section's root";
}

TEST_F(TvShellTest, ModifiedKeysAreNotConsumed)
{
    StubScreen *stub = StartWithStub();
    stub->takesChars = true;
    // The left Ctrl, right Alt and left GUI modifiers each make both a letter and Return
    // undeclined, so shortcuts stay with the app.
    for (SDL_Keymod mod : {SDL_KMOD_LCTRL, SDL_KMOD_RALT, SDL_KMOD_LGUI}) {
        EXPECT_FALSE(shell.handleEvent(inputTestKeyTyped(SDL_SCANCODE_L, SDLK_L, mod), 0)) << mod;
        EXPECT_FALSE(shell.handleEvent(inputTestKeyTyped(SDL_SCANCODE_RETURN, SDLK_RETURN, mod), 0)) << mod;
    }
    shell.frame(0);
    EXPECT_EQ(stub->chars, "");
    EXPECT_TRUE(stub->intents.empty());
}

TEST_F(TvShellTest, LettersDigitsAndBackspaceReachTheScreenInFront)
{
    StubScreen *stub = StartWithStub();
    stub->takesChars = true;
    struct Case {
        int scancode;
        SDL_Keycode key;
        SDL_Keymod mod;
        char offered; // 0: not offered
        bool taken;
    };
    // A letter is offered lowercase even when Shift is held, and Backspace is offered as character
    // 8. Space is neither offered nor consumed, and Return is consumed as navigation without being
    // offered as a character.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_A, SDL_KMOD_NONE, 'a', true},
        {SDL_SCANCODE_A, SDLK_A, SDL_KMOD_LSHIFT, 'a', true},
        {SDL_SCANCODE_Q, 'Q', SDL_KMOD_RSHIFT, 'q', true}, // a layout that reports the shifted key
        {SDL_SCANCODE_7, SDLK_7, SDL_KMOD_NONE, '7', true},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, SDL_KMOD_NONE, 8, true},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, SDL_KMOD_NONE, 0, false}, // no intent either
        {SDL_SCANCODE_RETURN, SDLK_RETURN, SDL_KMOD_NONE, 0, true}, // navigation
    };
    for (const Case &c : cases) {
        // The stub's record is cleared for each case, so the check compares only this key's
        // output.
        stub->chars.clear();
        EXPECT_EQ(shell.handleEvent(inputTestKeyTyped(c.scancode, c.key, c.mod), 0), c.taken) << c.scancode;
        EXPECT_EQ(stub->chars, c.offered ? std::string(1, c.offered) : std::string()) << c.scancode;
    }

    // A screen that does not take the character leaves the key to navigation.
    stub->takesChars = false;
    stub->chars.clear();
    // The character is still offered ("b" lands in chars), but because the screen declines it and
    // B has no intent, the event is not consumed.
    EXPECT_FALSE(shell.handleEvent(inputTestKeyTyped(SDL_SCANCODE_B, SDLK_B), 0));
    // Backspace is offered too (the "\b" in chars), and when the screen declines it, it falls
    // through to its navigation intent, Back, so it is consumed.
    EXPECT_TRUE(shell.handleEvent(inputTestKeyTyped(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), 0));
    EXPECT_EQ(stub->chars, std::string("b\b"));
    shell.frame(0);
    EXPECT_EQ(stub->backs, 1) << "Backspace went back";
}

TEST_F(TvShellTest, TypingGoesToTheMenuScreenWhileTheMenuShowsOne)
{
    StartWithStub("base");
    host.loaded = true;
    shell.menuOpen = true;
    StubScreen *inMenu = nullptr;
    // With a game loaded and the menu open, this menu screen, not the base stub, receives typed
    // characters.
    shell.menuPushScreen(tvtest::MakeStub(life, "library", inMenu), cx::tv::Shell::Row::Kind::Library);
    inMenu->takesChars = true;
    EXPECT_TRUE(shell.handleEvent(inputTestKeyTyped(SDL_SCANCODE_K, SDLK_K), 0));
    EXPECT_EQ(inMenu->chars, "k");
    host.desktopOpen = true;
    // Once a desktop window is open, typing is declined and the menu screen's characters stay at
    // "k".
    EXPECT_FALSE(shell.handleEvent(inputTestKeyTyped(SDL_SCANCODE_M, SDLK_M), 0)) << "a desktop window has it";
    EXPECT_EQ(inMenu->chars, "k");
}

TEST_F(TvShellTest, NoKeyIsTakenWhileDearImGuiWantsText)
{
    StubScreen *stub = StartWithStub();
    stub->takesChars = true;
    ImGuiHarness imgui;
    // While Dear ImGui wants text input, letters, Return and arrows are all declined and nothing
    // is queued. Clearing the flag makes Return consumed again.
    ImGui::GetIO().WantTextInput = true;
    EXPECT_FALSE(shell.handleEvent(inputTestKeyTyped(SDL_SCANCODE_A, SDLK_A), 0));
    EXPECT_FALSE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_RETURN), 0));
    EXPECT_FALSE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_DOWN), 0));
    shell.frame(0);
    EXPECT_EQ(stub->chars, "");
    EXPECT_TRUE(stub->intents.empty());

    ImGui::GetIO().WantTextInput = false;
    EXPECT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_RETURN), 0));
}

TEST_F(TvShellTest, PadButtonsGoThroughTheHostsMapping)
{
    StubScreen *stub = StartWithStub();
    // These entries override the fake host's mapping for this pad, so the shell must use what the
    // host returns rather than a fixed button layout.
    host.buttonMap[SDL_GAMEPAD_BUTTON_EAST] = Intent::Confirm; // a pad family that swaps the face buttons
    host.buttonMap[SDL_GAMEPAD_BUTTON_NORTH] = Intent::Search;
    host.buttonMap[SDL_GAMEPAD_BUTTON_WEST] = Intent::LongConfirm;
    struct Case {
        int button;
        bool consumed;
    };
    const Case cases[] = {
        {SDL_GAMEPAD_BUTTON_EAST, true},
        {SDL_GAMEPAD_BUTTON_NORTH, false},        // search is not TV navigation
        {SDL_GAMEPAD_BUTTON_WEST, false},         // only NavInput makes a long confirm
        {SDL_GAMEPAD_BUTTON_GUIDE, false},        // no intent
        {SDL_GAMEPAD_BUTTON_START, true},
        {SDL_GAMEPAD_BUTTON_DPAD_LEFT, true},
    };
    for (const Case &c : cases) {
        // Button presses are consumed only when the host maps them to a navigation intent, and
        // button releases are never consumed.
        EXPECT_EQ(shell.handleEvent(inputTestButtonDown(kTvPad, c.button), 0), c.consumed) << c.button;
        EXPECT_FALSE(shell.handleEvent(inputTestButtonUp(kTvPad, c.button), 0)) << c.button;
    }
    // The fake host logs each lookup with the pad id, here 7. The expected count of 2 covers the
    // lookups made for the East button's press and release.
    EXPECT_EQ(host.count("padIntent 7 1"), 2) << "the pad's own id is asked";
    shell.frame(0);
    // Only the consumed presses produce intents, and they arrive in press order.
    EXPECT_EQ(stub->intents, (std::vector<Intent>{Intent::Confirm, Intent::Start, Intent::Left}));
}

TEST_F(TvShellTest, StartIsNotTakenWhileTheMenuIsOpen)
{
    host.tv = true;
    host.loaded = true;
    shell.menuOpen = true;
    // With the menu open, Start is declined and does not count as pad use, while South is consumed
    // and sets the pad-use flag.
    EXPECT_FALSE(shell.handleEvent(inputTestButtonDown(kTvPad, SDL_GAMEPAD_BUTTON_START), 0));
    EXPECT_FALSE(shell.padActive);
    EXPECT_TRUE(shell.handleEvent(inputTestButtonDown(kTvPad, SDL_GAMEPAD_BUTTON_SOUTH), 0));
    EXPECT_TRUE(shell.padActive);
}

TEST_F(TvShellTest, TriggersAndTheLeftStickBecomeNavigation)
{
    StubScreen *stub = StartWithStub();
    host.triggerMap[SDL_GAMEPAD_AXIS_LEFT_TRIGGER] = Intent::Search;
    struct Case {
        int axis;
        int value;
        bool consumed;
        bool padActive; // afterwards, starting from false
    };
    // On both the trigger and the left stick, a value of 8000 in magnitude sets the pad-use flag
    // and 7999 or 5000 do not. The left trigger, mapped to Search, is declined, as is the right
    // stick.
    const Case cases[] = {
        {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 5000, true, false}, // below the use threshold
        {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 8000, true, true},
        {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 30000, false, false}, // mapped to search
        {SDL_GAMEPAD_AXIS_LEFTX, -7999, true, false},
        {SDL_GAMEPAD_AXIS_LEFTX, -20000, true, true},
        {SDL_GAMEPAD_AXIS_LEFTY, 8000, true, true},
        {SDL_GAMEPAD_AXIS_RIGHTX, 30000, false, false},
        {SDL_GAMEPAD_AXIS_RIGHTY, -30000, false, false},
    };
    for (const Case &c : cases) {
        // The flag is reset before each case, so each expectation checks that one event alone.
        shell.padActive = false;
        EXPECT_EQ(shell.handleEvent(inputTestAxis(kTvPad, c.axis, c.value), 0), c.consumed) << c.axis << " " << c.value;
        EXPECT_EQ(shell.padActive, c.padActive) << c.axis << " " << c.value;
    }
    shell.frame(0);
    // Of the consumed axis events, only the right trigger at 8000 and the left stick at -20000
    // produce intents.
    EXPECT_EQ(stub->intents, (std::vector<Intent>{Intent::PageNext, Intent::Left}));
    // A count of 2 means the host's trigger mapping was asked for both right-trigger events, with
    // the pad's id 7.
    EXPECT_EQ(host.count("padTriggerIntent 7 5"), 2);
}

TEST_F(TvShellTest, TheMouseEndsPadUseWithoutBeingTaken)
{
    StartWithStub();
    // Mouse motion and a mouse button press are each declined but clear the pad-use flag set by
    // the South press just before.
    for (const SDL_Event &e : {inputTestMouseMotion(3.0f, 0.0f), inputTestMouseDown(SDL_BUTTON_LEFT)}) {
        ASSERT_TRUE(shell.handleEvent(inputTestButtonDown(kTvPad, SDL_GAMEPAD_BUTTON_SOUTH), 0));
        ASSERT_TRUE(shell.padActive);
        EXPECT_FALSE(shell.handleEvent(e, 0)) << e.type;
        EXPECT_FALSE(shell.padActive) << e.type;
        // Releasing South makes the next loop's press a fresh one.
        shell.handleEvent(inputTestButtonUp(kTvPad, SDL_GAMEPAD_BUTTON_SOUTH), 0);
    }
}

TEST_F(TvShellTest, ARemovedPadStopsItsHeldDirections)
{
    StubScreen *stub = StartWithStub();
    ASSERT_TRUE(shell.handleEvent(inputTestButtonDown(kTvPad, SDL_GAMEPAD_BUTTON_DPAD_DOWN), 0));
    ASSERT_TRUE(shell.handleEvent(inputTestAxis(kTvPad, SDL_GAMEPAD_AXIS_LEFTX, 30000), 0));
    shell.frame(0);
    EXPECT_EQ(stub->intents, (std::vector<Intent>{Intent::Down, Intent::Right}));
    // By 400 ms the hold has repeated once. Only the newest held direction repeats, so the count
    // goes from two to three.
    shell.frame(400);
    EXPECT_EQ(stub->intents.size(), 3u) << "held: the newest direction repeats";

    // The removal event is declined, but it drops both the held d-pad direction and the stick
    // direction of that pad.
    EXPECT_FALSE(shell.handleEvent(inputTestPadRemoved(kTvPad), 450));
    shell.frame(2000);
    EXPECT_EQ(stub->intents.size(), 3u) << "no repeat after the pad went";
    // The stick was recentred: pushing it again is a fresh press.
    ASSERT_TRUE(shell.handleEvent(inputTestAxis(kTvPad, SDL_GAMEPAD_AXIS_LEFTX, 30000), 2100));
    shell.frame(2100);
    EXPECT_EQ(stub->intents.back(), Intent::Right);
    EXPECT_EQ(stub->intents.size(), 4u);
}

TEST_F(TvShellTest, LosingTheWindowFocusForgetsHeldKeys)
{
    StubScreen *stub = StartWithStub();
    ASSERT_TRUE(shell.handleEvent(inputTestKeyDown(SDL_SCANCODE_UP), 0));
    shell.frame(0);
    // Losing the focus is declined, but it drops held keys, so Up pressed at 0 never repeats by
    // 1000.
    EXPECT_FALSE(shell.handleEvent(inputTestPlain(SDL_EVENT_WINDOW_FOCUS_LOST), 10));
    shell.frame(1000);
    EXPECT_EQ(stub->intents, std::vector<Intent>{Intent::Up});
}

}  // namespace
