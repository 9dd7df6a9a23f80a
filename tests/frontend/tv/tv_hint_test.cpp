// TV mode's first-use hint and its body font scale: the texts the hint is
// built from, the platform shortcut, and the scale that never shrinks text.
#include "tv/tv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TvHintCase {
    const char *first;
    const char *second;
    bool mac;
    const char *want;
};

struct TvBodyScaleCase {
    float base;
    float height;
    float want;
};

}  // namespace

TEST(TvFirstUseHint, JoinsTheGivenTextsAndAddsTheShortcutWhenFewerThanTwo)
{
    const TvHintCase cases[] = {
        {"Share (hold)", "F4", false, "Press Share (hold) or F4 for TV mode"},
        {"", "F4", false, "Press F4 or Ctrl+Shift+T for TV mode"},
        {"Share", "", false, "Press Share or Ctrl+Shift+T for TV mode"},
        {"", "", true, "Press Cmd+Shift+T for TV mode"},
        {"", "", false, "Press Ctrl+Shift+T for TV mode"},
        {"Guide", "F4", true, "Press Guide or F4 for TV mode"},
    };
    for (const TvHintCase &c : cases)
        EXPECT_EQ(cx::tv::firstUseHint(c.first, c.second, c.mac), c.want) << c.first << " / " << c.second;
}

TEST(TvBodyFontScale, EnlargesToThirtyPixelsAt1080AndNeverShrinks)
{
    const TvBodyScaleCase cases[] = {
        {0.0f, 1080.0f, 1.0f},  // no base size: no scaling
        {-4.0f, 1080.0f, 1.0f},
        {15.0f, 1080.0f, 2.0f},
        {40.0f, 1080.0f, 1.0f}, // larger than the target: kept
        {15.0f, 0.0f, 2.0f},    // no height: the 1080 target
        {15.0f, 2160.0f, 4.0f},
        {20.0f, 720.0f, 1.0f},
        {10.0f, 720.0f, 2.0f},
    };
    for (const TvBodyScaleCase &c : cases)
        EXPECT_FLOAT_EQ(cx::tv::bodyFontScale(c.base, c.height), c.want) << c.base << " at " << c.height;
}
