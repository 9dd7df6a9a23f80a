// Device tuning read from the settings with per-game values over global ones
// and every value clamped, the mouse port and capture decisions, the
// light-gun mapping over the picture, and the core options held for the
// application's own input settings.
#include "input/devices.h"

#include "host/config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Checks all six fields of one loaded DeviceSettings at once, so each call states a whole expected
// tuning: the three speeds compared as floats, dead zone, mouse port and gun source exactly.
void tuningExpect(const cx::DeviceSettings &s, float mouse, float rotary, float stick, int dz, int port, int gun)
{
    EXPECT_FLOAT_EQ(s.mouse_speed, mouse);
    EXPECT_FLOAT_EQ(s.rotary_speed, rotary);
    EXPECT_FLOAT_EQ(s.stick_speed, stick);
    EXPECT_EQ(s.deadzone, dz);
    EXPECT_EQ(s.mouse_port, port);
    EXPECT_EQ(s.gun_source, gun);
}

}  // namespace

TEST(DeviceTuning, NoKeysGiveTheDefaults)
{
    cx::Config config;
    // With no keys at all the defaults are speeds of 1, a dead zone of 10, mouse port -1 and gun
    // source 0, whether the game id is empty or names a game without keys of its own.
    tuningExpect(cx::DeviceSettings::load(config, ""), 1.0f, 1.0f, 1.0f, 10, -1, 0);
    tuningExpect(cx::DeviceSettings::load(config, "crc32-01234567"), 1.0f, 1.0f, 1.0f, 10, -1, 0);
}

TEST(DeviceTuning, StoredValuesAreClampedIntoTheirRanges)
{
    // The ranges the table proves: dead zone 0 to 60, mouse port -1 to 1, gun source 0 to 2,
    // speeds 0.05 to 16. Text that does not parse lands on the lower bound ("abc" gives 0, "x"
    // gives 0.05), a leading number is read ("20junk" gives 20), and overflow or infinity clamps
    // ("99999999999" gives 1, "inf" gives 16).
    const struct {
        const char *name;
        const char *text;
        float expected;
    } cases[] = {
        {"deadzone", "75", 60},       {"deadzone", "-5", 0},         {"deadzone", "35", 35},
        {"deadzone", "abc", 0},       {"deadzone", "20junk", 20},    {"mouse_port", "7", 1},
        {"mouse_port", "-3", -1},     {"mouse_port", "0", 0},        {"mouse_port", "99999999999", 1},
        {"gun_source", "5", 2},       {"gun_source", "-1", 0},       {"gun_source", "1", 1},
        {"mouse_speed", "0", 0.05f},  {"mouse_speed", "100", 16},    {"rotary_speed", "2.5", 2.5f},
        {"stick_speed", "-4", 0.05f}, {"stick_speed", "x", 0.05f},   {"rotary_speed", "inf", 16},
        {"rotary_speed", "-inf", 0.05f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.text);
        // A fresh Config for each case, so only the one key under test is present.
        cx::Config config;
        config.set(std::string("input.dev.") + c.name, c.text);
        const cx::DeviceSettings s = cx::DeviceSettings::load(config, "");
        const std::string name = c.name;
        // Picks the field the case names, widening the integer fields to float so one comparison
        // serves all six.
        const float got = name == "deadzone"       ? (float)s.deadzone
                          : name == "mouse_port"   ? (float)s.mouse_port
                          : name == "gun_source"   ? (float)s.gun_source
                          : name == "mouse_speed"  ? s.mouse_speed
                          : name == "rotary_speed" ? s.rotary_speed
                                                   : s.stick_speed;
        EXPECT_FLOAT_EQ(got, c.expected);
    }
}

TEST(DeviceTuning, NanSpeedsEndInsideTheRange)
{
    cx::Config config;
    // A NaN in the global key and a negative NaN in the game's own key; both must come out as
    // numbers inside 0.05 to 16, with no exact value asserted.
    config.set("input.dev.mouse_speed", "nan");
    config.set("input.game.g.dev.stick_speed", "-nan");
    const cx::DeviceSettings s = cx::DeviceSettings::load(config, "g");
    for (float v : {s.mouse_speed, s.stick_speed}) {
        EXPECT_FALSE(std::isnan(v));
        EXPECT_GE(v, 0.05f);
        EXPECT_LE(v, 16.0f);
    }
}

TEST(DeviceTuning, AGameOverridesFieldByField)
{
    cx::Config config;
    config.set("input.dev.mouse_speed", "2");
    // Global keys sit under input.dev.<name>, a game's under input.game.<id>.dev.<name>.
    config.set("input.game.crc32-aaaaaaaa.dev.rotary_speed", "0.5");
    config.set("input.game.crc32-aaaaaaaa.dev.deadzone", "90");
    // For game aaaaaaaa each field is taken separately: mouse 2 from the global key, rotary 0.5
    // from its own, stick the default 1, and its dead zone of 90 clamped to 60. Another game or an
    // empty id sees only the global mouse speed.
    tuningExpect(cx::DeviceSettings::load(config, "crc32-aaaaaaaa"), 2.0f, 0.5f, 1.0f, 60, -1, 0);
    tuningExpect(cx::DeviceSettings::load(config, "crc32-bbbbbbbb"), 2.0f, 1.0f, 1.0f, 10, -1, 0);
    tuningExpect(cx::DeviceSettings::load(config, ""), 2.0f, 1.0f, 1.0f, 10, -1, 0);
}

