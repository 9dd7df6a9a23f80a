// The intent source: auto-repeat of the newest held direction, presses
// counted once, long presses on a pad's confirm, sticks with their
// hysteresis, triggers, removed pads, reset, and clocks that go backwards.
// Time is a number handed to every call.
#include "tv/nav_input.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_scancode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using cx::tv::Intent;
using cx::tv::NavInput;
using NavIntents = std::vector<Intent>;

// These are SDL button numbers, given short names for padButton and padIntent.
constexpr int kNavSouth = SDL_GAMEPAD_BUTTON_SOUTH;
constexpr int kNavDpadDown = SDL_GAMEPAD_BUTTON_DPAD_DOWN;
constexpr int kNavDpadRight = SDL_GAMEPAD_BUTTON_DPAD_RIGHT;

// Pairs an intent with the time of the take that produced it, so repeat timing can be checked.
struct NavTimed {
    uint64_t at;
    Intent intent;
};

// Takes every `step` ms from `from` to `to` (inclusive) and lists what came
// out with the time of the take.
std::vector<NavTimed> navTakeEvery(NavInput &nav, uint64_t from, uint64_t to, uint64_t step)
{
    std::vector<NavTimed> out;
    // t steps from `from`, so `to` is taken only when it lies on that grid.
    for (uint64_t t = from; t <= to; t += step)
        for (Intent i : nav.take(t))
            out.push_back({t, i});
    return out;
}

// A held Down fires once at the press. Repeats fall due at 350 ms and then every 80 ms: 350, 430,
// ... 990, which is nine repeats plus the press for ten in all. Takes every 16 ms report each
// repeat at the first take on or after its due time, for example 352 for 350.
TEST(TvNavInput, HeldDownRepeatsAfter350ThenEvery80)
{
    NavInput nav;
    nav.key(SDL_SCANCODE_DOWN, true, false, 0);
    const auto got = navTakeEvery(nav, 0, 1000, 16);

    // The press at once, then the first take at or after each due time.
    std::vector<uint64_t> want = {0};
    for (uint64_t due = 350; due <= 1000; due += 80)
        want.push_back((due + 15) / 16 * 16);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got.size(), 10u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].intent, Intent::Down) << i;
        EXPECT_EQ(got[i].at, want[i]) << i;
    }
}

// A take at 1000 reports the press and only one repeat, not every missed one. The schedule stays
// on 350 + 80k, so the next repeat is due at 1070, not at 1080. repeated is true after a take that
// emitted a repeat and false after one that did not.
TEST(TvNavInput, ALateTakeRepeatsOnceAndStaysOnTheGrid)
{
    NavInput nav;
    nav.key(SDL_SCANCODE_DOWN, true, false, 0);
    EXPECT_EQ(nav.take(1000), (NavIntents{Intent::Down, Intent::Down}));
    EXPECT_TRUE(nav.repeated);
    EXPECT_EQ(nav.take(1069), NavIntents{});
    EXPECT_FALSE(nav.repeated);
    EXPECT_EQ(nav.take(1070), NavIntents{Intent::Down});
    EXPECT_TRUE(nav.repeated);
}

// Both presses are reported, but only the newest direction, Right pressed at 100, repeats: at 450
// and then at 530. Releasing Right at 600 hands the repeat to the still-held Down, with a fresh
// 350 ms delay, so Down repeats at 950.
TEST(TvNavInput, OnlyTheNewestDirectionRepeats)
{
    NavInput nav;
    nav.key(SDL_SCANCODE_DOWN, true, false, 0);
    nav.key(SDL_SCANCODE_RIGHT, true, false, 100);
    EXPECT_EQ(nav.take(100), (NavIntents{Intent::Down, Intent::Right}));
    EXPECT_EQ(nav.take(449), NavIntents{});
    EXPECT_EQ(nav.take(450), NavIntents{Intent::Right});
    EXPECT_EQ(nav.take(530), NavIntents{Intent::Right});

    // Down takes over after a fresh first delay.
    nav.key(SDL_SCANCODE_RIGHT, false, false, 600);
    EXPECT_EQ(nav.take(600), NavIntents{});
    EXPECT_EQ(nav.take(949), NavIntents{});
    EXPECT_EQ(nav.take(950), NavIntents{Intent::Down});

    // Releasing an older direction leaves the newest's timing alone.
    nav.key(SDL_SCANCODE_LEFT, true, false, 1000);
    nav.key(SDL_SCANCODE_DOWN, false, false, 1100);
    // Down's release reports nothing and leaves Left's first repeat at 1000 + 350 = 1350.
    EXPECT_EQ(nav.take(1100), NavIntents{Intent::Left});
    EXPECT_EQ(nav.take(1350), NavIntents{Intent::Left});
}

