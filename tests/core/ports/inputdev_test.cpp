// Alternative port devices as the game sees them through JOYSTICK, JOYBUTS
// and the paddle ADC: port restrictions, clocking of the quadrature devices,
// bank switching, the overlays, the light gun and the state block.
#include "ports/inputdev.h"

#include "ports/joystick.h"
#include "tests/support/libretro_fixture.h"
#include "ports/paddle.h"
#include "machine/settings.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

class InputDevTest : public ::testing::Test
{
protected:
    // Each test starts with NTSC settings and no Team Tap. Both subsystems are shut down before
    // they are initialised again, so no device or paddle state carries over from the previous
    // test.
    void SetUp() override
    {
        cxs = CoreSettings{};
        cxs.ntsc = 1;
        InputDevShutdown();
        PaddleShutdown();
        JoystickSetTeamTap(0, 0);
        JoystickSetTeamTap(1, 0);
        JoystickInit();
        InputDevInit();
        PaddleInit();
    }
    void TearDown() override
    {
        InputDevShutdown();
        PaddleShutdown();
    }

    // Selects a row of each port's first socket (0xFF: no row on that port).
    static void Select(uint32_t row1, uint32_t row2)
    {
        static const uint8_t kLow[4] = {0xE, 0xD, 0xB, 0x7};   // port 1 rows 0-3
        static const uint8_t kHigh[4] = {0x7, 0xB, 0xD, 0xE};  // port 2 rows 0-3
        // A row above 3, such as 0xFF, writes nibble 0. Without a Team Tap that names socket 1,
        // which is not selected, so that port shows no row. Bit 15 enables the ports.
        const uint8_t lo = row1 <= 3 ? kLow[row1] : 0x0, hi = row2 <= 3 ? kHigh[row2] : 0x0;
        JoystickWriteWord(0, (uint16_t)(0x8000 | (hi << 4) | lo));
    }
    // Offset 0 reads JOYSTICK and offset 2 reads JOYBUTS, through the game's read path.
    static uint16_t Stick() { return JoystickReadWord(0); }
    static uint16_t Buttons() { return JoystickReadWord(2); }
};

struct TypeCase
{
    // effective is the type the port actually ends up holding after the request.
    uint32_t port, requested, effective;
};

// Each type is accepted only on the ports listed for it, and a rejected request leaves the port at
// 0, which counts as nothing attached. The paddle ADC reports fitted only while a paddle is
// accepted.
TEST_F(InputDevTest, PortsHoldOnlyTheDevicesTheyAreWiredFor)
{
    const TypeCase kCases[] = {
        {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 1, 1}, {1, 3, 3}, {0, 7, 7}, {1, 7, 0},
        {0, 4, 4}, {1, 9, 9}, {0, 8, 8}, {1, 10, 0}, {0, 0xFFFFFFFF, 0},
    };
    for (const TypeCase &c : kCases) {
        InputDevSetType(c.port, c.requested);
        EXPECT_EQ(InputDevGetType(c.port), c.effective) << c.port << "/" << c.requested;
        EXPECT_EQ(InputDevAnyAttached(), c.effective != 0) << c.port << "/" << c.requested;
        EXPECT_EQ(PaddleFitted(), c.effective == INPUTDEV_PADDLE) << c.port << "/" << c.requested;
        // Clearing the port after each case keeps one case's device from affecting the next check
        // of InputDevAnyAttached.
        InputDevSetType(c.port, 0);
    }
    // Index 2 is not a port: the request is ignored.
    InputDevSetType(2, 4);
    EXPECT_EQ(InputDevGetType(2), 0u);
    EXPECT_EQ(InputDevAnyAttached(), 0);
}