TEST(DeviceTuning, SetClearAndDefinedUseTheScopesKeys)
{
    cx::Config config;
    // An empty scope writes the global key and a game id its per-game key; the entry count of 2
    // shows set writes nothing else.
    cx::DeviceSettings::set(config, "", "deadzone", "25");
    cx::DeviceSettings::set(config, "disc-game", "gun_source", "2");
    EXPECT_EQ(config.get("input.dev.deadzone"), "25");
    EXPECT_EQ(config.get("input.game.disc-game.dev.gun_source"), "2");
    EXPECT_EQ(config.entries.size(), 2u);

    EXPECT_TRUE(cx::DeviceSettings::defined(config, "", "deadzone"));
    // defined looks only in the named scope: the global dead zone does not make the game's dead
    // zone defined.
    EXPECT_FALSE(cx::DeviceSettings::defined(config, "disc-game", "deadzone"));
    EXPECT_TRUE(cx::DeviceSettings::defined(config, "disc-game", "gun_source"));
    // Presence alone counts, whatever the value.
    config.set("input.game.disc-game.dev.mouse_port", "");
    EXPECT_TRUE(cx::DeviceSettings::defined(config, "disc-game", "mouse_port"));

    // clear removes the key from its own scope and leaves the game's keys alone.
    cx::DeviceSettings::clear(config, "", "deadzone");
    EXPECT_FALSE(config.has("input.dev.deadzone"));
    EXPECT_TRUE(config.has("input.game.disc-game.dev.gun_source"));
}

TEST(DeviceTuning, NamesOutsideTheSixFieldsHaveNoKey)
{
    cx::Config config;
    // "speed" and "colour" are not among the six names: set writes no key, defined says false even
    // though a raw key exists, and clear leaves that key in place.
    config.set("input.dev.speed", "3");
    cx::DeviceSettings::set(config, "", "colour", "red");
    EXPECT_FALSE(config.has("input.dev.colour"));
    EXPECT_FALSE(cx::DeviceSettings::defined(config, "", "speed"));
    cx::DeviceSettings::clear(config, "", "speed");
    EXPECT_TRUE(config.has("input.dev.speed"));
}