// A second press with no release between, such as a system key repeat, adds nothing. Only a press
// after a release counts again. This holds for directions too, not just buttons.
TEST(TvNavInput, APressWithoutAReleaseCountsOnce)
{
    const struct {
        int scancode;
        Intent intent;
    } cases[] = {
        {SDL_SCANCODE_RETURN, Intent::Confirm},
        {SDL_SCANCODE_ESCAPE, Intent::Back},
        {SDL_SCANCODE_PAGEDOWN, Intent::PageNext},
        {SDL_SCANCODE_UP, Intent::Up},
    };
    for (const auto &c : cases) {
        NavInput nav;
        nav.key(c.scancode, true, false, 0);
        nav.key(c.scancode, true, false, 10);
        EXPECT_EQ(nav.take(20), NavIntents{c.intent}) << c.scancode;
        nav.key(c.scancode, false, false, 30);
        nav.key(c.scancode, true, false, 40);
        EXPECT_EQ(nav.take(50), NavIntents{c.intent}) << c.scancode;
    }
}

// Tab holds one slot whatever the shift. An unshifted press while Tab is still held is ignored,
// and the next press after a release reads shift afresh, giving TabNext.
TEST(TvNavInput, ShiftTabAndTabShareOneKey)
{
    NavInput nav;
    nav.key(SDL_SCANCODE_TAB, true, true, 0);
    EXPECT_EQ(nav.take(0), NavIntents{Intent::TabPrev});
    nav.key(SDL_SCANCODE_TAB, true, false, 10);
    EXPECT_EQ(nav.take(10), NavIntents{});
    nav.key(SDL_SCANCODE_TAB, false, false, 20);
    nav.key(SDL_SCANCODE_TAB, true, false, 30);
    EXPECT_EQ(nav.take(30), NavIntents{Intent::TabNext});
    // Tabs never repeat.
    EXPECT_EQ(nav.take(2000), NavIntents{});
}

// With longPress on, a pad's confirm is held back while pressed. A release after fewer than 500 ms
// (press at 100, release by 599) gives Confirm then. Holding to 600 gives LongConfirm during the
// hold and nothing on release. Keyboard Return is never timed, and with longPress off the pad
// confirms at the press.
TEST(TvNavInput, LongPressOfAPadsConfirm)
{
    // Each case presses at 100 and releases at `releaseAt`, taking every
    // 16 ms up to the release and once after it.
    const struct {
        const char *what;
        bool longPress;
        bool keyboard;
        uint64_t releaseAt;
        NavIntents beforeRelease;
        NavIntents afterRelease;
    } cases[] = {
        {"short pad press", true, false, 300, {}, {Intent::Confirm}},
        {"released at 499 ms", true, false, 599, {}, {Intent::Confirm}},
        {"held 600 ms", true, false, 700, {Intent::LongConfirm}, {}},
        {"keyboard Return", true, true, 700, {Intent::Confirm}, {}},
        {"detection off", false, false, 700, {Intent::Confirm}, {}},
    };
    for (const auto &c : cases) {
        NavInput nav;
        nav.longPress = c.longPress;
        if (c.keyboard)
            nav.key(SDL_SCANCODE_RETURN, true, false, 100);
        else
            nav.padButton(kNavSouth, true, 100);
        NavIntents before;
        uint64_t longAt = 0;
        // Takes start at the press time and step by 16, so the long press is seen at 612, the
        // first grid point at or past 600.
        for (uint64_t t = 100; t < c.releaseAt; t += 16)
            for (Intent i : nav.take(t)) {
                before.push_back(i);
                if (i == Intent::LongConfirm)
                    longAt = t;
            }
        EXPECT_EQ(before, c.beforeRelease) << c.what;
        if (longAt != 0) {
            EXPECT_EQ(longAt, 612u) << c.what;  // the first take at or after 600
        }
        if (c.keyboard)
            nav.key(SDL_SCANCODE_RETURN, false, false, c.releaseAt);
        else
            nav.padButton(kNavSouth, false, c.releaseAt);
        EXPECT_EQ(nav.take(c.releaseAt + 1), c.afterRelease) << c.what;
    }
}

