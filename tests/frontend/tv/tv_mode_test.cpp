// TV mode's state machine: the automatic rules (full screen, gamepad, mouse
// travel, typing, the toggle) in each state, each switch alone, the Manual
// and Off settings, the mouse travel count, the full-screen hold, a manual
// take-over and configure; and who owns input. Every step checks that TV
// mode is on exactly when it has a cause and that a change leaves no travel.
#include "tv/tv_mode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>

namespace {

using cx::tv::TvConfig;
using cx::tv::TvMode;
using cx::tv::TvSetting;
using TvCause = TvMode::Cause;

// Both automatic switches default to on, so naming only the setting gives Auto with the
// full-screen and gamepad rules armed. The rule table depends on this default through TvModeIn.
TvConfig TvCfg(TvSetting setting, bool autoFullscreen = true, bool autoController = true)
{
    TvConfig c;
    c.setting = setting;
    c.autoFullscreen = autoFullscreen;
    c.autoController = autoController;
    return c;
}

// Gives each cause a word for failure messages and parameterised test names. Any value outside the
// four listed cases falls through to "?".
const char *TvCauseName(TvCause cause)
{
    switch (cause) {
    case TvCause::None:
        return "off";
    case TvCause::Manual:
        return "manual";
    case TvCause::Fullscreen:
        return "full screen";
    case TvCause::Pad:
        return "pad";
    }
    return "?";
}

// Runs one step and checks the invariant over it.
template <typename Fn>
void TvStep(TvMode &mode, Fn fn)
{
    // A copy is taken first, so the checks below can tell whether the step moved on or cause.
    const TvMode before = mode;
    fn(mode);
    // This holds after every step, changed or not: on must be true exactly when the cause is not
    // None.
    EXPECT_EQ(mode.on, mode.cause != TvCause::None) << "on with cause " << TvCauseName(mode.cause);
    // Travel only has to be zero when on or cause changed. A step that leaves the state alone may
    // keep counting, as when a pad-caused mode adds up 20 px.
    if (mode.on != before.on || mode.cause != before.cause) {
        EXPECT_EQ(mode.mouseTravel, 0.0f) << "a change from " << TvCauseName(before.cause) << " to "
                                          << TvCauseName(mode.cause) << " kept the mouse travel";
    }
}

// A state of the rule table: configured in Auto with both switches, the
// window full screen or not, then put into the state by hand.
TvMode TvModeIn(TvCause cause, bool fullscreen, const TvConfig &config = TvCfg(TvSetting::Auto))
{
    // Configure runs first, so setting and switches are in place before the state is forced.
    // Configuring full screen in Auto may turn the mode on by itself, and the next step then
    // overrides it.
    TvMode mode;
    TvStep(mode, [&](TvMode &m) { m.configure(config, fullscreen); });
    TvStep(mode, [&](TvMode &m) {
        // turnOn and turnOff set the state directly, even in Manual, as the Manual test shows with
        // turnOn(Pad). This is what lets every state be reached whatever the rules say.
        if (cause == TvCause::None)
            m.turnOff();
        else
            m.turnOn(cause);
    });
    // Some travel, so that a reset shows (it stays only with cause Pad).
    TvStep(mode, [](TvMode &m) { m.onMouseMove(3.0f, 4.0f); });
    // After the 3,4 move (5 px), only a pad-caused mode still has travel; every other state
    // returns with zero.
    return mode;
}

// What an event does to a state: nothing (travel included), or the state
// it leads to; TvTravelReset keeps a pad-caused mode and zeroes its travel.
enum TvOutcome { TvKept, TvOff, TvOnManual, TvOnFullscreen, TvOnPad, TvTravelReset };

// Each row is one event with the window state it needs first. The outcome columns follow the order
// of kTvCauses.
struct TvRuleRow {
    const char *event;
    bool fullscreenBefore;
    void (*apply)(TvMode &);
    TvOutcome outcome[4];  // from off, manual, full screen, pad
};

// This order sets both the outcome columns and the second test parameter, 0 to 3.
const TvCause kTvCauses[] = {TvCause::None, TvCause::Manual, TvCause::Fullscreen, TvCause::Pad};

// There are six rows, matching Range(0, 6) below, so adding a row means widening that range. The
// 30,20 move is about 36.06 px (the square root of 1300), over the 32 px limit, so it ends a
// pad-caused mode. "leaves full screen" from off works because TvModeIn configures full screen and
// then turns the mode off.
const TvRuleRow kTvRules[] = {
    {"enters full screen", false, [](TvMode &m) { m.onFullscreen(true); },
     {TvOnFullscreen, TvKept, TvKept, TvKept}},
    {"leaves full screen", true, [](TvMode &m) { m.onFullscreen(false); }, {TvKept, TvOff, TvOff, TvOff}},
    {"gamepad press", false, [](TvMode &m) { m.onPadPress(true); }, {TvOnPad, TvKept, TvKept, TvTravelReset}},
    {"mouse travel", false, [](TvMode &m) { m.onMouseMove(30.0f, 20.0f); }, {TvKept, TvKept, TvKept, TvOff}},
    {"printable key", false, [](TvMode &m) { m.onNonNavKey(); }, {TvKept, TvKept, TvKept, TvOff}},
    {"toggle", false, [](TvMode &m) { EXPECT_TRUE(m.toggle()); }, {TvOnManual, TvOff, TvOff, TvOff}},
};

void ExpectTvOutcome(const TvMode &before, const TvMode &after, TvOutcome outcome)
{
    // Kept and TravelReset compare against the state before the step. Every other outcome names a
    // target cause, and on must follow from it.
    switch (outcome) {
    case TvKept:
        EXPECT_EQ(after.on, before.on);
        EXPECT_EQ(after.cause, before.cause) << TvCauseName(after.cause);
        EXPECT_EQ(after.mouseTravel, before.mouseTravel);
        return;
    case TvTravelReset:
        EXPECT_TRUE(after.on);
        EXPECT_EQ(after.cause, TvCause::Pad) << TvCauseName(after.cause);
        // This relies on the 5 px that TvModeIn leaves in a pad-caused mode.
        EXPECT_GT(before.mouseTravel, 0.0f) << "the test gives some travel first";
        EXPECT_EQ(after.mouseTravel, 0.0f);
        return;
    default:
        break;
    }
    // TvOnPad is the last branch of the chain, so any outcome not matched above maps to Pad.
    const TvCause want = outcome == TvOff            ? TvCause::None
                         : outcome == TvOnManual     ? TvCause::Manual
                         : outcome == TvOnFullscreen ? TvCause::Fullscreen
                                                     : TvCause::Pad;
    EXPECT_EQ(after.cause, want) << TvCauseName(after.cause) << ", want " << TvCauseName(want);
    EXPECT_EQ(after.on, want != TvCause::None);
}

// The parameters are (rule row index, starting state index).
class TvModeRule : public testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P(TvModeRule, InAutoWithBothSwitches)
{
    const TvRuleRow &row = kTvRules[std::get<0>(GetParam())];
    const int state = std::get<1>(GetParam());
    TvMode mode = TvModeIn(kTvCauses[state], row.fullscreenBefore);
    const TvMode before = mode;
    TvStep(mode, row.apply);
    ExpectTvOutcome(before, mode, row.outcome[state]);
}

// Combine gives 6 x 4 = 24 cases, one per event and starting state.
INSTANTIATE_TEST_SUITE_P(EventsByState, TvModeRule, testing::Combine(testing::Range(0, 6), testing::Range(0, 4)),
                         [](const testing::TestParamInfo<std::tuple<int, int>> &info) {
                             std::string name = kTvRules[std::get<0>(info.param)].event;
                             name += std::string(" from ") + TvCauseName(kTvCauses[std::get<1>(info.param)]);
                             // Test names take only letters, digits and underscores. For example,
                             // "gamepad press from full screen" becomes
                             // "gamepad_press_from_full_screen".
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(TvMode, WithOneSwitchTheOtherSwitchsRowsDoNothing)
{
    // Each case starts from a state forced by TvModeIn under its own config. For example, a Pad
    // state with the full-screen switch off shows that a full-screen window does not shield it.
    const struct {
        const char *what;
        TvConfig config;
        TvCause state;
        bool fullscreenBefore;
        void (*apply)(TvMode &);
        TvCause want;
    } cases[] = {
        {"pad press without the controller switch", TvCfg(TvSetting::Auto, true, false), TvCause::None, false,
         [](TvMode &m) { m.onPadPress(true); }, TvCause::None},
        {"full screen without the full-screen switch", TvCfg(TvSetting::Auto, false, true), TvCause::None, false,
         [](TvMode &m) { m.onFullscreen(true); }, TvCause::None},
        {"leaving full screen without the full-screen switch", TvCfg(TvSetting::Auto, false, true), TvCause::Manual,
         true, [](TvMode &m) { m.onFullscreen(false); }, TvCause::Manual},
        {"pad press with the controller switch alone", TvCfg(TvSetting::Auto, false, true), TvCause::None, true,
         [](TvMode &m) { m.onPadPress(true); }, TvCause::Pad},
        {"full screen with the full-screen switch alone", TvCfg(TvSetting::Auto, true, false), TvCause::None, false,
         [](TvMode &m) { m.onFullscreen(true); }, TvCause::Fullscreen},
        // Without the full-screen switch, full screen holds nothing.
        {"mouse in full screen without the full-screen switch", TvCfg(TvSetting::Auto, false, true), TvCause::Pad,
         true, [](TvMode &m) { m.onMouseMove(40.0f, 0.0f); }, TvCause::None},
        {"key in full screen without the full-screen switch", TvCfg(TvSetting::Auto, false, true), TvCause::Pad, true,
         [](TvMode &m) { m.onNonNavKey(); }, TvCause::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The "controller switch alone" case configures full screen with autoFullscreen off, so
        // configure leaves the mode off before the press.
        TvMode mode = TvModeIn(c.state, c.fullscreenBefore, c.config);
        TvStep(mode, c.apply);
        EXPECT_EQ(mode.cause, c.want) << TvCauseName(mode.cause);
    }
}

TEST(TvMode, InManualOnlyTheManualOperationsChangeTheState)
{
    // Every state meets every automatic event under Manual and must keep on, cause and travel
    // unchanged.
    for (const TvCause state : kTvCauses) {
        for (const TvRuleRow &row : kTvRules) {
            // Toggle is skipped because it is a manual operation, and it does change the state in
            // Manual.
            if (std::string(row.event) == "toggle")
                continue;
            SCOPED_TRACE(std::string(row.event) + " from " + TvCauseName(state));
            TvMode mode = TvModeIn(state, row.fullscreenBefore, TvCfg(TvSetting::Manual));
            const TvMode before = mode;
            TvStep(mode, row.apply);
            ExpectTvOutcome(before, mode, TvKept);
        }
    }

    TvMode mode = TvModeIn(TvCause::None, false, TvCfg(TvSetting::Manual));
    // In Manual, toggle and setOn both report success and switch between None and Manual.
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.toggle()); });
    EXPECT_EQ(mode.cause, TvCause::Manual);
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.toggle()); });
    EXPECT_EQ(mode.cause, TvCause::None);
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.setOn(true)); });
    EXPECT_EQ(mode.cause, TvCause::Manual);
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.setOn(false)); });
    EXPECT_EQ(mode.cause, TvCause::None);
    TvStep(mode, [](TvMode &m) { m.turnOn(TvCause::Pad); });
    EXPECT_EQ(mode.cause, TvCause::Pad);
    TvStep(mode, [](TvMode &m) { m.turnOff(); });
    EXPECT_FALSE(mode.on);
}

