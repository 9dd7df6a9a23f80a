// JOYSTICK and JOYBUTS: row selects, Team Tap sockets, the fixed bits and
// the state blocks.
#include "ports/joystick.h"

#include "machine/settings.h"
#include "tests/support/content_helpers.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

class JoystickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cxs = CoreSettings{};
        cxs.ntsc = 1;
        JoystickSetTeamTap(0, 0);
        JoystickSetTeamTap(1, 0);
        JoystickInit();
    }
    void TearDown() override
    {
        JoystickSetTeamTap(0, 0);
        JoystickSetTeamTap(1, 0);
    }

    // Enables the ports and selects with the low byte `select`.
    static void Select(uint8_t select) { JoystickWriteWord(0, (uint16_t)(0x8000 | select)); }
    static uint8_t *Port(int p) { return p == 0 ? joypad0Buttons : joypad1Buttons; }
};

// Nibble decode: row and socket of port 1 (low nibble) and port 2 (high).
struct NibbleCase
{
    uint8_t nibble;
    uint8_t row1, socket1, row2, socket2;
};

const NibbleCase kNibbles[16] = {
    {0x0, 0, 1, 0, 1}, {0x1, 1, 1, 3, 2}, {0x2, 2, 1, 0, 2}, {0x3, 3, 1, 2, 3},
    {0x4, 0, 2, 2, 1}, {0x5, 1, 2, 1, 3}, {0x6, 2, 2, 2, 2}, {0x7, 3, 0, 0, 0},
    {0x8, 3, 2, 1, 1}, {0x9, 0, 3, 0, 3}, {0xA, 1, 3, 1, 2}, {0xB, 2, 0, 1, 0},
    {0xC, 2, 3, 3, 1}, {0xD, 1, 0, 2, 0}, {0xE, 0, 0, 3, 0}, {0xF, 3, 3, 3, 3},
};

// Every nibble on each port, with and without a Team Tap: socket s presses
// column s of every row, so the cleared column names the socket and the low
// row-mask bit names the row.
TEST_F(JoystickTest, EveryNibbleWithAndWithoutTeamTap)
{
    static const uint16_t kRowMask[2][4] = {{0xFFFF, 0xFFFD, 0xFFFB, 0xFFF7}, {0xFF7F, 0xFFBF, 0xFFDF, 0xFFEF}};
    for (int port = 0; port < 2; port++)
        for (int tap = 0; tap < 2; tap++)
            for (const NibbleCase &c : kNibbles) {
                SetUp();
                JoystickSetTeamTap((uint32_t)port, (uint8_t)tap);
                for (int s = 0; s < 4; s++)
                    for (int r = 0; r < 4; r++)
                        Port(port)[21 * s + 4 * r + s] = 0xFF;
                const int row = port == 0 ? c.row1 : c.row2;
                const int socket = port == 0 ? c.socket1 : c.socket2;
                // The other port's nibble 0 names socket 1 there: not selected.
                Select(port == 0 ? c.nibble : (uint8_t)(c.nibble << 4));
                uint16_t want = 0xFFFF;
                if (socket == 0 || tap) {
                    want &= (uint16_t)~(1u << ((port == 0 ? 8 : 12) + socket));
                    want &= kRowMask[port][row];
                }
                EXPECT_EQ(JoystickReadWord(0), want)
                    << "port " << port + 1 << " nibble " << (int)c.nibble << " team tap " << tap;
            }
}

TEST_F(JoystickTest, SingleRowSelectsOfAPlainPad)
{
    // Port 1 rows by nibbles E, D, B, 7; port 2 by 7, B, D, E.
    const uint8_t p1[4] = {0xE, 0xD, 0xB, 0x7}, p2[4] = {0x7, 0xB, 0xD, 0xE};
    const uint16_t p2Low[4] = {0x7F, 0xBF, 0xDF, 0xEF};
    for (int r = 0; r < 4; r++) {
        SetUp();
        Select(p1[r]);  // port 2 nibble 0: nothing from port 2
        EXPECT_EQ(JoystickReadWord(0) & 0x0F, r == 0 ? 0xF : (0xF & ~(1 << r))) << r;
        Select((uint8_t)(p2[r] << 4));
        EXPECT_EQ(JoystickReadWord(0) & 0xFF, p2Low[r]) << r;
    }
    // Port 1, row 1 (*, 7, 4, 1): pressing 7 clears bit 9.
    SetUp();
    joypad0Buttons[JOY_7] = 0xFF;
    Select(0xD);
    EXPECT_EQ(JoystickReadWord(0), 0xFDFD);
}

TEST_F(JoystickTest, NibbleZeroWithoutTeamTapLeavesPortOneAlone)
{
    memset(joypad0Buttons, 0xFF, sizeof joypad0Buttons);
    Select(0x70);  // port 1 nibble 0 (socket 1), port 2 row 0
    const uint16_t v = JoystickReadWord(0);
    EXPECT_EQ(v & 0x0F00, 0x0F00);
    EXPECT_EQ(v & 0x000F, 0x000F);
}

