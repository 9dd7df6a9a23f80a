// Pad families and navigation maps: families from SDL types and keys, the
// family defaults, stored overrides read back only when they can navigate,
// binding swaps that never give two intents one button, and the names each
// family prints on its buttons.
#include "input/pad_profile.h"

#include "host/config.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cx::tv::Intent;

// A non-empty pad GUID. `padTestKey` builds this pad's navigation keys from it, and the other
// tests compare against those keys.
constexpr const char *kPadGuid = "030000005e040000ea02000000007801";

// Builds a button binding from an SDL gamepad button index. `hold` sets the flag that adds "
// (hold)" to names and that stored overrides drop.
cx::Binding padTestButton(int code, bool hold = false)
{
    cx::Binding b;
    b.kind = cx::Binding::Button;
    b.code = code;
    b.hold = hold;
    return b;
}

// Builds an axis binding: `code` is the SDL axis index, and `dir` is +1 for the positive half or
// −1 for the negative one.
cx::Binding padTestAxis(int code, int dir)
{
    cx::Binding b;
    b.kind = cx::Binding::Axis;
    b.code = code;
    b.dir = dir;
    return b;
}

// Builds this pad's key for a word. For example, "confirm" becomes "input.padguid." + `kPadGuid` +
// ".nav.confirm", following the prefix format checked in IntentWordsAndLabels.
std::string padTestKey(const char *word)
{
    return cx::navKeyPrefix(kPadGuid) + word;
}

}  // namespace

TEST(PadProfile, FamiliesFromSdlTypes)
{
    const struct {
        int type;
        cx::PadFamily family;
    } cases[] = {
        {0, cx::PadFamily::Generic},      {1, cx::PadFamily::Generic},     {2, cx::PadFamily::Xbox},
        {3, cx::PadFamily::Xbox},         {4, cx::PadFamily::PlayStation}, {5, cx::PadFamily::PlayStation},
        {6, cx::PadFamily::PlayStation},  {7, cx::PadFamily::Switch},      {10, cx::PadFamily::Switch},
        {11, cx::PadFamily::Switch},      {12, cx::PadFamily::Generic},    {-1, cx::PadFamily::Generic},
    };
    // Types 0 and 1 map to Generic, 2–3 to Xbox, 4–6 to PlayStation, and 7, 10 and 11 to Switch.
    // The out-of-range 12 and −1 fall back to Generic.
    for (const auto &c : cases)
        EXPECT_EQ(cx::familyForType(c.type), c.family) << c.type;
}