TEST(TvMode, WithTheSettingOffToggleAndSetOnAreRefused)
{
    TvMode mode;
    // Full screen is given here to show that Off wins over it.
    TvStep(mode, [](TvMode &m) { m.configure(TvCfg(TvSetting::Off), true); });
    EXPECT_FALSE(mode.on) << "off even in full screen";
    // Both are refused with false. None of the automatic events that follow turns the mode on
    // either.
    TvStep(mode, [](TvMode &m) { EXPECT_FALSE(m.toggle()); });
    TvStep(mode, [](TvMode &m) { EXPECT_FALSE(m.setOn(true)); });
    TvStep(mode, [](TvMode &m) { m.onPadPress(true); });
    TvStep(mode, [](TvMode &m) { m.onFullscreen(false); });
    TvStep(mode, [](TvMode &m) { m.onFullscreen(true); });
    EXPECT_FALSE(mode.on);
    EXPECT_EQ(mode.cause, TvCause::None);
    EXPECT_TRUE(mode.fullscreen) << "the window's state is still learnt";
}

TEST(TvMode, MouseTravelOverThirtyTwoPixelsEndsAPadCausedModeAndAPadPressRestartsTheCount)
{
    TvMode mode;
    TvStep(mode, [](TvMode &m) { m.configure(TvCfg(TvSetting::Auto), false); });
    TvStep(mode, [](TvMode &m) { m.onPadPress(true); });
    ASSERT_EQ(mode.cause, TvCause::Pad);
    // 12,16 has a length of sqrt(144 + 256) = 20.
    TvStep(mode, [](TvMode &m) { m.onMouseMove(12.0f, 16.0f); });  // 20 px
    EXPECT_FLOAT_EQ(mode.mouseTravel, 20.0f);
    // Travel adds up the length of each move, 20 + 20 = 40, not the net shift, which would be
    // about 17.9 from -8,16.
    TvStep(mode, [](TvMode &m) { m.onMouseMove(-20.0f, 0.0f); });  // 40 px in all
    EXPECT_FALSE(mode.on);

    TvStep(mode, [](TvMode &m) { m.onPadPress(true); });
    TvStep(mode, [](TvMode &m) { m.onMouseMove(0.0f, 20.0f); });
    // A second press resets the count even though the mode was already pad-caused.
    TvStep(mode, [](TvMode &m) { m.onPadPress(true); });
    EXPECT_EQ(mode.mouseTravel, 0.0f);
    TvStep(mode, [](TvMode &m) { m.onMouseMove(0.0f, -20.0f); });
    EXPECT_EQ(mode.cause, TvCause::Pad) << "20 px since the last press";
    // 20 + 12 = 32 px. The limit is strict, so this move does not end the mode.
    TvStep(mode, [](TvMode &m) { m.onMouseMove(12.0f, 0.0f); });
    EXPECT_EQ(mode.cause, TvCause::Pad) << "32 px is not over 32";
    // 32.5 px is over the limit.
    TvStep(mode, [](TvMode &m) { m.onMouseMove(0.5f, 0.0f); });
    EXPECT_FALSE(mode.on);
    TvStep(mode, [](TvMode &m) { m.onPadPress(false); });
    EXPECT_FALSE(mode.on) << "a release is no press";
}

