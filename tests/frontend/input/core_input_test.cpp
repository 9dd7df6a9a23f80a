// One frame of core input: the mapping of controls onto RetroPad ids and
// keypad keys, every answer of the input-state callback by device, port and
// id, the writers with their limits, and the input manager's view of it.
#include "input/core_input.h"
#include "input/input.h"
#include "libretro/libretro.h"
#include "tests/frontend/input/input_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using cx::CoreInput;
using cx::Ctl;

namespace {

cx::ControlSet coreInputSet(std::initializer_list<Ctl> controls)
{
    // ORs each control's bit into the set, so a repeated control changes nothing.
    cx::ControlSet set = 0;
    for (Ctl c : controls)
        set |= cx::ctlBit(c);
    return set;
}

cx::ControlSet coreInputAllControls()
{
    // Sets the low kCtlCount bits, one per control. The shift requires kCtlCount to be smaller
    // than ControlSet's bit width.
    return (cx::ControlSet(1) << cx::kCtlCount) - 1;
}

// The 24 keypad keys: port 1's number row, port 2's letter row.
const unsigned kCoreInputKeypadKeys[2][12] = {
    {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 45, 61},
    {112, 113, 119, 101, 114, 116, 121, 117, 105, 111, 91, 93},
};

}  // namespace

TEST(CoreInputMaps, PadControlsAreRetroPadIds)
{
    // control, RetroPad id, mask bit value
    const struct {
        Ctl c;
        int id;
        uint32_t bit;
    } rows[] = {
        {Ctl::Up, 4, 0x10},   {Ctl::Down, 5, 0x20},  {Ctl::Left, 6, 0x40},
        {Ctl::Right, 7, 0x80}, {Ctl::A, 8, 0x100},    {Ctl::B, 0, 0x1},
        {Ctl::C, 1, 0x2},     {Ctl::Option, 3, 0x8}, {Ctl::Pause, 2, 0x4},
    };
    for (const auto &r : rows) {
        // Names the control in any failure inside this iteration.
        SCOPED_TRACE(cx::ctlId(r.c));
        EXPECT_EQ(CoreInput::padId(r.c), r.id);
        // The nine pad controls keep the same id in a Team Tap socket.
        EXPECT_EQ(CoreInput::tapPadId(r.c), r.id);
        CoreInput in;
        // addControls writes a port's mask and addTapControls a socket's; each must set just the
        // one bit.
        in.addControls(0, cx::ctlBit(r.c));
        EXPECT_EQ(in.joypad[0], r.bit);
        CoreInput tap;
        tap.addTapControls(4, cx::ctlBit(r.c));
        EXPECT_EQ(tap.joypad[4], r.bit);
    }
    // Every other value up to 255 is checked, including those beyond the Ctl enumerators.
    for (int n = 9; n <= 255; n++) {
        // No control from 9 up has a plain pad id. In a tap socket, 9..15 map to the id of the
        // same number and 16 up to none.
        EXPECT_EQ(CoreInput::padId((Ctl)n), -1) << n;
        // k0..k6 are a Team Tap socket's X, L, R, L2, R2, L3, R3.
        EXPECT_EQ(CoreInput::tapPadId((Ctl)n), n <= 15 ? n : -1) << n;
    }
}

TEST(CoreInputMaps, KeypadControlsAreEachPortsKeys)
{
    for (int n = 0; n <= 255; n++) {
        // Controls 9..20 are the twelve keypad controls, indexed into each port's row as n - 9.
        const bool keypad = n >= 9 && n <= 20;
        for (unsigned port = 0; port < 2; port++)
            EXPECT_EQ(CoreInput::keypadKey(port, (Ctl)n), keypad ? kCoreInputKeypadKeys[port][n - 9] : 0u)
                << "port " << port << " control " << n;
        // Only ports 0 and 1 have a keypad. Any higher port, including the largest unsigned value,
        // yields key 0.
        EXPECT_EQ(CoreInput::keypadKey(2, (Ctl)n), 0u) << n;
        EXPECT_EQ(CoreInput::keypadKey(~0u, (Ctl)n), 0u) << n;
    }
    EXPECT_EQ(CoreInput::keypadKey(0, Ctl::K0), (unsigned)RETROK_0);
    EXPECT_EQ(CoreInput::keypadKey(1, Ctl::Hash), (unsigned)RETROK_RIGHTBRACKET);
}

