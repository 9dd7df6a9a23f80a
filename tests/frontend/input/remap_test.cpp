// The controls and the text of bindings: every control's id and label, the
// SDL names the settings file depends on, reading and writing one binding
// and lists of them, the names shown in the interface and the source labels.
#include "input/remap.h"

#include <SDL3/SDL_gamepad.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using cx::Binding;
using cx::Ctl;

namespace {

// Expected settings id and interface label of one control.
struct RemapCtlRow {
    const char *id;
    const char *label;
};

// By number: the ids are the settings keys of the controls.
const RemapCtlRow kRemapCtlRows[] = {
    {"up", "D-pad Up"},
    {"down", "D-pad Down"},
    {"left", "D-pad Left"},
    {"right", "D-pad Right"},
    {"a", "A"},
    {"b", "B"},
    {"c", "C"},
    {"option", "Option"},
    {"pause", "Pause"},
    {"k0", "Keypad 0"},
    {"k1", "Keypad 1"},
    {"k2", "Keypad 2"},
    {"k3", "Keypad 3"},
    {"k4", "Keypad 4 (Pro: L)"},
    {"k5", "Keypad 5"},
    {"k6", "Keypad 6 (Pro: R)"},
    {"k7", "Keypad 7 (Pro: Z)"},
    {"k8", "Keypad 8 (Pro: Y)"},
    {"k9", "Keypad 9 (Pro: X)"},
    {"star", "Keypad *"},
    {"hash", "Keypad #"},
    {"overlay", "Keypad overlay"},
    {"d", "D button (analog / 6D)"},
    {"e", "E button (6D)"},
    {"f", "F button (6D)"},
    {"ax_lx_n", "Stick left"},
    {"ax_lx_p", "Stick right"},
    {"ax_ly_n", "Stick up"},
    {"ax_ly_p", "Stick down"},
    {"ax_rx_n", "Stick 2 left (6D)"},
    {"ax_rx_p", "Stick 2 right (6D)"},
    {"ax_ry_n", "Stick 2 up (6D)"},
    {"ax_ry_p", "Stick 2 down (6D)"},
    {"ax_l2", "Left trigger (L2)"},
    {"ax_r2", "Right trigger (R2)"},
    {"ax_l1", "Left shoulder (L)"},
    {"ax_r1", "Right shoulder (R)"},
    {"pt_l", "Pointer left"},
    {"pt_r", "Pointer right"},
    {"pt_u", "Pointer up"},
    {"pt_d", "Pointer down"},
    {"mb_l", "Mouse button left"},
    {"mb_r", "Mouse button right"},
    {"gun_reload", "Light gun reload (fire off-screen)"},
    {"help", "Controls overlay"},
    {"tvmenu", "TV menu / TV mode"},
    {"pro_x", "X (Pro)"},
    {"pro_y", "Y (Pro)"},
    {"pro_z", "Z (Pro)"},
    {"pro_l", "L (Pro)"},
    {"pro_r", "R (Pro)"},
};

// Builds a Binding field by field so tests can state any kind, code, direction and hold, including
// combinations that Binding::parse refuses.
Binding remapBinding(Binding::Kind kind, int32_t code, int32_t dir = 0, bool hold = false)
{
    Binding b;
    b.kind = kind;
    b.code = code;
    b.dir = dir;
    b.hold = hold;
    return b;
}

// Field dump used in failure messages, with the kind printed as its number.
std::string remapDescribe(const Binding &b)
{
    return "{kind " + std::to_string((int)b.kind) + ", code " + std::to_string(b.code) + ", dir " +
           std::to_string(b.dir) + (b.hold ? ", hold}" : "}");
}

}  // namespace

// The table must hold exactly one row per control, and ctlFromId must map each id back to its
// control number.
TEST(RemapCtl, EveryControlHasItsIdAndLabelAndIsFoundByItsId)
{
    ASSERT_EQ(std::size(kRemapCtlRows), (size_t)cx::kCtlCount);
    for (int n = 0; n < cx::kCtlCount; n++) {
        SCOPED_TRACE(n);
        EXPECT_STREQ(cx::ctlId((Ctl)n), kRemapCtlRows[n].id);
        EXPECT_STREQ(cx::ctlLabel((Ctl)n), kRemapCtlRows[n].label);
        Ctl found = Ctl::Pause;
        ASSERT_TRUE(cx::ctlFromId(kRemapCtlRows[n].id, found));
        EXPECT_EQ((int)found, n);
    }
    // Pins the numbers of a few controls so that a reordering of Ctl is caught; ControlSet bits
    // follow these numbers.
    EXPECT_EQ(Ctl::K4, (Ctl)13);
    EXPECT_EQ(Ctl::Help, (Ctl)44);
    EXPECT_EQ(Ctl::TvMenu, (Ctl)45);
    EXPECT_EQ(Ctl::ProR, (Ctl)50);
}

