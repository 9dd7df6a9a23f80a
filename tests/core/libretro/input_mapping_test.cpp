// Host input into the joypad records: fixed layouts, keyboard keypads,
// remapping with stick thresholds, Team Tap sockets, device feeds and
// liveness, seen through the scripted front-end.
#include "tests/support/libretro_fixture.h"

#include "chips/shadowfb.h"
#include "ports/joystick.h"

using namespace libretrotest;

namespace {

// Each test starts with both ports' liveness flags cleared and the default mapping. TearDown puts
// the mapping back and returns both ports to device 0 with no tap. These are globals, so a device
// or remap left by one test would otherwise change the next.
class InputMappingTest : public LibretroTest
{
protected:
    void SetUp() override
    {
        LibretroTest::SetUp();
        // A port that has gone live keeps its pad released. Clearing both flags here stops a mouse
        // or analog device made live in an earlier test from hiding this test's pad presses.
        inputdev_live[0] = inputdev_live[1] = 0;
        // Restores the mapping state that tests edit, such as the remap table, before any input is
        // read.
        input_reset_mapping();
    }
    void TearDown() override
    {
        input_reset_mapping();
        // The arguments are port, device type and tap flag. Device 0 with no tap puts the port
        // back on the plain joypad, undoing tests that plug in a mouse, gun, analog device or Team
        // Tap.
        apply_port_device(0, 0, 0);
        apply_port_device(1, 0, 0);
        LibretroTest::TearDown();
    }