TEST_F(JoystickTest, DisabledPortsReadFixedValues)
{
    memset(joypad0Buttons, 0xFF, sizeof joypad0Buttons);
    JoystickWriteWord(0, 0x01EE);  // bit 15 clear
    EXPECT_EQ(joysticksEnabled, 0);
    EXPECT_EQ(audioEnabled, 1);
    EXPECT_EQ(JoystickReadWord(0), 0xFFFF);
    EXPECT_EQ(JoystickReadWord(2), 0xFF7F);
    cxs.ntsc = 0;
    EXPECT_EQ(JoystickReadWord(2), 0xFF6F);
    EXPECT_EQ(JoystickReadWord(1), 0xFFFF);
    EXPECT_EQ(JoystickReadWord(3), 0xFFFF);
}

TEST_F(JoystickTest, JoybutsExtraButtons)
{
    struct
    {
        int port;
        uint8_t select;
        uint8_t button;
        uint16_t want;
    } cases[] = {
        {0, 0xE, JOY_A, 0xFF7D},     {0, 0xE, JOY_PAUSE, 0xFF7E}, {0, 0xD, JOY_B, 0xFF7D},
        {0, 0xB, JOY_C, 0xFF7D},     {0, 0x7, JOY_OPTION, 0xFF7D}, {0, 0xD, JOY_PAUSE, 0xFF7F},
        {1, 0x70, JOY_A, 0xFF77},    {1, 0x70, JOY_PAUSE, 0xFF7B}, {1, 0xE0, JOY_OPTION, 0xFF77},
        {1, 0xB0, JOY_C, 0xFF7F},
    };
    for (const auto &c : cases) {
        SetUp();
        Port(c.port)[c.button] = 0xFF;
        Select(c.select);
        EXPECT_EQ(JoystickReadWord(2), c.want) << "port " << c.port + 1 << " button " << (int)c.button;
    }
}

// The game's reads log what it has seen of each port's own pad, once per
// change: a row's read replaces only that row's buttons, the debugger's peek
// and the other sockets of a Team Tap say nothing, and a reset forgets.
TEST_F(JoystickTest, TheButtonsTheGameReadsAreLoggedWhenTheyChange)
{
    struct Step
    {
        const char *what;
        int port, button;  // pressed (pressed = 1) or released; -1: none
        int pressed;
        uint8_t select;
        uint32_t offset;
        bool peek;
        const char *logged;  // nullptr: nothing
    };
    const Step steps[] = {
        {"nothing pressed, nothing seen before", -1, 0, 0, 0xE, 0, false, nullptr},
        {"Up held, row 0 of JOYSTICK", 0, JOY_UP, 1, 0xE, 0, false, "[input] port 1: the game reads Up\n"},
        {"the same again", -1, 0, 0, 0xE, 0, false, nullptr},
        {"A held: JOYSTICK does not show it", 0, JOY_A, 1, 0xE, 0, false, nullptr},
        {"the debugger's peek of JOYBUTS", -1, 0, 0, 0xE, 2, true, nullptr},
        {"JOYBUTS row 0 shows A", -1, 0, 0, 0xE, 2, false, "[input] port 1: the game reads Up A\n"},
        {"7 held, row 1 keeps Up and A", 0, JOY_7, 1, 0xD, 0, false, "[input] port 1: the game reads Up 7 A\n"},
        {"Up let go: row 1 does not show it", 0, JOY_UP, 0, 0xD, 0, false, nullptr},
        {"row 0 shows it gone", -1, 0, 0, 0xE, 0, false, "[input] port 1: the game reads 7 A\n"},
        {"Option on JOYBUTS row 3", 0, JOY_OPTION, 1, 0x7, 2, false, "[input] port 1: the game reads 7 A Option\n"},
        {"port 2's Pause, JOYBUTS row 0", 1, JOY_PAUSE, 1, 0x70, 2, false, "[input] port 2: the game reads Pause\n"},
        {"A let go, JOYBUTS row 0", 0, JOY_A, 0, 0xE, 2, false, "[input] port 1: the game reads 7 Option\n"},
        {"7 let go, row 1", 0, JOY_7, 0, 0xD, 0, false, "[input] port 1: the game reads Option\n"},
        {"Option let go, row 3", 0, JOY_OPTION, 0, 0x7, 2, false, "[input] port 1: the game reads no button\n"},
    };
    content_test::LogCapture capture;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        content_test::CapturedLog().clear();
        if (s.port >= 0)
            Port(s.port)[s.button] = s.pressed ? 0xFF : 0;
        Select(s.select);
        s.peek ? JoystickPeekWord(s.offset) : JoystickReadWord(s.offset);
        std::vector<std::string> lines;
        for (const content_test::LogLine &l : content_test::CapturedLog()) {
            EXPECT_EQ(l.level, RETRO_LOG_INFO) << l.text;
            lines.push_back(l.text);
        }
        EXPECT_EQ(lines, s.logged ? std::vector<std::string>{s.logged} : std::vector<std::string>{});
    }

    // Another socket of a Team Tap is not the port's own pad, though both
    // hold Up here.
    content_test::CapturedLog().clear();
    JoystickSetTeamTap(0, 1);
    joypad0Buttons[JOY_UP] = 0xFF;
    joypad0Buttons[2 * JOY_SOCKET_BYTES + JOY_UP] = 0xFF;
    Select(0x4);  // port 1 socket 2 row 0
    EXPECT_EQ(JoystickReadWord(0) & 0x0100, 0) << "the socket's Up reads pressed";
    EXPECT_TRUE(content_test::CapturedLog().empty()) << content_test::DumpLog();

    // The own pad's Up is seen; after a reset that is forgotten, so Up held
    // again is news.
    for (int load = 0; load < 2; load++) {
        SCOPED_TRACE(load ? "after the reset" : "before the reset");
        content_test::CapturedLog().clear();
        joypad0Buttons[JOY_UP] = 0xFF;
        Select(0xE);
        JoystickReadWord(0);
        EXPECT_TRUE(content_test::Logged(RETRO_LOG_INFO, "[input] port 1: the game reads Up\n"))
            << content_test::DumpLog();
        JoystickInit();
    }
}