// Numbers past ProR (50), up to 255, give empty strings for both the id and the label.
TEST(RemapCtl, NumbersAboveFiftyHaveNoIdOrLabel)
{
    for (int n : {51, 63, 255}) {
        EXPECT_STREQ(cx::ctlId((Ctl)n), "") << n;
        EXPECT_STREQ(cx::ctlLabel((Ctl)n), "") << n;
    }
}

// Lookup is exact: a different case, surrounding spaces, a prefix, a longer id and a trailing NUL
// byte inside the view all fail.
TEST(RemapCtl, OnlyAnExactIdIsFound)
{
    const std::string_view refused[] = {"Up", "", "up ", " up", "TVMENU", "tvmen", "k10",
                                        std::string_view("up\0", 3)};
    for (std::string_view text : refused) {
        Ctl out = Ctl::Star;
        // The output is preset to Star to show that a failed lookup does not write it.
        EXPECT_FALSE(cx::ctlFromId(text, out)) << "'" << text << "'";
        EXPECT_EQ(out, Ctl::Star) << "a failed lookup leaves the control alone";
    }
    Ctl out = Ctl::Up;
    EXPECT_TRUE(cx::ctlFromId("tvmenu", out));
    EXPECT_EQ((int)out, 45);
}

TEST(RemapCtl, ControlSetBitsFollowTheControlNumbers)
{
    // ctlBit gives bit n of a 64-bit set, so ProR at 50 is the highest bit used, and an
    // out-of-range number gives no bit.
    EXPECT_EQ(cx::ctlBit(Ctl::Up), 1ull);
    EXPECT_EQ(cx::ctlBit(Ctl::K3), 1ull << 12);
    EXPECT_EQ(cx::ctlBit(Ctl::ProR), 1ull << 50);
    EXPECT_EQ(cx::ctlBit((Ctl)51), 0ull) << "bits 51 to 63 are never set";
    const cx::ControlSet set = cx::ctlBit(Ctl::A) | cx::ctlBit(Ctl::Hash);
    EXPECT_TRUE(cx::hasCtl(set, Ctl::A));
    EXPECT_TRUE(cx::hasCtl(set, Ctl::Hash));
    EXPECT_FALSE(cx::hasCtl(set, Ctl::B));
}

// The settings file holds SDL's names; a different SDL shows here first.
TEST(RemapSdlNames, TheButtonAndAxisNamesAreSdlsAndReadBack)
{
    // SDL's names in SDL_GamepadButton order. A binding's code is the SDL enum value, and its text
    // is b plus the name, with ~hold appended when the binding is a hold.
    const char *buttons[] = {"a",          "b",           "x",           "y",        "back",     "guide",   "start",
                             "leftstick",  "rightstick",  "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
                             "dpright",    "misc1",       "paddle1",     "paddle2",  "paddle3",  "paddle4", "touchpad",
                             "misc2",      "misc3",       "misc4",       "misc5",    "misc6"};
    const char *axes[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
    // The sizes tie the tables to SDL's counts, so a changed SDL fails here before any name is
    // compared.
    ASSERT_EQ(std::size(buttons), (size_t)SDL_GAMEPAD_BUTTON_COUNT);
    ASSERT_EQ(std::size(axes), (size_t)SDL_GAMEPAD_AXIS_COUNT);
    for (int n = 0; n < SDL_GAMEPAD_BUTTON_COUNT; n++) {
        SCOPED_TRACE(buttons[n]);
        const char *sdl = SDL_GetGamepadStringForButton((SDL_GamepadButton)n);
        ASSERT_NE(sdl, nullptr);
        EXPECT_STREQ(sdl, buttons[n]);
        for (bool hold : {false, true}) {
            const Binding b = remapBinding(Binding::Button, n, 0, hold);
            const std::string text = std::string("b") + buttons[n] + (hold ? "~hold" : "");
            EXPECT_EQ(b.serialize(), text);
            Binding back;
            ASSERT_TRUE(Binding::parse(text, back));
            EXPECT_EQ(back, b);
        }
    }
    for (int n = 0; n < SDL_GAMEPAD_AXIS_COUNT; n++) {
        SCOPED_TRACE(axes[n]);
        const char *sdl = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)n);
        ASSERT_NE(sdl, nullptr);
        EXPECT_STREQ(sdl, axes[n]);
        // Axis text is a plus a sign plus SDL's axis name, and both directions must read back to
        // the same binding.
        for (int dir : {-1, 1}) {
            const Binding b = remapBinding(Binding::Axis, n, dir);
            const std::string text = std::string(dir < 0 ? "a-" : "a+") + axes[n];
            EXPECT_EQ(b.serialize(), text);
            Binding back;
            ASSERT_TRUE(Binding::parse(text, back));
            EXPECT_EQ(back, b);
        }
    }
}

