/*
 * Tests of the theme core. They parse and print the saved choice strings, resolve a mode plus the
 * OS scheme into dark or light, pin sample palette values, and check the contrast arithmetic.
 * State transitions are checked both on a bare State and through the global functions. Each
 * transition returns true only when what is shown changes, and the fixture's Told() list records
 * the schemes announced so far. The OS query is replaced with a fake, so refreshes and SDL theme
 * events can be counted.
 */
#include "desktop/theme.h"
#include "desktop/viewports.h"
#include "tests/frontend/desktop/theme_fixture.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace {

using cx::theme::Color;
using cx::theme::rgba;
using cx::theme::Scheme;
using cx::theme::SystemScheme;

TEST(Theme, ParseMode)
{
    // Only the exact lowercase keys are accepted, plus "custom:" followed by at least one
    // character. Any variation in case, a trailing space, an empty string, a bare "custom" or a
    // "custom:" with nothing after it falls back to System.
    const struct {
        const char *choice;
        cx::theme::Mode mode;
    } cases[] = {
        {"dark", cx::theme::Dark},       {"light", cx::theme::Light},      {"system", cx::theme::System},
        {"custom:Nord", cx::theme::CustomTheme}, {"custom:", cx::theme::System}, {"Dark", cx::theme::System},
        {"", cx::theme::System},         {"custom", cx::theme::System},
        {"custom:x", cx::theme::CustomTheme}, {"Light", cx::theme::System}, {"dark ", cx::theme::System},
        {"Custom:Nord", cx::theme::System},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::theme::parseMode(c.choice), c.mode) << c.choice;
}

TEST(Theme, CustomNameOf)
{
    // Everything after the first "custom:" is the name, so later colons stay in it.
    EXPECT_EQ(cx::theme::customNameOf("custom:Nord"), "Nord");
    EXPECT_EQ(cx::theme::customNameOf("custom:My theme:2"), "My theme:2");
    EXPECT_EQ(cx::theme::customNameOf("custom:"), "");
    EXPECT_EQ(cx::theme::customNameOf("dark"), "");
}

TEST(Theme, ChoiceKeyFollowsTheActiveChoice)
{
    cx::theme::setMode(cx::theme::Dark);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    // setCustom both installs the theme and switches to custom mode, and the key then carries the
    // theme's name.
    cx::theme::setCustom(cx::theme::Custom{"Nord"});
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Nord");
    cx::theme::setMode(cx::theme::System);
    EXPECT_EQ(cx::theme::choiceKey(), "system");
}

