// The built-in profiles control by control, and the evaluation of device
// snapshots into digital controls (thresholds, the keypad's dominant stick
// axis, the stick as d-pad, hold bindings) and analog magnitudes (dead zone
// scaling and limits).
#include "input/profile.h"

#include "tests/frontend/input/profile_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cx::Binding;
using cx::Ctl;
using cx::DeviceClass;
using cx::Profile;
using inputtest::ctlRange;
using inputtest::ctlSet;
using inputtest::profileOf;
using inputtest::snapshotAllPressed;
using inputtest::snapshotOf;

namespace {

// Expected serialized binding text of one control under each built-in profile. The keyboard column
// serves every keyboard call, pad serves a pad without the pro flag and padPro a pad with it. In
// padPro, keypad 0 to 4 read "none", which is how an empty list is written.
struct ProfileGoldenRow {
    const char *id;
    const char *keyboard;
    const char *pad;    // nullptr: the TV menu row, which depends on the Share button
    const char *padPro;
};

// One row per control, in control order.
const ProfileGoldenRow kProfileGoldenRows[] = {
    {"up", "k82", "bdpup", "bdpup"},
    {"down", "k81", "bdpdown", "bdpdown"},
    {"left", "k80", "bdpleft", "bdpleft"},
    {"right", "k79", "bdpright", "bdpright"},
    {"a", "k27", "bb", "bb"},
    {"b", "k29", "ba", "ba"},
    {"c", "k6", "bx", "bx"},
    {"option", "k40", "bstart", "bstart"},
    {"pause", "k229,k42", "bback", "bback"},
    {"k0", "k39,k98", "by", "none"},
    {"k1", "k30,k89", "bleftshoulder", "none"},
    {"k2", "k31,k90", "brightshoulder", "none"},
    {"k3", "k32,k91", "a+lefttrigger", "none"},
    {"k4", "k33,k92,k20", "a+righttrigger", "none"},
    {"k5", "k34,k93", "bleftstick", "bleftstick"},
    {"k6", "k35,k94,k8", "brightstick", "brightstick"},
    {"k7", "k36,k95,k7", "a-rightx", "a-rightx"},
    {"k8", "k37,k96,k22", "a-righty", "a-righty"},
    {"k9", "k38,k97,k4", "a+rightx", "a+rightx"},
    {"star", "k45,k84", "a+righty", "a+righty"},
    {"hash", "k46,k85", "bguide", "bguide"},
    {"overlay", "k59", "bmisc1", "bmisc1"},
    {"d", "k25", "by", "by"},
    {"e", "k5", "bleftstick", "bleftstick"},
    {"f", "k17", "brightstick", "brightstick"},
    {"ax_lx_n", "k4", "a-leftx", "a-leftx"},
    {"ax_lx_p", "k7", "a+leftx", "a+leftx"},
    {"ax_ly_n", "k26", "a-lefty", "a-lefty"},
    {"ax_ly_p", "k22", "a+lefty", "a+lefty"},
    {"ax_rx_n", "k13", "a-rightx", "a-rightx"},
    {"ax_rx_p", "k15", "a+rightx", "a+rightx"},
    {"ax_ry_n", "k12", "a-righty", "a-righty"},
    {"ax_ry_p", "k14", "a+righty", "a+righty"},
    {"ax_l2", "k20", "a+lefttrigger", "a+lefttrigger"},
    {"ax_r2", "k8", "a+righttrigger", "a+righttrigger"},
    {"ax_l1", "k24", "bleftshoulder", "bleftshoulder"},
    {"ax_r1", "k18", "brightshoulder", "brightshoulder"},
    {"pt_l", "k80", "a-rightx", "a-rightx"},
    {"pt_r", "k79", "a+rightx", "a+rightx"},
    {"pt_u", "k82", "a-righty", "a-righty"},
    {"pt_d", "k81", "a+righty", "a+righty"},
    {"mb_l", "k29", "ba", "ba"},
    {"mb_r", "k27", "bb", "bb"},
    {"gun_reload", "k21", "bleftshoulder", "bleftshoulder"},
    {"help", "k60", "btouchpad", "btouchpad"},
    {"tvmenu", "k61", nullptr, nullptr},
    {"pro_x", "none", "bleftshoulder", "bleftshoulder"},
    {"pro_y", "none", "by", "by"},
    {"pro_z", "none", "brightshoulder", "brightshoulder"},
    {"pro_l", "none", "a+lefttrigger", "a+lefttrigger"},
    {"pro_r", "none", "a+righttrigger", "a+righttrigger"},
};

// This is the TV-menu list a pad gets when it has a Share button: the hold binding sits on misc1
// and the four paddles follow as plain presses.
const char kProfileTvMenuShare[] = "bmisc1~hold,bpaddle1,bpaddle2,bpaddle3,bpaddle4";
// Without a Share button the hold binding moves to the Guide button, and the paddle part of the
// list stays the same.
const char kProfileTvMenuNoShare[] = "bguide~hold,bpaddle1,bpaddle2,bpaddle3,bpaddle4";

// Checks a built-in profile against the golden table, control by control. The keyboard flag picks
// the keyboard column and ignores hasShare and pro. Otherwise the TV-menu row takes its
// share-dependent text and every other row takes the pad or padPro column. Every control must also
// report Source::Default.
void expectBuiltinMatches(const Profile &p, bool keyboard, bool hasShare, bool pro)
{
    // Every built-in profile tested here, keyboard or pad, has the stick-as-d-pad flag on.
    EXPECT_TRUE(p.stickDpad);
    for (int n = 0; n < cx::kCtlCount; n++) {
        const ProfileGoldenRow &row = kProfileGoldenRows[n];
        // Stops at the first row whose id is not the control at that number, because the table is
        // matched by position and every later comparison would be misaligned.
        ASSERT_STREQ(cx::ctlId((Ctl)n), row.id);
        std::string want;
        if (keyboard)
            want = row.keyboard;
        else if (!row.pad)
            want = hasShare ? kProfileTvMenuShare : kProfileTvMenuNoShare;
        else
            want = pro ? row.padPro : row.pad;
        // Comparing serialized text keeps the table readable; an empty binding list is written as
        // "none", which is how the unbound rows are stated.
        EXPECT_EQ(cx::serializeBindings(p.bindings[n]), want) << row.id;
        EXPECT_EQ(p.source[n], cx::Source::Default) << row.id;
    }
}

}  // namespace