// One single-binding text, whether parse accepts it, the fields it should produce and the text
// serialize writes back.
struct BindingTextCase {
    const char *text;
    bool ok;
    Binding::Kind kind;
    int32_t code;
    int32_t dir;
    bool hold;
    const char *written; // the text the parsed binding writes back
};

// Shorthand for a text that parse must refuse; the remaining fields are never read.
constexpr BindingTextCase bindingTextRefused(const char *text)
{
    return {text, false, Binding::None, 0, 0, false, ""};
}

// Key codes run from 1 to 511. A space, tab or plus may stand before the digits but nothing may
// follow them, so "k 7" and "k+7" read as k7 while a trailing space fails. Button and axis names
// ignore case and are written in lowercase. ~hold must be lowercase, may appear once and is
// refused on an axis. "none" is not a single binding and fails here.
const BindingTextCase kBindingTextCases[] = {
    {"k82", true, Binding::Key, 82, 0, false, "k82"},
    {"k82~hold", true, Binding::Key, 82, 0, true, "k82~hold"},
    {"k1", true, Binding::Key, 1, 0, false, "k1"},
    {"k511", true, Binding::Key, 511, 0, false, "k511"},
    {"k 7", true, Binding::Key, 7, 0, false, "k7"},
    {"k+7", true, Binding::Key, 7, 0, false, "k7"},
    {"k\t9~hold", true, Binding::Key, 9, 0, true, "k9~hold"},
    bindingTextRefused("k0"),
    bindingTextRefused("k512"),
    bindingTextRefused("k-5"),
    bindingTextRefused("k99999999999999999999"),
    bindingTextRefused("k"),
    bindingTextRefused("kx"),
    bindingTextRefused("k5x"),
    bindingTextRefused("k 7 "),
    bindingTextRefused("k "),
    bindingTextRefused("k~hold"),
    bindingTextRefused("k5~HOLD"),
    bindingTextRefused("~hold"),
    {"bA", true, Binding::Button, 0, 0, false, "ba"},
    {"ba~hold", true, Binding::Button, 0, 0, true, "ba~hold"},
    {"bmisc1~hold", true, Binding::Button, 15, 0, true, "bmisc1~hold"},
    bindingTextRefused("bnothing"),
    bindingTextRefused("b"),
    bindingTextRefused("b~hold"),
    bindingTextRefused("ba~hold~hold"),
    {"a-lefty", true, Binding::Axis, 1, -1, false, "a-lefty"},
    {"a+righttrigger", true, Binding::Axis, 5, 1, false, "a+righttrigger"},
    {"a+LeftX", true, Binding::Axis, 0, 1, false, "a+leftx"},
    // SDL skips one more sign of its own.
    {"a+-leftx", true, Binding::Axis, 0, 1, false, "a+leftx"},
    bindingTextRefused("a+"),
    bindingTextRefused("a"),
    bindingTextRefused("a*leftx"),
    bindingTextRefused("aleftx"),
    bindingTextRefused("a-leftx~hold"),
    bindingTextRefused("a+nothing"),
    bindingTextRefused("None"),
    bindingTextRefused("none"),
    bindingTextRefused("x5"),
    bindingTextRefused(""),
    bindingTextRefused("K82"),
};