// With no take during the hold, the release at 500 ms still yields LongConfirm, because the hold
// reached the threshold. The timer follows the Confirm intent, whichever button carries it. Back
// on button 3 comes out at once, while Confirm on button 2, pressed at 1000, becomes LongConfirm
// at 1500.
TEST(TvNavInput, AnUntakenLongPressIsDecidedOnRelease)
{
    NavInput nav;
    nav.longPress = true;
    nav.padIntent(4, kNavSouth, Intent::Confirm, true, 0);
    nav.padIntent(4, kNavSouth, Intent::Confirm, false, 500);
    EXPECT_EQ(nav.take(500), NavIntents{Intent::LongConfirm});

    // Only the confirm intent is timed, whichever button carries it.
    nav.padIntent(4, 2, Intent::Confirm, true, 1000);
    nav.padIntent(4, 3, Intent::Back, true, 1000);
    EXPECT_EQ(nav.take(1000), NavIntents{Intent::Back});
    EXPECT_EQ(nav.take(1500), NavIntents{Intent::LongConfirm});
}

// A stick presses at |value| >= 16000 and is let go only below 8000, so 9000 and 8000 keep it held
// and 7999 releases it. A jump straight from -20000 to 20000 releases Up and presses Down in one
// step, and the reverse jump works the same way.
TEST(TvNavInput, StickPressesBeyond16000AndLetsGoInside8000)
{
    const struct {
        int16_t value;
        NavIntents got;
    } steps[] = {
        {15999, {}},          {16000, {Intent::Down}}, {9000, {}},  {8000, {}},
        {7999, {}},           {20000, {Intent::Down}}, {7000, {}},  {-15999, {}},
        {-16000, {Intent::Up}}, {-8000, {}},           {-7999, {}}, {20000, {Intent::Down}},
        {-20000, {Intent::Up}}, {20000, {Intent::Down}},
    };
    NavInput nav;
    uint64_t t = 0;
    for (const auto &s : steps) {
        nav.padAxis(1, s.value, t);
        EXPECT_EQ(nav.take(t), s.got) << "value " << s.value;
        t += 10;
    }
    // The last one is still held and repeats; a centred stick stops it.
    EXPECT_EQ(nav.take(t + 400), NavIntents{Intent::Down});
    nav.padAxis(1, 0, t + 401);
    EXPECT_EQ(nav.take(t + 2000), NavIntents{});
}

