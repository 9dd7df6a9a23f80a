// The vocabulary of the input mapper: the console controls a host input can
// be bound to, the set of active controls, one binding of a key, gamepad
// button or gamepad axis to a control with its settings-file text and its
// name in the interface, where a resolved binding came from, and the content
// id that keys per-game settings. Plain data and pure functions; host codes
// are SDL3's scancodes, buttons and axes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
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

// The on-screen Jaguar keypad (keypad_overlay.cpp): its open flag, the
// cursor a gamepad moves over the twelve keys, and the player of the queued
// key taps, each played to the core as a fixed-length press. The router
// passes every input source's controls through filter, which is how a pad
// drives the keypad while it is open. UI thread only; nothing is saved.
struct KeypadOverlay {
    // Source indices: 0 to 7 the open pads by position (capped at 7), 8 the
    // keyboard. Each keeps its own edges and withheld controls, so a pad and
    // the keyboard never see each other's presses as their own.
    static constexpr unsigned kSources = 9;
    static constexpr unsigned kKeyboardSource = 8;
    static constexpr size_t kMaxQueued = 32;
    // A tap holds its key this many emulated frames, then the key is up for
    // the gap and one more tick before the next tap starts.
    static constexpr int32_t kHoldFrames = 6;
    static constexpr int32_t kGapFrames = 3;
    static constexpr Ctl kNoKey = (Ctl)kCtlCount;

    bool open = false;
    int32_t player = 0; // whose port the keys go to: 0 Player 1, 1 Player 2
    int32_t row = 0;    // cursor, 0..3
    int32_t col = 0;    // cursor, 0..2
    std::array<ControlSet, kSources> prevIn{};    // the set last filtered, per source
    std::array<ControlSet, kSources> swallowed{}; // held at a toggle or a close: kept from the game until released
    std::deque<Ctl> queue;                        // pending taps, oldest first
    Ctl current = kNoKey;                         // the key held now
    int32_t holdLeft = 0;
    int32_t gapLeft = 0;

    // The key at a cursor position in the console's layout (1 2 3 / 4 5 6 /
    // 7 8 9 / * 0 #); any integers wrap onto the grid.
    static Ctl keyAt(int32_t row, int32_t col);
    void toggle();
    // Moves the cursor, wrapping at every edge.
    void move(int32_t dRow, int32_t dCol);
    // Queues one tap; a control that is no keypad key, or a tap beyond 32
    // pending ones, is dropped.
    void tap(Ctl key);
    // Queues a tap of the key under the cursor.
    void press();
    // One emulated frame of the tap player.
    void tick();
    // The key being played, or the empty set.
    ControlSet held() const;
    // What the game may see of one source's controls this frame, driving the
    // keypad from that source: the overlay control toggles the keypad and
    // never reaches the game; while open the source gives the game nothing
    // and its D-pad, A or B, and C move, press and close; controls held at a
    // toggle or close stay withheld until released. A source index past the
    // table passes unchanged, touching nothing.
    ControlSet filter(unsigned source, ControlSet in);
};

}  // namespace cx