TEST(TvMode, TheFullScreenRuleHoldsAPadCausedModeAgainstMouseAndKeys)
{
    TvMode mode;
    TvStep(mode, [](TvMode &m) { m.configure(TvCfg(TvSetting::Auto), false); });
    TvStep(mode, [](TvMode &m) { m.onPadPress(true); });
    // Going full screen while pad-caused keeps Pad as the cause rather than switching it to
    // Fullscreen.
    TvStep(mode, [](TvMode &m) { m.onFullscreen(true); });
    ASSERT_EQ(mode.cause, TvCause::Pad) << "going full screen keeps the cause";
    // This move is 360 px and would end the mode if full screen were not holding it.
    TvStep(mode, [](TvMode &m) { m.onMouseMove(300.0f, 200.0f); });
    TvStep(mode, [](TvMode &m) { m.onNonNavKey(); });
    EXPECT_EQ(mode.cause, TvCause::Pad);
    EXPECT_EQ(mode.mouseTravel, 0.0f) << "nothing counts while full screen holds it";
    // Once full screen is left, the hold is gone and the mode turns off.
    TvStep(mode, [](TvMode &m) { m.onFullscreen(false); });
    EXPECT_FALSE(mode.on);
}

TEST(TvMode, SetOnTakesOverAPadCausedModeWhichTheMouseThenNoLongerEnds)
{
    TvMode mode;
    TvStep(mode, [](TvMode &m) { m.configure(TvCfg(TvSetting::Auto), false); });
    TvStep(mode, [](TvMode &m) { m.onPadPress(true); });
    TvStep(mode, [](TvMode &m) { m.onMouseMove(0.0f, 10.0f); });
    // The 10 px counted so far is cleared as the cause becomes Manual.
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.setOn(true)); });
    EXPECT_EQ(mode.cause, TvCause::Manual);
    EXPECT_EQ(mode.mouseTravel, 0.0f);
    TvStep(mode, [](TvMode &m) { m.onMouseMove(100.0f, 0.0f); });
    TvStep(mode, [](TvMode &m) { m.onNonNavKey(); });
    // setOn returns true even when the mode is already in the asked-for state.
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.setOn(true)); });
    EXPECT_EQ(mode.cause, TvCause::Manual);
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.setOn(false)); });
    EXPECT_FALSE(mode.on);
    TvStep(mode, [](TvMode &m) { EXPECT_TRUE(m.setOn(false)); });
    EXPECT_FALSE(mode.on) << "already off";
}

