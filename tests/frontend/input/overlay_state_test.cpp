// The controls overlay's state: the auto-show decision table, the timer of an
// automatic showing, toggles, and dismissing by click, touch or Escape.
#include "input/cheatsheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One-line text of the state for failure messages, for example "shown hide=108.250000 auto".
// `std::to_string` prints six decimals.
std::string overlayStateText(const cx::ControlsOverlayState &s)
{
    return std::string(s.shown ? "shown" : "hidden") + " hide=" + std::to_string(s.hideTime) +
           (s.autoShown ? " auto" : "");
}

}  // namespace

TEST(OverlayState, AutoShowDecisionTable)
{
    struct Case {
        cx::AutoShowInput in;
        int32_t decision;
    };
    // settingOn, gameLoaded, padPlayer, padSeen, hintGiven
    const Case cases[] = {
        {{true, false, false, false, false}, cx::kAutoShowNothing},
        {{true, false, true, false, false}, cx::kAutoShowNothing},
        {{false, false, false, false, false}, cx::kAutoShowNothing},
        {{false, false, false, false, true}, cx::kAutoShowNothing},
        // Setting on: a seen pad nothing, a new pad show and remember, the keyboard show.
        {{true, true, true, true, false}, cx::kAutoShowNothing},
        {{true, true, true, false, false}, cx::kAutoShowShowAndRemember},
        {{true, true, false, false, false}, cx::kAutoShowShow},
        {{true, true, false, true, true}, cx::kAutoShowShow},
        // Setting off: a pad nothing, the keyboard one hint per run.
        {{false, true, true, false, false}, cx::kAutoShowNothing},
        {{false, true, true, true, false}, cx::kAutoShowNothing},
        {{false, true, false, false, false}, cx::kAutoShowHint},
        {{false, true, false, false, true}, cx::kAutoShowNothing},
    };
    // Pins the numbers behind the decisions, since the table stores them as `int32_t`. A
    // renumbered enum fails here before any row does.
    static_assert(cx::kAutoShowNothing == 0 && cx::kAutoShowShow == 1 && cx::kAutoShowShowAndRemember == 2 &&
                  cx::kAutoShowHint == 3);
    for (const Case &c : cases) {
        // The trace spells the row's five flags as 0s and 1s, for example "11100" for a new pad
        // with the setting on.
        SCOPED_TRACE(std::to_string(c.in.settingOn) + std::to_string(c.in.gameLoaded) +
                     std::to_string(c.in.padPlayer) + std::to_string(c.in.padSeen) + std::to_string(c.in.hintGiven));
        EXPECT_EQ(cx::autoShowDecision(c.in), c.decision);
    }
}

TEST(OverlayState, AnAutomaticShowingHidesExactlyAtItsTime)
{
    cx::ControlsOverlayState s;
    // An automatic showing lasts 8 seconds: showing at 100.25 gives a hide time of 108.25.
    cx::overlayAutoShow(s, 100.25);
    EXPECT_TRUE(s.shown);
    EXPECT_TRUE(s.autoShown);
    EXPECT_EQ(s.hideTime, 108.25);

    // `overlayTick` returns true only on the tick that hides. 108.25 − 1/60 is one frame at 60 Hz
    // short of it, so the overlay stays.
    EXPECT_FALSE(cx::overlayTick(s, 108.25 - 1.0 / 60.0)); // one frame earlier
    EXPECT_TRUE(s.shown) << overlayStateText(s);
    EXPECT_TRUE(cx::overlayTick(s, 108.25));
    EXPECT_FALSE(s.shown);
    EXPECT_FALSE(s.autoShown);
    // Hiding resets `hideTime` to 0, so a later tick has no timer left to act on.
    EXPECT_EQ(s.hideTime, 0.0);
    EXPECT_FALSE(cx::overlayTick(s, 200.0)); // already hidden
}

TEST(OverlayState, AToggleEndsTheAutomaticShowingAndAToggledOverlayStays)
{
    cx::ControlsOverlayState s;
    cx::overlayAutoShow(s, 10.0);
    // A toggle returns false whether it hides or shows. Here it hides the automatic showing and
    // clears `autoShown` with it.
    EXPECT_FALSE(cx::overlayEvent(s, cx::OverlayEvent::Toggle));
    EXPECT_FALSE(s.shown) << overlayStateText(s);
    EXPECT_FALSE(s.autoShown);

    EXPECT_FALSE(cx::overlayEvent(s, cx::OverlayEvent::Toggle));
    EXPECT_TRUE(s.shown);
    EXPECT_FALSE(s.autoShown);
    // However long the ticks run, past the old hide time too.
    for (double now = 10.0; now < 1000.0; now += 7.5)
        ASSERT_FALSE(cx::overlayTick(s, now)) << now;
    EXPECT_TRUE(s.shown);

    EXPECT_FALSE(cx::overlayEvent(s, cx::OverlayEvent::Toggle));
    EXPECT_FALSE(s.shown);
}

TEST(OverlayState, ClickTouchAndEscapeHideOnlyAShownOverlay)
{
    for (cx::OverlayEvent e : {cx::OverlayEvent::Click, cx::OverlayEvent::Touch, cx::OverlayEvent::Escape}) {
        SCOPED_TRACE((int)e);
        cx::ControlsOverlayState hidden;
        // On a hidden overlay a dismiss returns false and changes nothing. This holds even for the
        // leftover `hideTime` of 3.
        hidden.hideTime = 3.0; // a stale timer is not touched either
        EXPECT_FALSE(cx::overlayEvent(hidden, e));
        EXPECT_FALSE(hidden.shown);
        EXPECT_EQ(hidden.hideTime, 3.0);
        EXPECT_FALSE(hidden.autoShown);

        cx::ControlsOverlayState automatic;
        cx::overlayAutoShow(automatic, 1.0);
        // On a shown overlay, automatic or toggled, a dismiss hides it, returns true and zeroes
        // the timer.
        EXPECT_TRUE(cx::overlayEvent(automatic, e));
        EXPECT_FALSE(automatic.shown);
        EXPECT_EQ(automatic.hideTime, 0.0);
        EXPECT_FALSE(automatic.autoShown);

        cx::ControlsOverlayState toggled;
        cx::overlayEvent(toggled, cx::OverlayEvent::Toggle);
        EXPECT_TRUE(cx::overlayEvent(toggled, e));
        EXPECT_FALSE(toggled.shown);
    }
}

TEST(OverlayState, AnUnknownEventChangesNothing)
{
    cx::ControlsOverlayState s;
    cx::overlayAutoShow(s, 1.0);
    // Values 4 and −1 are outside the events handled. The state keeps its showing from 1.0 with
    // the hide time 1 + 8 = 9.
    EXPECT_FALSE(cx::overlayEvent(s, (cx::OverlayEvent)4));
    EXPECT_FALSE(cx::overlayEvent(s, (cx::OverlayEvent)-1));
    EXPECT_TRUE(s.shown);
    EXPECT_TRUE(s.autoShown);
    EXPECT_EQ(s.hideTime, 9.0);
}
