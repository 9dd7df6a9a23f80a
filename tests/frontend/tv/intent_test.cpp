// The fixed mappings of navigation intents: keyboard scancodes, SDL gamepad
// buttons and the labels of the paging triggers.
#include "tv/intent.h"
#include "tv/nav_input.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_scancode.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using cx::tv::Intent;

// intentForKey ignores shift except on Tab, where it picks TabPrev. Return and keypad Enter both
// confirm, with or without shift, and shifted Right is still Right. Letters, space, keypad 8,
// scancode 0, negative and very large scancodes all give None.
TEST(TvIntent, KeysAndShift)
{
    const struct {
        int scancode;
        bool shift;
        Intent intent;
    } cases[] = {
        {SDL_SCANCODE_RETURN, false, Intent::Confirm},   {SDL_SCANCODE_KP_ENTER, false, Intent::Confirm},
        {SDL_SCANCODE_RETURN, true, Intent::Confirm},    {SDL_SCANCODE_ESCAPE, false, Intent::Back},
        {SDL_SCANCODE_BACKSPACE, false, Intent::Back},   {SDL_SCANCODE_TAB, false, Intent::TabNext},
        {SDL_SCANCODE_TAB, true, Intent::TabPrev},       {SDL_SCANCODE_PAGEUP, false, Intent::PagePrev},
        {SDL_SCANCODE_PAGEDOWN, false, Intent::PageNext}, {SDL_SCANCODE_UP, false, Intent::Up},
        {SDL_SCANCODE_DOWN, false, Intent::Down},        {SDL_SCANCODE_LEFT, false, Intent::Left},
        {SDL_SCANCODE_RIGHT, true, Intent::Right},       {SDL_SCANCODE_A, false, Intent::None},
        {SDL_SCANCODE_SPACE, false, Intent::None},       {SDL_SCANCODE_KP_8, false, Intent::None},
        {0, false, Intent::None},                        {-1, false, Intent::None},
        {100000, true, Intent::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::tv::intentForKey(c.scancode, c.shift), c.intent) << c.scancode << " shift " << c.shift;
}

// expected[] is indexed by SDL's gamepad button number. Back, guide and the stick presses map to
// None. Numbers past the d-pad, and negative ones, also give None.
TEST(TvIntent, GamepadButtonsOverTheirWholeRange)
{
    const Intent expected[] = {
        Intent::Confirm,  // south
        Intent::Back,     // east
        Intent::TileMenu, // west
        Intent::Favorite, // north
        Intent::None,     // back
        Intent::None,     // guide
        Intent::Start,    // start
        Intent::None,     // left stick press
        Intent::None,     // right stick press
        Intent::TabPrev,  // left shoulder
        Intent::TabNext,  // right shoulder
        Intent::Up,       // d-pad up
        Intent::Down,     // d-pad down
        Intent::Left,     // d-pad left
        Intent::Right,    // d-pad right
    };
    // This pins the table to SDL's numbering, so a renumbering stops the build instead of shifting
    // every expectation by one.
    static_assert(SDL_GAMEPAD_BUTTON_DPAD_RIGHT == 14, "SDL's button numbering");
    for (int b = 0; b <= 14; ++b)
        EXPECT_EQ(cx::tv::intentForButton(b), expected[b]) << b;
    for (int b : {15, 16, 25, 26, 1000, -1})
        EXPECT_EQ(cx::tv::intentForButton(b), Intent::None) << b;
}

// triggerLabel gives "LT"/"RT", or "L2"/"R2" when playStation is set. Any other intent gives an
// empty string, and it must still be a valid pointer because it is wrapped in std::string.
TEST(TvIntent, TriggerLabels)
{
    const struct {
        Intent intent;
        bool playStation;
        const char *label;
    } cases[] = {
        {Intent::PagePrev, false, "LT"}, {Intent::PagePrev, true, "L2"}, {Intent::PageNext, false, "RT"},
        {Intent::PageNext, true, "R2"},  {Intent::Confirm, false, ""},   {Intent::None, true, ""},
        {Intent::LongConfirm, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string(cx::tv::triggerLabel(c.intent, c.playStation)), c.label)
            << static_cast<int>(c.intent) << " " << c.playStation;
}

TEST(TvIntent, InputCodesKeepKindNumberAndPad)
{
    using namespace cx::tv;
    // A key code is 0x2000 plus the scancode.
    EXPECT_EQ(keyCode(SDL_SCANCODE_RETURN), 0x2000u + SDL_SCANCODE_RETURN);
    // The pad id sits above bit 16, 0x1000 marks a button, and the low bits hold the button: pad
    // 3, button 12 gives 0x0003100C.
    EXPECT_EQ(buttonCode(3, 12), 0x0003100Cu);
    // The pad id 0x18001 is cut to its low 15 bits, 0x0001.
    EXPECT_EQ(buttonCode(0x18001, 0), 0x00011000u);  // only the low 15 bits of the id
    // Axis 1 gives 0x3003 for the positive direction and 0x3002 for the negative.
    EXPECT_EQ(stickCode(1, true), 0x3003u);
    EXPECT_EQ(stickCode(1, false), 0x3002u);
    // Pad 7, axis 5 gives 0x00073005; the trigger part 0x3005 shares the 0x3000 range with stick
    // codes.
    EXPECT_EQ(triggerCode(7, 5), 0x00073005u);
    // padOfCode recovers the full 15-bit id 0x7FFF from a button code.
    EXPECT_EQ(padOfCode(buttonCode(0x7FFF, 3)), 0x7FFFu);
    // isButtonCode is true only for button codes; key and trigger codes are rejected.
    EXPECT_TRUE(isButtonCode(buttonCode(9, 0)));
    EXPECT_FALSE(isButtonCode(keyCode(SDL_SCANCODE_RETURN)));
    EXPECT_FALSE(isButtonCode(triggerCode(9, 4)));
}

}  // namespace