TEST(CoreInputMaps, ExactlyTheTwentyFourKeypadKeysAreCoreKeypadKeys)
{
    // Collected in ascending code order by the loop, hence the sort of the table before comparing.
    std::vector<unsigned> found;
    // Scans well past the 512 keyboard slots so that no code above them is wrongly accepted.
    for (unsigned code = 0; code < 2048; code++)
        if (CoreInput::isCoreKeypadKey(code))
            found.push_back(code);
    std::vector<unsigned> expected(&kCoreInputKeypadKeys[0][0], &kCoreInputKeypadKeys[0][0] + 24);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The largest unsigned code must also be rejected.
    EXPECT_FALSE(CoreInput::isCoreKeypadKey(~0u));
}

TEST(CoreInputMaps, ANewFrameIsTheBeginFrameState)
{
    CoreInput fresh;
    // busyFrame fills the frame so that beginFrame has state to clear.
    CoreInput cleared = inputtest::busyFrame();
    // beginFrame must restore everything a default-constructed frame has, compared field by field
    // by coreInputSame.
    cleared.beginFrame();
    EXPECT_TRUE(inputtest::coreInputSame(fresh, cleared));
    for (const CoreInput::PortState &p : fresh.ports)
        EXPECT_TRUE(p.gunOffscreen);
    EXPECT_EQ(fresh.joypad[0], 0u);
    EXPECT_EQ(fresh.keyboard[97], 0);
}