TEST_F(JoystickTest, TeamTapSocketThreeRowOneClearsTheSecondBit)
{
    JoystickSetTeamTap(0, 1);
    Select(0xA);  // port 1 socket 3 row 1
    EXPECT_EQ(JoystickReadWord(2) & 1, 0);
    JoystickSetTeamTap(0, 0);
    EXPECT_EQ(JoystickReadWord(2) & 1, 1);
    JoystickSetTeamTap(1, 1);
    Select(0x50);  // port 2 socket 3 row 1
    EXPECT_EQ(JoystickReadWord(2) & 4, 0);
    // Socket 3, row 1 of port 1 through a Team Tap: B of that socket.
    SetUp();
    JoystickSetTeamTap(0, 1);
    joypad0Buttons[3 * 21 + JOY_B] = 0xFF;
    Select(0xA);
    EXPECT_EQ(JoystickReadWord(2), 0xFF7C);
}

TEST_F(JoystickTest, TeamTapFlags)
{
    memset(joypad1Buttons, 0xFF, sizeof joypad1Buttons);
    JoystickSetTeamTap(1, 1);
    JoystickSetTeamTap(1, 1);  // no change
    EXPECT_EQ(joypad1Buttons[21], 0xFF);
    JoystickSetTeamTap(1, 0);
    for (int i = 0; i < 84; i++)
        EXPECT_EQ(joypad1Buttons[i], i < 21 ? 0xFF : 0) << i;
    JoystickSetTeamTap(2, 1);
    EXPECT_EQ(JoystickGetTeamTap(2), 0);
    EXPECT_EQ(JoystickGetTeamTap(1), 0);
}

TEST_F(JoystickTest, StateBlocks)
{
    for (int i = 0; i < 84; i++) {
        joypad0Buttons[i] = (uint8_t)i;
        joypad1Buttons[i] = (uint8_t)(200 - i);
    }
    JoystickWriteWord(0, 0x81E7);
    JoystickWriteWord(2, 0x1234);
    uint8_t a[JOYSTICK_STATE_SIZE], t[JOYSTICK_TEAMTAP_STATE_SIZE];
    ASSERT_EQ(JoystickStateSave(a), 48u);
    ASSERT_EQ(JoystickTeamTapStateSave(t), 126u);
    EXPECT_EQ(a[0], 0x81);
    EXPECT_EQ(a[1], 0xE7);
    EXPECT_EQ(a[2], 0x12);
    EXPECT_EQ(a[4 + 5], 5);
    EXPECT_EQ(a[25 + 5], 195);
    EXPECT_EQ(a[46], 1);
    EXPECT_EQ(a[47], 1);
    EXPECT_EQ(t[0], 21);
    EXPECT_EQ(t[63], 200 - 21);

    uint8_t before0[84], before1[84];
    memcpy(before0, joypad0Buttons, 84);
    memcpy(before1, joypad1Buttons, 84);
    JoystickInit();
    JoystickWriteWord(0, 0);
    ASSERT_EQ(JoystickStateLoad(a), 48u);
    ASSERT_EQ(JoystickTeamTapStateLoad(t), 126u);
    EXPECT_EQ(memcmp(before0, joypad0Buttons, 84), 0);
    EXPECT_EQ(memcmp(before1, joypad1Buttons, 84), 0);
    EXPECT_EQ(joysticksEnabled, 1);
    EXPECT_EQ(joystick_ram[1], 0xE7);
    JoystickTeamTapStateReset();
    EXPECT_EQ(joypad0Buttons[20], 20);
    EXPECT_EQ(joypad0Buttons[21], 0);
    EXPECT_EQ(joypad1Buttons[83], 0);
}

}  // namespace
