// The pure rules of the desktop interface frame: when the menu bar shows and
// how auto-hide moves the pin, notice fading and wrapping, the save-state
// grid, and the texts of the readout, the slots and the About box.
#include "desktop/theme.h"
#include "desktop/ui.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_time.h>
#include <SDL3/SDL_timer.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>

namespace {

// The inputs to menuBarShown in its argument order, with the expected answer last.
struct UiRulesMenuCase {
    bool native, fullscreen, autoHide, inWindow, byKey, hot, pinned, tvBase;
    bool shown;
};

TEST(UiRules, MenuBarFollowsTheNativeMenuFullScreenAndAutoHideTable)
{
    const UiRulesMenuCase cases[] = {
        // Native menu, auto-hide not active: exactly the in-window setting.
        {true, false, false, true, false, false, false, false, true},
        {true, false, false, false, false, true, true, false, false},
        {true, true, false, false, true, true, true, false, false},
        // Native menu, auto-hide active with the setting or an F1 pin: hot or pinned.
        {true, true, true, true, false, true, false, false, true},
        {true, true, true, false, true, false, true, false, true},
        {true, true, true, true, false, false, false, false, false},
        // Native menu, auto-hide active, neither: never.
        {true, true, true, false, false, true, true, false, false},
        // No native menu, full screen or TV base: hot or pinned.
        {false, true, false, false, false, false, true, false, true},
        {false, true, false, false, false, true, false, false, true},
        {false, true, true, false, false, false, false, false, false},
        {false, false, false, false, false, false, false, true, false},
        {false, false, false, false, false, true, false, true, true},
        // No native menu, windowed: always, whatever the pointer and pin do.
        {false, false, false, false, false, false, false, false, true},
        {false, false, false, true, true, false, false, false, true},
    };
    // Rows are counted so that a failure names the table row, since the cases have no labels.
    int row = 0;
    for (const UiRulesMenuCase &c : cases) {
        EXPECT_EQ(cx::ui::menuBarShown(c.native, c.fullscreen, c.autoHide, c.inWindow, c.byKey, c.hot, c.pinned,
                                       c.tvBase),
                  c.shown)
            << "row " << row;
        ++row;
    }
}

TEST(UiRules, AutoHideSavesAndClearsThePinAndLeavingRestoresIt)
{
    bool pinned = true, active = false, before = true, byKey = true;
    // The state is built from the four local bools and keeps them bound, so the test sets inputs
    // and reads results through the locals themselves.
    const cx::ui::AutoHideState state{pinned, active, before, byKey};

    // No change: nothing moves, an F1 pin stays.
    cx::ui::applyAutoHide(false, state);
    EXPECT_TRUE(pinned);
    EXPECT_TRUE(byKey);

    // Entering auto-hide saves the pin (true) into before, then clears both the pin and byKey.
    cx::ui::applyAutoHide(true, state);
    EXPECT_TRUE(active);
    EXPECT_FALSE(pinned);
    EXPECT_TRUE(before);
    EXPECT_FALSE(byKey);

    // F1 while active pins; staying active keeps that.
    pinned = true;
    byKey = true;
    cx::ui::applyAutoHide(true, state);
    EXPECT_TRUE(pinned);
    EXPECT_TRUE(byKey);

    // Leaving restores the pin from before full screen.
    before = false;
    // Leaving copies before back into the pin; setting before to false shows the pin is restored
    // from it, not left as it was.
    cx::ui::applyAutoHide(false, state);
    EXPECT_FALSE(active);
    EXPECT_FALSE(pinned);
    EXPECT_FALSE(byKey);
}

TEST(UiRules, NoticesFadeInAndOutAndAShortOneNeverReachesFullOpacity)
{
    // The fade-in runs from 0.3 at age 0 to 1.0 at 0.07; at 0.035, halfway, the alpha is halfway
    // between, 0.65.
    EXPECT_FLOAT_EQ(cx::ui::noticeAlpha(0.0, 3.0), 0.3f);
    EXPECT_FLOAT_EQ(cx::ui::noticeAlpha(0.035, 3.0), 0.65f);
    EXPECT_FLOAT_EQ(cx::ui::noticeAlpha(0.07, 3.0), 1.0f);
    EXPECT_FLOAT_EQ(cx::ui::noticeAlpha(1.0, 3.0), 1.0f);
    // Near the end it fades out: 0.25 before the end of a 3.0 lifetime gives 0.5, and at the end
    // exactly it gives 0.
    EXPECT_FLOAT_EQ(cx::ui::noticeAlpha(2.75, 3.0), 0.5f);
    EXPECT_FLOAT_EQ(cx::ui::noticeAlpha(3.0, 3.0), 0.0f);
    float highest = 0.0f;
    // Samples every millisecond of a 0.3 lifetime: the fade-out starts before the fade-in has
    // reached full opacity.
    for (int i = 0; i <= 300; ++i)
        highest = std::max(highest, cx::ui::noticeAlpha(i * 0.001, 0.3));
    EXPECT_LT(highest, 1.0f);
    EXPECT_GT(highest, 0.3f);
}

TEST(UiRules, NoticeTextWrapsWithinTheAreaButNeverBelowEightFontSizes)
{
    // With a font size of 10, the caps are 44 sizes (440) at most and 8 sizes (80) at least.
    const float fs = 10.0f;
    // Wide: capped at 44 font sizes.
    EXPECT_FLOAT_EQ(cx::ui::noticeWrapWidth(2000.0f, fs), 440.0f);
    // Narrow: the area less 2 font sizes and twice the padding.
    EXPECT_FLOAT_EQ(cx::ui::noticeWrapWidth(300.0f, fs), 300.0f - 20.0f - 8.0f);
    // Tiny or empty area: 8 font sizes.
    EXPECT_FLOAT_EQ(cx::ui::noticeWrapWidth(50.0f, fs), 80.0f);
    EXPECT_FLOAT_EQ(cx::ui::noticeWrapWidth(0.0f, fs), 80.0f);
}

struct UiRulesNotice {
    std::string text;
    double created;
    double duration;
};

TEST(UiRules, ExpiredNoticesAreErasedAndTheRestKeepTheirOrder)
{
    // At time 2: a ends at 1 and c at 1.5, so both go; b ends at 5, d at 5 and e at 2.
    std::deque<UiRulesNotice> notices = {
        {"a", 0.0, 1.0}, {"b", 0.0, 5.0}, {"c", 1.0, 0.5}, {"d", 2.0, 3.0}, {"e", 0.0, 2.0}};
    cx::ui::expireNotices(notices, 2.0);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].text, "b");
    EXPECT_EQ(notices[1].text, "d");
    EXPECT_EQ(notices[2].text, "e"); // exactly at its end: still shown
    // An empty deque must stay empty without error.
    std::deque<UiRulesNotice> none;
    cx::ui::expireNotices(none, 2.0);
    EXPECT_TRUE(none.empty());
}

