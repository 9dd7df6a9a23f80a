/*
 * Turns the frontend's controls into what the libretro core reads. Pad controls become RetroPad
 * bits per joypad slot, port 1 and 2 keypad controls become pressed keyboard codes, and on Team
 * Tap slots k0..k6 fill the spare RetroPad bits 9..15. The UI thread starts a CoreInput with
 * beginFrame, fills it with the add and set calls, and hands it over with InputSnapshot::publish.
 * The emulation thread takes it with consumeLocked and answers the core through state(). Relative
 * mouse motion adds up across publications until a take clears it.
 */
#include "input/core_input.h"

#include "libretro/libretro.h"

#include <array>
#include <cstdint>
#include <utility>

namespace cx {

namespace {

constexpr unsigned kPadControls = 9; // up .. pause
constexpr unsigned kKeypadControls = 12; // k0 .. hash
constexpr unsigned kFirstKeypad = (unsigned)Ctl::K0;
// Ctl numbers pad controls up..pause as 0..8, so k0 is 9; k0..k6 therefore line up with RetroPad
// ids 9..15, as tapPadId and addTapControls rely on.
constexpr unsigned kFirstTapOnly = (unsigned)Ctl::K0;
constexpr unsigned kLastTapOnly = (unsigned)Ctl::K6;

// RetroPad ids of up, down, left, right, a, b, c, option, pause.
constexpr int kControlPadIds[kPadControls] = {
    RETRO_DEVICE_ID_JOYPAD_UP,    RETRO_DEVICE_ID_JOYPAD_DOWN,  RETRO_DEVICE_ID_JOYPAD_LEFT,
    RETRO_DEVICE_ID_JOYPAD_RIGHT, RETRO_DEVICE_ID_JOYPAD_A,     RETRO_DEVICE_ID_JOYPAD_B,
    RETRO_DEVICE_ID_JOYPAD_Y,     RETRO_DEVICE_ID_JOYPAD_START, RETRO_DEVICE_ID_JOYPAD_SELECT,
};

// The keys the core reads as each port's keypad k0..k9, *, #: the number
// row with minus and equals for port 1, the letter row for port 2.
constexpr unsigned kKeypadKeys[CoreInput::kPorts][kKeypadControls] = {
    {RETROK_0, RETROK_1, RETROK_2, RETROK_3, RETROK_4, RETROK_5, RETROK_6, RETROK_7, RETROK_8, RETROK_9, RETROK_MINUS,
     RETROK_EQUALS},
    {RETROK_p, RETROK_q, RETROK_w, RETROK_e, RETROK_r, RETROK_t, RETROK_y, RETROK_u, RETROK_i, RETROK_o,
     RETROK_LEFTBRACKET, RETROK_RIGHTBRACKET},
};

// Built at compile time from both ports' rows, so isCoreKeypadKey and addRawKey need one table
// lookup to tell the 24 keypad codes apart.
constexpr std::array<bool, CoreInput::kKeys> makeKeypadKeySet()
{
    std::array<bool, CoreInput::kKeys> set{};
    for (const auto &port : kKeypadKeys)
        for (unsigned key : port)
            set[key] = true;
    return set;
}

constexpr std::array<bool, CoreInput::kKeys> kIsKeypadKey = makeKeypadKeySet();

// The RetroPad mask of the pad controls in a set.
constexpr uint32_t padMask(ControlSet set)
{
    // Maps each set pad-control bit c (0..8) to bit kControlPadIds[c]; higher control bits are
    // ignored. Example: up and a set gives (1 << 4) | (1 << 8) = 0x110 with libretro's UP = 4 and
    // A = 8.
    uint32_t mask = 0;
    for (unsigned c = 0; c < kPadControls; c++)
        if (set & (ControlSet(1) << c))
            mask |= 1u << kControlPadIds[c];
    return mask;
}

constexpr int16_t saturate16(int32_t v)
{
    // Example: 40000 becomes 32767 and -40000 becomes -32768.
    return v > 32767 ? int16_t(32767) : v < -32768 ? int16_t(-32768) : int16_t(v);
}

constexpr int32_t clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Two's-complement addition without signed overflow.
constexpr int32_t wrapAdd(int32_t a, int32_t b)
{
    // Unsigned addition wraps modulo 2^32, so INT32_MAX + 1 gives INT32_MIN instead of signed
    // overflow.
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

constexpr int16_t bit(uint32_t word, unsigned n)
{
    return (int16_t)((word >> n) & 1u);
}

}  // namespace

int CoreInput::padId(Ctl c)
{
    // The unsigned cast makes any value at or past kPadControls fall to -1.
    return (unsigned)c < kPadControls ? kControlPadIds[(unsigned)c] : -1;
}

int CoreInput::tapPadId(Ctl c)
{
    const unsigned n = (unsigned)c;
    if (n < kPadControls)
        return kControlPadIds[n];
    // k0..k6 keep their own number, which is the RetroPad id X..R3.
    if (n >= kFirstTapOnly && n <= kLastTapOnly)
        return (int)n;
    return -1;
}

unsigned CoreInput::keypadKey(unsigned port, Ctl c)
{
    // For c below K0 the subtraction wraps, but the explicit check rejects that case before n is
    // used. Example: port 1 with K0 gives RETROK_p.
    const unsigned n = (unsigned)c - kFirstKeypad;
    if (port >= kPorts || (unsigned)c < kFirstKeypad || n >= kKeypadControls)
        return 0;
    return kKeypadKeys[port][n];
}

bool CoreInput::isCoreKeypadKey(unsigned code)
{
    return code < kKeys && kIsKeypadKey[code];
}

// Assigning a fresh value restores every member initialiser, which leaves gunOffscreen true.
void CoreInput::beginFrame()
{
    *this = CoreInput();
}

void CoreInput::addControls(unsigned slot, ControlSet set)
{
    if (slot >= kSlots)
        return;
    joypad[slot] |= padMask(set);
    // Only console ports 1 and 2 have a keypad; a Team Tap socket has none.
    if (slot >= kPorts)
        return;
    // Keypad bit kFirstKeypad + n presses kKeypadKeys[slot][n]; e.g. k3 on slot 0 sets
    // keyboard[RETROK_3]. Both ports share the one keyboard, which state() answers on port 0.
    for (unsigned n = 0; n < kKeypadControls; n++)
        if (set & (ControlSet(1) << (kFirstKeypad + n)))
            keyboard[kKeypadKeys[slot][n]] = 1;
}

void CoreInput::addTapControls(unsigned slot, ControlSet set)
{
    if (slot >= kSlots)
        return;
    // Controls k0..k6 sit at the same bit numbers as RetroPad ids X..R3.
    constexpr ControlSet kTapBits = ((ControlSet(1) << (kLastTapOnly + 1)) - 1) & ~((ControlSet(1) << kFirstTapOnly) - 1);
    // kTapBits is bits 9..15 (0xFE00); those control bits are copied unchanged as RetroPad bits
    // beside the mapped pad bits.
    joypad[slot] |= padMask(set) | (uint32_t)(set & kTapBits);
}

void CoreInput::addRawPad(unsigned slot, uint16_t mask)
{
    if (slot < kSlots)
        joypad[slot] |= mask;
}

void CoreInput::addRawKey(unsigned code)
{
    // Keypad codes are dropped here, so only addControls can press them.
    if (code < kKeys && !kIsKeypadKey[code])
        keyboard[code] = 1;
}

void CoreInput::addMouse(unsigned port, int dx, int dy, unsigned buttons)
{
    if (port >= kPorts)
        return;
    PortState &p = ports[port];
    // Deltas accumulate with wrap-around until the emulation side takes them; buttons are ORed, so
    // a press from any source counts.
    p.mouseX = wrapAdd(p.mouseX, dx);
    p.mouseY = wrapAdd(p.mouseY, dy);
    p.mouseButtons |= buttons;
}

void CoreInput::setAnalog(unsigned port, unsigned stick, unsigned axis, int value)
{
    if (port >= kPorts || stick > 1 || axis > 1)
        return;
    ports[port].analog[stick][axis] = saturate16(value);
}

void CoreInput::setAnalogButton(unsigned port, unsigned id, int value)
{
    if (port >= kPorts || id >= kPadIds)
        return;
    // Negative pressures become 0.
    ports[port].analogButtons[id] = (int16_t)clampInt(value, 0, 32767);
}

void CoreInput::setGun(unsigned port, int x, int y, bool offscreen, unsigned buttons)
{
    if (port >= kPorts)
        return;
    PortState &p = ports[port];
    // libretro's screen coordinates are symmetric: -32768 is not one.
    p.gunX = clampInt(x, -32767, 32767);
    p.gunY = clampInt(y, -32767, 32767);
    p.gunOffscreen = offscreen;
    p.gunButtons = buttons;
}

void CoreInput::carryMotion(const CoreInput &other)
{
    // Used so motion from one input is not lost when another input replaces it.
    for (unsigned n = 0; n < kPorts; n++) {
        ports[n].mouseX = wrapAdd(ports[n].mouseX, other.ports[n].mouseX);
        ports[n].mouseY = wrapAdd(ports[n].mouseY, other.ports[n].mouseY);
    }
}

void CoreInput::clearMotion()
{
    for (PortState &p : ports) {
        p.mouseX = 0;
        p.mouseY = 0;
    }
}

int16_t CoreInput::state(unsigned port, unsigned device, unsigned index, unsigned id) const
{
    // Masking the device leaves its base type, so a subclass id reaches the base case.
    switch (device & RETRO_DEVICE_MASK) {
    case RETRO_DEVICE_JOYPAD:
        if (port >= kSlots)
            return 0;
        // The whole mask is answered in one call, truncated to its low 16 bits.
        if (id == RETRO_DEVICE_ID_JOYPAD_MASK)
            return (int16_t)(uint16_t)joypad[port];
        return id < kPadIds ? bit(joypad[port], id) : 0;

    case RETRO_DEVICE_MOUSE: {
        if (port >= kPorts)
            return 0;
        const PortState &p = ports[port];
        switch (id) {
        case RETRO_DEVICE_ID_MOUSE_X:
            // The accumulated int32 count may exceed the int16 range, so it is saturated rather
            // than truncated.
            return saturate16(p.mouseX);
        case RETRO_DEVICE_ID_MOUSE_Y:
            return saturate16(p.mouseY);
        case RETRO_DEVICE_ID_MOUSE_LEFT:
            return bit(p.mouseButtons, 0);
        case RETRO_DEVICE_ID_MOUSE_RIGHT:
            return bit(p.mouseButtons, 1);
        default:
            return 0;
        }
    }

    case RETRO_DEVICE_KEYBOARD:
        return port == 0 && id < kKeys ? keyboard[id] : 0;

    case RETRO_DEVICE_LIGHTGUN: {
        if (port >= kPorts)
            return 0;
        const PortState &p = ports[port];
        switch (id) {
        case RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X:
            // gunX was clamped in setGun, so the cast is exact.
            return (int16_t)p.gunX;
        case RETRO_DEVICE_ID_LIGHTGUN_SCREEN_Y:
            return (int16_t)p.gunY;
        case RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN:
            return p.gunOffscreen ? 1 : 0;
        case RETRO_DEVICE_ID_LIGHTGUN_TRIGGER:
            return bit(p.gunButtons, 0);
        case RETRO_DEVICE_ID_LIGHTGUN_AUX_A:
            return bit(p.gunButtons, 1);
        case RETRO_DEVICE_ID_LIGHTGUN_AUX_B:
            return bit(p.gunButtons, 2);
        case RETRO_DEVICE_ID_LIGHTGUN_START:
            return bit(p.gunButtons, 3);
        case RETRO_DEVICE_ID_LIGHTGUN_SELECT:
            return bit(p.gunButtons, 4);
        default:
            return 0;
        }
    }

    case RETRO_DEVICE_ANALOG:
        if (port >= kPorts)
            return 0;
        if (index == RETRO_DEVICE_INDEX_ANALOG_BUTTON)
            return id < kPadIds ? ports[port].analogButtons[id] : 0;
        // index 0 is the left stick and 1 the right; id 0 is X and 1 is Y, matching
        // analog[stick][axis].
        if (index <= RETRO_DEVICE_INDEX_ANALOG_RIGHT && id <= RETRO_DEVICE_ID_ANALOG_Y)
            return ports[port].analog[index][id];
        return 0;

    default:
        return 0;
    }
}

uint64_t InputSnapshot::publish(const CoreInput &input, uint64_t inputStamp)
{
    // Motion still held from a publication not yet taken is read before the whole value is
    // overwritten.
    std::lock_guard<std::mutex> lock(mutex);
    // Motion the emulation side has not taken yet is added, not lost.
    int32_t heldX[CoreInput::kPorts], heldY[CoreInput::kPorts];
    for (unsigned n = 0; n < CoreInput::kPorts; n++) {
        heldX[n] = coreInput.ports[n].mouseX;
        heldY[n] = coreInput.ports[n].mouseY;
    }
    coreInput = input;
    for (unsigned n = 0; n < CoreInput::kPorts; n++) {
        coreInput.ports[n].mouseX = wrapAdd(coreInput.ports[n].mouseX, heldX[n]);
        coreInput.ports[n].mouseY = wrapAdd(coreInput.ports[n].mouseY, heldY[n]);
    }
    // Only a free slot accepts the stamp, so the oldest untaken one waits until consumeLocked
    // hands it over.
    if (inputStamp != 0 && stamp == 0)
        stamp = inputStamp;
    return ++publications;
}

uint64_t InputSnapshot::consumeLocked(CoreInput &into, uint64_t &takenStamp)
{
    into = coreInput;
    // After the copy, the next take sees only motion published after this one.
    coreInput.clearMotion();
    // framesPolled saturates at INT32_MAX instead of overflowing.
    if (framesPolled < INT32_MAX)
        framesPolled += 1;
    takenStamp = stamp;
    stamp = 0;
    return publications;
}

void InputSnapshot::publishProgram(AgentProgram next)
{
    // Read before the move, since `next` is emptied by it.
    const uint64_t sequence = next.sequence;
    {
        std::lock_guard<std::mutex> lock(mutex);
        program = std::move(next);
    }
    // Stored after the mutex is released, with release order. An emulation thread that sees the
    // new sequence and then locks the mutex finds this programme or a later one.
    publishedSequence.store(sequence, std::memory_order_release);
}

AgentProgress InputSnapshot::agentProgress()
{
    std::lock_guard<std::mutex> lock(mutex);
    return progress;
}

}  // namespace cx
