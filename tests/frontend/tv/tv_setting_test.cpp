#include "tv/tv.h"

#include <gtest/gtest.h>

namespace {

using cx::tv::TvSetting;

TEST(TvSetting, DefaultOfABuiltInText)
{
    const struct {
        const char *text;
        TvSetting setting;
    } cases[] = {{"off", TvSetting::Off}, {"manual", TvSetting::Manual}, {"auto", TvSetting::Auto},
                 {"", TvSetting::Auto},   {"Manual", TvSetting::Auto}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::defaultSetting(c.text), c.setting) << c.text;
}

TEST(TvSetting, FromKeyChangesOnlyForKnownKeys)
{
    const struct {
        const char *text;
        bool taken;
        TvSetting after;
    } cases[] = {
        {"off", true, TvSetting::Off},        {"manual", true, TvSetting::Manual}, {"auto", true, TvSetting::Auto},
        {"on", false, TvSetting::Manual},     {"", false, TvSetting::Manual},      {"OFF", false, TvSetting::Manual},
    };
    for (const auto &c : cases) {
        TvSetting s = TvSetting::Manual;
        EXPECT_EQ(cx::tv::settingFromKey(c.text, s), c.taken) << c.text;
        EXPECT_EQ(s, c.after) << c.text;
    }
}

TEST(TvSetting, KeyRoundTrips)
{
    for (TvSetting s : {TvSetting::Off, TvSetting::Manual, TvSetting::Auto}) {
        TvSetting back = s == TvSetting::Off ? TvSetting::Auto : TvSetting::Off;
        ASSERT_TRUE(cx::tv::settingFromKey(cx::tv::settingKey(s), back));
        EXPECT_EQ(back, s);
    }
    EXPECT_EQ(cx::tv::settingKey(TvSetting::Manual), "manual");
}

}  // namespace
