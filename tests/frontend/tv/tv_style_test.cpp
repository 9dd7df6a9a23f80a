// TV mode's sizes for a window height, its ease-out curve and tweens, and
// the focus highlight of a list.
#include "tv/style.h"
#include "tv/widgets.h"

#include <gtest/gtest.h>

namespace {

// One window height passed to metrics, and the factor that every size except the focus zoom must
// be multiplied by at that height.
struct TvMetricsCase {
    float height;
    float scale;
};

// One input time for easeOut, and the value it must return for that time.
struct TvEaseCase {
    float t;
    float want;
};

}  // namespace

TEST(TvMetrics, ScalesEverySizeButTheFocusZoomWithTheHeight)
{
    // 1080 is the height that gives a scale of 1, so the scale is height / 1080: 2160 gives 2 and
    // 540 gives 0.5. A zero or negative height falls back to a scale of 1 instead of shrinking the
    // sizes to nothing.
    const TvMetricsCase cases[] = {{1080.0f, 1.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {2160.0f, 2.0f}, {540.0f, 0.5f}};
    for (const TvMetricsCase &c : cases) {
        const cx::tv::Metrics m = cx::tv::metrics(c.height);
        const float s = c.scale;
        EXPECT_FLOAT_EQ(m.scale, s) << c.height;
        EXPECT_FLOAT_EQ(m.marginX, 96.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.marginY, 54.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.body, 30.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.small, 26.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.caption, 24.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.heading, 56.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.display, 84.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.focusRing, 5.0f * s) << c.height;
        EXPECT_FLOAT_EQ(m.focusZoom, 1.08f) << c.height;
    }
}

TEST(TvTween, EaseOutIsCubicAndHeldToItsEnds)
{
    // The curve is 1 - (1 - t)^3. At 0.5 this is 1 - 0.125 = 0.875, and at 0.25 it is 1 - 0.75^3.
    // Times below 0 are held to 0, and times above 1 are held to 1.
    const TvEaseCase cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.875f}, {0.25f, 1.0f - 0.75f * 0.75f * 0.75f},
                                {1.0f, 1.0f},  {3.0f, 1.0f}};
    for (const TvEaseCase &c : cases)
        EXPECT_FLOAT_EQ(cx::tv::easeOut(c.t), c.want) << c.t;
}

TEST(TvTween, RunsFromItsStartValueToItsTargetInAnEighthOfASecond)
{
    // The tween starts from 0.2, heads for 1.0, and begins at time 10.
    const cx::tv::Tween t{0.2f, 1.0f, 10.0};
    EXPECT_FLOAT_EQ(t.at(9.0), 0.2f);  // before the start
    EXPECT_FLOAT_EQ(t.at(10.0), 0.2f);
    // At 10.06 the tween is 0.06 / 0.12 = half way through, which eases to 0.875, so the value is
    // 0.2 + 0.875 x (1.0 - 0.2).
    EXPECT_NEAR(t.at(10.06), 0.2f + 0.875f * 0.8f, 1e-5);
    EXPECT_EQ(t.at(10.12), 1.0f); // exactly the target from the end on
    EXPECT_EQ(t.at(50.0), 1.0f);
    // A tween built by default reads 0 at any time.
    const cx::tv::Tween none;
    EXPECT_EQ(none.at(5.0), 0.0f);
}

TEST(TvTween, RetargetContinuesFromTheCurrentValue)
{
    cx::tv::Tween t{0.0f, 1.0f, 0.0};
    const float midway = t.at(0.06);
    // Retargeting to 0 at time 0.06 makes the current value the new start and restarts the 0.12 s
    // run from 0.06. The value then falls from midway and reaches exactly 0 at 0.18.
    t.retarget(0.0f, 0.06);
    EXPECT_FLOAT_EQ(t.from, midway);
    EXPECT_FLOAT_EQ(t.at(0.06), midway); // no jump when reversed
    EXPECT_LT(t.at(0.09), midway);
    EXPECT_EQ(t.at(0.18), 0.0f);
}

TEST(TvFocusTweens, ANewListShowsItsFocusedItemAtOnce)
{
    cx::tv::widgets::FocusTweens f;
    EXPECT_EQ(f.focused, -1);
    EXPECT_EQ(f.key, -1);
    // update takes the count, the focused index, a key and the time. The key changes from -1 to 0
    // here, so item 2 is set at full strength at once and does not fade in.
    f.update(5, 2, 0, 1.0);
    EXPECT_EQ(f.at(2, 1.0), 1.0f);
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(f.at(i, 1.0), 0.0f) << i;
    // Outside the list.
    EXPECT_EQ(f.at(-1, 1.0), 0.0f);
    // Index 5 is one past the last of the five items.
    EXPECT_EQ(f.at(5, 1.0), 0.0f);
}

