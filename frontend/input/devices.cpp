/*
 * Keeps a fixed table of the console's twelve port device kinds and answers lookups in it by kind,
 * libretro id or option text. It also builds the settings keys for port devices, player slots and
 * device tuning in a global or per-game scope. Port devices and slot sources are resolved from the
 * game's key, then the global one, and for ports finally an older key; they are written or erased
 * only for in-range ports and slots. Slot sources pass through the store as text via serializeSlot
 * and parseSlot, and setSlot refuses any pad that would not survive that round trip. assignSlots
 * turns resolved sources, active-slot flags and connected pad GUIDs into the pad and keyboard each
 * slot plays with.
 */
#include "input/devices.h"

#include "host/config.h"

#include <cerrno>
#include <cstdlib>

namespace cx {

namespace {

// Shared by the three mouse rows of the table.
constexpr const char *kMouseHelp =
    "Your mouse or trackpad (captured while the game has focus; Esc or F10 releases it). A stick or keys can drive "
    "it too.";

// Subclass ids are (n + 1) * 256 + base: joypad 1, mouse 2, light gun 4, analog 5.
const std::array<DevKindInfo, kDevKindCount> kDevKinds = {{
    {DevKind::Pad, "pad", "Standard Joypad", 1, true, true, "The standard pad and 12-key keypad."},
    {DevKind::TeamTap, "teamtap", "Team Tap (4-player adaptor)", 257, true, true,
     "Four pads on this port. Assign a controller to each socket below. Keypad 7-9, * and # do not exist on "
     "sockets 2-4."},
    {DevKind::MouseSt, "mouse_st", "Atari ST / PS2 Mouse", 258, false, true, kMouseHelp},
    {DevKind::MouseAmiga, "mouse_amiga", "Amiga Mouse (ST adapter)", 514, false, true, kMouseHelp},
    {DevKind::MouseAmigaAdapter, "mouse_amiga_adapter", "Amiga Mouse (Amiga adapter)", 770, false, true, kMouseHelp},
    {DevKind::Rotary, "rotary", "Rotary (Tempest)", 1026, true, true,
     "Tempest 2000's spinner: mouse left/right, or a stick / two keys. Buttons and keypad stay on the pad."},
    {DevKind::Analog, "analog", "Analog Joystick (bank-switching)", 261, true, true,
     "Analog stick (Stick controls) plus buttons A-D; the D-pad is the hat."},
    {DevKind::Driving, "driving", "Driving Controller (bank-switching)", 517, true, true,
     "Steering on the Stick X axis, accelerator = Right trigger, brake = Left trigger; the D-pad shifts gear."},
    {DevKind::Paddle, "paddle", "Analog Stick (paddle ADC)", 773, true, true,
     "BattleSphere's analog stick (motherboard ADC): the Stick controls. The pad stays live."},
    {DevKind::SixD, "6d", "6D Controller (bank-switching)", 1029, true, true,
     "Six axes: Stick, Stick 2, the triggers and the shoulders; buttons A-F, Option = G, Pause = Rezero."},
    {DevKind::LightGun, "lightgun", "Light Gun", 4, true, false,
     "Point at the picture with the mouse and click to shoot; right-click (or the reload control) fires "
     "off-screen."},
    {DevKind::PadPro, "pad_pro", "Pro Controller (6-button)", 65537, true, true,
     "The standard pad plus X, Y, Z and the L / R shoulders (the Jaguar reads them as keypad 9, 8, 7, 4, 6). On a "
     "gamepad, keypad 0-4 are on the keypad overlay."},
}};

// The plain joypad's id: devLibretroId falls back to it, portOffers accepts it on both ports, and
// effectiveDevKind lets the option text decide for it.
constexpr uint32_t kJoypadId = 1;
// No table row carries this id, so effectiveDevKind maps it to MouseSt by hand and portOffers
// refuses it.
constexpr uint32_t kBareMouseId = 2;

// The rows are in enum order, so the enum value is the row index; a value cast past the last kind
// gets nullptr, which the text lookups turn into "".
const DevKindInfo *kindRow(DevKind kind)
{
    const unsigned k = (unsigned)kind;
    return k < kDevKindCount ? &kDevKinds[k] : nullptr;
}

std::string scopePrefix(const std::string &gameId)
{
    // An empty gameId is the global scope; gameId "abc" gives "input.game.abc.".
    return gameId.empty() ? std::string("input.") : "input.game." + gameId + ".";
}

// The key the first versions kept the global port device under.
std::string olderPortKey(unsigned port)
{
    // The older key has no scope prefix at all: port 1 gives "port.1".
    return "port." + std::to_string(port);
}

// A stored port device counts only when it is present and not negative.
bool portValueDefined(const Config &config, const std::string &key)
{
    // A stored -1 therefore reads as unset, so a per-game -1 falls through to the global value.
    return config.has(key) && config.getInt(key, -1) >= 0;
}

// The slot's stored source when its key is present and parses.
bool storedSlot(const Config &config, const std::string &key, SlotSource &out)
{
    // A present but unparsable value counts as absent, so resolveSlot moves on to the next scope.
    return config.has(key) && parseSlot(config.get(key), out);
}

}  // namespace

const std::array<DevKindInfo, kDevKindCount> &devKindTable()
{
    return kDevKinds;
}

uint32_t devLibretroId(DevKind kind)
{
    const DevKindInfo *row = kindRow(kind);
    return row ? row->libretroId : kJoypadId;
}

uint32_t coreClaimFor(uint32_t id)
{
    // Only the Pro Controller's id is rewritten, to the joypad's; every other id, unknown ones
    // included, passes through unchanged.
    return id == devLibretroId(DevKind::PadPro) ? kJoypadId : id;
}

// Linear scan over the table; its ids are all distinct, so the first match is the only one.
bool devKindFromLibretro(uint32_t id, DevKind &out)
{
    for (const DevKindInfo &row : kDevKinds) {
        if (row.libretroId == id) {
            out = row.kind;
            return true;
        }
    }
    return false;
}

DevKind devKindFromOption(std::string_view text)
{
    for (const DevKindInfo &row : kDevKinds)
        if (text == row.id)
            return row.kind;
    return DevKind::Pad;
}

// A negative id means no stored device. The joypad id is skipped so that a plain joypad defers to
// the option text: id 1 with option "pad_pro" gives PadPro, and id 258 gives MouseSt whatever the
// option says.
DevKind effectiveDevKind(int id, std::string_view optionText)
{
    if (id >= 0) {
        const uint32_t uid = (uint32_t)id;
        if (uid == kBareMouseId)
            return DevKind::MouseSt;
        DevKind kind;
        if (uid != kJoypadId && devKindFromLibretro(uid, kind))
            return kind;
    }
    return devKindFromOption(optionText);
}

const char *devKindLabel(DevKind kind)
{
    const DevKindInfo *row = kindRow(kind);
    return row ? row->label : "";
}

const char *devKindId(DevKind kind)
{
    const DevKindInfo *row = kindRow(kind);
    return row ? row->id : "";
}

const char *devKindHelp(DevKind kind)
{
    const DevKindInfo *row = kindRow(kind);
    return row ? row->help : "";
}

std::string devKey(const std::string &gameId, const std::string &name)
{
    return scopePrefix(gameId) + "dev." + name;
}

std::string portKey(const std::string &gameId, unsigned port)
{
    return scopePrefix(gameId) + "port." + std::to_string(port);
}

std::string slotKey(const std::string &gameId, unsigned slot)
{
    return scopePrefix(gameId) + "slot." + std::to_string(slot);
}

bool portDeviceDefined(const Config &config, unsigned port, const std::string &gameId)
{
    // Checks only the given scope, with no fallback to the global or older key, unlike
    // resolvePortDevice.
    return port < kConsolePortCount && portValueDefined(config, portKey(gameId, port));
}

int resolvePortDevice(const Config &config, unsigned port, const std::string &gameId)
{
    if (port >= kConsolePortCount)
        return -1;
    // The per-game key is tried only for a non-empty gameId; an empty one would build the global
    // key a second time.
    if (!gameId.empty()) {
        const std::string key = portKey(gameId, port);
        if (portValueDefined(config, key))
            return config.getInt(key, -1);
    }
    const std::string key = portKey("", port);
    if (portValueDefined(config, key))
        return config.getInt(key, -1);
    // A negative older value is as good as none.
    const int older = config.getInt(olderPortKey(port), -1);
    return older >= 0 ? older : -1;
}

void setPortDevice(Config &config, unsigned port, const std::string &gameId, int id)
{
    if (port >= kConsolePortCount)
        return;
    // Any int is written, negatives included, and a negative one later reads as unset.
    config.setInt(portKey(gameId, port), id);
    // Retiring the older key means a later clear of the global key cannot fall back to its stale
    // value.
    if (gameId.empty())
        config.erase(olderPortKey(port));
}

void clearPortDevice(Config &config, unsigned port, const std::string &gameId)
{
    if (port >= kConsolePortCount)
        return;
    config.erase(portKey(gameId, port));
    // Without this, resolvePortDevice would fall back to the older key after the global one is
    // cleared.
    if (gameId.empty())
        config.erase(olderPortKey(port));
}

// The joypad is accepted before the table scan. For any other id, the matching row's flag for the
// port decides: the light gun (4) is offered only on port 0 and the mice only on port 1. Unknown
// ids, the bare mouse among them, are refused.
bool portOffers(unsigned port, uint32_t id)
{
    if (port >= kConsolePortCount)
        return false;
    if (id == kJoypadId)
        return true;
    for (const DevKindInfo &row : kDevKinds)
        if (row.libretroId == id)
            return port == 0 ? row.port1 : row.port2;
    return false;
}

std::string slotName(unsigned slot)
{
    if (slot == 0)
        return "Player 1";
    if (slot == 1)
        return "Player 2";
    if (slot <= 4)
        return "Port 1, socket " + std::to_string(slot);
    // Slots 5-7 subtract 3, so slot 5 is socket 2 and slot 7 socket 4 of port 2.
    if (slot < kPlayerSlotCount)
        return "Port 2, socket " + std::to_string(slot - 3);
    return "";
}

std::string serializeSlot(const SlotSource &source)
{
    switch (source.kind) {
    case SlotSource::Nobody:
        return "none";
    case SlotSource::Keyboard:
        return "kb";
    case SlotSource::Pad:
        // The index is written without a range check; setSlot refuses a pad whose index would not
        // read back.
        return "pad:" + source.guid + "#" + std::to_string(source.index);
    // Auto and any kind outside the enum are both written as "auto".
    default:
        return "auto";
    }
}

bool parseSlot(const std::string &text, SlotSource &out)
{
    // The keywords also reset guid and index, so out is fully set on every success.
    if (text == "auto" || text == "none" || text == "kb") {
        out.kind = text == "auto" ? SlotSource::Auto : text == "none" ? SlotSource::Nobody : SlotSource::Keyboard;
        out.guid.clear();
        out.index = 0;
        return true;
    }
    static constexpr std::string_view kPadPrefix = "pad:";
    if (text.compare(0, kPadPrefix.size(), kPadPrefix) != 0)
        return false;
    // The GUID may itself contain '#'; the index is whatever follows the last one, so "pad:a#b#2"
    // gives GUID "a#b" and index 2.
    const size_t hash = text.rfind('#');
    // The GUID between "pad:" and the last "#" holds at least one byte.
    if (hash == std::string::npos || hash <= kPadPrefix.size())
        return false;
    const char *digits = text.c_str() + hash + 1;
    // Without this, an empty index would pass: strtol would stop at once, read 0 and leave end at
    // the text's end.
    if (*digits == '\0')
        return false;
    char *end = nullptr;
    // strtol sets errno only on failure, so it is cleared first to tell a fresh error from a stale
    // one.
    errno = 0;
    const long index = strtol(digits, &end, 10);
    // Whole rest read, and the text holds no NUL that would end strtol early.
    if (errno != 0 || *end != '\0' || end != text.c_str() + text.size() || index < 0 || index > 7)
        return false;
    out.kind = SlotSource::Pad;
    // The text between "pad:" and the last '#'.
    out.guid = text.substr(kPadPrefix.size(), hash - kPadPrefix.size());
    out.index = (int32_t)index;
    return true;
}

// Checks only the given scope; a stored value that does not parse reads as undefined.
bool slotDefined(const Config &config, unsigned slot, const std::string &gameId)
{
    SlotSource unused;
    return slot < kPlayerSlotCount && storedSlot(config, slotKey(gameId, slot), unused);
}

SlotSource resolveSlot(const Config &config, unsigned slot, const std::string &gameId)
{
    SlotSource source;
    if (slot >= kPlayerSlotCount)
        return source;
    if (!gameId.empty() && storedSlot(config, slotKey(gameId, slot), source))
        return source;
    if (storedSlot(config, slotKey("", slot), source))
        return source;
    return SlotSource{};
}

void setSlot(Config &config, unsigned slot, const std::string &gameId, const SlotSource &source)
{
    if (slot >= kPlayerSlotCount)
        return;
    // Kinds past Pad are refused here because serializeSlot would otherwise store them as "auto".
    if (source.kind > SlotSource::Pad)
        return;
    const std::string text = serializeSlot(source);
    if (source.kind == SlotSource::Pad) {
        // A pad that would read back as another one (an empty GUID, an
        // index outside 0..7) is refused rather than changed on the way to
        // the file; so is a GUID that could not name the pad's own keys.
        SlotSource back;
        if (!parseSlot(text, back) || back.guid != source.guid || back.index != source.index)
            return;
        if (!Config::keyStorable("input.padguid." + source.guid + "."))
            return;
    }
    // Keywords and valid pads alike are stored as text in the chosen scope, overwriting any
    // earlier value.
    config.set(slotKey(gameId, slot), text);
}

void clearSlot(Config &config, unsigned slot, const std::string &gameId)
{
    if (slot >= kPlayerSlotCount)
        return;
    config.erase(slotKey(gameId, slot));
}

// activeSlots(true, false) makes slots 0-4 active and 5-7 inactive.
SlotFlags activeSlots(bool tapOnPort1, bool tapOnPort2)
{
    SlotFlags active{};
    active[0] = true;
    active[1] = true;
    for (unsigned s = 2; s <= 4; s++)
        active[s] = tapOnPort1;
    for (unsigned s = 5; s <= 7; s++)
        active[s] = tapOnPort2;
    return active;
}

SlotAssignment assignSlots(const std::array<SlotSource, kPlayerSlotCount> &sources, const SlotFlags &active,
                           const std::vector<std::string> &padGuids, unsigned keyboardSlot)
{
    SlotAssignment out;
    out.pad.fill(-1);
    out.keyboard.fill(false);
    // Marks pad positions already given to a slot, so the automatic pass skips them.
    std::vector<bool> taken(padGuids.size(), false);
    bool keyboardNamed = false;

    // Explicit choices. Two slots naming the same pad both get it.
    for (unsigned s = 0; s < kPlayerSlotCount; s++) {
        if (!active[s])
            continue;
        const SlotSource &src = sources[s];
        if (src.kind == SlotSource::Keyboard) {
            out.keyboard[s] = true;
            // Any active slot naming the keyboard stops the keyboardSlot fallback below.
            keyboardNamed = true;
        } else if (src.kind == SlotSource::Pad) {
            // Counts earlier pads of the same model, so the index picks that model's pads in list
            // order: with pads {A, B, A}, source A#1 gets position 2. When fewer pads of the model
            // are connected, the slot keeps -1.
            int32_t seen = 0;
            for (size_t p = 0; p < padGuids.size(); p++) {
                if (padGuids[p] != src.guid)
                    continue;
                if (seen == src.index) {
                    out.pad[s] = (int32_t)p;
                    taken[p] = true;
                    break;
                }
                seen++;
            }
        }
    }

    // The keyboard's own slot, whatever that slot's source says.
    if (!keyboardNamed && keyboardSlot < kPlayerSlotCount && active[keyboardSlot])
        out.keyboard[keyboardSlot] = true;

    // Free pads to the automatic slots, lowest position first.
    size_t next = 0;
    for (unsigned s = 0; s < kPlayerSlotCount; s++) {
        // Slots set to nobody, the keyboard or a pad get no automatic pad, even when their named
        // pad is missing.
        if (!active[s] || sources[s].kind != SlotSource::Auto)
            continue;
        while (next < padGuids.size() && taken[next])
            next++;
        // Once every pad is taken, the remaining automatic slots keep -1. With pads {A, B, C},
        // slot 0 naming B and slots 1 and 2 automatic, slot 1 gets position 0 and slot 2 position
        // 2.
        if (next == padGuids.size())
            break;
        out.pad[s] = (int32_t)next;
        taken[next] = true;
    }
    return out;
}

}  // namespace cx