TEST(UiRules, NoticeColoursFollowTheKindAndTheFade)
{
    const cx::theme::OverlayColors &o = cx::theme::kOverlay;
    EXPECT_EQ(cx::ui::noticeTextColor(o, 1), o.noticeText);
    // Kind 0 falls back to the plain text colour like kind 1, and every kind from 3 up, such as 9,
    // is an error.
    EXPECT_EQ(cx::ui::noticeTextColor(o, 0), o.noticeText);
    EXPECT_EQ(cx::ui::noticeTextColor(o, 2), o.noticeWarning);
    EXPECT_EQ(cx::ui::noticeTextColor(o, 3), o.noticeError);
    EXPECT_EQ(cx::ui::noticeTextColor(o, 9), o.noticeError);

    const cx::theme::Color c = cx::theme::rgba(10, 20, 30, 200);
    // The factor scales the colour's own alpha of 200: 0.5 gives 100 and 0.3 gives 60. The product
    // is clamped, so 2.0 gives 255 rather than 400, and -1 gives 0.
    EXPECT_EQ(cx::ui::colorWithAlpha(c, 1.0f), IM_COL32(10, 20, 30, 200));
    EXPECT_EQ(cx::ui::colorWithAlpha(c, 0.5f), IM_COL32(10, 20, 30, 100));
    EXPECT_EQ(cx::ui::colorWithAlpha(c, 0.3f), IM_COL32(10, 20, 30, 60));
    EXPECT_EQ(cx::ui::colorWithAlpha(c, 2.0f), IM_COL32(10, 20, 30, 255));
    EXPECT_EQ(cx::ui::colorWithAlpha(c, -1.0f), IM_COL32(10, 20, 30, 0));
}