namespace {

// A frame with something in every device of both ports.
CoreInput coreInputStateFrame()
{
    CoreInput in;
    in.joypad[0] = 0x0101; // B and A
    // Slot 3's mask is answered for port 3: the joypad slot index equals the port the core asks
    // for.
    in.joypad[3] = 0x8421; // Team Tap socket 3 on port 1
    in.joypad[7] = 0x0010;
    // Read back below as RETROK_a on port 0.
    in.keyboard[97] = 1;
    // The highest keyboard index; 512 must already answer 0.
    in.keyboard[511] = 1;
    CoreInput::PortState &p1 = in.ports[0];
    // Beyond the 16-bit range, so the answer saturates to 32767. The stored value stays as
    // written.
    p1.mouseX = 40000;
    p1.mouseY = -5;
    p1.mouseButtons = 0x7; // bit 2 is no button the core can ask for
    p1.analog[0][0] = -1234;
    p1.analog[0][1] = 1000;
    p1.analog[1][0] = 77;
    // The minimum int16 value, stored and answered unchanged.
    p1.analog[1][1] = -32768;
    // Analog button slots are indexed by joypad id; slot 12 is answered for
    // RETRO_DEVICE_ID_JOYPAD_L2.
    p1.analogButtons[12] = 30000;
    // Exactly the clamp floor, so -32767 comes back rather than -32768.
    p1.gunX = -32767;
    p1.gunY = 100;
    // Port 0's gun is on-screen; port 1 keeps the default off-screen flag.
    p1.gunOffscreen = false;
    // Five bits set, the five buttons the core can ask for, each answering 1.
    p1.gunButtons = 0x1F;
    CoreInput::PortState &p2 = in.ports[1];
    // Saturates to -32768 in the answer.
    p2.mouseX = -40000;
    // Bit 1 alone: port 2 reports the right button but not the left.
    p2.mouseButtons = 0x2;
    p2.gunButtons = 0x0A; // auxiliary A and start
    return in;
}

// One state() call (port, device, index, id) and the int16 it must return.
struct CoreInputQuery {
    unsigned port, device, index, id;
    int16_t answer;
};

constexpr unsigned kCoreQJoypad = RETRO_DEVICE_JOYPAD;
constexpr unsigned kCoreQMouse = RETRO_DEVICE_MOUSE;
constexpr unsigned kCoreQKeyboard = RETRO_DEVICE_KEYBOARD;
constexpr unsigned kCoreQGun = RETRO_DEVICE_LIGHTGUN;
constexpr unsigned kCoreQAnalog = RETRO_DEVICE_ANALOG;

// Slots 0..7 answer joypad queries; port 8 and above answer 0. Ids 16 and up (other than the mask
// id) answer 0. A subclassed device type answers as its base type. Mouse and gun answer on ports 0
// and 1 only, and the keyboard on port 0 only. The pointer, NONE and unknown types answer 0.
const CoreInputQuery kCoreInputQueries[] = {
    // JOYPAD: slots 0..7, the mask query and ids 0..15.
    {0, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_MASK, 0x0101},
    {0, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_B, 1},
    {0, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_Y, 0},
    {0, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_A, 1},
    {0, kCoreQJoypad, 7, RETRO_DEVICE_ID_JOYPAD_A, 1},
    {3, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_MASK, (int16_t)0x8421},
    {3, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_R3, 1},
    {3, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_L3, 0},
    {7, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_UP, 1},
    {8, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_MASK, 0},
    {8, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_B, 0},
    {~0u, kCoreQJoypad, 0, RETRO_DEVICE_ID_JOYPAD_B, 0},
    {0, kCoreQJoypad, 0, 16, 0},
    {0, kCoreQJoypad, 0, 100, 0},
    {0, kCoreQJoypad, 0, 255, 0},
    {0, kCoreQJoypad, 0, 257, 0},
    {0, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0), 0, RETRO_DEVICE_ID_JOYPAD_MASK, 0x0101},
    // MOUSE: motion saturated to 16 bits, left and right buttons only.
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_X, 32767},
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_Y, -5},
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_LEFT, 1},
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_RIGHT, 1},
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_WHEELUP, 0},
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_WHEELDOWN, 0},
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_MIDDLE, 0},
    {0, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_BUTTON_5, 0},
    {1, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_X, -32768},
    {1, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_LEFT, 0},
    {1, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_RIGHT, 1},
    {2, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_X, 0},
    {2, kCoreQMouse, 0, RETRO_DEVICE_ID_MOUSE_RIGHT, 0},
    {1, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_MOUSE, 3), 0, RETRO_DEVICE_ID_MOUSE_RIGHT, 1},
    // KEYBOARD: port 0 only.
    {0, kCoreQKeyboard, 0, RETROK_a, 1},
    {0, kCoreQKeyboard, 0, RETROK_c, 0},
    {0, kCoreQKeyboard, 0, 511, 1},
    {0, kCoreQKeyboard, 0, 512, 0},
    {0, kCoreQKeyboard, 0, ~0u, 0},
    {1, kCoreQKeyboard, 0, RETROK_a, 0},
    // LIGHTGUN: screen position, off-screen flag and five buttons.
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X, -32767},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_Y, 100},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_TRIGGER, 1},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_AUX_A, 1},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_AUX_B, 1},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_START, 1},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_SELECT, 1},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_X, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_Y, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_PAUSE, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_AUX_C, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_DPAD_UP, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_DPAD_DOWN, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_DPAD_LEFT, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_DPAD_RIGHT, 0},
    {0, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_RELOAD, 0},
    {1, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN, 1},
    {1, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_TRIGGER, 0},
    {1, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_AUX_A, 1},
    {1, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_AUX_B, 0},
    {1, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_START, 1},
    {2, kCoreQGun, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN, 0},
    // ANALOG: both sticks and the sixteen analog buttons.
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, -1234},
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, 1000},
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X, 77},
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y, -32768},
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_LEFT, 2, 0},
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_L2, 30000},
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_R2, 0},
    {0, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_BUTTON, 16, 0},
    {0, kCoreQAnalog, 3, 0, 0},
    {1, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, 0},
    {2, kCoreQAnalog, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, 0},
    {0, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_ANALOG, 1), RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X,
     -1234},
    // NONE, the pointer this input has none of, and unknown types.
    {0, RETRO_DEVICE_NONE, 0, 0, 0},
    {0, RETRO_DEVICE_NONE, 0, RETRO_DEVICE_ID_JOYPAD_MASK, 0},
    {0, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_NONE, 0), 0, RETRO_DEVICE_ID_JOYPAD_B, 0},
    {0, RETRO_DEVICE_POINTER, 0, 0, 0},
    {0, 7, 0, 0, 0},
    {0, 255, 0, 0, 0},
};

}  // namespace