// Axes 0 and 2 are horizontal and axes 1 and 3 are vertical, with negative meaning Left or Up.
// stick() and padAxis() agree on these four. Going straight from -30000 to 30000 reports both
// directions.
TEST(TvNavInput, StickAxesAndTheirDirections)
{
    const struct {
        int axis;
        Intent negative;
        Intent positive;
    } cases[] = {
        {0, Intent::Left, Intent::Right},
        {1, Intent::Up, Intent::Down},
        {2, Intent::Left, Intent::Right},
        {3, Intent::Up, Intent::Down},
    };
    for (const auto &c : cases) {
        for (bool viaStick : {false, true}) {
            NavInput nav;
            auto feed = [&](int16_t v, uint64_t t) {
                if (viaStick)
                    nav.stick(c.axis, v, t);
                else
                    nav.padAxis(c.axis, v, t);
            };
            feed(-30000, 0);
            feed(30000, 10);
            EXPECT_EQ(nav.take(10), (NavIntents{c.negative, c.positive})) << c.axis;
        }
    }
    // Through stick(), axes 4 and 5 are not directions and -1 is rejected; none of them yields an
    // intent.
    NavInput nav;
    nav.stick(4, 30000, 0);
    nav.stick(5, 30000, 0);
    nav.stick(-1, 30000, 0);
    EXPECT_EQ(nav.take(1000), NavIntents{});
}

// A trigger fires when it rises to 8000 or more and re-arms only below 4000. At 4000 it stays
// held, so the next 8000 is silent; after 3999, 8000 fires again. The 500 ms steps show that a
// trigger held that long never repeats.
TEST(TvNavInput, TriggersFireOnceUntilTheyFallBack)
{
    // One sequence for the fixed mapping (axis 4 and 5 of padAxis) and for
    // a mapped trigger of a pad.
    const struct {
        int16_t value;
        bool fires;
    } steps[] = {
        {7999, false}, {8000, true}, {32767, false}, {4000, false}, {8000, false},
        {3999, false}, {7999, false}, {8000, true},  {0, false},    {30000, true},
    };
    const struct {
        const char *what;
        bool perPad;
        int axis;
        Intent intent;
    } cases[] = {
        {"left trigger", false, 4, Intent::PagePrev},
        {"right trigger", false, 5, Intent::PageNext},
        {"pad trigger", true, 4, Intent::Search},
    };
    for (const auto &c : cases) {
        NavInput nav;
        uint64_t t = 0;
        for (const auto &s : steps) {
            if (c.perPad)
                nav.padTrigger(9, c.axis, c.intent, s.value, t);
            else
                nav.padAxis(c.axis, s.value, t);
            EXPECT_EQ(nav.take(t), s.fires ? NavIntents{c.intent} : NavIntents{}) << c.what << " " << s.value;
            t += 500;  // long enough for a repeat, which triggers never make
        }
    }
}

// Trigger state is kept per (pad, axis). Pad 1 axis 5, pad 2 axis 5 and pad 1 axis 4 each fire
// once, and a second report from pad 1 axis 5 while held does not. A report with intent None, or
// from axis 6, yields nothing.
TEST(TvNavInput, PadTriggersAreTrackedPerPadAndAxis)
{
    NavInput nav;
    nav.padTrigger(1, 5, Intent::PageNext, 9000, 0);
    nav.padTrigger(2, 5, Intent::PageNext, 9000, 0);
    nav.padTrigger(1, 4, Intent::PagePrev, 9000, 0);
    nav.padTrigger(1, 5, Intent::PageNext, 9000, 0);
    EXPECT_EQ(nav.take(0), (NavIntents{Intent::PageNext, Intent::PageNext, Intent::PagePrev}));
    nav.padTrigger(1, 5, Intent::None, 30000, 0);
    nav.padTrigger(1, 6, Intent::PageNext, 30000, 0);
    EXPECT_EQ(nav.take(0), NavIntents{});
}

// Pad 2's Right was the repeating direction. Forgetting pad 2 stops that repeat, and pad 1's
// still-held Down takes over. Its first repeat comes at 550, not on its own schedule from the
// press at 0. The next follows 80 ms later at 630.
TEST(TvNavInput, ForgettingAPadStopsItsRepeatAndHandsOver)
{
    NavInput nav;
    nav.padIntent(1, kNavDpadDown, Intent::Down, true, 0);
    nav.padIntent(2, kNavDpadRight, Intent::Right, true, 50);
    EXPECT_EQ(nav.take(50), (NavIntents{Intent::Down, Intent::Right}));
    nav.forgetPad(2);
    EXPECT_EQ(nav.take(200), NavIntents{});
    EXPECT_EQ(nav.take(549), NavIntents{});
    EXPECT_EQ(nav.take(550), NavIntents{Intent::Down});
    // Pad 2's release after the removal changes nothing.
    nav.padIntent(2, kNavDpadRight, Intent::Right, false, 600);
    EXPECT_EQ(nav.take(630), NavIntents{Intent::Down});
}