class BindingText : public ::testing::TestWithParam<BindingTextCase>
{
};

TEST_P(BindingText, ReadsAndWritesBack)
{
    const BindingTextCase &c = GetParam();
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // Starts from a held key 99 so that any field written by a refused parse would show.
    const Binding before = remapBinding(Binding::Key, 99, 0, true);
    Binding b = before;
    const bool ok = Binding::parse(c.text, b);
    ASSERT_EQ(ok, c.ok) << remapDescribe(b);
    if (!ok) {
        EXPECT_EQ(b, before) << "a refused text leaves the binding untouched";
        return;
    }
    EXPECT_EQ(b, remapBinding(c.kind, c.code, c.dir, c.hold)) << remapDescribe(b);
    // The written text must then parse back to the same binding.
    EXPECT_EQ(b.serialize(), c.written);
    Binding again;
    ASSERT_TRUE(Binding::parse(b.serialize(), again));
    EXPECT_EQ(again, b);
}

// Test names use the row index, because binding texts contain characters that gtest does not allow
// in test names.
INSTANTIATE_TEST_SUITE_P(Cases, BindingText, ::testing::ValuesIn(kBindingTextCases),
                         [](const ::testing::TestParamInfo<BindingTextCase> &info) {
                             return "Text" + std::to_string(info.index);
                         });