TEST_F(InputDevTest, ReselectingKeepsTheDeviceState)
{
    InputDevSetType(0, INPUTDEV_ROTARY);
    InputDevFeed(0, -3, 0, 0);
    // With scale 256 each unit of movement is one step, and the rotary's feed is negated, so -3
    // leaves +3 pending.
    ASSERT_EQ(inputdev_ports[0].quadX.steps, 3);
    InputDevSetType(0, INPUTDEV_ROTARY);
    EXPECT_EQ(inputdev_ports[0].quadX.steps, 3);

    InputDevSetType(1, INPUTDEV_ANALOG);
    InputDevFeedAnalog(1, 0, 0, 0);
    // Writing row 3 and then row 0 flips the analog device to bank 1.
    Select(0xFF, 3);
    Select(0xFF, 0);
    ASSERT_EQ(inputdev_ports[1].bank, 1);
    InputDevSetType(1, INPUTDEV_ANALOG);
    EXPECT_EQ(inputdev_ports[1].bank, 1);
    EXPECT_EQ(inputdev_ports[1].fed, 1);
    // A different type clears the bank and the fed flag.
    InputDevSetType(1, INPUTDEV_DRIVING);  // another device starts over
    EXPECT_EQ(inputdev_ports[1].bank, 0);
    EXPECT_EQ(inputdev_ports[1].fed, 0);
}

// Port 1 bits 8-11 are Up, Down, Left, Right of row 0; the rotary drives
// Left with line A and Right with line B (low = pressed).
TEST_F(InputDevTest, RotaryStepsOncePerWriteThenReadOfRowZero)
{
    InputDevSetType(0, INPUTDEV_ROTARY);
    InputDevFeed(0, -3, 0, 0);  // fed negated: three steps forward
    const uint16_t kLeft = 1u << 10, kRight = 1u << 11;
    // The rotary steps only on a game read of row 0 that follows a write selecting row 0. A second
    // read without a new write, or a write of row 1, does not step it.
    struct Cycle
    {
        bool write;
        uint32_t row;
        uint8_t phase;
    } kCycles[] = {
        {true, 0, 3},    // step
        {false, 0, 3},   // no write since: no step
        {true, 1, 3},    // row 1 does not step
        {true, 0, 0},    // step
        {true, 0, 1},    // step
        {true, 0, 1},    // nothing pending
    };
    for (const Cycle &c : kCycles) {
        if (c.write)
            Select(c.row, 0xFF);
        const uint16_t v = Stick();
        EXPECT_EQ(inputdev_ports[0].quadX.phase, c.phase);
        if (c.row != 0)
            continue;
        // These are the expected A/B levels for the phase, from the Gray table: A is high in
        // phases 1 and 2, and B in phases 2 and 3. High lines read as set bits.
        const uint8_t a = c.phase == 1 || c.phase == 2, b = c.phase >= 2;
        EXPECT_EQ((v & kLeft) != 0, a == 1) << (int)c.phase;
        EXPECT_EQ((v & kRight) != 0, b == 1) << (int)c.phase;
    }
    // The three steps fed are all spent by the three stepping cycles.
    EXPECT_EQ(inputdev_ports[0].quadX.steps, 0);
}

// The debugger's read of JOYSTICK shows the levels without stepping the
// device or counting as a game's read.
TEST_F(InputDevTest, DebuggerReadsDoNotStepTheRotary)
{
    InputDevSetType(0, INPUTDEV_ROTARY);
    InputDevFeed(0, -3, 0, 0);
    Select(0, 0xFF);
    // joystickReads counts game reads, so it shows that peeks are not counted.
    const uint32_t reads = joystickReads;
    const uint8_t phase = inputdev_ports[0].quadX.phase;
    for (int i = 0; i < 3; i++)
        JoystickPeekWord(0);
    EXPECT_EQ(inputdev_ports[0].quadX.phase, phase);
    EXPECT_EQ(inputdev_ports[0].quadX.steps, 3);
    EXPECT_EQ(joystickReads, reads);
    EXPECT_EQ(JoystickPeekWord(2), Buttons());
    // The earlier write of row 0 is still unused, so this read spends one of the three steps.
    Stick();
    EXPECT_EQ(inputdev_ports[0].quadX.steps, 2) << "the game's read steps it";
    EXPECT_EQ(joystickReads, reads + 1);
}