// Pad 1 held the older direction, so forgetting it leaves Right's schedule untouched: its first
// repeat is at 350.
TEST(TvNavInput, ForgettingAnOlderPadKeepsTheRepeat)
{
    NavInput nav;
    nav.padIntent(1, kNavDpadDown, Intent::Down, true, 0);
    nav.padIntent(2, kNavDpadRight, Intent::Right, true, 0);
    EXPECT_EQ(nav.take(0), (NavIntents{Intent::Down, Intent::Right}));
    nav.forgetPad(1);
    EXPECT_EQ(nav.take(350), NavIntents{Intent::Right});
}

// With longPress on, pad 3's Confirm is held back, so the first take lists only the two Backs and
// the trigger. forgetPad matches on the low 15 bits, so 3 + 0x8000 drops pad 3.
TEST(TvNavInput, ForgettingAPadDropsItsButtonsTriggersAndTimers)
{
    NavInput nav;
    nav.longPress = true;
    nav.padIntent(3, kNavSouth, Intent::Confirm, true, 0);
    nav.padIntent(3, 1, Intent::Back, true, 0);
    nav.padTrigger(3, 5, Intent::PageNext, 20000, 0);
    nav.padIntent(4, 1, Intent::Back, true, 0);
    EXPECT_EQ(nav.take(0), (NavIntents{Intent::Back, Intent::PageNext, Intent::Back}));
    nav.forgetPad(3 + 0x8000);  // the same low 15 bits
    // No long press and no confirm from the dropped timer.
    EXPECT_EQ(nav.take(1000), NavIntents{});
    nav.padIntent(3, kNavSouth, Intent::Confirm, false, 1000);
    EXPECT_EQ(nav.take(1000), NavIntents{});
    // Its button and trigger count afresh; pad 4's button is still down.
    nav.padIntent(3, 1, Intent::Back, true, 1100);
    nav.padTrigger(3, 5, Intent::PageNext, 20000, 1100);
    nav.padIntent(4, 1, Intent::Back, true, 1100);
    // Pad 4's Back is still held and so adds nothing; pad 3's Back and trigger count as new
    // presses.
    EXPECT_EQ(nav.take(1100), (NavIntents{Intent::Back, Intent::PageNext}));
}

TEST(TvNavInput, ForgettingAPadLeavesKeysAndSticks)
{
    // Keys and stick directions carry no pad id; even pad 0 does not own them.
    NavInput nav;
    nav.key(SDL_SCANCODE_UP, true, false, 0);
    nav.padAxis(0, 30000, 0);
    EXPECT_EQ(nav.take(0), (NavIntents{Intent::Up, Intent::Right}));
    // Up and Right stay held. Right, the newest, repeats at 350. After the stick is centred at
    // 400, Up takes over with a fresh delay: 400 + 350 = 750.
    nav.forgetPad(0);
    EXPECT_EQ(nav.take(350), NavIntents{Intent::Right});
    nav.padAxis(0, 0, 400);
    EXPECT_EQ(nav.take(750), NavIntents{Intent::Up});
}

