// The console's port devices and player slots: the twelve device kinds with
// their names and libretro ids, the stored device of each port, the eight
// player slots with the stored choice of who plays each, the rule that
// hands the connected gamepads and the keyboard to the active slots, the
// tuning of mice, rotary, sticks and light gun, and the core options that
// these settings replace and the application therefore holds.
//
// Ports are numbered 0 (console port 1) and 1 (port 2); slots 0 to 7: slot 0
// is port 1's pad (socket 1 of a Team Tap there), slot 1 port 2's, slots 2-4
// sockets 2-4 of a Team Tap on port 1 and slots 5-7 those on port 2.
//
// Settings, each global or per game ("input.game.<content id>." in place of
// "input."), a per-game value overriding the global one when it is valid:
//
//   input.port.<port>   libretro device id (decimal); negative means not set
//   input.slot.<slot>   "auto", "none", "kb" or "pad:<GUID>#<n>"
//   input.dev.<name>    one field of the device tuning (DeviceSettings)
//
// The older global key "port.<port>" is still read as the last fallback.
// Pure functions over the settings store: none keeps state, talks to SDL or
// the core, or saves the file (callers save after a change).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cx {

class Config;

enum class DevKind : uint8_t {
    Pad,
    TeamTap,
    MouseSt,
    MouseAmiga,
    MouseAmigaAdapter,
    Rotary,
    Analog,
    Driving,
    Paddle,
    SixD,
    LightGun,
    PadPro,
};

constexpr unsigned kDevKindCount = 12;
constexpr unsigned kConsolePortCount = 2;
constexpr unsigned kPlayerSlotCount = 8;

// One row of the device kind table. The identifiers are the values of the
// core's "corvane_p1_device" and "corvane_p2_device" options.
struct DevKindInfo {
    DevKind kind;
    const char *id;
    const char *label;
    uint32_t libretroId;
    bool port1; // offered on console port 1 (port 0)
    bool port2;
    const char *help;
};

// The twelve rows in kind order.
const std::array<DevKindInfo, kDevKindCount> &devKindTable();

// The kind's libretro device id; 1 (the joypad) for a value outside the table.
uint32_t devLibretroId(DevKind kind);
// The id handed to the core for a port: the Pro Controller plays as a plain
// joypad there (its mode reaches the core through a core option).
uint32_t coreClaimFor(uint32_t id);
// True, and `out` set, for exactly the table's twelve ids.
bool devKindFromLibretro(uint32_t id, DevKind &out);
// The kind whose identifier is the text; Pad for "auto" and anything else.
DevKind devKindFromOption(std::string_view text);
// What a port's device id and its device option value mean together: a
// table id other than the plain joypad's, or the bare mouse (2), names the
// kind; otherwise the option decides.
DevKind effectiveDevKind(int id, std::string_view optionText);
// Table texts; "" for a value outside the table.
const char *devKindLabel(DevKind kind);
const char *devKindId(DevKind kind);
const char *devKindHelp(DevKind kind);

// Settings keys of one scope: "input." or "input.game.<gameId>." followed by
// "dev." + name, "port." + port or "slot." + slot.
std::string devKey(const std::string &gameId, const std::string &name);
std::string portKey(const std::string &gameId, unsigned port);
std::string slotKey(const std::string &gameId, unsigned slot);

// Port devices; an empty gameId is the global scope. Ports above 1 have no
// setting: never defined, resolved as -1, and set and clear do nothing.
bool portDeviceDefined(const Config &config, unsigned port, const std::string &gameId);
// The game's value, else the global one, else the older "port.N" key, else -1.
int resolvePortDevice(const Config &config, unsigned port, const std::string &gameId);
// Both also remove the older "port.N" key in the global scope.
void setPortDevice(Config &config, unsigned port, const std::string &gameId, int id);
void clearPortDevice(Config &config, unsigned port, const std::string &gameId);
// Whether the port offers a device with that libretro id (the joypad, 1,
// always; ports above 1 nothing).
bool portOffers(unsigned port, uint32_t id);

// "Player 1", "Player 2", "Port 1, socket 2" ... "Port 2, socket 4"; "" from 8.
std::string slotName(unsigned slot);

// Who plays one slot. A pad is named by its model's SDL joystick GUID and
// which of the connected pads of that model it is (0 the first connected).
struct SlotSource {
    enum Kind : uint8_t { Auto = 0, Nobody = 1, Keyboard = 2, Pad = 3 };

    Kind kind = Auto;
    std::string guid; // Pad only
    int32_t index = 0; // Pad only, 0..7

    bool operator==(const SlotSource &) const = default;
};

// "auto", "none", "kb" or "pad:" + guid + "#" + index.
std::string serializeSlot(const SlotSource &source);
// True, and all of `out` set, for a valid text form; otherwise false and
// `out` untouched. The GUID ends at the last "#" and is never empty; the
// index is a whole decimal number 0..7.
bool parseSlot(const std::string &text, SlotSource &out);