TEST_F(InputDevTest, RotaryIdentifiesItselfWhenTheDiodeIsFitted)
{
    InputDevSetType(0, INPUTDEV_ROTARY);
    InputDevSetType(1, INPUTDEV_ROTARY);
    // Without the diode, selecting port 1 row 3 and port 2 row 2 leaves JOYBUTS bits 0 and 2 high.
    // With the diode they read low on these rows, but not on the swapped rows at 346.
    Select(3, 2);
    EXPECT_EQ(Buttons() & 0x5, 0x5) << "no diode: reads as a joypad";
    InputDevSetRotaryID(0, 1);
    InputDevSetRotaryID(1, 1);
    Select(3, 2);
    EXPECT_EQ(Buttons() & 0x5, 0);
    Select(2, 3);
    EXPECT_EQ(Buttons() & 0x5, 0x5);
}

// Mouse lines of the ST mouse on port 2: XA bit 13, XB 12, YA 14, YB 15.
TEST_F(InputDevTest, MouseLinesAndButtonsOnPortTwo)
{
    InputDevSetType(1, INPUTDEV_MOUSE_ST);
    InputDevFeed(1, 1, -1, 1);
    // Selecting row 0 on port 2 lets the following read step both quadrature axes once.
    Select(0xFF, 0);
    const uint16_t v = Stick();
    // X forward to phase 3 (A 0, B 1); Y back to phase 1 (A 1, B 0).
    EXPECT_EQ(v & 0xF000, (1u << 12) | (1u << 14));
    EXPECT_EQ(Buttons() & 0xC, 0x4) << "left button pulls bit 3";
    InputDevFeed(1, 0, 0, 2);
    EXPECT_EQ(Buttons() & 0xC, 0x8) << "right button pulls bit 2";

    // The Amiga adapter swaps YA and YB.
    InputDevSetType(1, INPUTDEV_MOUSE_AMIGA_ADAPTER);
    InputDevFeed(1, 0, -1, 0);
    Select(0xFF, 0);
    EXPECT_EQ(Stick() & 0xF000, (1u << 12) | (1u << 13) | (1u << 15));
}

TEST_F(InputDevTest, AnalogButtonsAppearOnlyAfterTheFirstFeed)
{
    InputDevSetType(0, INPUTDEV_ANALOG);
    for (uint32_t row : {0u, 2u}) {
        Select(row, 0xFF);
        EXPECT_EQ(Buttons() & 0x3, 0x3) << "row " << row << " before any feed";
    }
    // The fed flag is what makes the id bit and the buttons appear; before it, rows 0 and 2 leave
    // both bits high.
    InputDevFeedAnalog(0, 0, 0, 0x2);  // button on row 1
    Select(0, 0xFF);
    EXPECT_EQ(Buttons() & 0x3, 0x2) << "row 0 in bank 0 pulls the id bit";
    Select(2, 0xFF);
    EXPECT_EQ(Buttons() & 0x3, 0x2);
    Select(1, 0xFF);
    EXPECT_EQ(Buttons() & 0x3, 0x1) << "row 1 shows button bit 1";
}

TEST_F(InputDevTest, AnalogAxesShowAsNibblesPerRow)
{
    InputDevSetType(0, INPUTDEV_ANALOG);
    // Each axis is divided by 258 and then centred on $80, with Y inverted. Rows 0 to 3 show the
    // low and high nibbles of X, then the low and high nibbles of Y: 5, B, F, 5.
    InputDevFeedAnalog(0, 258 * 0x35, 258 * 0x21, 0xA0);  // X = $B5, Y = $80 - $21 = $5F
    ASSERT_EQ(inputdev_ports[0].axisX, 0xB5);
    ASSERT_EQ(inputdev_ports[0].axisY, 0x5F);
    const uint8_t kNibbles[4] = {0x5, 0xB, 0xF, 0x5};
    for (uint32_t row = 0; row < 4; row++) {
        Select(row, 0xFF);
        EXPECT_EQ((Stick() >> 8) & 0xF, kNibbles[row]) << row;
    }
    // Bank 1: row 0 shows button bits 4-7 as pulled lines.
    Select(3, 0xFF);
    Select(0, 0xFF);
    ASSERT_EQ(inputdev_ports[0].bank, 1);
    EXPECT_EQ((Stick() >> 8) & 0xF, 0x5) << "buttons $A0 pull lines 1 and 3";
}