// serialize writes nothing for out-of-range codes or for None and unknown kinds. It drops ~hold
// from an axis and writes an axis with direction 0 as +.
TEST(BindingSerialize, WhatHasNoTextWritesNothingAndAnAxisNoHold)
{
    struct Row {
        Binding b;
        const char *text;
    } rows[] = {
        {remapBinding(Binding::Axis, 0, -1, true), "a-leftx"},
        {remapBinding(Binding::Axis, 3, 0), "a+righty"},
        {remapBinding(Binding::Button, 26), ""},
        {remapBinding(Binding::Button, -1, 0, true), ""},
        {remapBinding(Binding::Axis, 6, 1), ""},
        {remapBinding(Binding::Axis, -1, -1), ""},
        {remapBinding(Binding::None, 4, 0, true), ""},
        {remapBinding((Binding::Kind)9, 4), ""},
        {remapBinding(Binding::Key, 224, 0, true), "k224~hold"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.b.serialize(), r.text) << remapDescribe(r.b);
}

// A NUL byte in the text makes parse fail even when the part before it is valid, and the binding
// stays as it was.
TEST(BindingSerialize, EmbeddedNulIsRefused)
{
    Binding b = remapBinding(Binding::Key, 5);
    EXPECT_FALSE(Binding::parse(std::string("ba\0junk", 7), b));
    EXPECT_FALSE(Binding::parse(std::string("k5\0", 3), b));
    EXPECT_EQ(b, remapBinding(Binding::Key, 5));
}

// A list text, whether every piece was accepted, and the bindings that are kept.
struct BindingListCase {
    const char *text;
    bool ok;
    std::vector<Binding> list;
};

// parseBindings skips empty pieces, keeps order and treats k4 and k4~hold as distinct. Bad pieces
// are dropped, the good ones kept, and false is reported. In "k4,,k4, k5" only one k4 is kept and
// the piece with a leading space is not. A lone none is an empty list, but none beside other
// pieces makes the flag false.
TEST(BindingLists, ReadKeepingGoodPiecesAndReportingBadOnes)
{
    const Binding k4 = remapBinding(Binding::Key, 4);
    const Binding k5 = remapBinding(Binding::Key, 5);
    const BindingListCase cases[] = {
        {"", true, {}},
        {"none", true, {}},
        {"None", false, {}},
        {"k4,,k4, k5", false, {k4}},
        {",k4,", true, {k4}},
        {"k5,k4", true, {k5, k4}},
        {"k4,k4~hold", true, {k4, remapBinding(Binding::Key, 4, 0, true)}},
        {"none,k4", false, {k4}},
        {",,,", true, {}},
        {"k4,bogus,a-lefty,k0", false, {k4, remapBinding(Binding::Axis, 1, -1)}},
    };
    for (const BindingListCase &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // The flag starts opposite to the expected value, so the check proves that parseBindings
        // wrote it.
        bool ok = !c.ok;
        EXPECT_EQ(cx::parseBindings(c.text, &ok), c.list);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(cx::parseBindings(c.text), c.list) << "the flag is optional";
    }
}

TEST(BindingLists, WriteJoinedOrNone)
{
    // An empty list, or a list where no binding has a text, is written as none.
    EXPECT_EQ(cx::serializeBindings({}), "none");
    EXPECT_EQ(cx::serializeBindings({remapBinding(Binding::Button, 26)}), "none");
    const std::vector<Binding> list = {remapBinding(Binding::Key, 82), remapBinding(Binding::Button, 0, 0, true),
                                       remapBinding(Binding::Axis, 0, -1)};
    EXPECT_EQ(cx::serializeBindings(list), "k82,ba~hold,a-leftx");
    bool ok = false;
    // A written list parses back whole, with the flag set to true.
    EXPECT_EQ(cx::parseBindings(cx::serializeBindings(list), &ok), list);
    EXPECT_TRUE(ok);
    // Bindings without a text are left out, not written as empty pieces.
    EXPECT_EQ(cx::serializeBindings({remapBinding(Binding::Button, 26), remapBinding(Binding::Key, 4),
                                     remapBinding(Binding::None, 0)}),
              "k4");
}

// display gives the names people see. Buttons 16 to 19 read Paddle P1, P3, P2 and P4, an axis with
// direction 0 shows as its positive half, and triggers ignore direction. Codes without a name fall
// back to Button N, Axis N with its sign, or Key N. A hold binding adds (hold), and None or
// unknown kinds give an empty name.
TEST(BindingDisplay, NamesForPeople)
{
    struct Row {
        Binding b;
        const char *name;
    } rows[] = {
        {remapBinding(Binding::Button, 0), "South (A / Cross)"},
        {remapBinding(Binding::Button, 3), "North (Y / Triangle)"},
        {remapBinding(Binding::Button, 14), "D-pad Right"},
        {remapBinding(Binding::Button, 15, 0, true), "Share / Capture (hold)"},
        {remapBinding(Binding::Button, 16), "Paddle P1"},
        {remapBinding(Binding::Button, 17), "Paddle P3"},
        {remapBinding(Binding::Button, 18), "Paddle P2"},
        {remapBinding(Binding::Button, 19), "Paddle P4"},
        {remapBinding(Binding::Button, 20), "Touchpad"},
        {remapBinding(Binding::Button, 21), "Button 21"},
        {remapBinding(Binding::Button, -3), "Button -3"},
        {remapBinding(Binding::Axis, 0, -1), "Left Stick Left"},
        {remapBinding(Binding::Axis, 0, 1), "Left Stick Right"},
        {remapBinding(Binding::Axis, 1, -1), "Left Stick Up"},
        {remapBinding(Binding::Axis, 2, 0), "Right Stick Right"},
        {remapBinding(Binding::Axis, 3, 1), "Right Stick Down"},
        {remapBinding(Binding::Axis, 4, -1), "Left Trigger"},
        {remapBinding(Binding::Axis, 4, 1), "Left Trigger"},
        {remapBinding(Binding::Axis, 5, -1), "Right Trigger"},
        {remapBinding(Binding::Axis, 7, -1), "Axis 7-"},
        {remapBinding(Binding::Axis, 7, 1, true), "Axis 7+ (hold)"},
        {remapBinding(Binding::Key, 4), "A"},
        {remapBinding(Binding::Key, 82, 0, true), "Up (hold)"},
        {remapBinding(Binding::Key, 1), "Key 1"},
        {remapBinding(Binding::Key, 600), "Key 600"},
        {remapBinding(Binding::Key, -2), "Key -2"},
        {remapBinding(Binding::None, 4, 0, true), ""},
        {remapBinding((Binding::Kind)7, 4, 0, true), ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.b.display(), r.name) << remapDescribe(r.b);
}

// Labels of Source values 0 to 4; any other value gives an empty string.
TEST(RemapSource, Labels)
{
    const char *labels[] = {"default", "global", "global, this controller", "this game",
                            "this game, this controller"};
    for (int n = 0; n < 5; n++)
        EXPECT_STREQ(cx::sourceLabel((cx::Source)n), labels[n]) << n;
    EXPECT_STREQ(cx::sourceLabel((cx::Source)5), "");
    EXPECT_STREQ(cx::sourceLabel((cx::Source)255), "");
}