// Runs all four hasShare and pro combinations and expects the same keyboard column for each one.
TEST(ProfileBuiltin, KeyboardIsTheSameForEveryCapabilityAndPro)
{
    for (bool hasShare : {false, true})
        for (bool pro : {false, true}) {
            SCOPED_TRACE(testing::Message() << "hasShare " << hasShare << " pro " << pro);
            expectBuiltinMatches(Profile::builtin(DeviceClass::Keyboard, {hasShare}, pro), true, hasShare, pro);
        }
}

// Both flags change the pad profile: hasShare picks the TV-menu text and pro picks the padPro
// column.
TEST(ProfileBuiltin, PadByShareButtonAndPro)
{
    // Any class other than the keyboard gets the pad profile.
    for (DeviceClass cls : {DeviceClass::Pad, (DeviceClass)7})
        for (bool hasShare : {false, true})
            for (bool pro : {false, true}) {
                SCOPED_TRACE(testing::Message() << "class " << (int)cls << " hasShare " << hasShare << " pro " << pro);
                expectBuiltinMatches(Profile::builtin(cls, {hasShare}, pro), false, hasShare, pro);
            }
}

// Checks the parsed Binding values rather than their text. In the pad profile with a Share button,
// every axis binding carries a direction of exactly -1 or 1, and every key or button binding
// carries 0.
TEST(ProfileBuiltin, AxisDirectionsAndHoldFlags)
{
    const Profile p = Profile::builtin(DeviceClass::Pad, {true}, false);
    for (int n = 0; n < cx::kCtlCount; n++)
        for (size_t i = 0; i < p.bindings[n].size(); i++) {
            const Binding &b = p.bindings[n][i];
            if (b.kind == Binding::Axis)
                EXPECT_TRUE(b.dir == -1 || b.dir == 1) << cx::ctlId((Ctl)n);
            else
                EXPECT_EQ(b.dir, 0) << cx::ctlId((Ctl)n);
            // Only the first TV-menu binding is a hold binding.
            EXPECT_EQ(b.hold, n == (int)Ctl::TvMenu && i == 0) << cx::ctlId((Ctl)n);
        }
}

