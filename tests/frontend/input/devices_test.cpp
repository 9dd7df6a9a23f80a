// Port device kinds: the table of twelve kinds and the conversions between
// kinds, libretro ids and core option values, and which port offers what.
#include "input/devices.h"

#include <gtest/gtest.h>

#include <cstdint>

using cx::DevKind;

namespace {

// One expected row of the kind table: the enum value, the option text, the label, the libretro id
// and whether the first and second port offer the kind.
struct DevKindRow {
    unsigned value;
    const char *id;
    const char *label;
    uint32_t libretroId;
    bool port1;
    bool port2;
};

// Row order is enum order, values 0 to 11; the light gun is the only kind the second port does not
// offer, and the three mouse kinds the only ones the first port does not.
const DevKindRow kDevKindRows[] = {
    {0, "pad", "Standard Joypad", 1, true, true},
    {1, "teamtap", "Team Tap (4-player adaptor)", 257, true, true},
    {2, "mouse_st", "Atari ST / PS2 Mouse", 258, false, true},
    {3, "mouse_amiga", "Amiga Mouse (ST adapter)", 514, false, true},
    {4, "mouse_amiga_adapter", "Amiga Mouse (Amiga adapter)", 770, false, true},
    {5, "rotary", "Rotary (Tempest)", 1026, true, true},
    {6, "analog", "Analog Joystick (bank-switching)", 261, true, true},
    {7, "driving", "Driving Controller (bank-switching)", 517, true, true},
    {8, "paddle", "Analog Stick (paddle ADC)", 773, true, true},
    {9, "6d", "6D Controller (bank-switching)", 1029, true, true},
    {10, "lightgun", "Light Gun", 4, true, false},
    {11, "pad_pro", "Pro Controller (6-button)", 65537, true, true},
};

// Shared by the three mouse kinds; EXPECT_STREQ compares text, so the table may hold its own copy.
const char *const kDevKindMouseHelp =
    "Your mouse or trackpad (captured while the game has focus; Esc or F10 releases it). A stick or keys can drive "
    "it too.";

// Indexed by the kind's value, so its order must follow kDevKindRows.
const char *const kDevKindHelps[] = {
    "The standard pad and 12-key keypad.",
    "Four pads on this port. Assign a controller to each socket below. Keypad 7-9, * and # do not exist on sockets "
    "2-4.",
    kDevKindMouseHelp,
    kDevKindMouseHelp,
    kDevKindMouseHelp,
    "Tempest 2000's spinner: mouse left/right, or a stick / two keys. Buttons and keypad stay on the pad.",
    "Analog stick (Stick controls) plus buttons A-D; the D-pad is the hat.",
    "Steering on the Stick X axis, accelerator = Right trigger, brake = Left trigger; the D-pad shifts gear.",
    "BattleSphere's analog stick (motherboard ADC): the Stick controls. The pad stays live.",
    "Six axes: Stick, Stick 2, the triggers and the shoulders; buttons A-F, Option = G, Pause = Rezero.",
    "Point at the picture with the mouse and click to shoot; right-click (or the reload control) fires off-screen.",
    "The standard pad plus X, Y, Z and the L / R shoulders (the Jaguar reads them as keypad 9, 8, 7, 4, 6). On a "
    "gamepad, keypad 0-4 are on the keypad overlay.",
};

}  // namespace

// Each kind is checked both through the table and through the single-kind accessors, and its
// libretro id and option text are turned back into the same kind.
TEST(DevKinds, TheTableHoldsTheTwelveKindsInOrder)
{
    // Guards the loop: a table that grows without a new row here fails before any kind is checked.
    ASSERT_EQ(std::size(kDevKindRows), cx::kDevKindCount);
    const auto &table = cx::devKindTable();
    for (const DevKindRow &row : kDevKindRows) {
        const DevKind kind = (DevKind)row.value;
        SCOPED_TRACE(row.id);
        const cx::DevKindInfo &info = table[row.value];
        EXPECT_EQ(info.kind, kind);
        EXPECT_STREQ(info.id, row.id);
        EXPECT_STREQ(info.label, row.label);
        EXPECT_EQ(info.libretroId, row.libretroId);
        EXPECT_EQ(info.port1, row.port1);
        EXPECT_EQ(info.port2, row.port2);
        EXPECT_STREQ(info.help, kDevKindHelps[row.value]);

        EXPECT_STREQ(cx::devKindId(kind), row.id);
        EXPECT_STREQ(cx::devKindLabel(kind), row.label);
        EXPECT_STREQ(cx::devKindHelp(kind), kDevKindHelps[row.value]);
        EXPECT_EQ(cx::devLibretroId(kind), row.libretroId);
        // The joypad id 1 is offered on both ports whatever the flags, hence the OR.
        EXPECT_EQ(cx::portOffers(0, row.libretroId), row.port1 || row.libretroId == 1);
        EXPECT_EQ(cx::portOffers(1, row.libretroId), row.port2 || row.libretroId == 1);

        // Seeded with a kind other than most rows' so an output left untouched shows up as a
        // failure.
        DevKind back = DevKind::LightGun;
        EXPECT_TRUE(cx::devKindFromLibretro(row.libretroId, back));
        EXPECT_EQ(back, kind);
        EXPECT_EQ(cx::devKindFromOption(row.id), kind);
    }
}