// Only a row 3 write followed by a row 0 write flips the bank. The driving device has two banks
// (1, 0, 1) and the 6D has three (1, 2, 0).
TEST_F(InputDevTest, BanksFlipOnRowThreeThenRowZero)
{
    InputDevSetType(0, INPUTDEV_DRIVING);
    InputDevSetType(1, INPUTDEV_6D);
    InputDevFeedAnalog(0, 0, 0, 0);
    const int32_t axes[6] = {};
    InputDevFeed6D(1, axes, 0);
    const uint8_t kAnalog[] = {1, 0, 1}, k6D[] = {1, 2, 0};
    for (int i = 0; i < 3; i++) {
        Select(3, 3);
        Select(1, 1);  // not 3 -> 0: no flip
        Select(3, 3);
        Select(0, 0);
        EXPECT_EQ(inputdev_ports[0].bank, kAnalog[i]) << i;
        EXPECT_EQ(inputdev_ports[1].bank, k6D[i]) << i;
    }
    // A write with no row does not replace the last row, which stays 3, so the following row 0
    // still flips port 1 from bank 1 back to 0.
    Select(3, 3);
    Select(0xFF, 0xFF);
    Select(0, 0);
    EXPECT_EQ(inputdev_ports[0].bank, 0) << "no row in between keeps the last row";
}

TEST_F(InputDevTest, SixDShowsItsAxesByBank)
{
    InputDevSetType(0, INPUTDEV_6D);
    // Axis 0 is inverted: -(0x12) + 128 = $6E. Axis 3 is not: $80 + $31 = $B1.
    const int32_t axes[6] = {258 * 0x12, 0, 0, 258 * 0x31, 0, 0};
    // Button mask 0x800 is button bit 11, which shows on JOYBUTS bit 1 in bank 1 row 0.
    InputDevFeed6D(0, axes, 0x800);
    ASSERT_EQ(inputdev_ports[0].axes6D[0], 0x6E);
    ASSERT_EQ(inputdev_ports[0].axes6D[3], 0xB1);
    Select(0, 0xFF);
    EXPECT_EQ((Stick() >> 8) & 0xF, 0xE) << "bank 0 row 0: axis 0 low nibble";
    EXPECT_EQ(Buttons() & 0x2, 0x2);
    Select(3, 0xFF);
    EXPECT_EQ((Stick() >> 8) & 0xF, 0x6) << "bank 0 row 3: axis 0 high nibble";
    // Row 3 was the last row written, so this row 0 write flips to bank 1.
    Select(0, 0xFF);  // bank 1
    EXPECT_EQ((Stick() >> 8) & 0xF, 0x1) << "bank 1 row 0: axis 3 low nibble";
    EXPECT_EQ(Buttons() & 0x2, 0) << "button bit 11 on bank 1 row 0";
    Select(3, 0xFF);
    Select(0, 0xFF);  // bank 2
    EXPECT_EQ((Stick() >> 8) & 0xF, 0xB) << "bank 2 row 0: axis 3 high nibble";
    EXPECT_EQ(Buttons() & 0x2, 0) << "always pressed there";
}

TEST_F(InputDevTest, AxisValuesConvertTo127)
{
    const struct
    {
        int32_t in, out;
    } kCases[] = {{32767, 127}, {-32768, -127}, {40000, 127}, {-40000, -127}, {258, 1}, {-257, 0}, {0, 0}};
    for (const auto &c : kCases)
        EXPECT_EQ(InputDevAxisToDevice(c.in), c.out) << c.in;
}