namespace {

// Says which profile a row evaluates: the keyboard or pad built-in, the pad built-in with
// stick-as-d-pad turned off, or the row's own custom profile.
enum class ProfileEvalKind { Keyboard, Pad, PadNoStickDpad, Custom };

// evaluated is the expected result of cx::evaluate and extra that of cx::evaluateExtra, each a
// ControlSet with one bit per control. custom is read only for the Custom kind.
struct ProfileEvalRow {
    const char *name;
    ProfileEvalKind kind;
    Profile custom; // for Custom
    cx::DeviceSnapshot snapshot;
    cx::ControlSet evaluated;
    cx::ControlSet extra;
};

// The keyboard built-in is built with a Share button and the pad built-in without one, so pad rows
// see Guide as the TV-menu hold. Custom leaves the switch and falls through to return the row's
// own profile.
Profile profileForEval(const ProfileEvalRow &row)
{
    switch (row.kind) {
    case ProfileEvalKind::Keyboard:
        return Profile::builtin(DeviceClass::Keyboard, {true}, false);
    case ProfileEvalKind::Pad:
        return Profile::builtin(DeviceClass::Pad, {false}, false);
    case ProfileEvalKind::PadNoStickDpad: {
        Profile p = Profile::builtin(DeviceClass::Pad, {false}, false);
        // With the flag off, the left stick reaches the d-pad only through bindings, and the pad
        // built-in binds up, down, left and right to d-pad buttons only.
        p.stickDpad = false;
        return p;
    }
    case ProfileEvalKind::Custom:
        break;
    }
    return row.custom;
}

// A profile holding bindings the text form cannot write.
Profile profileOfOutOfRangeCodes()
{
    // The flag is off so that no stick-as-d-pad rule can make a control active; only the odd
    // bindings are under test.
    Profile p;
    p.stickDpad = false;
    // Each entry lies outside what Binding::parse accepts or serialize writes. It covers key codes
    // 0, 512 and -1 (parse takes 1 to 511), buttons -1 and 26 (one past SDL's 26 names) and axes 6
    // and -1 (SDL has six). It also covers a cast kind 7 and a None binding that carries a code.
    const std::vector<Binding> odd = {
        {Binding::Key, 0, 0, false},     {Binding::Key, 512, 0, false},  {Binding::Key, -1, 0, false},
        {Binding::Button, -1, 0, false}, {Binding::Button, 26, 0, false}, {Binding::Axis, 6, 1, false},
        {Binding::Axis, -1, -1, false},  {Binding::Axis, 6, -1, false},  {(Binding::Kind)7, 1, 0, false},
        {Binding::None, 1, 0, false},
    };
    // Every control gets the same list, so any control that reports active or a nonzero magnitude
    // shows that one of these codes was honoured.
    for (auto &list : p.bindings)
        list = odd;
    return p;
}

}  // namespace