TEST(CoreInputState, AnswersEveryDevicePortAndId)
{
    const CoreInput in = coreInputStateFrame();
    // Each query prints its four arguments on failure so the failing row can be found.
    for (const CoreInputQuery &q : kCoreInputQueries)
        EXPECT_EQ(in.state(q.port, q.device, q.index, q.id), q.answer)
            << "port " << q.port << " device " << q.device << " index " << q.index << " id " << q.id;
}

TEST(CoreInputState, JoypadBitsAnswerOneByOne)
{
    CoreInput in;
    // A raw mask goes into slot 5 unchanged, including bits above the nine pad controls.
    in.addRawPad(5, 0xA5C3);
    for (unsigned id = 0; id < 16; id++)
        EXPECT_EQ(in.state(5, RETRO_DEVICE_JOYPAD, 0, id), (0xA5C3 >> id) & 1) << id;
    EXPECT_EQ(in.state(5, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK), (int16_t)0xA5C3);
    // Writing slot 5 leaves its neighbour at 0.
    EXPECT_EQ(in.state(4, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK), 0);
}

TEST(CoreInputState, AnEmptyFrameAnswersZeroSaveTheGunsOffScreen)
{
    const CoreInput in;
    // 8 device types, 9 ports, 3 indexes and 520 ids make 112,320 queries. Only the light-gun
    // off-screen id on ports 0 and 1 answers 1.
    for (unsigned device = 0; device < 8; device++)
        for (unsigned port = 0; port < 9; port++)
            for (unsigned index = 0; index < 3; index++)
                for (unsigned id = 0; id < 520; id++) {
                    const bool offscreen = device == RETRO_DEVICE_LIGHTGUN && port < 2 &&
                                           id == RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN;
                    // ASSERT stops at the first mismatch instead of reporting a flood of failures
                    // from the nested loops.
                    ASSERT_EQ(in.state(port, device, index, id), offscreen ? 1 : 0)
                        << "port " << port << " device " << device << " index " << index << " id " << id;
                }
}

TEST(CoreInputWriters, KeypadControlsPressPortKeysNotPadBits)
{
    CoreInput slot1;
    // A keypad control on slot 1 presses port 2's key for that control, read at index 3 of its
    // row.
    slot1.addControls(1, cx::ctlBit(Ctl::K3));
    EXPECT_EQ(slot1.keyboard[101], 1) << "k3 of port 2 is E";
    // No pad bit is set in any slot, and the count below shows exactly one key down.
    for (uint32_t mask : slot1.joypad)
        EXPECT_EQ(mask, 0u);
    int keysDown = 0;
    for (uint8_t k : slot1.keyboard)
        keysDown += k;
    EXPECT_EQ(keysDown, 1);

    CoreInput slot2;
    // Slots above 1 have no keypad, so addControls drops the control entirely.
    slot2.addControls(2, cx::ctlBit(Ctl::K3));
    EXPECT_TRUE(inputtest::coreInputSame(slot2, CoreInput())) << "a Team Tap socket has no keypad";

    CoreInput tap;
    // In a Team Tap socket, K3 maps to tap id 12 and sets that bit; no keyboard key is pressed for
    // either port.
    tap.addTapControls(2, cx::ctlBit(Ctl::K3));
    EXPECT_EQ(tap.joypad[2], 1u << 12) << "k3 is L2 of a Team Tap socket";
    EXPECT_EQ(tap.keyboard[101], 0);
    EXPECT_EQ(tap.keyboard[51], 0);

    for (unsigned port = 0; port < 2; port++) {
        CoreInput all;
        // Every control on a port sets the nine pad bits (0x1FF) and presses only that port's
        // twelve keys.
        all.addControls(port, coreInputAllControls());
        EXPECT_EQ(all.joypad[port], 0x1FFu) << "the nine pad controls";
        for (unsigned key : kCoreInputKeypadKeys[port])
            EXPECT_EQ(all.keyboard[key], 1) << key;
        for (unsigned key : kCoreInputKeypadKeys[1 - port])
            EXPECT_EQ(all.keyboard[key], 0) << key;
    }
}