// The mux value chooses the channel. With no paddle, the word read gives 0xFF, which is 0xFF at
// the odd byte and 0 at the even byte. Values are centred on 128, and a mux that names no channel
// reads 0 but is still stored.
TEST_F(InputDevTest, PaddleAdcSelectsPortAndAxis)
{
    EXPECT_EQ(PaddleReadWord(0xF17C00), 0xFF) << "no paddle fitted";
    EXPECT_EQ(PaddleReadByte(0xF17C01), 0xFF);
    EXPECT_EQ(PaddleReadByte(0xF17C00), 0);

    InputDevSetType(0, INPUTDEV_PADDLE);
    InputDevFeedPaddle(0, 258 * 20, 258 * -10);
    PaddleWriteWord(0xF17C00, 0x5);
    EXPECT_EQ(PaddleReadWord(0xF17C00), 128 - 10) << "port 1 Y, not inverted";
    PaddleWriteWord(0xF17C00, 0x4);
    EXPECT_EQ(PaddleReadWord(0xF17C00), 128 + 20);
    PaddleWriteWord(0xF17C00, 0x6);
    EXPECT_EQ(PaddleReadWord(0xF17C00), 0) << "port 2 holds no paddle";
    InputDevSetType(1, INPUTDEV_PADDLE);
    PaddleWriteByte(0xF17C01, 0x6);
    EXPECT_EQ(PaddleReadByte(0xF17C01), 0x80) << "port 2 X, centred when attached";
    PaddleWriteWord(0xF17C00, 0x9);
    EXPECT_EQ(PaddleReadWord(0xF17C00), 0) << "not an ADC channel";
    EXPECT_EQ(paddle_mux, 0x9);
}