// reset drops every held key, button, stick, trigger, repeat schedule and long-press timer, and
// clears repeated. It keeps the longPress setting.
TEST(TvNavInput, ResetForgetsAllButLongPress)
{
    NavInput nav;
    nav.longPress = true;
    nav.key(SDL_SCANCODE_DOWN, true, false, 0);
    nav.key(SDL_SCANCODE_ESCAPE, true, false, 0);
    nav.padButton(kNavSouth, true, 0);
    nav.padAxis(1, -30000, 0);
    nav.padAxis(5, 30000, 0);
    nav.padTrigger(1, 4, Intent::PagePrev, 30000, 0);
    nav.reset();
    EXPECT_TRUE(nav.longPress);
    // Down was held before the reset, yet even 2000 ms later nothing repeats.
    EXPECT_EQ(nav.take(2000), NavIntents{});
    EXPECT_FALSE(nav.repeated);
    // Nothing counts as held any more: every input presses anew.
    nav.key(SDL_SCANCODE_ESCAPE, true, false, 2000);
    nav.padAxis(1, -30000, 2000);
    nav.padAxis(5, 30000, 2000);
    nav.padTrigger(1, 4, Intent::PagePrev, 30000, 2000);
    EXPECT_EQ(nav.take(2000), (NavIntents{Intent::Back, Intent::Up, Intent::PageNext, Intent::PagePrev}));
    // The south button's timer is gone: its release queues nothing.
    nav.padButton(kNavSouth, false, 2100);
    EXPECT_EQ(nav.take(2100), NavIntents{});
}

// Press times stay in force when the clock goes back. Takes at 200 and 999 give neither a repeat
// nor a long press. The release stamped 100 yields a plain Confirm, and Down's first repeat still
// waits until 1000 + 350.
TEST(TvNavInput, AClockGoingBackwardsNeverFiresEarly)
{
    NavInput nav;
    nav.longPress = true;
    nav.key(SDL_SCANCODE_DOWN, true, false, 1000);
    nav.padButton(kNavSouth, true, 1000);
    EXPECT_EQ(nav.take(1000), NavIntents{Intent::Down});
    EXPECT_EQ(nav.take(200), NavIntents{});
    EXPECT_EQ(nav.take(999), NavIntents{});
    nav.padButton(kNavSouth, false, 100);
    EXPECT_EQ(nav.take(100), NavIntents{Intent::Confirm});
    EXPECT_EQ(nav.take(1350), NavIntents{Intent::Down});
}

// Each of these inputs yields nothing: unmapped or out-of-range scancodes, button 15, the guide
// button, negative or huge buttons, padIntent with None or a negative button, and axes 6 and -1.
TEST(TvNavInput, BadInputIsIgnored)
{
    NavInput nav;
    nav.key(SDL_SCANCODE_RIGHT, true, false, 0);
    EXPECT_EQ(nav.take(0), NavIntents{Intent::Right});

    nav.key(SDL_SCANCODE_A, true, false, 10);
    nav.key(-5, true, false, 10);
    nav.key(1 << 20, true, false, 10);
    nav.padButton(15, true, 10);
    nav.padButton(SDL_GAMEPAD_BUTTON_GUIDE, true, 10);
    nav.padButton(-1, true, 10);
    nav.padButton(1 << 20, true, 10);
    nav.padIntent(1, 0, Intent::None, true, 10);
    nav.padIntent(1, -3, Intent::Confirm, true, 10);
    nav.padAxis(6, 30000, 10);
    nav.padAxis(-1, 30000, 10);
    // Releases of inputs that are not held.
    nav.key(SDL_SCANCODE_LEFT, false, false, 20);
    nav.key(SDL_SCANCODE_RETURN, false, false, 20);
    nav.padButton(kNavSouth, false, 20);
    nav.padButton(40, false, 20);
    nav.padIntent(5, kNavDpadDown, Intent::Down, false, 20);
    nav.padAxis(1, 0, 20);
    nav.padAxis(4, 0, 20);
    nav.forgetPad(77);
    // Releases of inputs that are not held, and forgetting an unknown pad, queue nothing.
    EXPECT_EQ(nav.take(20), NavIntents{});
    // The held Right keeps its timing.
    EXPECT_EQ(nav.take(349), NavIntents{});
    EXPECT_EQ(nav.take(350), NavIntents{Intent::Right});
}

}  // namespace