TEST(PadProfile, FamilyKeysAndNames)
{
    const struct {
        cx::PadFamily family;
        const char *key;
        const char *name;
    } cases[] = {
        {cx::PadFamily::Xbox, "xbox", "Xbox"},
        {cx::PadFamily::PlayStation, "playstation", "PlayStation"},
        {cx::PadFamily::Switch, "switch", "Nintendo Switch"},
        {cx::PadFamily::Generic, "generic", "MFi / generic"},
        {(cx::PadFamily)9, "generic", "MFi / generic"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(cx::familyKey(c.family), c.key);
        EXPECT_STREQ(cx::familyName(c.family), c.name);
    }
    for (const char *key : {"xbox", "playstation", "switch", "generic"}) {
        // `f` starts out of range, so each successful parse must overwrite it. `familyKey` then
        // gives back the same key.
        cx::PadFamily f = (cx::PadFamily)9;
        ASSERT_TRUE(cx::familyFromKey(key, f)) << key;
        EXPECT_STREQ(cx::familyKey(f), key);
    }
    for (const char *text : {"Switch", "auto", "", "xbox ", "nintendo"}) {
        // A refused text leaves the output as it was. The match is exact: "Switch", a trailing
        // space, "auto" and the empty text are all refused.
        cx::PadFamily f = cx::PadFamily::PlayStation;
        EXPECT_FALSE(cx::familyFromKey(text, f)) << text;
        EXPECT_EQ(f, cx::PadFamily::PlayStation) << text;
    }
}

TEST(PadProfile, IntentWordsAndLabels)
{
    const char *words[] = {"confirm", "back", "menu", "favorite", "start",
                           "tabprev", "tabnext", "pageprev", "pagenext", "search"};
    const char *labels[] = {"Confirm",  "Back",         "Tile menu",       "Favorite",    "Start",
                            "Previous tab", "Next tab", "Previous letter", "Next letter", "Search"};
    // Intents 5 to 14 are the navigation intents, and intent 5 + i has word `words[i]` and label
    // `labels[i]`. Moves, long press and out-of-range intents get empty strings.
    for (int i = 0; i < 10; i++) {
        EXPECT_STREQ(cx::navIntentKey((Intent)(5 + i)), words[i]);
        EXPECT_STREQ(cx::navIntentLabel((Intent)(5 + i)), labels[i]);
    }
    for (Intent other : {Intent::None, Intent::Up, Intent::Right, Intent::LongConfirm, (Intent)99}) {
        EXPECT_STREQ(cx::navIntentKey(other), "");
        EXPECT_STREQ(cx::navIntentLabel(other), "");
    }
    EXPECT_EQ(cx::navKeyPrefix("abc"), "input.padguid.abc.nav.");
}

TEST(PadProfile, FamilyDefaultsSwapConfirmAndBackOnSwitchOnly)
{
    // The defaults in intent order 5 to 14. Confirm is button 0, Back button 1, PagePrev and
    // PageNext are the positive halves of axes 4 and 5, and Search is button 4.
    const std::vector<cx::Binding> common = {
        padTestButton(0), padTestButton(1), padTestButton(2), padTestButton(3),  padTestButton(6),
        padTestButton(9), padTestButton(10), padTestAxis(4, 1), padTestAxis(5, 1), padTestButton(4),
    };
    for (cx::PadFamily f : {cx::PadFamily::Xbox, cx::PadFamily::PlayStation, cx::PadFamily::Generic}) {
        const cx::NavProfile p = cx::familyNavProfile(f);
        EXPECT_EQ(p.family, f);
        // Defaults carry `familySet` false; only a stored family sets it.
        EXPECT_FALSE(p.familySet);
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(p.nav[i], common[i]) << (int)f << " intent " << 5 + i;
    }
    const cx::NavProfile sw = cx::familyNavProfile(cx::PadFamily::Switch);
    // The Switch family differs from the others only in swapping Confirm and Back. The remaining
    // eight intents match the common list.
    EXPECT_EQ(sw.binding(Intent::Confirm), padTestButton(1));
    EXPECT_EQ(sw.binding(Intent::Back), padTestButton(0));
    for (int i = 2; i < 10; i++)
        EXPECT_EQ(sw.nav[i], common[i]) << "intent " << 5 + i;
    // Directions and the long press have no binding in any family default.
    EXPECT_EQ(sw.binding(Intent::Up).kind, cx::Binding::None);
    EXPECT_EQ(sw.binding(Intent::LongConfirm).kind, cx::Binding::None);
}

TEST(PadProfile, IntentsOfButtonsAndTriggers)
{
    const cx::NavProfile xbox = cx::familyNavProfile(cx::PadFamily::Xbox);
    // Button 6 is Start's default, while button 5 is bound to no intent and gives None. Triggers 4
    // and 5 give PagePrev and PageNext; axis 0 gives nothing.
    EXPECT_EQ(xbox.intentForButton(6), Intent::Start);
    EXPECT_EQ(xbox.intentForButton(5), Intent::None);
    EXPECT_EQ(xbox.intentForButton(0), Intent::Confirm);
    EXPECT_EQ(xbox.intentForButton(4), Intent::Search);
    EXPECT_EQ(xbox.intentForTrigger(4), Intent::PagePrev);
    EXPECT_EQ(xbox.intentForTrigger(5), Intent::PageNext);
    EXPECT_EQ(xbox.intentForTrigger(0), Intent::None);
    EXPECT_EQ(cx::familyNavProfile(cx::PadFamily::Switch).intentForButton(0), Intent::Back);

    // The D-pad always moves, whatever a map says.
    cx::NavProfile odd = xbox;
    // Confirm is rebound to button 13, yet button 13 still reads Left. Buttons 11–14 map to the
    // four moves in every profile, the empty one included.
    odd.nav[0] = padTestButton(13);
    for (const cx::NavProfile &p : {xbox, odd, cx::NavProfile{}}) {
        EXPECT_EQ(p.intentForButton(11), Intent::Up);
        EXPECT_EQ(p.intentForButton(12), Intent::Down);
        EXPECT_EQ(p.intentForButton(13), Intent::Left);
        EXPECT_EQ(p.intentForButton(14), Intent::Right);
    }
    // A trigger's negative half navigates nowhere.
    cx::NavProfile negative = xbox;
    // PagePrev is rebound to axis 4 with `dir` −1. Axis 4 is then no intent's positive trigger, so
    // it gives None.
    negative.nav[7] = padTestAxis(4, -1);
    EXPECT_EQ(negative.intentForTrigger(4), Intent::None);
}

TEST(PadProfile, ResolvingReadsTheStoredFamilyAndUsableOverrides)
{
    cx::Config config;
    // No GUID: the type's family, nothing read.
    config.set(cx::navKeyPrefix("") + "family", "switch");
    // With an empty GUID the stored "switch" under the empty prefix is ignored. Type 3 gives Xbox,
    // with `familySet` false.
    cx::NavProfile p = cx::resolveNavProfile(config, "", 3);
    EXPECT_EQ(p.family, cx::PadFamily::Xbox);
    EXPECT_FALSE(p.familySet);

    config.set(padTestKey("family"), "switch");
    p = cx::resolveNavProfile(config, kPadGuid, 3);
    EXPECT_EQ(p.family, cx::PadFamily::Switch);
    EXPECT_TRUE(p.familySet);
    EXPECT_EQ(p.binding(Intent::Confirm), padTestButton(1));
    EXPECT_EQ(p.binding(Intent::Back), padTestButton(0));

    // Reading back is case-sensitive like `familyFromKey`. "Switch" is ignored, and the type's
    // family stands.
    config.set(padTestKey("family"), "Switch");
    p = cx::resolveNavProfile(config, kPadGuid, 3);
    EXPECT_EQ(p.family, cx::PadFamily::Xbox);
    EXPECT_FALSE(p.familySet);

    const struct {
        const char *word;
        const char *text;
        cx::Binding expected; // the default when the text is ignored
    } cases[] = {
        {"confirm", "a-lefttrigger", padTestButton(0)},
        {"confirm", "bdpdown", padTestButton(0)},
        {"confirm", "a+leftx", padTestButton(0)},
        {"confirm", "k40", padTestButton(0)},
        {"confirm", "", padTestButton(0)},
        {"confirm", "bnonsense", padTestButton(0)},
        {"start", "bstart~hold", padTestButton(6)},
        {"back", "bguide", padTestButton(5)},
        {"search", "a+righttrigger", padTestAxis(5, 1)},
        {"menu", "bmisc1~hold", padTestButton(15)},
    };
    // Each text is stored alone for its intent. Texts that cannot navigate — a negative trigger, a
    // D-pad button, a stick axis, a key, empty or an unknown button — leave the default. The
    // accepted ones replace it.
    for (const auto &c : cases) {
        cx::Config one;
        one.set(padTestKey(c.word), c.text);
        const cx::NavProfile r = cx::resolveNavProfile(one, kPadGuid, 3);
        Intent intent = Intent::None;
        // Finds the intent whose word matches by scanning the navigation intents 5 to 14.
        for (int i = 5; i <= 14; i++)
            if (std::string(cx::navIntentKey((Intent)i)) == c.word)
                intent = (Intent)i;
        EXPECT_EQ(r.binding(intent), c.expected) << c.word << "=" << c.text;
        // Every override is read back without its hold flag, "~hold" suffix or not.
        EXPECT_FALSE(r.binding(intent).hold);
    }
}

TEST(PadProfile, BindingSwapsWithTheIntentThatHadTheButton)
{
    cx::Config config;
    // `setNavBinding` returns 1 when another intent had the button and the two swap. Back held
    // button 1, so both keys are written: "bb" for button 1 and "ba" for button 0.
    EXPECT_EQ(cx::setNavBinding(config, kPadGuid, 3, Intent::Confirm, padTestButton(1), {}), 1);
    EXPECT_EQ(config.get(padTestKey("confirm")), "bb");
    EXPECT_EQ(config.get(padTestKey("back")), "ba");
    cx::NavProfile p = cx::resolveNavProfile(config, kPadGuid, 3);
    EXPECT_EQ(p.binding(Intent::Confirm), padTestButton(1));
    EXPECT_EQ(p.binding(Intent::Back), padTestButton(0));

    // Moving Confirm back to button 0 puts both intents on their defaults. Both keys are then
    // removed, not written.
    EXPECT_EQ(cx::setNavBinding(config, kPadGuid, 3, Intent::Confirm, padTestButton(0), {}), 1);
    EXPECT_TRUE(config.entries.empty());

    // Already so: nothing written.
    config.dirty = false;
    // Start is already on its default button 6, so the call returns 0 and the config stays clean.
    EXPECT_EQ(cx::setNavBinding(config, kPadGuid, 3, Intent::Start, padTestButton(6), {}), 0);
    EXPECT_TRUE(config.entries.empty());
    EXPECT_FALSE(config.dirty);

    // A button no intent had: stored alone, without its hold flag.
    EXPECT_EQ(cx::setNavBinding(config, kPadGuid, 3, Intent::Search, padTestButton(7, true), {}), 0);
    // Button 7 belonged to no intent, so only Search is written, as "bleftstick", and the hold
    // flag is not stored.
    EXPECT_EQ(config.get(padTestKey("search")), "bleftstick");
    EXPECT_EQ(config.entries.size(), 1u);

    // A trigger moved onto another intent swaps too.
    EXPECT_EQ(cx::setNavBinding(config, kPadGuid, 3, Intent::TabPrev, padTestAxis(4, 1), {}), 1);
    // TabPrev takes axis 4 from PagePrev, and PagePrev receives TabPrev's old button 9.
    p = cx::resolveNavProfile(config, kPadGuid, 3);
    EXPECT_EQ(p.binding(Intent::TabPrev), padTestAxis(4, 1));
    EXPECT_EQ(p.binding(Intent::PagePrev), padTestButton(9));
}

TEST(PadProfile, BindingUnderTheStoredFamilyComparesWithItsDefaults)
{
    cx::Config config;
    // Once the stored family is the Switch one, defaults are compared against its swapped layout.
    cx::setNavFamily(config, kPadGuid, "switch");
    // On the Switch layout, confirm on the east button is the default.
    EXPECT_EQ(cx::setNavBinding(config, kPadGuid, 3, Intent::Confirm, padTestButton(0), {}), 1);
    EXPECT_EQ(config.get(padTestKey("confirm")), "ba");
    EXPECT_EQ(config.get(padTestKey("back")), "bb");
    // Back back on button 0 restores the Switch defaults, so both overrides are removed. The
    // family key stays.
    EXPECT_EQ(cx::setNavBinding(config, kPadGuid, 3, Intent::Back, padTestButton(0), {}), 1);
    EXPECT_FALSE(config.has(padTestKey("confirm")));
    EXPECT_FALSE(config.has(padTestKey("back")));
    EXPECT_EQ(config.get(padTestKey("family")), "switch");
}

TEST(PadProfile, BindingsThatCannotNavigateAreRefused)
{
    const std::vector<cx::Binding> reserved = {padTestButton(5), padTestButton(15)};
    const struct {
        const char *what;
        const char *guid;
        Intent intent;
        cx::Binding binding;
    } cases[] = {
        {"a D-pad button", kPadGuid, Intent::Confirm, padTestButton(12)},
        {"a stick axis", kPadGuid, Intent::Confirm, padTestAxis(0, 1)},
        {"a negative trigger", kPadGuid, Intent::PagePrev, padTestAxis(4, -1)},
        {"a key", kPadGuid, Intent::Confirm, cx::Binding{cx::Binding::Key, 40, 0, false}},
        {"nothing", kPadGuid, Intent::Confirm, cx::Binding{}},
        {"a button SDL does not have", kPadGuid, Intent::Confirm, padTestButton(40)},
        {"an empty GUID", "", Intent::Confirm, padTestButton(2)},
        {"a GUID no key can hold", "ab=cd", Intent::Confirm, padTestButton(2)},
        {"a direction", kPadGuid, Intent::Up, padTestButton(2)},
        {"the long press", kPadGuid, Intent::LongConfirm, padTestButton(2)},
        {"no intent", kPadGuid, Intent::None, padTestButton(2)},
        {"a reserved button", kPadGuid, Intent::Confirm, padTestButton(5)},
        {"a reserved button held", kPadGuid, Intent::Start, padTestButton(15, true)},
    };
    // Every case returns 2 and writes nothing. `reserved` holds buttons 5 and 15, and holding a
    // reserved button does not get it accepted.
    for (const auto &c : cases) {
        cx::Config config;
        EXPECT_EQ(cx::setNavBinding(config, c.guid, 3, c.intent, c.binding, reserved), 2) << c.what;
        EXPECT_TRUE(config.entries.empty()) << c.what;
    }
}

TEST(PadProfile, SettingTheFamilyDropsTheOverrides)
{
    cx::Config config;
    config.set("input.padguid.other.nav.confirm", "bb");
    cx::setNavBinding(config, kPadGuid, 3, Intent::Confirm, padTestButton(1), {});
    cx::setNavBinding(config, kPadGuid, 3, Intent::Search, padTestButton(7), {});
    config.set(padTestKey("family"), "playstation");
    config.set(std::string("input.padguid.") + kPadGuid + ".a", "bx");

    // Setting the family deletes every key under this pad's navigation prefix and then writes the
    // family. So exactly one key is left.
    cx::setNavFamily(config, kPadGuid, "switch");
    EXPECT_EQ(config.withPrefix(cx::navKeyPrefix(kPadGuid)).size(), 1u);
    EXPECT_EQ(config.get(padTestKey("family")), "switch");

    cx::setNavBinding(config, kPadGuid, 3, Intent::Confirm, padTestButton(2), {});
    // "auto" deletes the prefix's keys and writes no family, so nothing is left under the prefix.
    cx::setNavFamily(config, kPadGuid, "auto");
    EXPECT_TRUE(config.withPrefix(cx::navKeyPrefix(kPadGuid)).empty());
    // Other models and the pad's control bindings stay.
    EXPECT_EQ(config.get("input.padguid.other.nav.confirm"), "bb");
    EXPECT_EQ(config.get(std::string("input.padguid.") + kPadGuid + ".a"), "bx");

    cx::Config untouched;
    untouched.set("input.padguid..nav.family", "xbox");
    // An empty GUID makes `setNavFamily` change nothing, even under the empty-GUID prefix.
    cx::setNavFamily(untouched, "", "switch");
    EXPECT_EQ(untouched.get("input.padguid..nav.family"), "xbox");
}

TEST(PadProfile, ClearingRemovesEverythingUnderThePrefix)
{
    cx::Config config;
    config.set(padTestKey("family"), "xbox");
    config.set(padTestKey("confirm"), "bb");
    config.set(padTestKey("stray"), "x");
    config.set(std::string("input.padguid.") + kPadGuid + ".a", "bx");
    config.set("input.padguid.other.nav.back", "ba");
    // The family, the override and the unrecognised "stray" key all go. The two survivors are the
    // pad's ".a" control binding and the other pad's key.
    cx::clearNavProfile(config, kPadGuid);
    EXPECT_TRUE(config.withPrefix(cx::navKeyPrefix(kPadGuid)).empty());
    EXPECT_EQ(config.entries.size(), 2u);
}

TEST(PadProfile, ButtonNamesPerFamily)
{
    const struct {
        cx::Binding binding;
        const char *xbox, *ps, *sw;
    } cases[] = {
        {padTestButton(0), "A", "Cross", "B"},      {padTestButton(1), "B", "Circle", "A"},
        {padTestButton(2), "X", "Square", "Y"},     {padTestButton(3), "Y", "Triangle", "X"},
        {padTestButton(4), "View", "Create", "-"},  {padTestButton(6), "Menu", "Options", "+"},
        {padTestButton(9), "LB", "L1", "L"},        {padTestButton(10), "RB", "R1", "R"},
        {padTestAxis(4, 1), "LT", "L2", "ZL"},      {padTestAxis(5, 1), "RT", "R2", "ZR"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cx::navButtonName(cx::PadFamily::Xbox, c.binding), c.xbox);
        // The Generic family uses the Xbox names.
        EXPECT_EQ(cx::navButtonName(cx::PadFamily::Generic, c.binding), c.xbox);
        EXPECT_EQ(cx::navButtonName(cx::PadFamily::PlayStation, c.binding), c.ps);
        EXPECT_EQ(cx::navButtonName(cx::PadFamily::Switch, c.binding), c.sw);
    }
    // Bindings with no family name fall back to `display()`. These are the negative trigger,
    // buttons 5, 7 and 12, a stick axis, a key and no binding.
    for (const cx::Binding &other : {padTestAxis(4, -1), padTestButton(5), padTestButton(7), padTestButton(12),
                                      padTestAxis(1, 1), cx::Binding{cx::Binding::Key, 40, 0, false}, cx::Binding{}})
        for (cx::PadFamily f : {cx::PadFamily::Xbox, cx::PadFamily::PlayStation, cx::PadFamily::Switch})
            EXPECT_EQ(cx::navButtonName(f, other), other.display()) << other.display();
}

TEST(PadProfile, TvMenuButtonNames)
{
    const struct {
        cx::PadFamily family;
        cx::Binding binding;
        const char *name;
    } cases[] = {
        {cx::PadFamily::PlayStation, padTestButton(15, true), "Mic (hold)"},
        {cx::PadFamily::Switch, padTestButton(15), "Capture"},
        {cx::PadFamily::Xbox, padTestButton(15), "Share"},
        {cx::PadFamily::Generic, padTestButton(15, true), "Share (hold)"},
        {cx::PadFamily::Switch, padTestButton(5), "Home"},
        {cx::PadFamily::PlayStation, padTestButton(5, true), "PS (hold)"},
        {cx::PadFamily::Xbox, padTestButton(5), "Guide"},
        {cx::PadFamily::Switch, padTestButton(6, true), "+ (hold)"},
        {cx::PadFamily::Xbox, padTestButton(8, true), "Right Stick Click (hold)"},
    };
    // Buttons 5 and 15 get per-family names. Other buttons get their family or fallback names, and
    // a held binding adds " (hold)".
    for (const auto &c : cases)
        EXPECT_EQ(cx::tvMenuButtonName(c.family, c.binding), c.name) << c.name;
}

TEST(PadProfile, LabelsWithoutAPadComeFromTheFamily)
{
    cx::NavProfile p = cx::familyNavProfile(cx::PadFamily::PlayStation);
    // With no pad, the label is the family name of the intent's binding. An unbound intent, such
    // as Up or a cleared Confirm, gives the empty string.
    EXPECT_EQ(cx::padButtonLabel(nullptr, p, Intent::Confirm), "Cross");
    EXPECT_EQ(cx::padButtonLabel(nullptr, p, Intent::PageNext), "R2");
    EXPECT_EQ(cx::padButtonLabel(nullptr, p, Intent::Up), "");
    p.nav[0] = cx::Binding{};
    EXPECT_EQ(cx::padButtonLabel(nullptr, p, Intent::Confirm), "");
}

// A virtual DualShock 4: SDL knows what is printed on its face buttons and
// says so whatever family the profile was given; for other buttons and the
// triggers the family's names stand.
TEST(PadProfile, LabelsOfAConnectedPadComeFromSdl)
{
    // Skips rather than fails where SDL cannot start its gamepad subsystem.
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD))
        GTEST_SKIP() << "no gamepad subsystem: " << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    // `SDL_INIT_INTERFACE` zeroes the description and sets its version before the fields are
    // filled.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.vendor_id = 0x054c;  // Sony
    desc.product_id = 0x09cc; // DualShock 4
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "Corvane test pad";
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    // `SDL_AttachVirtualJoystick` returns 0 on failure.
    ASSERT_NE(id, 0u) << SDL_GetError();
    SDL_Gamepad *pad = SDL_OpenGamepad(id);
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    // The stored Switch family binds Confirm to button 1. SDL's face labels for the connected pad
    // still replace the family's names.
    cx::NavProfile p = cx::familyNavProfile(cx::PadFamily::Switch);
    p.familySet = true;
    EXPECT_EQ(cx::padButtonLabel(pad, p, Intent::Confirm), "Circle"); // the east button
    EXPECT_EQ(cx::padButtonLabel(pad, p, Intent::Back), "Cross");
    EXPECT_EQ(cx::padButtonLabel(pad, p, Intent::Favorite), "Triangle");
    // Button 6 has no label from SDL, so the family's "+" stands. The same goes for the trigger's
    // "ZL".
    EXPECT_EQ(cx::padButtonLabel(pad, p, Intent::Start), "+");        // no label from SDL
    EXPECT_EQ(cx::padButtonLabel(pad, p, Intent::PagePrev), "ZL");    // a trigger

    // Releases in reverse order of setup: close the pad, detach the virtual device, then quit the
    // subsystem.
    SDL_CloseGamepad(pad);
    SDL_DetachVirtualJoystick(id);
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}
