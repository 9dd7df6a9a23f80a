#include "desktop/theme.h"
#include "desktop/viewports.h"

#include <gtest/gtest.h>

namespace {

TEST(Theme, ParseMode)
{
    const struct {
        const char *choice;
        cx::theme::Mode mode;
    } cases[] = {
        {"dark", cx::theme::Dark},       {"light", cx::theme::Light},      {"system", cx::theme::System},
        {"custom:Nord", cx::theme::CustomTheme}, {"custom:", cx::theme::CustomTheme}, {"Dark", cx::theme::System},
        {"", cx::theme::System},         {"custom", cx::theme::System},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::theme::parseMode(c.choice), c.mode) << c.choice;
}

TEST(Theme, CustomNameOf)
{
    EXPECT_EQ(cx::theme::customNameOf("custom:Nord"), "Nord");
    EXPECT_EQ(cx::theme::customNameOf("custom:My theme:2"), "My theme:2");
    EXPECT_EQ(cx::theme::customNameOf("custom:"), "");
    EXPECT_EQ(cx::theme::customNameOf("dark"), "");
}

TEST(Theme, ChoiceKeyFollowsTheActiveChoice)
{
    cx::theme::setMode(cx::theme::Dark);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    cx::theme::setCustom(cx::theme::Custom{"Nord"});
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Nord");
    cx::theme::setMode(cx::theme::System);
    EXPECT_EQ(cx::theme::choiceKey(), "system");
}

TEST(Viewports, OnByDefault)
{
    EXPECT_TRUE(cx::viewports::defaultEnabled());
}

}  // namespace