TEST(DeviceTuning, TheMouseDrivesAPortWithAPointerKind)
{
    using K = cx::DevKind;
    // Pointer kinds here are LightGun, MouseSt, Rotary, MouseAmiga and MouseAmigaAdapter. A
    // preference naming a pointer port wins; otherwise the first pointer port is taken (Pad with
    // Rotary, preference 0, gives 1; preference 7 is out of range and still gives 1); two ports
    // without one give -1.
    const struct {
        K port1, port2;
        int preference;
        int expected;
    } cases[] = {
        {K::LightGun, K::MouseSt, -1, 0}, {K::LightGun, K::MouseSt, 1, 1}, {K::LightGun, K::MouseSt, 0, 0},
        {K::Pad, K::Pad, -1, -1},         {K::Pad, K::Pad, 0, -1},         {K::Pad, K::Pad, 1, -1},
        {K::Pad, K::Rotary, 0, 1},        {K::Pad, K::MouseAmiga, 7, 1},   {K::Rotary, K::TeamTap, 1, 0},
        {K::Analog, K::MouseAmigaAdapter, -1, 1}, {K::PadPro, K::SixD, -1, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::resolveMousePort({c.port1, c.port2}, c.preference), c.expected)
            << (int)c.port1 << " " << (int)c.port2 << " pref " << c.preference;
}

TEST(DeviceTuning, RelativeMouseNeedsAllFiveFacts)
{
    int wanted = 0;
    // All 32 combinations of the five flags; only 7 (mouse device, focused window, running game,
    // no UI open, not released) wants relative mouse, and the count confirms it is the only one.
    for (unsigned bits = 0; bits < 32; bits++) {
        cx::CaptureInputs in;
        in.mouseDevice = bits & 1;
        in.windowFocused = bits & 2;
        in.gameRunning = bits & 4;
        in.uiOpen = bits & 8;
        in.userReleased = bits & 16;
        const bool want = cx::wantRelativeMouse(in);
        EXPECT_EQ(want, bits == 7) << bits;
        wanted += want;
    }
    EXPECT_EQ(wanted, 1);
}

TEST(DeviceTuning, GunCoordinatesSpanThePicture)
{
    // The picture spans x 100 to 740 and y 50 to 530. Its left and top edges map to -32767 and its
    // centre to 0; a quarter in, 160 of 640, gives -16384. The right or bottom edge and anything
    // beyond clamp to ±32767 and report outside.
    const cx::PicRect rect = {100.0f, 50.0f, 640.0f, 480.0f};
    const struct {
        float x, y;
        int gx, gy;
        bool inside;
    } cases[] = {
        {100, 50, -32767, -32767, true},  // top-left corner
        {740, 530, 32767, 32767, false},  // bottom-right edge
        {420, 290, 0, 0, true},           // centre
        {99, 290, -32767, 0, false},      // left of the picture
        {2000, 40, 32767, -32767, false}, // beyond right and above
        {260, 170, -16384, -16384, true}, // a quarter in
    };
    for (const auto &c : cases) {
        // Both start at 1, so a coordinate the call failed to write would show.
        int gx = 1, gy = 1;
        EXPECT_EQ(cx::gunCoords(rect, c.x, c.y, gx, gy), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(gx, c.gx) << c.x << "," << c.y;
        EXPECT_EQ(gy, c.gy) << c.x << "," << c.y;
    }
}

TEST(DeviceTuning, APictureWithoutAreaOrAPointWithoutNumbersAimsNowhere)
{
    // Zero width, negative height or NaN width reports false and writes 0 to both; a NaN pointer
    // reports false with gx still within ±32767.
    int gx = 5, gy = 5;
    EXPECT_FALSE(cx::gunCoords({0, 0, 0, 480}, 10, 10, gx, gy));
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(gy, 0);
    EXPECT_FALSE(cx::gunCoords({0, 0, 640, -1}, 10, 10, gx, gy));
    EXPECT_FALSE(cx::gunCoords({0, 0, NAN, 480}, 10, 10, gx, gy));
    EXPECT_EQ(gx, 0);
    EXPECT_FALSE(cx::gunCoords({0, 0, 640, 480}, NAN, 10, gx, gy));
    EXPECT_GE(gx, -32767);
    EXPECT_LE(gx, 32767);
}

TEST(DeviceTuning, GunToPointerMapsBack)
{
    const cx::PicRect rect = {100.0f, 50.0f, 640.0f, 480.0f};
    float x = 0, y = 0;
    // The inverse mapping: 0,0 returns the centre 420,290, -32768 the left edge and 32767 the
    // bottom. The loop then checks that a point mapped to gun units and back lands within 0.02
    // pixel.
    cx::gunToPointer(rect, 0, 0, x, y);
    EXPECT_FLOAT_EQ(x, 420.0f);
    EXPECT_FLOAT_EQ(y, 290.0f);
    cx::gunToPointer(rect, -32768, 32767, x, y);
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_NEAR(y, 530.0f, 0.01f);
    for (float px : {101.0f, 333.3f, 700.0f}) {
        int gx = 0, gy = 0;
        ASSERT_TRUE(cx::gunCoords(rect, px, 300.0f, gx, gy));
        cx::gunToPointer(rect, gx, gy, x, y);
        EXPECT_NEAR(x, px, 0.02f);
        EXPECT_NEAR(y, 300.0f, 0.02f);
    }
}

TEST(DeviceTuning, HeldCoreOptions)
{
    // Each case gives a key, the two ports' pro flags, whether the option is held and its value. A
    // port's device option follows its own flag, pad_pro when set and auto when not; the alt-input
    // and numpad keys are held at disabled and retropad keys are held empty. Unheld keys,
    // including malformed names, still overwrite "stale" with an empty value.
    const struct {
        const char *key;
        bool pro1, pro2;
        bool managed;
        const char *value;
    } cases[] = {
        {"corvane_alt_inputs", false, false, true, "disabled"},
        {"corvane_p1_numpad_to_kb", false, false, true, "disabled"},
        {"corvane_p2_numpad_to_kb", true, true, true, "disabled"},
        {"corvane_p2_device", true, false, true, "auto"},
        {"corvane_p2_device", false, true, true, "pad_pro"},
        {"corvane_p1_device", true, false, true, "pad_pro"},
        {"corvane_p1_device", false, true, true, "auto"},
        {"corvane_p1_retropad_a", false, false, true, ""},
        {"corvane_p2_retropad_l2", true, true, true, ""},
        {"corvane_rotary_sensitivity", false, false, false, ""},
        {"corvane_mouse_sensitivity", false, false, false, ""},
        {"corvane_p1_analog_deadzone", false, false, false, ""},
        {"corvane_p3_device", false, false, false, ""},
        {"corvane_p1_", false, false, false, ""},
        {"corvane_p1_devices", false, false, false, ""},
        {"", false, false, false, ""},
    };
    for (const auto &c : cases) {
        std::string value = "stale";
        EXPECT_EQ(cx::lockedCoreOptionFor(c.key, value, {c.pro1, c.pro2}), c.managed) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    std::string value;
    // The two-argument form holds the p2 device at auto, and for a key it does not hold it returns
    // false and empties the value.
    EXPECT_TRUE(cx::lockedCoreOption("corvane_p2_device", value));
    EXPECT_EQ(value, "auto");
    EXPECT_FALSE(cx::lockedCoreOption("corvane_gdb_stub", value));
    EXPECT_EQ(value, "");
}