TEST_F(InputDevTest, LightGunAimOnlyOnPortOneOnScreen)
{
    int32_t x = -1, y = -1;
    EXPECT_EQ(InputDevLightgunAim(&x, &y), 0);
    InputDevSetType(0, INPUTDEV_LIGHTGUN);
    EXPECT_EQ(InputDevLightgunAim(&x, &y), 0) << "off screen until fed";
    // The arguments are port, x, y, the off-screen flag and the buttons; button bit 0 is the
    // trigger.
    InputDevFeedLightgun(0, 100, 50, 0, 0x1);
    EXPECT_EQ(InputDevLightgunAim(&x, &y), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(InputDevLightgunAim(nullptr, nullptr), 1);
    EXPECT_NE(joypad0Buttons[JOY_B], 0) << "the trigger presses B";
    // With the off-screen flag set, no aim is reported even though the gun is still attached.
    InputDevFeedLightgun(0, 100, 50, 1, 0);
    EXPECT_EQ(InputDevLightgunAim(&x, &y), 0);
    // The trigger is released before the port changes to a device that is not a light gun.
    InputDevFeedLightgun(0, 100, 50, 0, 0);
    InputDevSetType(0, INPUTDEV_ROTARY);
    EXPECT_EQ(InputDevLightgunAim(&x, &y), 0);
}

TEST_F(InputDevTest, StateBlockRoundTripsAndClampsOnLoad)
{
    InputDevSetType(0, INPUTDEV_ANALOG);
    InputDevSetType(1, INPUTDEV_MOUSE_ST);
    InputDevFeedAnalog(0, 1000, -2000, 0x12);
    InputDevFeed(1, -700, 9, 3);
    inputdev_armed = 1;
    uint8_t block[INPUTDEV_STATE_SIZE];
    // The block is 65 bytes: both ports, then the armed flag.
    ASSERT_EQ(InputDevStateSave(block), 65u);
    const InputDevPort saved0 = inputdev_ports[0], saved1 = inputdev_ports[1];

    // The reset clears the ports, so the values compared below can only have come from the block.
    InputDevReset();
    ASSERT_EQ(InputDevStateLoad(block), 65u);
    EXPECT_EQ(inputdev_ports[0].axisX, saved0.axisX);
    EXPECT_EQ(inputdev_ports[0].axisY, saved0.axisY);
    EXPECT_EQ(inputdev_ports[0].buttons, saved0.buttons);
    EXPECT_EQ(inputdev_ports[1].quadX.steps, saved1.quadX.steps);
    EXPECT_EQ(inputdev_ports[1].quadY.fraction, saved1.quadY.fraction);
    EXPECT_EQ(inputdev_ports[1].buttonRight, 1);
    EXPECT_EQ(inputdev_armed, 1);

    // Hostile values: port 1 quadX at offset 0, port 2 bank at 53.
    PutLE32(block + 0, 1000);
    PutLE32(block + 4, (uint32_t)-1000);
    block[8] = 0xFE;
    block[41] = 2;  // analog has two banks
    block[42] = 9;
    block[53] = 5;
    ASSERT_EQ(InputDevStateLoad(block), 65u);
    EXPECT_EQ(inputdev_ports[0].quadX.steps, 64);
    EXPECT_EQ(inputdev_ports[0].quadX.fraction, -255);
    EXPECT_EQ(inputdev_ports[0].quadX.phase, 2);
    EXPECT_EQ(inputdev_ports[0].bank, 0);
    EXPECT_EQ(inputdev_ports[0].lastRow, 0xFF);
    EXPECT_EQ(inputdev_ports[1].bank, 0);
}

TEST_F(InputDevTest, PaddleBlockMasksTheMux)
{
    // Only the low nibble of the mux is kept: 0xF5 loads as 5 and saves as 5. The result byte
    // loads unchanged.
    const uint8_t block[2] = {0xF5, 0x42};
    EXPECT_EQ(PaddleStateLoad(block), 2u);
    EXPECT_EQ(paddle_mux, 5);
    EXPECT_EQ(paddle_result, 0x42);
    uint8_t out[2];
    EXPECT_EQ(PaddleStateSave(out), 2u);
    EXPECT_EQ(out[0], 5);
}

// Through the libretro layer: the log lines of device changes.
class PortDeviceLogTest : public libretrotest::LibretroTest
{
};

// apply_port_device takes port, type and a Team Tap flag. A type the port rejects leaves it on the
// joypad, which it already held, so nothing is logged. Repeating the same device does not log a
// second line.
TEST_F(PortDeviceLogTest, ChangesAreLoggedOnce)
{
    Start();
    apply_port_device(0, INPUTDEV_MOUSE_ST, 0);
    EXPECT_EQ(InputDevGetType(0), 0u);
    EXPECT_EQ(fe.CountLogs("[input] port 1: standard joypad\n"), 0u) << "the port held a joypad already";
    apply_port_device(1, INPUTDEV_LIGHTGUN, 0);
    EXPECT_EQ(fe.CountLogs("[input] port 2: standard joypad\n"), 0u);

    apply_port_device(0, INPUTDEV_ROTARY, 0);
    apply_port_device(0, INPUTDEV_ROTARY, 0);
    EXPECT_EQ(fe.CountLogs("[input] port 1: Tempest rotary attached\n"), 1u);
    apply_port_device(0, 0, 1);
    EXPECT_EQ(fe.CountLogs("[input] port 1: standard joypad\n"), 1u);
    EXPECT_EQ(fe.CountLogs("[input] port 1: Team Tap attached (4 sockets)\n"), 1u);
    EXPECT_EQ(JoystickGetTeamTap(0), 1);
    // A Team Tap is kept only with a joypad, so choosing the 6D detaches it and logs both changes.
    apply_port_device(0, INPUTDEV_6D, 1);  // a Team Tap needs a joypad
    EXPECT_EQ(JoystickGetTeamTap(0), 0);
    EXPECT_EQ(fe.CountLogs("[input] port 1: Team Tap detached\n"), 1u);
    EXPECT_EQ(fe.CountLogs("[input] port 1: 6D controller (bank-switching) attached\n"), 1u);
}

TEST_F(PortDeviceLogTest, TuningOptionsReachTheDevice)
{
    // A sensitivity of 50 per cent gives scale 128, so the fed -4 becomes 4 × 128 = 512 units, or
    // two steps. The analog device keeps scale 256 but takes the X dead zone.
    fe.SetVariable("corvane_rotary_sensitivity", "50");
    fe.SetVariable("corvane_rotary_id", "rotary");
    fe.SetVariable("corvane_analog_deadzone_x", "16");
    Start();
    check_variables();
    apply_port_device(0, INPUTDEV_ROTARY, 0);
    EXPECT_EQ(inputdev_ports[0].scale, 128);
    EXPECT_EQ(inputdev_ports[0].rotaryId, 1);
    InputDevFeed(0, -4, 0, 0);
    EXPECT_EQ(inputdev_ports[0].quadX.steps, 2) << "half sensitivity";
    apply_port_device(1, INPUTDEV_ANALOG, 0);
    EXPECT_EQ(inputdev_ports[1].scale, 256);
    EXPECT_EQ(inputdev_ports[1].tuneX.deadZone, 16);
}

}  // namespace