TEST(CoreInputWriters, ControlsOutsideTheirRangeAndSlotsAboveSevenAreIgnored)
{
    CoreInput in;
    // addControls ignores controls from 21 up, past the keypad range.
    in.addControls(0, coreInputAllControls() & ~((cx::ControlSet(1) << 21) - 1));
    // addTapControls ignores controls from 16 up, past k6.
    in.addTapControls(0, coreInputAllControls() & ~((cx::ControlSet(1) << 16) - 1));
    // Slot 8 is outside the eight slots, so none of the writers touch anything.
    in.addControls(8, coreInputAllControls());
    in.addTapControls(8, coreInputAllControls());
    in.addRawPad(8, 0xFFFF);
    in.addControls(~0u, coreInputAllControls());
    EXPECT_TRUE(inputtest::coreInputSame(in, CoreInput()));

    CoreInput tap;
    tap.addTapControls(7, coreInputAllControls());
    // In a tap socket, all sixteen ids come from the nine pad controls plus k0..k6.
    EXPECT_EQ(tap.joypad[7], 0xFFFFu) << "pad controls and k0..k6";
    // K7, K9 and Star fall outside the tap range, leaving only A's 0x100; the keyboard stays
    // untouched.
    tap.addTapControls(6, coreInputSet({Ctl::K7, Ctl::K9, Ctl::Star, Ctl::A}));
    EXPECT_EQ(tap.joypad[6], 0x100u);
    int keysDown = 0;
    for (uint8_t k : tap.keyboard)
        keysDown += k;
    EXPECT_EQ(keysDown, 0);
}

TEST(CoreInputWriters, MasksAreOredAcrossWriters)
{
    CoreInput in;
    in.addControls(0, coreInputSet({Ctl::Up}));
    // addRawPad ORs into the same mask as addControls rather than replacing it.
    in.addRawPad(0, 1u << RETRO_DEVICE_ID_JOYPAD_R3);
    in.addControls(0, coreInputSet({Ctl::B}));
    // 0x10 | 0x8000 | 0x1 = 0x8011 once all three writers have run.
    EXPECT_EQ(in.joypad[0], 0x10u | 0x8000u | 0x1u);
}

TEST(CoreInputWriters, RawKeysNeverPressTheKeypad)
{
    CoreInput in;
    // 48 is the first key of port 1's keypad row, so a raw key there is refused.
    in.addRawKey(48);
    EXPECT_EQ(in.keyboard[48], 0);
    for (const auto &port : kCoreInputKeypadKeys)
        for (unsigned key : port)
            in.addRawKey(key);
    // 512 and above are outside the keyboard array and are dropped.
    in.addRawKey(512);
    in.addRawKey(~0u);
    EXPECT_TRUE(inputtest::coreInputSame(in, CoreInput()));
    // Any other code in 0..511 is pressed, including both ends, 0 and 511.
    in.addRawKey(97);
    in.addRawKey(0);
    in.addRawKey(511);
    EXPECT_EQ(in.keyboard[97], 1);
    EXPECT_EQ(in.keyboard[0], 1);
    EXPECT_EQ(in.keyboard[511], 1);
}

