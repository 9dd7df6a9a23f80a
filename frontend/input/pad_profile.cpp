/*
 * Maps each pad model's menu navigation intents to bindings, and names those bindings for display.
 * resolveNavProfile starts from the defaults of the pad's family and lays each usable override
 * stored for that GUID over them. A family stored for the GUID replaces the one derived from the
 * SDL type. setNavBinding checks a new binding, refuses reserved inputs, swaps with any intent
 * that already holds it, and stores only differences from the defaults, erasing any key that
 * equals the default. The name helpers pick a printed name from the family's column and fall back
 * to the binding's own display text.
 */
#include "input/pad_profile.h"

#include "host/config.h"

#include <SDL3/SDL_gamepad.h>

namespace cx {

namespace {

// SDL's gamepad numbers used here.
constexpr int32_t kPadNavSouth = 0;
constexpr int32_t kPadNavEast = 1;
constexpr int32_t kPadNavWest = 2;
constexpr int32_t kPadNavNorth = 3;
constexpr int32_t kPadNavBack = 4;
constexpr int32_t kPadNavGuide = 5;
constexpr int32_t kPadNavStart = 6;
constexpr int32_t kPadNavLeftShoulder = 9;
constexpr int32_t kPadNavRightShoulder = 10;
constexpr int32_t kPadNavDpadUp = 11;
constexpr int32_t kPadNavDpadRight = 14;
constexpr int32_t kPadNavMisc1 = 15;
// One past the last button number accepted by padNavUsable.
constexpr int32_t kPadNavButtonCount = 26;
// The trigger numbers are axis numbers; they share values with button constants above, but apply
// only to Axis bindings.
constexpr int32_t kPadNavLeftTrigger = 4;
constexpr int32_t kPadNavRightTrigger = 5;

// word becomes the last part of the settings key; label is the text shown for the intent.
struct PadNavIntentRow {
    const char *word;
    const char *label;
};

// Intents 5 to 14. The words are settings keys: never rename one.
constexpr PadNavIntentRow kPadNavIntents[kNavIntentCount] = {
    {"confirm", "Confirm"},
    {"back", "Back"},
    {"menu", "Tile menu"},
    {"favorite", "Favorite"},
    {"start", "Start"},
    {"tabprev", "Previous tab"},
    {"tabnext", "Next tab"},
    {"pageprev", "Previous letter"},
    {"pagenext", "Next letter"},
    {"search", "Search"},
};

struct PadFamilyRow {
    const char *key;
    const char *name;
};

// In PadFamily order. The last row also serves any family value past the first three.
constexpr PadFamilyRow kPadFamilies[4] = {
    {"xbox", "Xbox"},
    {"playstation", "PlayStation"},
    {"switch", "Nintendo Switch"},
    {"generic", "MFi / generic"},
};

// The printed names per family column: Xbox and generic, PlayStation, Switch.
struct PadNameRow {
    int32_t button; // -1: the trigger row below
    const char *names[3];
};

// A button missing from this table falls back to Binding::display in navButtonName.
constexpr PadNameRow kPadButtonNames[] = {
    {kPadNavSouth, {"A", "Cross", "B"}},
    {kPadNavEast, {"B", "Circle", "A"}},
    {kPadNavWest, {"X", "Square", "Y"}},
    {kPadNavNorth, {"Y", "Triangle", "X"}},
    {kPadNavBack, {"View", "Create", "-"}},
    {kPadNavStart, {"Menu", "Options", "+"}},
    {kPadNavLeftShoulder, {"LB", "L1", "L"}},
    {kPadNavRightShoulder, {"RB", "R1", "R"}},
};

constexpr const char *kPadTriggerNames[2][3] = {
    {"LT", "L2", "ZL"},
    {"RT", "R2", "ZR"},
};

// A family's column in the name tables.
int padNameColumn(PadFamily family)
{
    switch (family) {
    case PadFamily::PlayStation:
        return 1;
    case PadFamily::Switch:
        return 2;
    default:
        return 0;
    }
}

// Gives -1 for any intent outside the navigation range; kNavFirstIntent + 3 gives 3.
int padNavIndex(tv::Intent intent)
{
    const int32_t i = (int32_t)intent - kNavFirstIntent;
    return i >= 0 && i < kNavIntentCount ? i : -1;
}

// Does no range check: callers pass 0 to kNavIntentCount - 1.
tv::Intent padNavIntentAt(int index)
{
    return (tv::Intent)(kNavFirstIntent + index);
}

Binding padNavButton(int32_t button)
{
    Binding b;
    b.kind = Binding::Button;
    b.code = button;
    return b;
}

Binding padNavTrigger(int32_t axis)
{
    Binding b;
    b.kind = Binding::Axis;
    b.code = axis;
    b.dir = 1;
    return b;
}

// A binding that can drive the menus: a known pad button other than the
// D-pad, or the positive half of a trigger.
bool padNavUsable(const Binding &b)
{
    // D-pad buttons are left out because intentForButton always maps them to the direction
    // intents, ahead of any binding.
    if (b.kind == Binding::Button)
        return b.code >= 0 && b.code < kPadNavButtonCount && (b.code < kPadNavDpadUp || b.code > kPadNavDpadRight);
    if (b.kind == Binding::Axis)
        return (b.code == kPadNavLeftTrigger || b.code == kPadNavRightTrigger) && b.dir > 0;
    return false;
}

// Two navigation bindings are the same input when kind, code and direction
// agree; the hold flag does not count.
bool padNavSame(const Binding &a, const Binding &b)
{
    return a.kind == b.kind && a.code == b.code && a.dir == b.dir;
}

// Stores one intent's binding, or removes its key when it is the default.
void padNavStore(Config &config, const std::string &prefix, int index, const Binding &b, const NavProfile &defaults)
{
    // Storing only differences means an intent with no key follows its family's default if the
    // family changes later.
    const std::string key = prefix + kPadNavIntents[index].word;
    if (padNavSame(b, defaults.nav[index]))
        config.erase(key);
    else
        config.set(key, b.serialize());
}

}  // namespace

PadFamily familyForType(int sdlType)
{
    // Only these three ranges of SDL type numbers get a named family; every other number is
    // generic.
    if (sdlType == 2 || sdlType == 3)
        return PadFamily::Xbox;
    if (sdlType >= 4 && sdlType <= 6)
        return PadFamily::PlayStation;
    if (sdlType >= 7 && sdlType <= 11)
        return PadFamily::Switch;
    return PadFamily::Generic;
}

const char *familyKey(PadFamily family)
{
    const unsigned f = (unsigned)family;
    // Out-of-range values fall back to the last row.
    return kPadFamilies[f < 3 ? f : 3].key;
}

const char *familyName(PadFamily family)
{
    const unsigned f = (unsigned)family;
    return kPadFamilies[f < 3 ? f : 3].name;
}

bool familyFromKey(const std::string &text, PadFamily &out)
{
    // Needs an exact, case-sensitive match. On failure out is left untouched.
    for (unsigned f = 0; f < 4; f++) {
        if (text == kPadFamilies[f].key) {
            out = (PadFamily)f;
            return true;
        }
    }
    return false;
}

const char *navIntentKey(tv::Intent intent)
{
    const int i = padNavIndex(intent);
    return i >= 0 ? kPadNavIntents[i].word : "";
}

const char *navIntentLabel(tv::Intent intent)
{
    const int i = padNavIndex(intent);
    return i >= 0 ? kPadNavIntents[i].label : "";
}

std::string navKeyPrefix(const std::string &guid)
{
    return "input.padguid." + guid + ".nav.";
}

tv::Intent NavProfile::intentForButton(int32_t button) const
{
    // The four D-pad buttons map in SDL order to four consecutive intents starting at Up: button
    // 13 gives Up + 2. Any other button goes to the first intent bound to it.
    if (button >= kPadNavDpadUp && button <= kPadNavDpadRight)
        return (tv::Intent)((int32_t)tv::Intent::Up + (button - kPadNavDpadUp));
    for (int i = 0; i < kNavIntentCount; i++)
        if (nav[i].kind == Binding::Button && nav[i].code == button)
            return padNavIntentAt(i);
    return tv::Intent::None;
}

tv::Intent NavProfile::intentForTrigger(int32_t axis) const
{
    // Only the positive half of a trigger can drive an intent.
    if (axis != kPadNavLeftTrigger && axis != kPadNavRightTrigger)
        return tv::Intent::None;
    for (int i = 0; i < kNavIntentCount; i++)
        if (nav[i].kind == Binding::Axis && nav[i].code == axis && nav[i].dir > 0)
            return padNavIntentAt(i);
    return tv::Intent::None;
}

Binding NavProfile::binding(tv::Intent intent) const
{
    const int i = padNavIndex(intent);
    return i >= 0 ? nav[i] : Binding{};
}

NavProfile familyNavProfile(PadFamily family)
{
    // For this one family the confirm and back buttons trade places; every other intent keeps the
    // same button in all families.
    const bool swap = family == PadFamily::Switch;
    NavProfile p;
    p.family = family;
    // familySet stays false for defaults; resolveNavProfile sets it only when a family key is
    // stored.
    p.familySet = false;
    p.nav = {
        padNavButton(swap ? kPadNavEast : kPadNavSouth), // confirm
        padNavButton(swap ? kPadNavSouth : kPadNavEast), // back
        padNavButton(kPadNavWest),                       // tile menu
        padNavButton(kPadNavNorth),                      // favorite
        padNavButton(kPadNavStart),                      // start
        padNavButton(kPadNavLeftShoulder),               // previous tab
        padNavButton(kPadNavRightShoulder),              // next tab
        padNavTrigger(kPadNavLeftTrigger),               // previous letter
        padNavTrigger(kPadNavRightTrigger),              // next letter
        padNavButton(kPadNavBack),                       // search
    };
    return p;
}

NavProfile resolveNavProfile(const Config &config, const std::string &guid, int sdlType)
{
    const PadFamily typeFamily = familyForType(sdlType);
    // Without a GUID nothing is read from the settings: the defaults for the type are the result.
    if (guid.empty())
        return familyNavProfile(typeFamily);

    const std::string prefix = navKeyPrefix(guid);
    PadFamily family = typeFamily;
    const bool chosen = familyFromKey(config.get(prefix + "family"), family);
    NavProfile p = familyNavProfile(chosen ? family : typeFamily);
    p.familySet = chosen;

    for (int i = 0; i < kNavIntentCount; i++) {
        const std::string key = prefix + kPadNavIntents[i].word;
        if (!config.has(key))
            continue;
        const std::string text = config.get(key);
        Binding b;
        // A stored value that is empty, does not parse or cannot drive the menus is skipped, and
        // that intent keeps its default.
        if (text.empty() || !Binding::parse(text, b) || !padNavUsable(b))
            continue;
        // Navigation bindings never hold, whatever the stored text says.
        b.hold = false;
        p.nav[i] = b;
    }
    return p;
}

int setNavBinding(Config &config, const std::string &guid, int sdlType, tv::Intent intent, const Binding &binding,
                  const std::vector<Binding> &reserved)
{
    const int index = padNavIndex(intent);
    const std::string prefix = navKeyPrefix(guid);
    // A GUID the settings store would refuse as part of a key would make the
    // change vanish while the caller was told it was stored.
    if (index < 0 || guid.empty() || !Config::keyStorable(prefix) || !padNavUsable(binding))
        return 2;
    for (const Binding &r : reserved)
        if (padNavSame(binding, r))
            return 2;

    Binding b = binding;
    b.hold = false;
    const NavProfile cur = resolveNavProfile(config, guid, sdlType);
    // Binding the current input again writes nothing and still reports 0.
    if (padNavSame(cur.nav[index], b))
        return 0;

    // For example, with confirm on South and back on East, setting confirm to East finds back
    // here; confirm is stored as East, back gets South, and the result is 1.
    int other = -1;
    for (int i = 0; i < kNavIntentCount; i++) {
        if (i != index && padNavSame(cur.nav[i], b)) {
            other = i;
            break;
        }
    }

    // The defaults come from the resolved family, so a stored family choice decides which keys get
    // erased.
    const NavProfile defaults = familyNavProfile(cur.family);
    padNavStore(config, prefix, index, b, defaults);
    if (other < 0)
        return 0;
    padNavStore(config, prefix, other, cur.nav[index], defaults);
    return 1;
}

// Setting a family wipes every intent override first. Text that names no family erases the family
// key, so the family follows the SDL type again.
void setNavFamily(Config &config, const std::string &guid, const std::string &familyKeyText)
{
    if (guid.empty())
        return;
    const std::string prefix = navKeyPrefix(guid);
    for (const PadNavIntentRow &row : kPadNavIntents)
        config.erase(prefix + row.word);
    PadFamily family;
    if (familyFromKey(familyKeyText, family))
        config.set(prefix + "family", familyKey(family));
    else
        config.erase(prefix + "family");
}

// Erases every key under the GUID's prefix, the family key included, because withPrefix gives keys
// relative to the prefix.
void clearNavProfile(Config &config, const std::string &guid)
{
    if (guid.empty())
        return;
    const std::string prefix = navKeyPrefix(guid);
    for (const auto &entry : config.withPrefix(prefix))
        config.erase(prefix + entry.first);
}

std::string navButtonName(PadFamily family, const Binding &binding)
{
    const int column = padNameColumn(family);
    // Any binding that is neither a named button nor the positive half of a trigger falls through
    // to its own display text.
    if (binding.kind == Binding::Button) {
        for (const PadNameRow &row : kPadButtonNames)
            if (row.button == binding.code)
                return row.names[column];
    } else if (binding.kind == Binding::Axis && binding.dir >= 1) {
        if (binding.code == kPadNavLeftTrigger)
            return kPadTriggerNames[0][column];
        if (binding.code == kPadNavRightTrigger)
            return kPadTriggerNames[1][column];
    }
    return binding.display();
}

std::string tvMenuButtonName(PadFamily family, const Binding &binding)
{
    std::string name;
    // The two system buttons take a name by family; other families use the last name of each
    // choice.
    if (binding.kind == Binding::Button && binding.code == kPadNavMisc1) {
        name = family == PadFamily::Switch ? "Capture" : family == PadFamily::PlayStation ? "Mic" : "Share";
    } else if (binding.kind == Binding::Button && binding.code == kPadNavGuide) {
        name = family == PadFamily::Switch ? "Home" : family == PadFamily::PlayStation ? "PS" : "Guide";
    } else {
        // hold is cleared before the lookup and shown only through the suffix below.
        Binding plain = binding;
        plain.hold = false;
        name = navButtonName(family, plain);
    }
    if (binding.hold)
        name += " (hold)";
    return name;
}

// An unbound intent gives an empty string. For a button on an open pad, the face label that SDL
// reports wins over the family table.
std::string padButtonLabel(SDL_Gamepad *pad, const NavProfile &profile, tv::Intent intent)
{
    const Binding b = profile.binding(intent);
    if (b.kind == Binding::None)
        return {};
    if (b.kind == Binding::Button && pad) {
        switch (SDL_GetGamepadButtonLabel(pad, (SDL_GamepadButton)b.code)) {
        case SDL_GAMEPAD_BUTTON_LABEL_A:
            return "A";
        case SDL_GAMEPAD_BUTTON_LABEL_B:
            return "B";
        case SDL_GAMEPAD_BUTTON_LABEL_X:
            return "X";
        case SDL_GAMEPAD_BUTTON_LABEL_Y:
            return "Y";
        case SDL_GAMEPAD_BUTTON_LABEL_CROSS:
            return "Cross";
        case SDL_GAMEPAD_BUTTON_LABEL_CIRCLE:
            return "Circle";
        case SDL_GAMEPAD_BUTTON_LABEL_SQUARE:
            return "Square";
        case SDL_GAMEPAD_BUTTON_LABEL_TRIANGLE:
            return "Triangle";
        default:
            break; // SDL cannot tell: the family's name below
        }
    }
    return navButtonName(profile.family, b);
}

}  // namespace cx