// Enum values past the table give libretro id 1 and empty strings, not null pointers, so callers
// can print them as they are.
TEST(DevKinds, ValuesOutsideTheTableGiveTheJoypadIdAndEmptyTexts)
{
    for (unsigned v : {12u, 13u, 200u, 255u}) {
        const DevKind kind = (DevKind)v;
        EXPECT_EQ(cx::devLibretroId(kind), 1u) << v;
        EXPECT_STREQ(cx::devKindLabel(kind), "") << v;
        EXPECT_STREQ(cx::devKindHelp(kind), "") << v;
        EXPECT_STREQ(cx::devKindId(kind), "") << v;
    }
    EXPECT_EQ(cx::devLibretroId(DevKind::Pad), 1u);
}

// coreClaimFor changes only 65537, to 1; every other id, unknown ones included, comes back
// unchanged.
TEST(DevKinds, OnlyTheProControllerIsClaimedAsAnotherDevice)
{
    const struct {
        uint32_t id;
        uint32_t claim;
    } rows[] = {{65537, 1}, {4, 4}, {1, 1}, {257, 257}, {0, 0}, {65536, 65536}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto &row : rows)
        EXPECT_EQ(cx::coreClaimFor(row.id), row.claim) << row.id;
}

// An id outside the table gives false and leaves the output as it was, including 2 and the
// neighbours 65536 and 65538 of table ids.
TEST(DevKinds, OnlyTheTablesIdsNameAKind)
{
    for (uint32_t id : {0u, 2u, 3u, 5u, 256u, 513u, 65536u, 65538u, 0xFFFFFFFFu}) {
        DevKind kind = DevKind::Rotary;
        EXPECT_FALSE(cx::devKindFromLibretro(id, kind)) << id;
        EXPECT_EQ(kind, DevKind::Rotary) << "left alone for " << id;
    }
    DevKind kind = DevKind::Rotary;
    ASSERT_TRUE(cx::devKindFromLibretro(1, kind));
    EXPECT_EQ(kind, DevKind::Pad);
    ASSERT_TRUE(cx::devKindFromLibretro(65537, kind));
    EXPECT_EQ(kind, DevKind::PadPro);
}

// Matching is exact and case-sensitive: upper case or a trailing space falls to Pad, like "auto"
// and the empty text.
TEST(DevKinds, OptionTextsOtherThanAnIdentifierMeanThePad)
{
    const struct {
        const char *text;
        DevKind kind;
    } rows[] = {
        {"6d", DevKind::SixD}, {"auto", DevKind::Pad},   {"", DevKind::Pad},
        {"PAD_PRO", DevKind::Pad}, {"pad_pro ", DevKind::Pad}, {"lightgun", DevKind::LightGun},
    };
    for (const auto &row : rows)
        EXPECT_EQ(cx::devKindFromOption(row.text), row.kind) << "'" << row.text << "'";
}

// An id that names a kind other than the joypad wins over the option (257 with "pad_pro" gives
// TeamTap, 1026 with "6d" gives Rotary); ids 1, 0, negatives, 3 and 1030 defer to the option text;
// id 2 gives MouseSt with an empty option although devKindFromLibretro rejects 2.
TEST(DevKinds, APortIdNamesTheKindUnlessItIsThePlainJoypadOrUnknown)
{
    const struct {
        int id;
        const char *option;
        DevKind kind;
    } rows[] = {
        {1, "pad_pro", DevKind::PadPro},   {-1, "auto", DevKind::Pad},      {2, "", DevKind::MouseSt},
        {257, "pad_pro", DevKind::TeamTap}, {65537, "pad", DevKind::PadPro}, {4, "auto", DevKind::LightGun},
        {0, "rotary", DevKind::Rotary},    {-5, "6d", DevKind::SixD},       {3, "driving", DevKind::Driving},
        {1030, "", DevKind::Pad},          {1026, "6d", DevKind::Rotary},
    };
    for (const auto &row : rows)
        EXPECT_EQ(cx::effectiveDevKind(row.id, row.option), row.kind) << row.id << " with '" << row.option << "'";
}

// Only ports 0 and 1 offer anything, even id 1; 4 is offered on port 0 alone, 258 on port 1 alone,
// and 0 and 2 on neither.
TEST(DevKinds, PortsOfferTheirKindsAndTheJoypad)
{
    const struct {
        unsigned port;
        uint32_t id;
        bool offered;
    } rows[] = {
        {0, 258, false}, {1, 4, false},    {1, 1, true},     {0, 1, true},   {0, 4, true},
        {1, 258, true},  {0, 65537, true}, {1, 65537, true}, {0, 2, false},  {1, 0, false},
        {2, 1, false},   {5, 257, false},  {0xFFFFFFFFu, 1, false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(cx::portOffers(row.port, row.id), row.offered) << "port " << row.port << " id " << row.id;
}