TEST(Theme, ModeKeysAndLabels)
{
    // The ints are cast to Mode, so 4 and -1 test values outside the enum. Both fall back to the
    // system key and label.
    const struct {
        int mode;
        const char *key;
        const char *label;
    } cases[] = {
        {0, "system", "System (follow the OS)"}, {1, "dark", "Dark"}, {2, "light", "Light"},
        {3, "custom", "Custom"},                 {4, "system", "System (follow the OS)"},
        {-1, "system", "System (follow the OS)"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(cx::theme::modeKey((cx::theme::Mode)c.mode), c.key) << c.mode;
        EXPECT_STREQ(cx::theme::modeLabel((cx::theme::Mode)c.mode), c.label) << c.mode;
    }
}

TEST(Theme, Resolve)
{
    const struct {
        cx::theme::Mode mode;
        SystemScheme system;
        Scheme scheme;
    } cases[] = {
        {cx::theme::Dark, SystemScheme::Light, Scheme::Dark},
        {cx::theme::Light, SystemScheme::Dark, Scheme::Light},
        {cx::theme::Light, SystemScheme::Unknown, Scheme::Light},
        {cx::theme::System, SystemScheme::Light, Scheme::Light},
        {cx::theme::System, SystemScheme::Dark, Scheme::Dark},
        {cx::theme::System, SystemScheme::Unknown, Scheme::Dark},
        {cx::theme::CustomTheme, SystemScheme::Light, Scheme::Dark},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::theme::resolve(c.mode, c.system), c.scheme) << c.mode << " " << (int)c.system;
    // Addresses are compared, so palette must hand back the shared constants themselves. An
    // unnamed scheme such as 7 gets the dark one.
    EXPECT_EQ(&cx::theme::palette(Scheme::Light), &cx::theme::kLight);
    EXPECT_EQ(&cx::theme::palette(Scheme::Dark), &cx::theme::kDark);
    EXPECT_EQ(&cx::theme::palette((Scheme)7), &cx::theme::kDark);
}

TEST(Theme, PaletteValues)
{
    const auto &d = cx::theme::kDark;
    const auto &l = cx::theme::kLight;
    const auto &o = cx::theme::kOverlay;
    const struct {
        const char *what;
        Color actual;
        Color expected;
    } cases[] = {
        {"dark background", d.background, rgba(11, 11, 14)},
        {"dark text", d.text, rgba(230, 230, 230)},
        {"dark accent", d.accent, rgba(120, 170, 255)},
        {"dark hardcoreBar", d.hardcoreBar, rgba(242, 209, 89)},
        {"dark starEmpty", d.starEmpty, rgba(255, 255, 255, 170)},
        {"light background", l.background, rgba(240, 242, 246)},
        {"light text", l.text, rgba(28, 30, 36)},
        {"light accent", l.accent, rgba(37, 99, 235)},
        {"light hardcoreBar", l.hardcoreBar, rgba(232, 190, 60)},
        {"light placeholder", l.placeholder, rgba(120, 128, 146)},
        {"light tagBg", l.tagBg, rgba(130, 76, 12, 225)},
        {"overlay noticeBg", o.noticeBg, rgba(0, 0, 0, 225)},
        {"overlay fpsText", o.fpsText, rgba(255, 255, 0)},
        {"overlay sheetSeparator", o.sheetSeparator, rgba(110, 110, 128)},
    };
    // Color is a packed integer, so EXPECT_EQ compares all four channels at once.
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_FLOAT_EQ(d.coverSaturation, 0.35f);
    EXPECT_FLOAT_EQ(l.biosValue, 0.40f);
    EXPECT_FLOAT_EQ(o.sheetAlpha, 0.8f);
    // Dear ImGui's packing: red in the low byte, alpha in the high one.
    EXPECT_EQ(rgba(0x11, 0x22, 0x33, 0x44), 0x44332211u);
}

TEST(ThemeStateMembers, Transitions)
{
    // Each setter returns true only when the effective scheme changes. Values it does not act on
    // are still recorded, as system is here.
    cx::theme::State s;
    EXPECT_EQ(s.effective(), Scheme::Dark);
    // Dark mode ignores the OS but records it.
    EXPECT_FALSE(s.setMode(cx::theme::Dark));
    // The OS scheme is stored even though Dark mode ignores it, which is why switching to System
    // on the next call turns the scheme light.
    EXPECT_FALSE(s.setSystem(SystemScheme::Light));
    EXPECT_EQ(s.system, SystemScheme::Light);
    EXPECT_TRUE(s.setMode(cx::theme::System));
    EXPECT_EQ(s.effective(), Scheme::Light);
    // Unknown and dark both count as not light.
    EXPECT_TRUE(s.setSystem(SystemScheme::Unknown));
    // The scheme was already dark from Unknown, so Dark changes nothing.
    EXPECT_FALSE(s.setSystem(SystemScheme::Dark));
    // Custom mode only through setCustom.
    EXPECT_FALSE(s.setMode(cx::theme::CustomTheme));
    // The refused request leaves the mode as it was.
    EXPECT_EQ(s.mode, cx::theme::System);
    // This returns false because the custom scheme is dark, the same as the current effective
    // scheme. The mode and name change anyway.
    EXPECT_FALSE(s.setCustom("Night", Scheme::Dark));
    EXPECT_EQ(s.mode, cx::theme::CustomTheme);
    EXPECT_EQ(s.customName, "Night");
    EXPECT_TRUE(s.setCustom("Day", Scheme::Light));
    EXPECT_EQ(s.effective(), Scheme::Light);
    // In custom mode, the OS scheme has no effect on the result.
    EXPECT_FALSE(s.setSystem(SystemScheme::Light));
    EXPECT_TRUE(s.setMode(cx::theme::Dark));
    // Leaving custom mode clears the custom name.
    EXPECT_EQ(s.customName, "");
}

TEST_F(ThemeStateTest, AFreshStateIsTheDarkSystemTheme)
{
    // A fresh state serves the built-in dark palette. Its key is "system" even though the scheme
    // shown is dark.
    EXPECT_EQ(&cx::theme::pal(), &cx::theme::kDark);
    EXPECT_EQ(&cx::theme::overlay(), &cx::theme::kOverlay);
    EXPECT_EQ(cx::theme::choiceKey(), "system");
    EXPECT_EQ(cx::theme::activeCustom(), nullptr);
    EXPECT_EQ(cx::theme::state().mode, cx::theme::System);
}

TEST_F(ThemeStateTest, SetModeNotifiesOnlyOnAChange)
{
    EXPECT_TRUE(cx::theme::setMode(cx::theme::Light));
    EXPECT_FALSE(cx::theme::setMode(cx::theme::Light));
    // The repeated setMode announced nothing, so a single Light entry is expected.
    EXPECT_EQ(Told(), std::vector<Scheme>{Scheme::Light});
    EXPECT_EQ(&cx::theme::pal(), &cx::theme::kLight);
    EXPECT_EQ(cx::theme::choiceKey(), "light");
    // Dark and system with an unknown OS scheme look the same.
    EXPECT_TRUE(cx::theme::setMode(cx::theme::Dark));
    // System with an unknown OS scheme resolves to dark, the same as what is shown, so no notice
    // goes out. The key still changes to "system".
    EXPECT_FALSE(cx::theme::setMode(cx::theme::System));
    EXPECT_EQ(Told(), (std::vector<Scheme>{Scheme::Light, Scheme::Dark}));
    EXPECT_EQ(cx::theme::choiceKey(), "system");
}

TEST_F(ThemeStateTest, CustomThemes)
{
    // No custom theme is active: custom mode is refused.
    EXPECT_FALSE(cx::theme::setMode(cx::theme::CustomTheme));
    EXPECT_TRUE(Told().empty());

    const cx::theme::Custom night = cx::theme::Custom::fromBase(Scheme::Dark, "Night");
    cx::theme::setCustom(night);
    cx::theme::setCustom(night);
    // Unlike setMode, setCustom announces every time, even for the same theme twice.
    EXPECT_EQ(Told(), (std::vector<Scheme>{Scheme::Dark, Scheme::Dark}));
    ASSERT_NE(cx::theme::activeCustom(), nullptr);
    EXPECT_EQ(*cx::theme::activeCustom(), night);
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Night");
    EXPECT_EQ(cx::theme::state().customName, "Night");
    // The custom palette is served, the same record every time.
    EXPECT_EQ(&cx::theme::pal(), &cx::theme::pal());
    EXPECT_NE(&cx::theme::pal(), &cx::theme::kDark);
    EXPECT_EQ(cx::theme::pal().accent, night.accent);

    // Dark mode after a dark custom theme still tells: the palette changed.
    Told().clear();
    // The scheme stays dark, yet the palette switches from the custom record to kDark, so the
    // change still counts.
    EXPECT_TRUE(cx::theme::setMode(cx::theme::Dark));
    EXPECT_EQ(Told(), std::vector<Scheme>{Scheme::Dark});
    EXPECT_EQ(cx::theme::activeCustom(), nullptr);
    EXPECT_EQ(&cx::theme::pal(), &cx::theme::kDark);
}

TEST_F(ThemeStateTest, CustomModeAgainDropsTheCustomPalette)
{
    // A light window makes a light theme whatever its base.
    cx::theme::Custom day = cx::theme::Custom::fromBase(Scheme::Dark, "Day");
    // The window colour alone turns the theme's scheme light, even over a dark base.
    day.window = rgba(250, 250, 250);
    cx::theme::setCustom(day);
    EXPECT_EQ(cx::theme::state().customScheme, Scheme::Light);
    Told().clear();
    // Choosing custom mode again drops the palette but keeps the custom scheme. The built-in light
    // palette is served, and the key loses its name.
    EXPECT_TRUE(cx::theme::setMode(cx::theme::CustomTheme));
    EXPECT_EQ(Told(), std::vector<Scheme>{Scheme::Light});
    EXPECT_EQ(cx::theme::activeCustom(), nullptr);
    EXPECT_EQ(&cx::theme::pal(), &cx::theme::kLight);
    EXPECT_EQ(cx::theme::choiceKey(), "custom");
    // Nothing active any more: refused.
    EXPECT_FALSE(cx::theme::setMode(cx::theme::CustomTheme));
}

TEST_F(ThemeStateTest, SystemSchemeMattersOnlyInSystemMode)
{
    cx::theme::setMode(cx::theme::Dark);
    Told().clear();
    // In Dark mode, the OS scheme is recorded without a notice.
    EXPECT_FALSE(cx::theme::setSystem(SystemScheme::Light));
    EXPECT_TRUE(Told().empty());
    EXPECT_TRUE(cx::theme::setMode(cx::theme::System));
    EXPECT_EQ(Told(), std::vector<Scheme>{Scheme::Light});
    EXPECT_EQ(&cx::theme::pal(), &cx::theme::kLight);
    EXPECT_TRUE(cx::theme::setSystem(SystemScheme::Dark));
    // Unknown counts as dark, which is the scheme already shown, so nothing changes.
    EXPECT_FALSE(cx::theme::setSystem(SystemScheme::Unknown));
    EXPECT_EQ(Told(), (std::vector<Scheme>{Scheme::Light, Scheme::Dark}));
}

TEST_F(ThemeStateTest, RefreshAndEventsAskTheReplacedQuery)
{
    // From here on, every refresh and every theme event asks the fake OS. asked() counts those
    // calls.
    cx::theme::setSystemQuery(&ThemeFakeOs::query);
    ThemeFakeOs::answer() = SystemScheme::Light;
    EXPECT_TRUE(cx::theme::refreshSystem());
    EXPECT_EQ(cx::theme::state().system, SystemScheme::Light);
    // Asking a second time gets the same answer, so this returns false. Both calls still reach the
    // query.
    EXPECT_FALSE(cx::theme::refreshSystem());
    EXPECT_EQ(ThemeFakeOs::asked(), 2);

    SDL_Event event{};
    event.type = SDL_EVENT_SYSTEM_THEME_CHANGED;
    // Nothing moved: still the system-theme event.
    EXPECT_TRUE(cx::theme::handleEvent(event));
    EXPECT_EQ(Told(), std::vector<Scheme>{Scheme::Light});
    ThemeFakeOs::answer() = SystemScheme::Dark;
    EXPECT_TRUE(cx::theme::handleEvent(event));
    EXPECT_EQ(Told(), (std::vector<Scheme>{Scheme::Light, Scheme::Dark}));
    // Each of the two events queried the OS once, which brings the count from 2 to 4.
    EXPECT_EQ(ThemeFakeOs::asked(), 4);

    for (const uint32_t type : {(uint32_t)SDL_EVENT_QUIT, (uint32_t)SDL_EVENT_KEY_DOWN,
                                (uint32_t)SDL_EVENT_WINDOW_RESIZED, (uint32_t)SDL_EVENT_USER}) {
        event.type = type;
        // Other event types are not handled and do not query the OS; the count stays at 4.
        EXPECT_FALSE(cx::theme::handleEvent(event)) << type;
    }
    EXPECT_EQ(ThemeFakeOs::asked(), 4);
}

TEST(ThemeContrast, LuminanceAndRatio)
{
    const Color white = rgba(255, 255, 255);
    const Color black = rgba(0, 0, 0);
    // These follow the WCAG relative luminance definition, so white is 1, black is 0 and green's
    // weight is 0.7152.
    EXPECT_DOUBLE_EQ(cx::theme::relativeLuminance(white), 1.0);
    EXPECT_DOUBLE_EQ(cx::theme::relativeLuminance(black), 0.0);
    // The alpha does not count.
    EXPECT_DOUBLE_EQ(cx::theme::relativeLuminance(rgba(255, 255, 255, 0)), 1.0);
    // Pure green weighs 0.7152.
    EXPECT_NEAR(cx::theme::relativeLuminance(rgba(0, 255, 0)), 0.7152, 1e-12);
    // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21 in
    // either order.
    EXPECT_NEAR(cx::theme::contrastRatio(white, black), 21.0, 1e-9);
    EXPECT_NEAR(cx::theme::contrastRatio(black, white), 21.0, 1e-9);
    const Color grey = rgba(119, 119, 119);
    EXPECT_DOUBLE_EQ(cx::theme::contrastRatio(grey, grey), 1.0);
    EXPECT_DOUBLE_EQ(cx::theme::contrastRatio(grey, white), cx::theme::contrastRatio(white, grey));
    // The often quoted grey that just passes 4.5 on white.
    EXPECT_NEAR(cx::theme::contrastRatio(rgba(118, 118, 118), white), 4.54, 0.01);
}

TEST(ThemeContrast, Over)
{
    const struct {
        Color fg, bg, expected;
    } cases[] = {
        {rgba(200, 100, 50, 0), rgba(10, 20, 30, 7), rgba(10, 20, 30)},
        {rgba(200, 100, 50, 255), rgba(10, 20, 30, 0), rgba(200, 100, 50)},
        {rgba(255, 0, 0, 128), rgba(0, 0, 0), rgba(128, 0, 0)},
        {rgba(0, 0, 0, 128), rgba(255, 255, 255), rgba(127, 127, 127)},
        // 1 x 128/255 = 0.502 rounds up; 1 x 127/255 = 0.498 down.
        {rgba(1, 1, 1, 128), rgba(0, 0, 0), rgba(1, 1, 1)},
        {rgba(1, 1, 1, 127), rgba(0, 0, 0), rgba(0, 0, 0)},
        {rgba(66, 150, 250, 102), rgba(15, 15, 15), rgba(35, 69, 109)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::theme::over(c.fg, c.bg), c.expected) << std::hex << c.fg << " over " << c.bg;
}

TEST(Viewports, OnByDefault)
{
    // Multi-viewport support is expected to be on when nothing else decides.
    EXPECT_TRUE(cx::viewports::defaultEnabled());
}

}  // namespace
