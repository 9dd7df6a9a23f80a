// The TV-mode setting's text form: the built-in default, the stored text
// and its round trip.
#include "tv/tv_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cx::tv::TvSetting;

TEST(TvSetting, DefaultOfABuiltInText)
{
    const struct {
        const char *text;
        TvSetting setting;
    } cases[] = {{"off", TvSetting::Off}, {"manual", TvSetting::Manual}, {"auto", TvSetting::Auto},
                 {"", TvSetting::Auto},   {"Manual", TvSetting::Auto}, {nullptr, TvSetting::Auto}};
    // Only the exact lowercase texts select their own setting; the empty text, "Manual" with a
    // capital and null all give Auto.
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::defaultSetting(c.text), c.setting) << (c.text ? c.text : "(null)");
}

TEST(TvSetting, FromKeyChangesOnlyForKnownKeys)
{
    // No real setting: a refused text must leave even this alone.
    constexpr TvSetting kUntouched = static_cast<TvSetting>(9);
    const struct {
        const char *text;
        bool taken;
        TvSetting after;
    } cases[] = {
        {"off", true, TvSetting::Off},        {"manual", true, TvSetting::Manual}, {"auto", true, TvSetting::Auto},
        {"on", false, kUntouched},     {"", false, kUntouched},      {"OFF", false, kUntouched},
        {"Auto", false, kUntouched},   {" auto", false, kUntouched}, {"auto ", false, kUntouched},
        {"off\n", false, kUntouched},
    };
    for (const auto &c : cases) {
        // Each case starts from the value outside the enum, so any write by a refused text would
        // show.
        TvSetting s = kUntouched;
        // Only the three exact lowercase keys are taken; a different case, padding or a newline is
        // refused and leaves the setting as it was.
        EXPECT_EQ(cx::tv::settingFromKey(c.text, s), c.taken) << c.text;
        EXPECT_EQ(s, c.after) << c.text;
    }
}

TEST(TvSetting, KeyRoundTrips)
{
    for (TvSetting s : {TvSetting::Off, TvSetting::Manual, TvSetting::Auto}) {
        // The starting value always differs from s, so a parse that wrote nothing could not pass.
        TvSetting back = s == TvSetting::Off ? TvSetting::Auto : TvSetting::Off;
        ASSERT_TRUE(cx::tv::settingFromKey(cx::tv::settingKey(s), back));
        EXPECT_EQ(back, s);
    }
    EXPECT_EQ(std::string(cx::tv::settingKey(TvSetting::Manual)), "manual");
    // A value outside the enum is written as "manual".
    EXPECT_EQ(std::string(cx::tv::settingKey(static_cast<TvSetting>(7))), "manual") << "an unknown value";
}

}  // namespace