// In the keyboard profile, keypad 4 lists scancodes 33, 92 and 20, so holding two of them still
// sets it once. Scancode 4 is keypad 9 here and is stick left only as an analog binding. Scancode
// 29 is both B and the extra MbL. Each row must match its sets exactly, so no other control may be
// set.
TEST(ProfileEvaluate, DigitalControlsFromSnapshots)
{
    using K = ProfileEvalKind;
    // Placeholder passed by rows whose kind does not read the custom profile.
    const Profile none;
    // A stick half counts from 16001 and a trigger from 8001. On the pad, keypad 7, 8, 9 and * are
    // the right stick halves, and only the larger of X and Y counts. X -20000 with Y -30000 gives
    // keypad 8, equal sizes give both, and -32768 (size 32768) outweighs 32767. With everything
    // pressed, the pad loses the opposite halves: K7 and K8 at +32767, and the trigger keypads K3
    // and K4 with K9 and * at -32768.
    const ProfileEvalRow rows[] = {
        {"4 and Q press keypad 4", K::Keyboard, none, snapshotOf({{33, 20}, {}, {}}), ctlSet({Ctl::K4}), 0},
        {"Q alone presses keypad 4", K::Keyboard, none, snapshotOf({{20}, {}, {}}), ctlSet({Ctl::K4}), 0},
        {"A is keypad 9 here, stick left only in analog", K::Keyboard, none, snapshotOf({{4}, {}, {}}),
         ctlSet({Ctl::K9}), 0},
        {"Z is B and the left mouse button", K::Keyboard, none, snapshotOf({{29}, {}, {}}), ctlSet({Ctl::B}),
         ctlSet({Ctl::MbL})},
        {"buttons do nothing under the keyboard profile", K::Keyboard, none, snapshotOf({{}, {0, 1, 5, 15}, {}}), 0, 0},
        {"stick X at 16000 is not past the threshold", K::Custom, profileOf({{Ctl::A, "a+leftx"}, {Ctl::B, "a-leftx"}}, false),
         snapshotOf({{}, {}, {{0, 16000}}}), 0, 0},
        {"stick X at 16001 on a +1 binding", K::Custom, profileOf({{Ctl::A, "a+leftx"}, {Ctl::B, "a-leftx"}}, false),
         snapshotOf({{}, {}, {{0, 16001}}}), ctlSet({Ctl::A}), 0},
        {"stick X at -16001 on a -1 binding", K::Custom, profileOf({{Ctl::A, "a+leftx"}, {Ctl::B, "a-leftx"}}, false),
         snapshotOf({{}, {}, {{0, -16001}}}), ctlSet({Ctl::B}), 0},
        {"stick X at -16000 is not past the threshold", K::Custom, profileOf({{Ctl::A, "a+leftx"}, {Ctl::B, "a-leftx"}}, false),
         snapshotOf({{}, {}, {{0, -16000}}}), 0, 0},
        {"left trigger at 8001 is keypad 3", K::Pad, none, snapshotOf({{}, {}, {{4, 8001}}}), ctlSet({Ctl::K3}),
         ctlSet({Ctl::ProL})},
        {"left trigger at 8000 is nothing", K::Pad, none, snapshotOf({{}, {}, {{4, 8000}}}), 0, 0},
        {"right stick mostly up is keypad 8 alone", K::Pad, none, snapshotOf({{}, {}, {{2, -20000}, {3, -30000}}}),
         ctlSet({Ctl::K8}), 0},
        {"right stick exactly diagonal is keypad 7 and 8", K::Pad, none, snapshotOf({{}, {}, {{2, -20000}, {3, -20000}}}),
         ctlSet({Ctl::K7, Ctl::K8}), 0},
        {"-32768 outweighs 32767", K::Pad, none, snapshotOf({{}, {}, {{2, -32768}, {3, 32767}}}), ctlSet({Ctl::K7}), 0},
        {"32767 gives way to -32768", K::Pad, none, snapshotOf({{}, {}, {{2, 32767}, {3, -32768}}}), ctlSet({Ctl::K8}), 0},
        {"a dominated stick half still counts outside the keypad", K::Custom,
         profileOf({{Ctl::A, "a-rightx"}, {Ctl::K7, "a-rightx"}}, false), snapshotOf({{}, {}, {{2, -20000}, {3, -30000}}}),
         ctlSet({Ctl::A}), 0},
        {"triggers have no dominance rule", K::Custom, profileOf({{Ctl::K1, "a+lefttrigger"}}, false),
         snapshotOf({{}, {}, {{4, 9000}, {5, 32767}}}), ctlSet({Ctl::K1}), 0},
        {"left stick up is d-pad up", K::Pad, none, snapshotOf({{}, {}, {{1, -32768}}}), ctlSet({Ctl::Up}), 0},
        {"left stick down-left is d-pad down and left", K::Pad, none, snapshotOf({{}, {}, {{0, -16001}, {1, 16001}}}),
         ctlSet({Ctl::Left, Ctl::Down}), 0},
        {"left stick right at the threshold is nothing", K::Pad, none, snapshotOf({{}, {}, {{0, 16000}}}), 0, 0},
        {"without stick as d-pad only bindings count", K::PadNoStickDpad, none, snapshotOf({{}, {}, {{1, -32768}}}), 0, 0},
        {"a stick binding of up still counts", K::Custom, profileOf({{Ctl::Up, "a-lefty"}}, false),
         snapshotOf({{}, {}, {{1, -32768}}}), ctlSet({Ctl::Up}), 0},
        {"a held key binding is never active", K::Custom, profileOf({{Ctl::A, "k4~hold"}, {Ctl::D, "k4~hold"}}, true),
         snapshotOf({{4}, {}, {}}), 0, 0},
        {"held Guide opens nothing, its press is keypad #", K::Pad, none, snapshotOf({{}, {5}, {}}), ctlSet({Ctl::Hash}), 0},
        {"a paddle opens the TV menu", K::Pad, none, snapshotOf({{}, {17}, {}}), 0, ctlSet({Ctl::TvMenu})},
        {"everything on the keyboard", K::Keyboard, none, snapshotAllPressed(0), ctlRange(Ctl::Up, Ctl::Overlay),
         ctlRange(Ctl::D, Ctl::F) | ctlRange(Ctl::MbL, Ctl::TvMenu)},
        {"everything on a pad, axes positive", K::Pad, none, snapshotAllPressed(32767),
         ctlRange(Ctl::Up, Ctl::Overlay) & ~ctlSet({Ctl::K7, Ctl::K8}),
         ctlRange(Ctl::D, Ctl::F) | ctlRange(Ctl::MbL, Ctl::ProR)},
        {"everything on a pad, axes negative", K::Pad, none, snapshotAllPressed(-32768),
         ctlRange(Ctl::Up, Ctl::Overlay) & ~ctlSet({Ctl::K3, Ctl::K4, Ctl::K9, Ctl::Star}),
         ctlRange(Ctl::D, Ctl::F) | ctlRange(Ctl::MbL, Ctl::ProZ)},
        {"only hold bindings, everything pressed", K::Custom,
         profileOf({{Ctl::TvMenu, "bguide~hold"}, {Ctl::A, "ba~hold"}, {Ctl::MbL, "k5~hold"}}, false),
         snapshotAllPressed(-32768), 0, 0},
        {"codes out of range are never active", K::Custom, profileOfOutOfRangeCodes(), snapshotAllPressed(-32768), 0, 0},
        {"codes out of range are never active, axes high", K::Custom, profileOfOutOfRangeCodes(),
         snapshotAllPressed(32767), 0, 0},
    };
    // Hold bindings never fire from either function. Guide (button 5) is keypad # on a plain
    // press, while its TV-menu hold stays silent. Paddle button 17 is a plain TV-menu binding and
    // shows up in extra.
    for (const ProfileEvalRow &row : rows) {
        SCOPED_TRACE(row.name);
        const Profile p = profileForEval(row);
        // evaluate covers only the digital controls Up to Overlay.
        EXPECT_EQ(cx::evaluate(p, row.snapshot), row.evaluated);
        // evaluateExtra covers D to F and MbL onward, which is why MbL, ProL and TvMenu appear
        // only in the extra sets.
        EXPECT_EQ(cx::evaluateExtra(p, row.snapshot), row.extra);
    }
}