TEST(CoreInputWriters, MouseMotionAddsUpAndSaturatesOnlyInTheAnswer)
{
    CoreInput in;
    // Motion accumulates as int32: 30000 + 10000 = 40000 on X, and buttons are ORed (1 | 2 = 3).
    in.addMouse(0, 30000, -30000, 1);
    in.addMouse(0, 10000, -10000, 2);
    // Port 2 does not exist; port 1 is checked untouched below.
    in.addMouse(2, 5, 5, 1);
    EXPECT_EQ(in.ports[0].mouseX, 40000);
    EXPECT_EQ(in.ports[0].mouseY, -40000);
    EXPECT_EQ(in.ports[0].mouseButtons, 3u);
    // Only the answer saturates: 40000 reads as 32767 and -40000 as -32768.
    EXPECT_EQ(in.state(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X), 32767);
    EXPECT_EQ(in.state(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_Y), -32768);
    EXPECT_TRUE(inputtest::portSame(in.ports[1], CoreInput().ports[1]));
    // The remainder is dropped when the motion is taken.
    in.clearMotion();
    EXPECT_EQ(in.state(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X), 0);
    EXPECT_EQ(in.ports[0].mouseButtons, 3u) << "buttons are no motion";

    // 32-bit wrap-around, no overflow trap.
    CoreInput wrap;
    // INT32_MAX + 1 wraps to INT32_MIN and INT32_MIN - 1 to INT32_MAX.
    wrap.addMouse(1, INT32_MAX, INT32_MIN, 0);
    wrap.addMouse(1, 1, -1, 0);
    EXPECT_EQ(wrap.ports[1].mouseX, INT32_MIN);
    EXPECT_EQ(wrap.ports[1].mouseY, INT32_MAX);
}

TEST(CoreInputWriters, CarryMotionAddsBothPorts)
{
    CoreInput a;
    a.addMouse(0, 3, 4, 0);
    a.addMouse(1, -5, 6, 0);
    CoreInput b;
    b.addMouse(0, 10, 20, 1);
    b.addMouse(1, 30, 40, 1);
    b.joypad[0] = 0x10;
    // Adds b's motion into a per port: 3 + 10 = 13, 4 + 20 = 24, -5 + 30 = 25 and 6 + 40 = 46.
    // Buttons and joypad masks are not carried.
    a.carryMotion(b);
    EXPECT_EQ(a.ports[0].mouseX, 13);
    EXPECT_EQ(a.ports[0].mouseY, 24);
    EXPECT_EQ(a.ports[1].mouseX, 25);
    EXPECT_EQ(a.ports[1].mouseY, 46);
    EXPECT_EQ(a.ports[0].mouseButtons, 0u) << "only motion is carried";
    EXPECT_EQ(a.joypad[0], 0u);
}

TEST(CoreInputWriters, AnalogValuesSaturateAndClamp)
{
    CoreInput in;
    const struct {
        unsigned stick, axis;
        int value;
        int16_t stored;
    } sticks[] = {{0, 0, 40000, 32767}, {0, 1, -40000, -32768}, {1, 0, -32768, -32768}, {1, 1, 123, 123}};
    for (const auto &s : sticks) {
        in.setAnalog(1, s.stick, s.axis, s.value);
        EXPECT_EQ(in.ports[1].analog[s.stick][s.axis], s.stored);
        EXPECT_EQ(in.state(1, RETRO_DEVICE_ANALOG, s.stick, s.axis), s.stored);
    }
    // A copy to show that the out-of-range writes below change nothing.
    const CoreInput before = in;
    // Ignored: port 2, stick 2, axis 2, analog button 16, and an analog button on port 2.
    in.setAnalog(2, 0, 0, 5);
    in.setAnalog(0, 2, 0, 5);
    in.setAnalog(0, 0, 2, 5);
    in.setAnalogButton(0, 16, 5);
    in.setAnalogButton(2, 0, 5);
    EXPECT_TRUE(inputtest::coreInputSame(in, before));

    const struct {
        int value;
        int16_t stored;
    } pressures[] = {{-5, 0}, {0, 0}, {16000, 16000}, {32767, 32767}, {40000, 32767}, {INT32_MIN, 0}};
    for (const auto &p : pressures) {
        in.setAnalogButton(0, RETRO_DEVICE_ID_JOYPAD_R2, p.value);
        EXPECT_EQ(in.state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_R2),
                  p.stored)
            << p.value;
    }
}