    // The pressed buttons of a socket, as a bit mask over indices 0-20.
    static uint32_t Pressed(int port, int socket)
    {
        // Each port's record holds JOY_SOCKET_BYTES bytes per socket, one per button, non-zero
        // when pressed. Socket s starts s * JOY_SOCKET_BYTES bytes in, so socket 1 of port 2
        // begins JOY_SOCKET_BYTES bytes into joypad1Buttons.
        const uint8_t *s = (port == 0 ? joypad0Buttons : joypad1Buttons) + JOY_SOCKET_BYTES * socket;
        uint32_t m = 0;
        for (int i = 0; i < JOY_SOCKET_BYTES; i++)
            if (s[i])
                m |= 1u << i;
        return m;
    }
};

// One RetroPad id and the button it presses in the standard layout and in the six-button layout.
struct LayoutCase
{
    unsigned id;  // RetroPad id
    int standard, six;
};

// The two layouts differ only for X, L, R, L2 and R2, which press number buttons. For example, X
// gives JOY_0 in the standard layout and JOY_9 with six buttons.
const LayoutCase kLayout[] = {
    {RETRO_DEVICE_ID_JOYPAD_UP, JOY_UP, JOY_UP},         {RETRO_DEVICE_ID_JOYPAD_DOWN, JOY_DOWN, JOY_DOWN},
    {RETRO_DEVICE_ID_JOYPAD_LEFT, JOY_LEFT, JOY_LEFT},   {RETRO_DEVICE_ID_JOYPAD_RIGHT, JOY_RIGHT, JOY_RIGHT},
    {RETRO_DEVICE_ID_JOYPAD_A, JOY_A, JOY_A},            {RETRO_DEVICE_ID_JOYPAD_B, JOY_B, JOY_B},
    {RETRO_DEVICE_ID_JOYPAD_Y, JOY_C, JOY_C},            {RETRO_DEVICE_ID_JOYPAD_START, JOY_OPTION, JOY_OPTION},
    {RETRO_DEVICE_ID_JOYPAD_SELECT, JOY_PAUSE, JOY_PAUSE}, {RETRO_DEVICE_ID_JOYPAD_X, JOY_0, JOY_9},
    {RETRO_DEVICE_ID_JOYPAD_L, JOY_1, JOY_4},            {RETRO_DEVICE_ID_JOYPAD_R, JOY_2, JOY_6},
    {RETRO_DEVICE_ID_JOYPAD_L2, JOY_3, JOY_8},           {RETRO_DEVICE_ID_JOYPAD_R2, JOY_4, JOY_7},
    {RETRO_DEVICE_ID_JOYPAD_L3, JOY_5, JOY_5},           {RETRO_DEVICE_ID_JOYPAD_R3, JOY_6, JOY_6},
};

TEST_F(InputMappingTest, FixedLayoutsOnBothPorts)
{
    Start();
    for (int port = 0; port < 2; port++)
        for (int six = 0; six < 2; six++)
            for (const LayoutCase &c : kLayout) {
                // pro_controller selects the six-button layout per port. It is cleared again at
                // the end of each case so the next port starts on the standard layout.
                pro_controller[port] = (uint8_t)six;
                fe.SetJoypad((unsigned)port, (uint16_t)(1u << c.id));
                // The other port is held idle. The check below then proves that a press never
                // leaks into its records.
                fe.SetJoypad((unsigned)(1 - port), 0);
                update_input();
                EXPECT_EQ(Pressed(port, 0), 1u << (six ? c.six : c.standard))
                    << "port " << port + 1 << " id " << c.id << (six ? " six-button" : "");
                EXPECT_EQ(Pressed(1 - port, 0), 0u);
                pro_controller[port] = 0;
            }
}

TEST_F(InputMappingTest, ButtonByButtonGivesTheSameRecords)
{
    // Refusing bitmasks makes the core read each button with its own state call. The records must
    // come out the same as on the bitmask path.
    fe.Refuse(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS);
    Start();
    fe.SetJoypad(0, (1u << RETRO_DEVICE_ID_JOYPAD_START) | (1u << RETRO_DEVICE_ID_JOYPAD_SELECT));
    update_input();
    EXPECT_EQ(Pressed(0, 0), (1u << JOY_OPTION) | (1u << JOY_PAUSE));
}

TEST_F(InputMappingTest, KeyboardKeypadsAfterTheFirstKeyEvent)
{
    Start();
    ASSERT_EQ(kb_callback_registered, 1);
    fe.SetKey(RETROK_1, true);
    fe.SetKey(RETROK_p, true);
    fe.SetKey(RETROK_RIGHTBRACKET, true);
    // The keys are held, but no key event has come through the keyboard callback yet. The keypads
    // stay off until one does.
    update_input();
    EXPECT_EQ(Pressed(0, 0), 0u) << "no key event yet";
    fe.SendKey(true, RETROK_1);
    update_input();
    EXPECT_EQ(Pressed(0, 0), 1u << JOY_1);
    // p is port 2's 0 and ] is port 2's #, while 1 on the number row is port 1's 1.
    EXPECT_EQ(Pressed(1, 0), (1u << JOY_0) | (1u << JOY_HASH));
    // Every key of both ports.
    const unsigned keys[2][12] = {{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-', '='},
                                  {'p', 'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', '[', ']'}};
    // Port 1 uses the number row, with - for star and = for hash. Port 2 uses p to o for 0 to 9,
    // with [ for star and ] for hash.
    const int buttons[12] = {JOY_0, JOY_1, JOY_2, JOY_3, JOY_4, JOY_5, JOY_6, JOY_7, JOY_8, JOY_9, JOY_STAR, JOY_HASH};
    for (int port = 0; port < 2; port++)
        for (int k = 0; k < 12; k++) {
            // The three keys from the first part are released so each pass has exactly one key
            // held.
            fe.SetKey(RETROK_1, false);
            fe.SetKey(RETROK_p, false);
            fe.SetKey(RETROK_RIGHTBRACKET, false);
            fe.SetKey(keys[port][k], true);
            update_input();
            EXPECT_EQ(Pressed(port, 0), 1u << buttons[k]) << (char)keys[port][k];
            EXPECT_EQ(Pressed(1 - port, 0), 0u) << (char)keys[port][k];
            fe.SetKey(keys[port][k], false);
        }
}

TEST_F(InputMappingTest, RemappedStickDirectionsUseAStrictThreshold)
{
    Start();
    // Turns on the remap table jag_retropad. Its entries replace the fixed layout.
    enable_alt_inputs = 1;
    // Entries from 16 on address stick directions.
    jag_retropad[0][16] = JOY_UP;     // left stick up
    jag_retropad[0][19] = JOY_RIGHT;  // left stick right
    jag_retropad[0][23] = JOY_B;      // right stick right
    struct
    {
        unsigned index, id;
        int16_t value;
        uint32_t pressed;
    } cases[] = {
        {0, RETRO_DEVICE_ID_ANALOG_Y, -20001, 1u << JOY_UP}, {0, RETRO_DEVICE_ID_ANALOG_Y, -20000, 0},
        {0, RETRO_DEVICE_ID_ANALOG_Y, 32767, 0},             {0, RETRO_DEVICE_ID_ANALOG_X, 20001, 1u << JOY_RIGHT},
        {0, RETRO_DEVICE_ID_ANALOG_X, 20000, 0},             {1, RETRO_DEVICE_ID_ANALOG_X, 20001, 1u << JOY_B},
    };
    for (const auto &c : cases) {
        fe.SetInput(0, RETRO_DEVICE_ANALOG, c.index, c.id, c.value);
        update_input();
        EXPECT_EQ(Pressed(0, 0), c.pressed) << c.index << "/" << c.id << " " << c.value;
        // The axis goes back to rest so the next case starts with only its own input.
        fe.SetInput(0, RETRO_DEVICE_ANALOG, c.index, c.id, 0);
    }
}

TEST_F(InputMappingTest, RemappedButtonsAndKeyboardNumbers)
{
    Start();
    enable_alt_inputs = 1;
    jag_retropad[1][RETRO_DEVICE_ID_JOYPAD_A] = JOY_PAUSE;
    jag_retropad[1][RETRO_DEVICE_ID_JOYPAD_B] = 40;  // out of range: ignored
    fe.SetJoypad(1, (1u << RETRO_DEVICE_ID_JOYPAD_A) | (1u << RETRO_DEVICE_ID_JOYPAD_B) |
                        (1u << RETRO_DEVICE_ID_JOYPAD_START));
    update_input();
    // With remapping on, only table entries count. A gives Pause, while B's out-of-range entry and
    // Start's empty entry press nothing.
    EXPECT_EQ(Pressed(1, 0), 1u << JOY_PAUSE) << "Start has no entry";

    // Number row on port 1, numeric keypad on port 2, even before a key event.
    fe.SetJoypad(1, 0);
    // Per port, 1 selects the number row and 2 the numeric keypad. Both work although this test
    // sends no key event.
    numpad_to_kb[0] = 1;
    numpad_to_kb[1] = 2;
    fe.SetKey(RETROK_7, true);
    fe.SetKey(RETROK_KP_MULTIPLY, true);
    update_input();
    EXPECT_EQ(Pressed(0, 0), 1u << JOY_7);
    // The keypad's multiply key gives port 2's #.
    EXPECT_EQ(Pressed(1, 0), 1u << JOY_HASH);
}

TEST_F(InputMappingTest, TeamTapSocketsComeFromTheirFrontEndPorts)
{
    Start();
    apply_port_device(0, 0, 1);
    apply_port_device(1, 0, 1);
    // Front-end ports 2 to 4 feed sockets 1 to 3 of port 1, and ports 5 to 7 feed sockets 1 to 3
    // of port 2.
    for (unsigned fp = 2; fp <= 7; fp++)
        fe.SetJoypad(fp, (uint16_t)(1u << RETRO_DEVICE_ID_JOYPAD_A));
    // The extra X on front-end port 7 must show up only on port 2, socket 3, as JOY_0. This proves
    // which front-end port lands in which socket.
    fe.SetJoypad(7, (1u << RETRO_DEVICE_ID_JOYPAD_A) | (1u << RETRO_DEVICE_ID_JOYPAD_X));
    update_input();
    for (int port = 0; port < 2; port++)
        for (int s = 1; s <= 3; s++)
            EXPECT_EQ(Pressed(port, s), (port == 1 && s == 3) ? (1u << JOY_A) | (1u << JOY_0) : 1u << JOY_A)
                << "port " << port + 1 << " socket " << s;
    // Without the taps the sockets stay empty.
    apply_port_device(0, 0, 0);
    apply_port_device(1, 0, 0);
    // Removing the taps must clear the sockets rather than leave the last presses in them.
    update_input();
    EXPECT_EQ(Pressed(0, 1) | Pressed(1, 3), 0u);
}

TEST_F(InputMappingTest, MissingCallbacksLeaveTheRecords)
{
    Start();
    // 0x11 marks every byte, so any write by update_input would show.
    memset(joypad0Buttons, 0x11, sizeof joypad0Buttons);
    input_poll_cb = nullptr;
    // With no poll callback, update_input leaves the records as they were.
    update_input();
    EXPECT_EQ(joypad0Buttons[0], 0x11);
    EXPECT_EQ(joypad0Buttons[83], 0x11);
    // Connect installs the callbacks again, so this time it is the state callback alone that is
    // missing.
    fe.Connect();
    input_state_cb = nullptr;
    update_input();
    EXPECT_EQ(joypad0Buttons[40], 0x11);
}

TEST_F(InputMappingTest, LightGunScaling)
{
    struct
    {
        int16_t sx, sy;
        int32_t x, y;
        int offscreen;
    } cases[] = {
        {32767, 0, 319, 120, 0}, {-32767, -32767, 0, 0, 0}, {0, 32767, 160, 239, 0}, {-1, 0, 159, 120, 0},
    };
    for (const auto &c : cases) {
        int32_t x, y;
        int off;
        LightgunScale(c.sx, c.sy, 320, 240, &x, &y, &off);
        EXPECT_EQ(x, c.x) << c.sx;
        EXPECT_EQ(y, c.y) << c.sy;
        EXPECT_EQ(off, c.offscreen) << c.sx;
    }
    int32_t x, y;
    int off;
    // A zero-width picture reports the shot as off screen.
    LightgunScale(100, 100, 0, 240, &x, &y, &off);
    EXPECT_EQ(off, 1);

    // Through the field's reading, on a doubled picture.
    Start();
    // The picture is doubled to 640x480, yet the gun coordinates below still come out in 320x240
    // units: 32767 gives 319.
    ShadowHiresSetN(2);
    game_width = 640;
    game_height = 480;
    // Device type 7 is the light gun on port 1.
    apply_port_device(0, 7, 0);
    fe.SetInput(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X, 32767);
    fe.SetInput(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_TRIGGER, 1);
    fe.SetInput(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_SELECT, 1);
    update_input();
    EXPECT_EQ(inputdev_ports[0].gunX, 319);
    EXPECT_EQ(inputdev_ports[0].gunY, 120);
    EXPECT_EQ(inputdev_ports[0].gunOffScreen, 0);
    // Trigger and select press B and Pause of the port's first socket.
    EXPECT_EQ(Pressed(0, 0), (1u << JOY_B) | (1u << JOY_PAUSE));
    fe.SetInput(0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN, 1);
    update_input();
    EXPECT_EQ(inputdev_ports[0].gunOffScreen, 1);
    // The hires multiplier is global, so it goes back to 1 for later tests.
    ShadowHiresSetN(1);
}

TEST_F(InputMappingTest, MouseTakesOverThePortOnceItMoves)
{
    Start();
    // Device type 1 is a mouse on port 2.
    apply_port_device(1, 1, 0);
    fe.SetJoypad(1, (uint16_t)(1u << RETRO_DEVICE_ID_JOYPAD_UP));
    update_input();
    EXPECT_EQ(Pressed(1, 0), 1u << JOY_UP) << "a mouse that never moved leaves the pad";
    EXPECT_EQ(inputdev_ports[1].quadX.steps, 0);
    fe.SetInput(1, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X, 5);
    fe.SetInput(1, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_RIGHT, 1);
    update_input();
    EXPECT_EQ(Pressed(1, 0), 0u);
    // With no movement, the pad still drives the port. The first move of 5 counts makes the mouse
    // live and releases the pad.
    EXPECT_EQ(inputdev_ports[1].quadX.steps, 5) << "5 counts at the default sensitivity";
    EXPECT_EQ(inputdev_ports[1].buttonLeft, 0);
    EXPECT_EQ(inputdev_ports[1].buttonRight, 1);
    fe.SetInput(1, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X, 0);
    // Once live, the mouse keeps the port even when it stops. The log line appears only once.
    update_input();
    EXPECT_EQ(Pressed(1, 0), 0u);
    EXPECT_EQ(fe.CountLogs("[input] port 2: mouse is live, RetroPad released\n"), 1u);
    EXPECT_EQ(inputdev_live[1], 1);
    apply_port_device(1, 0, 0);
    EXPECT_EQ(inputdev_live[1], 0) << "a new device starts over";
}

TEST_F(InputMappingTest, AnalogControllersAreFedOnlyOnceLive)
{
    Start();
    // The stick at 20000 alone does not make the driving controller live, so the pad's A still
    // reaches the record.
    apply_port_device(0, 6, 0);  // driving controller
    fe.SetJoypad(0, (uint16_t)(1u << RETRO_DEVICE_ID_JOYPAD_A));
    fe.SetInput(0, RETRO_DEVICE_ANALOG, 0, RETRO_DEVICE_ID_ANALOG_X, 20000);
    update_input();
    EXPECT_EQ(inputdev_ports[0].fed, 0);
    EXPECT_EQ(Pressed(0, 0), 1u << JOY_A);
    // The triggers stand in for Y.
    fe.SetInput(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_R2, 30000);
    update_input();
    // 20000 / 258 = 77 right of centre; -30000 / 258 = -116 shows inverted.
    EXPECT_EQ(inputdev_ports[0].fed, 1);
    EXPECT_EQ(inputdev_ports[0].axisX, 128 + 77);
    EXPECT_EQ(inputdev_ports[0].axisY, 128 + 116);
    // A reaches the device's own button word once it is live. The pad record goes empty.
    EXPECT_EQ(inputdev_ports[0].buttons, 1u);
    EXPECT_EQ(Pressed(0, 0), 0u);
    EXPECT_EQ(fe.CountLogs("[input] port 1: analog controller is live, RetroPad released\n"), 1u);

    // 6D: a digital-only shoulder button counts as full travel.
    apply_port_device(0, 9, 0);
    fe.SetInput(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_R2, 0);
    fe.SetJoypad(0, (1u << RETRO_DEVICE_ID_JOYPAD_R) | (1u << RETRO_DEVICE_ID_JOYPAD_START));
    update_input();
    // Axis 4 (R - L) at full travel is 127; axis 0 is shown inverted.
    EXPECT_EQ(inputdev_ports[0].fed, 1);
    EXPECT_EQ(inputdev_ports[0].axes6D[4], 128 + 127);
    // The left stick is still at 20000, so axis 0 shows 77 inverted.
    EXPECT_EQ(inputdev_ports[0].axes6D[0], 128 - 77);
    EXPECT_EQ(inputdev_ports[0].buttons, 1u << 10);
}

}  // namespace