TEST(TvMode, ConfigureStartsFromOffAndTurnsOnForAFullScreenWindowInAuto)
{
    const struct {
        TvConfig config;
        bool fullscreen;
        TvCause want;
    } cases[] = {
        {TvCfg(TvSetting::Auto), true, TvCause::Fullscreen},
        {TvCfg(TvSetting::Auto), false, TvCause::None},
        {TvCfg(TvSetting::Auto, false, true), true, TvCause::None},
        {TvCfg(TvSetting::Manual), true, TvCause::None},
        {TvCfg(TvSetting::Off), true, TvCause::None},
    };
    // Every case starts from each of the four states, built in Auto and not full screen. Configure
    // must replace that state entirely with what the new config and window give.
    for (const auto &c : cases) {
        for (const TvCause before : kTvCauses) {
            // settingKey labels the trace with the setting's key.
            SCOPED_TRACE(std::string(cx::tv::settingKey(c.config.setting)) + (c.fullscreen ? " full screen" : "") +
                         " from " + TvCauseName(before));
            TvMode mode = TvModeIn(before, false);
            TvStep(mode, [&](TvMode &m) { m.configure(c.config, c.fullscreen); });
            EXPECT_EQ(mode.cause, c.want) << TvCauseName(mode.cause);
            EXPECT_EQ(mode.setting, c.config.setting);
            EXPECT_EQ(mode.autoFullscreen, c.config.autoFullscreen);
            EXPECT_EQ(mode.autoController, c.config.autoController);
            EXPECT_EQ(mode.fullscreen, c.fullscreen);
        }
    }
}

// All eight combinations of the three flags are checked. With the menu open the owner is always 2.
// Otherwise a loaded game gives 1, TV alone gives 2, and nothing gives 0.
TEST(TvInputOwner, TheMenuThenTheGameThenTvModeThenTheDesktop)
{
    const struct {
        bool tvActive, gameLoaded, menuOpen;
        int owner;
    } cases[] = {
        {false, false, false, 0}, {true, false, false, 2}, {false, true, false, 1}, {true, true, false, 1},
        {false, false, true, 2},  {true, false, true, 2},  {false, true, true, 2},  {true, true, true, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::inputOwner(c.tvActive, c.gameLoaded, c.menuOpen), c.owner)
            << "tv " << c.tvActive << ", game " << c.gameLoaded << ", menu " << c.menuOpen;
}

}  // namespace