TEST(CoreInputWriters, TheGunIsClampedAndReplaced)
{
    CoreInput in;
    // The gun clamps symmetrically to ±32767: -40000 becomes -32767, not -32768.
    in.setGun(0, -40000, 40000, false, 0x3);
    EXPECT_EQ(in.ports[0].gunX, -32767);
    EXPECT_EQ(in.ports[0].gunY, 32767);
    EXPECT_EQ(in.state(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X), -32767);
    EXPECT_EQ(in.state(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN), 0);
    // A second setGun replaces position, flag and buttons outright.
    in.setGun(0, 12, -34, true, 0x8);
    EXPECT_EQ(in.ports[0].gunX, 12);
    EXPECT_EQ(in.ports[0].gunY, -34);
    EXPECT_EQ(in.ports[0].gunButtons, 0x8u) << "buttons are replaced, not ORed";
    EXPECT_EQ(in.state(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN), 1);
    // Port 2 is ignored. Port 1 is set on-screen with the trigger held, then cleared by
    // beginFrame.
    in.setGun(2, 1, 1, false, 1);
    in.setGun(1, 0, 0, false, 1);
    // beginFrame puts both guns back off-screen and clears their buttons.
    in.beginFrame();
    EXPECT_EQ(in.state(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN), 1);
    EXPECT_EQ(in.state(1, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN), 1);
    EXPECT_EQ(in.state(1, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_TRIGGER), 0);
}

TEST(InputManagerCore, StateAnswersFromTheManagersFrame)
{
    cx::InputManager manager;
    // Slot 1 is port 2: C is RetroPad id 1 and K9 presses port 2's row key, both read back below.
    manager.coreInput.addControls(1, coreInputSet({Ctl::C, Ctl::K9}));
    EXPECT_EQ(manager.state(1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y), 1);
    // Keyboard answers come from port 0 only, whichever pad port pressed the key.
    EXPECT_EQ(manager.state(0, RETRO_DEVICE_KEYBOARD, 0, RETROK_o), 1);
    EXPECT_EQ(manager.state(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN), 1);
    // Port 9 is past every slot and answers 0.
    EXPECT_EQ(manager.state(9, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK), 0);
}

TEST(InputManagerCore, TheAgentPlaysPlayerOneBesideTheUser)
{
    cx::InputManager manager;
    manager.coreInput.addControls(0, coreInputSet({Ctl::Up}));
    const CoreInput before = manager.coreInput;
    // An empty set must leave the user's frame exactly as it was.
    manager.addAgentControls(0);
    EXPECT_TRUE(inputtest::coreInputSame(manager.coreInput, before)) << "an empty set leaves Player 1 alone";

    manager.addAgentControls(coreInputSet({Ctl::A, Ctl::K1}));
    // The agent's A (0x100) is ORed onto the user's Up (0x10) in slot 0, giving 0x110. K1 presses
    // port 1's row key.
    EXPECT_EQ(manager.coreInput.joypad[0], 0x110u);
    EXPECT_EQ(manager.coreInput.keyboard[RETROK_1], 1);
    // The agent writes to slot 0 only.
    for (unsigned slot = 1; slot < CoreInput::kSlots; slot++)
        EXPECT_EQ(manager.coreInput.joypad[slot], 0u) << slot;

    // A new poll starts a new frame: the agent's controls do not linger.
    manager.poll(true, 1);
    EXPECT_TRUE(inputtest::coreInputSame(manager.coreInput, CoreInput()));
}