// Presses everything at each axis extreme so that each function is seen to fill exactly its own
// range. evaluate fills Up to Overlay, evaluateExtra fills D to F and MbL to ProR, and
// evaluateAnalog fills AxLxN to PtD at full scale.
TEST(ProfileEvaluate, EachFunctionStaysInItsOwnControls)
{
    const cx::ControlSet digital = ctlRange(Ctl::Up, Ctl::Overlay);
    const cx::ControlSet extra = ctlRange(Ctl::D, Ctl::F) | ctlRange(Ctl::MbL, Ctl::ProR);
    // Every control bound to a key, a button and both halves of every axis.
    Profile all;
    for (auto &list : all.bindings)
        list = cx::parseBindings("k4,ba,a-leftx,a+leftx,a-righty,a+righty,a-lefttrigger,a+righttrigger");
    for (int value : {-32768, 32767}) {
        const cx::DeviceSnapshot s = snapshotAllPressed(value);
        EXPECT_EQ(cx::evaluate(all, s), digital);
        EXPECT_EQ(cx::evaluateExtra(all, s), extra);
        // Dead zone 0. An analog control reads 32767 even when its axis reads -32768, so the
        // magnitude is limited to 32767.
        const auto analog = cx::evaluateAnalog(all, s, 0);
        for (int n = 0; n < cx::kCtlCount; n++)
            EXPECT_EQ(analog[n], n >= (int)Ctl::AxLxN && n <= (int)Ctl::PtD ? 32767 : 0) << cx::ctlId((Ctl)n);
    }
}