TEST(TvFocusTweens, AFocusMoveCrossFadesTheOldAndTheNewItem)
{
    cx::tv::widgets::FocusTweens f;
    f.update(5, 2, 0, 1.0);
    // Moving the focus from 2 to 3 at time 2 starts two 0.12 s tweens: item 2 falls from 1 to 0
    // and item 3 rises from 0 to 1. At 2.06 they read 1 - 0.875 = 0.125 and 0.875.
    f.update(5, 3, 0, 2.0);
    EXPECT_FLOAT_EQ(f.at(2, 2.0), 1.0f);
    EXPECT_FLOAT_EQ(f.at(3, 2.0), 0.0f);
    EXPECT_NEAR(f.at(2, 2.06), 0.125f, 1e-5);
    EXPECT_NEAR(f.at(3, 2.06), 0.875f, 1e-5);
    EXPECT_EQ(f.at(2, 2.12), 0.0f);
    EXPECT_EQ(f.at(3, 2.12), 1.0f);
    // Updating with the same focus changes nothing.
    f.update(5, 3, 0, 3.0);
    EXPECT_EQ(f.at(3, 3.0), 1.0f);
}

TEST(TvFocusTweens, RapidMovesFadeEarlierItemsFromWhereTheyWere)
{
    cx::tv::widgets::FocusTweens f;
    f.update(5, 0, 0, 0.0);
    f.update(5, 1, 0, 1.0);
    // At 1.03 item 1 is a quarter of the way into its fade-in. Moving the focus at that moment
    // retargets item 1 from its partial value, so it jumps neither to 0 nor to 1.
    const float half = f.at(1, 1.03);
    f.update(5, 2, 0, 1.03);
    EXPECT_FLOAT_EQ(f.at(1, 1.03), half);
    EXPECT_LT(f.at(1, 1.06), half);
    EXPECT_GT(f.at(2, 1.06), 0.0f);
    // By 1.2 more than 0.12 s have passed since the last move, so every fade has finished.
    EXPECT_EQ(f.at(1, 1.2), 0.0f);
    EXPECT_EQ(f.at(2, 1.2), 1.0f);
}

TEST(TvFocusTweens, ANewKeyOrCountResetsEveryItem)
{
    cx::tv::widgets::FocusTweens f;
    f.update(4, 1, 7, 0.0);
    f.update(4, 2, 7, 1.0); // 1 fading out, 2 fading in
    // The key changes from 7 to 8, so the half-run fades of items 1 and 2 are dropped, and the new
    // focus 3 shows at full strength at once.
    f.update(4, 3, 8, 1.05); // another rail
    EXPECT_EQ(f.key, 8);
    EXPECT_EQ(f.at(1, 1.05), 0.0f);
    EXPECT_EQ(f.at(2, 1.05), 0.0f);
    EXPECT_EQ(f.at(3, 1.05), 1.0f);
    // Only the count changes here, and that also resets the list: tweens is resized to 6 and focus
    // 3 stays at full strength.
    f.update(6, 3, 8, 2.0); // the list grew
    EXPECT_EQ(f.tweens.size(), 6u);
    EXPECT_EQ(f.at(3, 2.0), 1.0f);
    // A negative count leaves no tweens, and any index then reads 0.
    f.update(-3, 0, 8, 3.0); // a negative count is an empty list
    EXPECT_TRUE(f.tweens.empty());
    EXPECT_EQ(f.at(0, 3.0), 0.0f);
}

TEST(TvFocusTweens, NoFocusLeavesEveryItemAtZero)
{
    cx::tv::widgets::FocusTweens f;
    // The key moves from -1 to 0 with no focus, so every item is reset to 0.
    f.update(3, -1, 0, 0.0);
    EXPECT_EQ(f.focused, -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.at(i, 0.5), 0.0f) << i;
    // Focus arriving later fades in; leaving to -1 fades out.
    f.update(3, 1, 0, 1.0);
    // Under the same key, focus that arrives later starts from 0 and only reaches 1 after the 0.12
    // s fade.
    EXPECT_EQ(f.at(1, 1.0), 0.0f);
    EXPECT_EQ(f.at(1, 1.2), 1.0f);
    f.update(3, -1, 0, 2.0);
    EXPECT_EQ(f.at(1, 2.2), 0.0f);
    // Another negative focus is kept but highlights nothing.
    f.update(3, -5, 1, 3.0);
    EXPECT_EQ(f.focused, -5);
    EXPECT_EQ(f.at(0, 3.0), 0.0f);
}
