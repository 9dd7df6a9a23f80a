// The vocabulary of the input mapper: the console controls a host input can
// be bound to, the set of active controls, one binding of a key, gamepad
// button or gamepad axis to a control with its settings-file text and its
// name in the interface, where a resolved binding came from, and the content
// id that keys per-game settings. Plain data and pure functions; host codes
// are SDL3's scancodes, buttons and axes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cx {

// The bindable controls. The order is fixed: it is the bit order of
// ControlSet and the index order of every per-control array.
enum class Ctl : uint8_t {
    Up,
    Down,
    Left,
    Right,
    A,
    B,
    C,
    Option,
    Pause,
    K0,
    K1,
    K2,
    K3,
    K4,
    K5,
    K6,
    K7,
    K8,
    K9,
    Star,
    Hash,
    Overlay,
    D,
    E,
    F,
    AxLxN,
    AxLxP,
    AxLyN,
    AxLyP,
    AxRxN,
    AxRxP,
    AxRyN,
    AxRyP,
    AxL2,
    AxR2,
    AxL1,
    AxR1,
    PtL,
    PtR,
    PtU,
    PtD,
    MbL,
    MbR,
    GunReload,
    Help,
    TvMenu,
    ProX,
    ProY,
    ProZ,
    ProL,
    ProR,
};

constexpr int kCtlCount = 51;

// Bit n set: control n is active. Bits 51 to 63 are never set.
using ControlSet = uint64_t;

constexpr ControlSet ctlBit(Ctl c)
{
    return (unsigned)c < (unsigned)kCtlCount ? ControlSet(1) << (unsigned)c : 0;
}

constexpr bool hasCtl(ControlSet set, Ctl c)
{
    return (set & ctlBit(c)) != 0;
}

// The id text (the last part of the control's settings key) and the label
// shown in the interface; "" for a number above 50.
const char *ctlId(Ctl c);
const char *ctlLabel(Ctl c);
// True, and `out` set, when `id` is exactly one of the id texts
// (case-sensitive); otherwise false and `out` untouched.
bool ctlFromId(std::string_view id, Ctl &out);

// One host input bound to one control. Two bindings are equal when all four
// fields are; a binding list never holds two equal ones.
struct Binding {
    enum Kind : uint8_t { None = 0, Key = 1, Button = 2, Axis = 3 };

    Kind kind = None;
    int32_t code = 0; // scancode 1..511, gamepad button 0..25 or gamepad axis 0..5
    int32_t dir = 0;  // axis half: -1 or +1; 0 for keys and buttons
    bool hold = false; // acts only when held (keys and buttons only)

    // The settings-file text: "k82", "ba~hold", "a-leftx"; "" for an empty
    // binding or a button or axis SDL has no name for.
    std::string serialize() const;
    // Reads a settings-file text. On success overwrites all of `out` and
    // returns true; on failure returns false and leaves `out` untouched.
    static bool parse(const std::string &text, Binding &out);
    // The name shown in the interface, e.g. "South (A / Cross) (hold)".
    std::string display() const;

    bool operator==(const Binding &) const = default;
};

// The settings text of a list: the bindings' texts joined with ",", or
// "none" when no binding has a text.
std::string serializeBindings(const std::vector<Binding> &bindings);
// Reads a list text; bad pieces are skipped and reported through `ok`
// (false when any piece failed), duplicates dropped. "" and "none" are the
// empty list.
std::vector<Binding> parseBindings(const std::string &text, bool *ok = nullptr);

// Where a resolved control's bindings came from.
enum class Source : uint8_t { Default, Global, GlobalPad, Game, GamePad };

// "default", "global", "global, this controller", "this game",
// "this game, this controller"; "" for any other value.
const char *sourceLabel(Source s);

// Content identity (content_identity.cpp): the id that keys a game's own
// input settings, "input.game.<id>.". It never holds a ".".

// The standard CRC-32 (zlib's); 0 for an empty range.
uint32_t crc32Bytes(const uint8_t *data, size_t size);
// "crc32-" + 8 lower-case hex digits of the image without a detected
// 512-byte header (the header rule is the core's own); "" for no bytes.
std::string cartIdentity(const uint8_t *data, size_t size);
// Disc images and playlists (cue, cdi, chd, m3u): "disc-" + a slug of the
// file name's letters and digits; "" when it has none. Any other file: the
// cartIdentity of its contents when it is a regular file of 1 byte to
// 64 MiB; "" otherwise (also when it cannot be read), without reading a
// larger file or opening one that is no regular file.
std::string contentIdentity(const std::string &path);

}  // namespace cx
