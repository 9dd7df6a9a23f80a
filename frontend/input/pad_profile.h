// How a gamepad model drives the menus: its button-label family (Xbox,
// PlayStation, Nintendo Switch or generic), the button or trigger that gives
// each of the ten remappable navigation intents, and the names of buttons in
// each family's own words ("A", "Cross", "ZL" ...).
//
// Settings, per pad model (GUID = the model's SDL joystick GUID text):
//
//   input.padguid.<GUID>.nav.family     "xbox", "playstation", "switch" or
//                                       "generic"; absent: from the SDL type
//   input.padguid.<GUID>.nav.<word>     one binding's text; absent: the
//                                       family default
//
// Only differences from the family default are stored. Nothing here saves
// the settings file; the callers save after a change. UI thread only.
#pragma once

#include "input/remap.h"
#include "tv/intent.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Gamepad;

namespace cx {

class Config;

// Stored nowhere as numbers: the settings hold the family keys.
enum class PadFamily : int32_t {
    Xbox = 0,
    PlayStation = 1,
    Switch = 2,
    Generic = 3,
};

// The intents a pad model may remap, Confirm (5) to Search (14).
constexpr int32_t kNavFirstIntent = 5;
constexpr int32_t kNavIntentCount = 10;

// The family of an SDL gamepad type: 2-3 Xbox, 4-6 PlayStation, 7-11 Switch
// (the Joy-Cons and the GameCube adapter too), anything else generic.
PadFamily familyForType(int sdlType);
// "xbox", "playstation", "switch", "generic" and "Xbox", "PlayStation",
// "Nintendo Switch", "MFi / generic"; a value outside 0 to 2 gives the
// generic texts.
const char *familyKey(PadFamily family);
const char *familyName(PadFamily family);
// True, and `out` set, only for exactly one of the four keys (case matters).
bool familyFromKey(const std::string &text, PadFamily &out);

// The settings word ("confirm" ... "search") and the label ("Confirm" ...
// "Search") of a remappable intent; "" for any other value.
const char *navIntentKey(tv::Intent intent);
const char *navIntentLabel(tv::Intent intent);
// "input.padguid." + guid + ".nav."
std::string navKeyPrefix(const std::string &guid);

// One pad model's navigation map. A default-constructed profile binds
// nothing; familyNavProfile gives a family's defaults.
struct NavProfile {
    PadFamily family = PadFamily::Xbox;
    bool familySet = false; // the family is the user's stored choice
    // Intents 5 to 14 in order: a button other than the D-pad (11-14) or the
    // positive half of trigger axis 4 or 5; never a hold binding.
    std::array<Binding, kNavIntentCount> nav{};

    // The D-pad buttons 11-14 give Up, Down, Left, Right whatever the map
    // says; otherwise the first intent bound to the button; None without one.
    tv::Intent intentForButton(int32_t button) const;
    // For axis 4 or 5, the first intent bound to its positive half; else None.
    tv::Intent intentForTrigger(int32_t axis) const;
    // The intent's binding; an empty one outside 5 to 14.
    Binding binding(tv::Intent intent) const;
};

// The family's default map (familySet false). Confirm and back swap places
// on the Switch family only.
NavProfile familyNavProfile(PadFamily family);
// The effective map of a pad model: the stored family (else the SDL type's),
// then each stored override that is a usable navigation binding. Anything
// else stored (keys, D-pad buttons, stick axes, negative trigger halves,
// damaged text) leaves the default.
NavProfile resolveNavProfile(const Config &config, const std::string &guid, int sdlType);

// Binds an intent for a pad model. 2: refused (intent outside 5 to 14, empty
// or unstorable GUID, a binding that cannot navigate, or one of `reserved`);
// 0: stored, or already so; 1: stored, and the intent that had this binding
// took over the changed intent's previous one, so no two intents share it.
int setNavBinding(Config &config, const std::string &guid, int sdlType, tv::Intent intent, const Binding &binding,
                  const std::vector<Binding> &reserved);
// Sets the model's family from a family key, or with any other text (the
// controls tab passes "auto") lets it follow the SDL type; either way every
// per-intent override of the model goes. An empty GUID changes nothing.
void setNavFamily(Config &config, const std::string &guid, const std::string &familyKeyText);
// Removes every key under the model's prefix.
void clearNavProfile(Config &config, const std::string &guid);

// The binding's name as printed on the family's pads: the face buttons,
// Back, Start, the shoulders and the positive trigger halves; any other
// binding is named by Binding::display.
std::string navButtonName(PadFamily family, const Binding &binding);
// The name of the button that opens the TV menu: Share / Mic / Capture for
// button 15 and Guide / PS / Home for button 5 by family, else
// navButtonName; " (hold)" follows for a hold binding.
std::string tvMenuButtonName(PadFamily family, const Binding &binding);
// The label of the button bound to an intent: what SDL knows is printed on
// this pad when it knows, else the family's name; "" for an unbound intent.
std::string padButtonLabel(SDL_Gamepad *pad, const NavProfile &profile, tv::Intent intent);

}  // namespace cx