namespace {

// One analog expectation: the dead zone passed to evaluateAnalog and the single control whose
// magnitude is checked.
struct ProfileAnalogRow {
    const char *name;
    Profile profile;
    cx::DeviceSnapshot snapshot;
    int32_t deadZone;
    Ctl ctl;
    int expected;
};

}  // namespace

// The expected values fit (size - deadZone) * 32767 / (32767 - deadZone), truncated and limited to
// 32767, with a negative dead zone taken as 0. At dead zone 3276, -19660 gives 16384 * 32767 /
// 29491 = 18204 and -3277 gives 1. At dead zone 32766, -32768 gives 2 * 32767, which is limited to
// 32767. Keys and buttons give 32767 whatever the dead zone, and among several bindings the
// largest magnitude wins.
TEST(ProfileEvaluateAnalog, MagnitudesPastTheDeadZone)
{
    const Profile leftN = profileOf({{Ctl::AxLxN, "a-leftx"}}, true);
    const Profile leftP = profileOf({{Ctl::AxLxP, "a+leftx"}}, true);
    // The built-ins supply key 4 for AxLxN, button 9 (SDL's leftshoulder) for AxL1, axis 4 for
    // AxL2 and the positive half of axis 3 for PtD.
    const Profile kb = Profile::builtin(DeviceClass::Keyboard, {true}, false);
    const Profile pad = Profile::builtin(DeviceClass::Pad, {true}, false);
    const ProfileAnalogRow rows[] = {
        {"full push past the limit", leftN, snapshotOf({{}, {}, {{0, -32768}}}), 3276, Ctl::AxLxN, 32767},
        {"at the dead zone", leftN, snapshotOf({{}, {}, {{0, -3276}}}), 3276, Ctl::AxLxN, 0},
        {"just past the dead zone", leftN, snapshotOf({{}, {}, {{0, -3277}}}), 3276, Ctl::AxLxN, 1},
        {"halfway past the dead zone", leftN, snapshotOf({{}, {}, {{0, -19660}}}), 3276, Ctl::AxLxN, 18204},
        {"the other half gives nothing", leftN, snapshotOf({{}, {}, {{0, 30000}}}), 3276, Ctl::AxLxN, 0},
        {"a +1 half, no dead zone", leftP, snapshotOf({{}, {}, {{0, 12345}}}), 0, Ctl::AxLxP, 12345},
        {"a +1 half at full", leftP, snapshotOf({{}, {}, {{0, 32767}}}), 0, Ctl::AxLxP, 32767},
        {"-32768 without dead zone is limited", leftN, snapshotOf({{}, {}, {{0, -32768}}}), 0, Ctl::AxLxN, 32767},
        {"a negative dead zone counts as none", leftN, snapshotOf({{}, {}, {{0, -16384}}}), -5, Ctl::AxLxN, 16384},
        {"dead zone 32767 leaves nothing", leftN, snapshotOf({{}, {}, {{0, -32768}}}), 32767, Ctl::AxLxN, 0},
        {"dead zone above 32767 leaves nothing", leftN, snapshotOf({{}, {}, {{0, -32768}}}), 40000, Ctl::AxLxN, 0},
        {"dead zone 32766", leftN, snapshotOf({{}, {}, {{0, -32768}}}), 32766, Ctl::AxLxN, 32767},
        {"a pressed key counts full", kb, snapshotOf({{4}, {}, {}}), 3276, Ctl::AxLxN, 32767},
        {"a key ignores the dead zone", kb, snapshotOf({{4}, {}, {}}), 40000, Ctl::AxLxN, 32767},
        {"a pressed button counts full", pad, snapshotOf({{}, {9}, {}}), 3276, Ctl::AxL1, 32767},
        {"a trigger, no dead zone", pad, snapshotOf({{}, {}, {{4, 16000}}}), 0, Ctl::AxL2, 16000},
        {"the pointer follows the right stick", pad, snapshotOf({{}, {}, {{3, 32767}}}), 0, Ctl::PtD, 32767},
        {"the largest binding wins", profileOf({{Ctl::AxRyN, "a-leftx,a-righty"}}, true),
         snapshotOf({{}, {}, {{0, -10000}, {3, -20000}}}), 0, Ctl::AxRyN, 20000},
        {"a held binding gives nothing", profileOf({{Ctl::AxL1, "ba~hold"}}, true), snapshotOf({{}, {0}, {}}), 0,
         Ctl::AxL1, 0},
        {"an empty list gives nothing", Profile{}, snapshotAllPressed(-32768), 0, Ctl::AxLxN, 0},
    };
    for (const ProfileAnalogRow &row : rows) {
        SCOPED_TRACE(row.name);
        const auto analog = cx::evaluateAnalog(row.profile, row.snapshot, row.deadZone);
        EXPECT_EQ(analog[(int)row.ctl], row.expected);
        // Analog controls other than the checked one go unchecked, because the built-ins bind
        // several of them to the same input. Every control outside that range must read 0.
        for (int n = 0; n < cx::kCtlCount; n++) {
            if (n != (int)row.ctl && (n < (int)Ctl::AxLxN || n > (int)Ctl::PtD)) {
                EXPECT_EQ(analog[n], 0) << cx::ctlId((Ctl)n);
            }
        }
    }
}