TEST(UiRules, SlotGridColumnsAndPictureWidthStayInTheirBounds)
{
    const float fs = 10.0f, sp = 8.0f;
    struct Case {
        float aw;
        int columns;
    };
    // With spacing 8, a width of 98 + 90 holds exactly two columns, 97 holds only one, and a width
    // of 10 still yields one column.
    const Case cases[] = {{10.0f, 1}, {97.0f, 1}, {98.0f + 90.0f, 2}, {500.0f, 5}, {2000.0f, 20}};
    for (const Case &c : cases)
        EXPECT_EQ(cx::ui::slotColumns(c.aw, sp, fs), c.columns) << c.aw;
    // The picture width is kept between 6 and 14 font sizes, 60 to 140 here; 100 is inside that
    // range and passes unchanged.
    EXPECT_FLOAT_EQ(cx::ui::slotPictureWidth(20.0f, fs), 60.0f);
    EXPECT_FLOAT_EQ(cx::ui::slotPictureWidth(100.0f, fs), 100.0f);
    EXPECT_FLOAT_EQ(cx::ui::slotPictureWidth(400.0f, fs), 140.0f);
}

TEST(UiRules, SlotLabelsMarkTheCurrentSlot)
{
    EXPECT_EQ(cx::ui::slotLabel(0, 3), "Slot 0");
    EXPECT_EQ(cx::ui::slotLabel(3, 3), "Slot 3  <");
    // A current slot of 0 marks only slot 0, so slot 9 has no marker.
    EXPECT_EQ(cx::ui::slotLabel(9, 0), "Slot 9");
}

TEST(UiRules, StateTimesAreShownToTheMinuteInLocalTime)
{
    const char *old = getenv("TZ");
    // The old value is copied before setenv, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // tzset makes the C time functions read the changed TZ; it is called again after the restore
    // so later tests see the real zone.
    tzset();
    // 2024-03-05 07:09:59 UTC.
    EXPECT_EQ(cx::ui::stateTimeText(SDL_SECONDS_TO_NS((int64_t)1709622599)), "2024-03-05 07:09");
    // The seconds are cut, not rounded: 59 seconds still shows the same minute.
    EXPECT_EQ(cx::ui::stateTimeText(0), "1970-01-01 00:00");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(UiRules, TheReadoutShowsTheRateAndFastForward)
{
    // One decimal: 59.94 shows as 59.9, and fast-forward adds "  >>".
    EXPECT_EQ(cx::ui::fpsText(59.94f, false), "59.9 fps");
    EXPECT_EQ(cx::ui::fpsText(240.0f, true), "240.0 fps  >>");
    EXPECT_EQ(cx::ui::fpsText(0.0f, false), "0.0 fps");
}

TEST(UiRules, AboutLinesFallBackForAMissingCoreNameAndVersion)
{
    EXPECT_EQ(cx::ui::aboutCoreLine("Corvane", "v3.13.1 unknown"), "Core:    Corvane v3.13.1 unknown");
    // An empty or null name falls back to "Corvane", and a null or empty version leaves the
    // trailing space after the name.
    EXPECT_EQ(cx::ui::aboutCoreLine("", "v1"), "Core:    Corvane v1");
    EXPECT_EQ(cx::ui::aboutCoreLine(nullptr, nullptr), "Core:    Corvane ");
    EXPECT_EQ(cx::ui::aboutCoreLine("Other", ""), "Core:    Other ");
    // The SDL version number is major times a million plus minor times a thousand plus patch, so
    // 3002010 reads as 3.2.10.
    EXPECT_EQ(cx::ui::aboutSdlLine(3002010), "SDL:     3.2.10");
    EXPECT_EQ(cx::ui::aboutSdlLine(3000000), "SDL:     3.0.0");
}

TEST(UiRules, TheF1RowDependsOnFullScreenAutoHideAndTheNativeMenu)
{
    EXPECT_STREQ(cx::ui::aboutF1Action(true, true, true), "show or pin the menu bar");
    EXPECT_STREQ(cx::ui::aboutF1Action(true, true, false), "show or pin the menu bar");
    EXPECT_STREQ(cx::ui::aboutF1Action(false, true, true), "show the in-window menu bar as well");
    EXPECT_STREQ(cx::ui::aboutF1Action(true, false, true), "show the in-window menu bar as well");
    EXPECT_STREQ(cx::ui::aboutF1Action(false, false, false), "show or pin the menu bar (fullscreen)");
    ASSERT_EQ(cx::ui::kAboutKeyCount, 11);
    EXPECT_STREQ(cx::ui::kAboutKeys[0].key, "F1");
    // The F1 entry has no fixed action text; every other entry has one.
    EXPECT_EQ(cx::ui::kAboutKeys[0].action, nullptr);
    for (int i = 1; i < cx::ui::kAboutKeyCount; ++i)
        EXPECT_NE(cx::ui::kAboutKeys[i].action, nullptr) << i;
    EXPECT_STREQ(cx::ui::kAboutKeys[10].key, "Ctrl/Cmd+R");
}

}  // namespace