// Slot settings; slots above 7 have none.
bool slotDefined(const Config &config, unsigned slot, const std::string &gameId);
// The game's source when it parses, else the global one when it parses,
// else automatic.
SlotSource resolveSlot(const Config &config, unsigned slot, const std::string &gameId);
// Stores nothing for an unknown kind or a pad that would not read back as
// the same pad or whose GUID could not stand in a settings key.
void setSlot(Config &config, unsigned slot, const std::string &gameId, const SlotSource &source);
void clearSlot(Config &config, unsigned slot, const std::string &gameId);

using SlotFlags = std::array<bool, kPlayerSlotCount>;

// Slots 0 and 1 always; 2-4 with a Team Tap on port 1, 5-7 with one on port 2.
SlotFlags activeSlots(bool tapOnPort1, bool tapOnPort2);

// Per slot, the position of its gamepad in the caller's pad list (-1 none)
// and whether the keyboard plays it; a slot may have both.
struct SlotAssignment {
    std::array<int32_t, kPlayerSlotCount> pad;
    SlotFlags keyboard;
};

// Hands the connected pads (their GUIDs in connection order) and the
// keyboard to the active slots: explicit choices first, then the keyboard to
// keyboardSlot when no active slot named it, then the free pads to the
// automatic slots in slot order. Inactive slots reserve nothing.
SlotAssignment assignSlots(const std::array<SlotSource, kPlayerSlotCount> &sources, const SlotFlags &active,
                           const std::vector<std::string> &padGuids, unsigned keyboardSlot);

// ---------------------------------------------------------------------------
// Device tuning and the core options the application holds (device_tuning.cpp)

// The tuning of pointer-like devices for one game. The field names are the
// last part of their settings keys: "input.dev.<name>" for every game,
// "input.game.<content id>.dev.<name>" for one.
struct DeviceSettings {
    float mouse_speed = 1.0f;  // host mouse motion multiplier, 0.05..16
    float rotary_speed = 1.0f; // rotary spin multiplier, 0.05..16
    float stick_speed = 1.0f;  // pointer speed from a stick or keys, 0.05..16
    int32_t deadzone = 10;     // stick dead zone in percent, 0..60
    int32_t mouse_port = -1;   // -1 automatic, 0 port 1, 1 port 2
    int32_t gun_source = 0;    // 0 automatic, 1 mouse only, 2 stick or keys only

    // The global tuning with the game's values over it field by field (an
    // empty gameId: the global tuning), every value clamped into its range.
    static DeviceSettings load(const Config &config, const std::string &gameId);
    // Whether the scope's key of a field is stored, whatever its value.
    static bool defined(const Config &config, const std::string &gameId, const std::string &name);
    static void set(Config &config, const std::string &gameId, const std::string &name, const std::string &value);
    static void clear(Config &config, const std::string &gameId, const std::string &name);
};

// The drawn game picture in window pixels, origin top left.
struct PicRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

// What decides whether the window holds the mouse in relative mode.
struct CaptureInputs {
    bool mouseDevice = false;   // the mouse port holds a mouse or the rotary (kinds 2-5)
    bool windowFocused = false;
    bool gameRunning = false;   // loaded, not paused, not halted by the debugger
    bool uiOpen = false;        // a window, popup or the TV menu is open, or the pointer is over the interface
    bool userReleased = false;  // Esc or F10 released the mouse and it was not taken again
};

// The port (0 or 1) the host mouse drives: the preferred port when it holds
// a pointer kind (the mice, the rotary or the light gun), else the first
// port that does; -1 when neither does.
int resolveMousePort(const std::array<DevKind, kConsolePortCount> &kinds, int preference);
bool wantRelativeMouse(const CaptureInputs &inputs);
// The light-gun coordinates (-32767 left or top .. 32767 right or bottom) of
// a window point, clamped to the picture's edges; true when the point lies
// on the picture. A picture without area gives (0, 0) and false.
bool gunCoords(const PicRect &rect, float x, float y, int &gunX, int &gunY);
// The window point of light-gun coordinates.
void gunToPointer(const PicRect &rect, int gunX, int gunY, float &x, float &y);

// True, with the held value, for a core option the application's own input
// settings replace: "corvane_alt_inputs" and the ports' "numpad_to_kb"
// ("disabled"), "device" ("pad_pro" on a port with the Pro Controller, else
// "auto") and "retropad_*" rows (an empty value, which the core host takes as
// the option's default). pro[p]: port p holds the Pro Controller.
bool lockedCoreOptionFor(const std::string &key, std::string &value, const std::array<bool, kConsolePortCount> &pro);
// The same with no Pro Controller on either port.
bool lockedCoreOption(const std::string &key, std::string &value);

}  // namespace cx