// Even with every key and button held and every axis at an extreme, controls outside AxLxN to PtD
// have no magnitude under either built-in profile.
TEST(ProfileEvaluateAnalog, DigitalControlsStayZeroHoweverPressed)
{
    for (DeviceClass cls : {DeviceClass::Keyboard, DeviceClass::Pad})
        for (int value : {-32768, 32767}) {
            const Profile p = Profile::builtin(cls, {true}, false);
            const auto analog = cx::evaluateAnalog(p, snapshotAllPressed(value), 0);
            for (int n = 0; n < cx::kCtlCount; n++) {
                if (n >= (int)Ctl::AxLxN && n <= (int)Ctl::PtD)
                    continue;
                EXPECT_EQ(analog[n], 0) << cx::ctlId((Ctl)n);
            }
        }
}

// Only the axes are set and keys and buttons stay released, because a pressed key or button gives
// 32767 whatever the dead zone. Dead zones of 32767 and above leave nothing of even a full axis.
TEST(ProfileEvaluateAnalog, DeadZoneOfFullScaleSilencesEveryAxis)
{
    const Profile pad = Profile::builtin(DeviceClass::Pad, {true}, false);
    for (int32_t z : {32767, 32768, 100000})
        for (int value : {-32768, 32767}) {
            cx::DeviceSnapshot s;
            for (int16_t &a : s.axes)
                a = (int16_t)value;
            const auto analog = cx::evaluateAnalog(pad, s, z);
            for (int n = 0; n < cx::kCtlCount; n++)
                EXPECT_EQ(analog[n], 0) << "z " << z << " value " << value << " " << cx::ctlId((Ctl)n);
        }
}

// The out-of-range bindings on every control give a magnitude of 0 with all inputs pressed, at
// either axis extreme.
TEST(ProfileEvaluateAnalog, OutOfRangeCodesGiveNothing)
{
    const Profile odd = profileOfOutOfRangeCodes();
    for (int value : {-32768, 32767}) {
        const auto analog = cx::evaluateAnalog(odd, snapshotAllPressed(value), 0);
        for (int n = 0; n < cx::kCtlCount; n++)
            EXPECT_EQ(analog[n], 0) << cx::ctlId((Ctl)n);
    }
}
