/*
 * Maps each control to its settings id and interface label, converts a Binding to and from its
 * settings text, names bindings for people, and labels where a binding came from.
 * Binding::serialize writes "k" plus a scancode, "b" plus SDL's button word, or "a+" / "a-" plus
 * SDL's axis word, with "~hold" after a held key or button. Binding::parse reads those same forms
 * back, and serializeBindings and parseBindings join and split them with commas. An empty list is
 * stored as "none".
 */
#include "input/remap.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>

#include <algorithm>
#include <cstdlib>

namespace cx {

namespace {

// One row of kCtlNames: id is the word used in settings keys, label the text shown in the
// interface.
struct CtlName {
    const char *id;
    const char *label;
};

// Indexed by Ctl. The ids are settings keys: never rename one.
constexpr CtlName kCtlNames[kCtlCount] = {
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

// Names of gamepad buttons 0 to 20 in the interface; SDL's own names are
// settings-file words, not meant for people.
constexpr const char *kButtonNames[] = {
    "South (A / Cross)",
    "East (B / Circle)",
    "West (X / Square)",
    "North (Y / Triangle)",
    "Back / Select",
    "Guide / Home",
    "Start",
    "Left Stick Click",
    "Right Stick Click",
    "Left Shoulder",
    "Right Shoulder",
    "D-pad Up",
    "D-pad Down",
    "D-pad Left",
    "D-pad Right",
    "Share / Capture",
    "Paddle P1", // SDL's right paddle 1
    "Paddle P3", // left paddle 1
    "Paddle P2", // right paddle 2
    "Paddle P4", // left paddle 2
    "Touchpad",
};

// Names of the two halves of stick axes 0 to 3 in the interface.
constexpr const char *kStickHalves[4][2] = {
    {"Left Stick Left", "Left Stick Right"},
    {"Left Stick Up", "Left Stick Down"},
    {"Right Stick Left", "Right Stick Right"},
    {"Right Stick Up", "Right Stick Down"},
};

// Marks a hold binding in settings text; the length leaves out the terminating NUL, so it is 5.
constexpr const char kHoldSuffix[] = "~hold";
constexpr size_t kHoldSuffixLen = sizeof kHoldSuffix - 1;

// The size check comes first, so text shorter than the suffix fails before size() - n could wrap.
bool endsWith(const std::string &text, const char *suffix, size_t n)
{
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A key code by strtol's rules (leading white space and a sign allowed), the
// whole text consumed, in 1..511.
bool parseKeyCode(const std::string &digits, int32_t &code)
{
    const char *begin = digits.c_str();
    char *end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    // end == begin rejects text with no digits; the second test rejects anything trailing, so
    // "12x" fails. " 42" passes as 42, while "-3" parses but fails the range check below.
    if (end == begin || end != begin + digits.size())
        return false;
    if (value < 1 || value > 511)
        return false;
    code = (int32_t)value;
    return true;
}

}  // namespace

const char *ctlId(Ctl c)
{
    // The unsigned cast turns a negative value into a huge one, so any value outside 0 to
    // kCtlCount - 1 gives "".
    return (unsigned)c < (unsigned)kCtlCount ? kCtlNames[(unsigned)c].id : "";
}

const char *ctlLabel(Ctl c)
{
    return (unsigned)c < (unsigned)kCtlCount ? kCtlNames[(unsigned)c].label : "";
}

// Linear search by exact match; out is left untouched when nothing matches.
bool ctlFromId(std::string_view id, Ctl &out)
{
    if (id.empty())
        return false;
    for (int n = 0; n < kCtlCount; n++) {
        if (id == kCtlNames[n].id) {
            out = (Ctl)n;
            return true;
        }
    }
    return false;
}

std::string Binding::serialize() const
{
    std::string text;
    switch (kind) {
    case Key:
        text = "k" + std::to_string(code);
        break;
    case Button: {
        // A button SDL has no word for serializes to "", which serializeBindings then skips.
        const char *name = SDL_GetGamepadStringForButton((SDL_GamepadButton)code);
        if (!name || !*name)
            return {};
        text = std::string("b") + name;
        break;
    }
    case Axis: {
        const char *name = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)code);
        if (!name || !*name)
            return {};
        // An axis half is never a hold binding, so no suffix is written.
        return std::string(dir < 0 ? "a-" : "a+") + name;
    }
    default:
        return {};
    }
    // Only Key and Button reach this point, since Axis returns above, so only they ever carry the
    // hold suffix.
    if (hold)
        text += kHoldSuffix;
    return text;
}

bool Binding::parse(const std::string &text, Binding &out)
{
    // A NUL inside the text would end SDL's name lookups early and let
    // "ba<NUL>junk" pass as "ba".
    if (text.find('\0') != std::string::npos)
        return false;
    std::string body = text;
    bool hold = false;
    // The strict size test needs at least one character before the suffix, so "~hold" alone is not
    // stripped. After stripping, only a key or button may be held, so "a+lefttrigger~hold" is
    // refused.
    if (body.size() > kHoldSuffixLen && endsWith(body, kHoldSuffix, kHoldSuffixLen)) {
        body.resize(body.size() - kHoldSuffixLen);
        if (body[0] != 'k' && body[0] != 'b')
            return false;
        hold = true;
    }
    // A kind letter plus at least one more character is needed; "k" and "b" alone fail.
    if (body.size() < 2)
        return false;

    // Parsing fills a local copy, so out changes only on success.
    Binding parsed;
    switch (body[0]) {
    case 'k':
        // "k42~hold" reaches here as body "k42" and gives Key 42, hold true.
        if (!parseKeyCode(body.substr(1), parsed.code))
            return false;
        parsed.kind = Key;
        parsed.hold = hold;
        break;
    case 'b': {
        const SDL_GamepadButton button = SDL_GetGamepadButtonFromString(body.c_str() + 1);
        if (button == SDL_GAMEPAD_BUTTON_INVALID)
            return false;
        parsed.kind = Button;
        parsed.code = (int32_t)button;
        parsed.hold = hold;
        break;
    }
    case 'a': {
        // "a+" with no axis word, or any character other than a sign in place 1, is refused.
        if (body.size() == 2 || (body[1] != '+' && body[1] != '-'))
            return false;
        const SDL_GamepadAxis axis = SDL_GetGamepadAxisFromString(body.c_str() + 2);
        if (axis == SDL_GAMEPAD_AXIS_INVALID)
            return false;
        parsed.kind = Axis;
        parsed.code = (int32_t)axis;
        // An axis binding gets dir -1 or 1 and keeps hold false.
        parsed.dir = body[1] == '-' ? -1 : 1;
        break;
    }
    default:
        return false;
    }
    out = parsed;
    return true;
}

std::string Binding::display() const
{
    std::string name;
    switch (kind) {
    case Button:
        // Codes inside the 21-entry table get its name; any other code, for example 25, gives
        // "Button 25".
        if (code >= 0 && code < (int32_t)(sizeof kButtonNames / sizeof kButtonNames[0]))
            name = kButtonNames[code];
        else
            name = "Button " + std::to_string(code);
        break;
    case Axis:
        // Stick axes 0 to 3 pick a half by the sign of dir; triggers 4 and 5 are named without a
        // sign.
        if (code >= 0 && code < 4)
            name = kStickHalves[code][dir < 0 ? 0 : 1];
        else if (code == 4)
            name = "Left Trigger";
        else if (code == 5)
            name = "Right Trigger";
        else
            name = "Axis " + std::to_string(code) + (dir < 0 ? "-" : "+");
        break;
    case Key: {
        const char *sdlName = SDL_GetScancodeName((SDL_Scancode)code);
        if (sdlName && *sdlName)
            name = sdlName;
        else
            name = "Key " + std::to_string(code);
        break;
    }
    default:
        return {};
    }
    if (hold)
        name += " (hold)";
    return name;
}

// Pieces that serialize to "" are dropped, so {Key 42, a button with no SDL word} gives "k42".
std::string serializeBindings(const std::vector<Binding> &bindings)
{
    std::string text;
    for (const Binding &b : bindings) {
        const std::string piece = b.serialize();
        if (piece.empty())
            continue;
        if (!text.empty())
            text += ',';
        text += piece;
    }
    // "none" is what a layer stores for a control it leaves unbound.
    return text.empty() ? std::string("none") : text;
}

std::vector<Binding> parseBindings(const std::string &text, bool *ok)
{
    std::vector<Binding> list;
    bool allRead = true;
    // Only the exact text "none" means an empty list. The loop runs while start <= size, so the
    // piece after the last comma is read. Empty pieces are skipped, so "k4,,bx" holds two pieces.
    if (text != "none") {
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos)
                comma = text.size();
            if (comma > start) {
                // An unreadable piece clears allRead but the rest are still kept, and a binding
                // already in the list is not added twice.
                Binding b;
                if (!Binding::parse(text.substr(start, comma - start), b))
                    allRead = false;
                else if (std::find(list.begin(), list.end(), b) == list.end())
                    list.push_back(b);
            }
            start = comma + 1;
        }
    }
    // ok may be null when the caller does not need to know whether every piece was read.
    if (ok)
        *ok = allRead;
    return list;
}

const char *sourceLabel(Source s)
{
    switch (s) {
    case Source::Default:
        return "default";
    case Source::Global:
        return "global";
    case Source::GlobalPad:
        return "global, this controller";
    case Source::Game:
        return "this game";
    case Source::GamePad:
        return "this game, this controller";
    }
    // Reached only for a value outside the five enumerators.
    return "";
}

}  // namespace cx
