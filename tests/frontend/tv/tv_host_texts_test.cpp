// The small texts of TV mode's chrome: the clock in both formats, the
// keyboard's names of the intents and which intents a pad names by a
// button, the RetroAchievements status line and game mode, and the tool
// rows' labels.
#include "tv/host_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cx::tv::Intent;

// In twelve-hour form, hour 0 becomes 12 AM, 12 becomes 12 PM, and 13 to 23 lose 12, all without a
// leading zero. In twenty-four-hour form the hour is padded to two digits. Minutes are always two
// digits in both forms.
TEST(TvHostTexts, TheClockInTwelveAndTwentyFourHourFormat)
{
    const struct {
        int hour, minute;
        bool twelve;
        const char *text;
    } cases[] = {
        {0, 5, true, "12:05 AM"},   {1, 0, true, "1:00 AM"},   {11, 59, true, "11:59 AM"},
        {12, 0, true, "12:00 PM"},  {12, 30, true, "12:30 PM"}, {13, 30, true, "1:30 PM"},
        {23, 9, true, "11:09 PM"},  {0, 5, false, "00:05"},     {9, 7, false, "09:07"},
        {13, 30, false, "13:30"},   {23, 59, false, "23:59"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::clockTextFor(c.hour, c.minute, c.twelve), c.text) << c.hour << ":" << c.minute;
}

// The keyboard names are empty for None, TileMenu, Favorite, Start, Search, LongConfirm and
// out-of-range values. A pad names Confirm, Back and TileMenu through PageNext by a button. The
// four directions, Search, LongConfirm and unknown values are not pad buttons.
TEST(TvHostTexts, KeyboardGlyphsAndThePadsButtonIntents)
{
    const struct {
        Intent intent;
        const char *key;
        bool padButton;
    } cases[] = {
        {Intent::None, "", false},         {Intent::Up, "Up", false},           {Intent::Down, "Down", false},
        {Intent::Left, "Left", false},     {Intent::Right, "Right", false},     {Intent::Confirm, "Enter", true},
        {Intent::Back, "Esc", true},       {Intent::TileMenu, "", true},        {Intent::Favorite, "", true},
        {Intent::Start, "", true},         {Intent::TabPrev, "Shift+Tab", true}, {Intent::TabNext, "Tab", true},
        {Intent::PagePrev, "Page Up", true}, {Intent::PageNext, "Page Down", true}, {Intent::Search, "", false},
        {Intent::LongConfirm, "", false},  {(Intent)99, "", false},            {(Intent)-1, "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cx::tv::keyboardGlyph(c.intent), c.key) << (int)c.intent;
        EXPECT_EQ(cx::tv::padGlyphIsButton(c.intent), c.padButton) << (int)c.intent;
    }
}

TEST(TvHostTexts, TheStatusLineNamesTheUserAndTheWishForHardcore)
{
    EXPECT_EQ(cx::tv::raStatusLine("jaguar_fan", false), "RetroAchievements: jaguar_fan");
    // With hardcore wanted, a separator and "Hardcore" follow the user name; otherwise the name
    // ends the line.
    EXPECT_EQ(cx::tv::raStatusLine("jaguar_fan", true), "RetroAchievements: jaguar_fan \xC2\xB7 Hardcore");
}

// The cases show that running always reads "Hardcore", whatever the reason. The reason appears
// only when hardcore is wanted, not running, and the reason is non-empty. If hardcore is not
// wanted, the text is plain "Softcore" even with a reason given.
TEST(TvHostTexts, TheModeSaysWhyHardcoreIsPaused)
{
    const struct {
        bool running, wanted;
        const char *reason;
        const char *mode;
    } cases[] = {
        {true, true, "", "Hardcore"},
        {true, true, "corvane_pal = enabled", "Hardcore"},
        {false, true, "corvane_pal = enabled", "Softcore (hardcore is paused: corvane_pal = enabled)"},
        {false, true, "", "Softcore"},
        {false, false, "corvane_pal = enabled", "Softcore"},
        {false, false, "", "Softcore"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::achModeText(c.running, c.wanted, c.reason), c.mode) << c.running << c.wanted << c.reason;
}

// All cases fit one pass in this order: strip a trailing "...", then a trailing ellipsis
// character, then trailing spaces. For example, "Scope …..." loses its dots, then the ellipsis,
// then the space, while "Wait..  " keeps its two dots.
TEST(TvHostTexts, ToolLabelsLoseTheirTrailingDots)
{
    const struct {
        const char *label;
        const char *row;
    } cases[] = {
        {"Memory viewer...", "Memory viewer"},
        {"Palette (CLUT)...", "Palette (CLUT)"},
        {"Symbols \xE2\x80\xA6", "Symbols"},          // an ellipsis character, then the space
        {"Scope \xE2\x80\xA6...", "Scope"},           // dots, then the ellipsis, in that order
        {"Log...\xE2\x80\xA6", "Log..."},             // the ellipsis is last: only it goes
        {"Textures", "Textures"},
        {"Wait..  ", "Wait.."},
        {"...", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::toolRowLabel(c.label), c.row) << c.label;
}

}  // namespace
