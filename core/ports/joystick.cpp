// Joypad ports. The game writes a row-select nibble per port into the low
// byte of JOYSTICK and reads the pressed buttons of that row back as cleared
// bits; behind a Team Tap the same nibble also picks one of four sockets.
#include "ports/joystick.h"

#include "ports/inputdev.h"
#include "machine/log.h"
#include "machine/settings.h"

#include <string.h>

uint8_t joypad0Buttons[JOY_PORT_BYTES];
uint8_t joypad1Buttons[JOY_PORT_BYTES];
uint8_t joystick_ram[4];
uint8_t joysticksEnabled = 0;
uint8_t audioEnabled = 0;
uint32_t joystickExecCalls = 0;
uint32_t joystickReads = 0;

static uint8_t teamTapAttached[2];

// The buttons of each port's own pad (socket 0) that the game's latest read
// of their row showed pressed, a bit per button index.
static uint32_t gameSeen[2];

// Row and socket chosen by a select nibble, per port.
static const uint8_t teamTapRow0[16] = {0, 1, 2, 3, 0, 1, 2, 3, 3, 0, 1, 2, 2, 1, 0, 3};
static const uint8_t teamTapSocket0[16] = {1, 1, 1, 1, 2, 2, 2, 0, 2, 3, 3, 0, 3, 0, 0, 3};
static const uint8_t teamTapRow1[16] = {0, 3, 0, 2, 2, 1, 2, 0, 1, 0, 1, 1, 3, 2, 3, 3};
static const uint8_t teamTapSocket1[16] = {1, 2, 2, 3, 1, 3, 2, 0, 1, 3, 2, 0, 1, 0, 0, 3};

// Low JOYSTICK bits each row pulls down, per port.
static const uint16_t kRowMask[2][4] = {{0xFFFF, 0xFFFD, 0xFFFB, 0xFFF7}, {0xFF7F, 0xFFBF, 0xFFDF, 0xFFEF}};

// The button each row shows on the first JOYBUTS bit of its port.
static const uint8_t kRowButton[4] = {JOY_A, JOY_B, JOY_C, JOY_OPTION};

struct PortSelect
{
    bool selected;
    uint32_t socket, row;
    uint32_t deviceRow;  // row for the port's device, 0xFF for none
};

static void Decode(PortSelect sel[2])
{
    const uint8_t b = joystick_ram[1];
    const uint32_t socket[2] = {teamTapSocket0[b & 0xF], teamTapSocket1[b >> 4]};
    const uint32_t row[2] = {teamTapRow0[b & 0xF], teamTapRow1[b >> 4]};
    for (int p = 0; p < 2; p++) {
        sel[p].socket = socket[p];
        sel[p].row = row[p];
        sel[p].selected = socket[p] == 0 || teamTapAttached[p];
        sel[p].deviceRow = sel[p].selected && socket[p] == 0 ? row[p] : 0xFF;
    }
}

static inline const uint8_t *Record(int port) { return port == 0 ? joypad0Buttons : joypad1Buttons; }

void JoystickInit(void)
{
    gameSeen[0] = gameSeen[1] = 0;
    memset(joystick_ram, 0, sizeof joystick_ram);
    memset(joypad0Buttons, 0, sizeof joypad0Buttons);
    memset(joypad1Buttons, 0, sizeof joypad1Buttons);
}

void JoystickReset(void) { JoystickInit(); }
void JoystickDone(void) {}
void JoystickExec(void) { joystickExecCalls++; }

void JoystickWriteWord(uint32_t offset, uint16_t data)
{
    offset &= 3;
    joystick_ram[offset] = (uint8_t)(data >> 8);
    joystick_ram[(offset + 1) & 3] = (uint8_t)data;
    if (offset != 0)
        return;
    audioEnabled = (data >> 8) & 1;
    joysticksEnabled = (data >> 15) & 1;
    InputDevArm();
    if (!joysticksEnabled) {
        InputDevRowSelect(0xFF, 0xFF);
        return;
    }
    const uint8_t b = joystick_ram[1];
    const uint32_t row1 = teamTapSocket0[b & 0xF] == 0 ? teamTapRow0[b & 0xF] : 0xFF;
    const uint32_t row2 = teamTapSocket1[b >> 4] == 0 ? teamTapRow1[b >> 4] : 0xFF;
    InputDevRowSelect(row1, row2);
}

// `clock`: the read steps the port devices' quadrature, as a bus read does.
static uint16_t ReadJoystick(bool clock)
{
    if (!joysticksEnabled)
        return 0xFFFF;
    PortSelect sel[2];
    Decode(sel);
    if (clock)
        InputDevClock(sel[0].deviceRow, sel[1].deviceRow);
    uint16_t v = 0xFFFF;
    for (int p = 0; p < 2; p++) {
        if (!sel[p].selected)
            continue;
        const uint8_t *buttons = Record(p) + JOY_SOCKET_BYTES * sel[p].socket + 4 * sel[p].row;
        const int shift = p == 0 ? 8 : 12;
        for (int i = 0; i < 4; i++)
            if (buttons[i])
                v &= (uint16_t)~(1u << (shift + i));
        v &= kRowMask[p][sel[p].row];
    }
    return InputDevOverlayF14000(v, sel[0].deviceRow, sel[1].deviceRow);
}

static uint16_t ReadButtons(void)
{
    // Bit 4 tells the video standard (1 = NTSC); bit 7 always reads 0.
    uint16_t v = cxs.ntsc ? 0xFF7F : 0xFF6F;
    if (!joysticksEnabled)
        return v;
    PortSelect sel[2];
    Decode(sel);
    for (int p = 0; p < 2; p++) {
        if (!sel[p].selected)
            continue;
        const uint8_t *socket = Record(p) + JOY_SOCKET_BYTES * sel[p].socket;
        const int first = p == 0 ? 1 : 3, second = p == 0 ? 0 : 2;
        if (socket[kRowButton[sel[p].row]])
            v &= (uint16_t)~(1u << first);
        if (sel[p].row == 0 && socket[JOY_PAUSE])
            v &= (uint16_t)~(1u << second);
        if (sel[p].socket == 3 && sel[p].row == 1)
            v &= (uint16_t)~(1u << second);
    }
    return InputDevOverlayF14002(v, sel[0].deviceRow, sel[1].deviceRow);
}

// The buttons a read of JOYSTICK (offset 0) or JOYBUTS (offset 2) shows in
// `row`, a bit per button index.
static uint32_t RowButtons(uint32_t offset, uint32_t row)
{
    if (offset == 0)
        return 0xFu << (4 * row);
    return (1u << kRowButton[row]) | (row == 0 ? 1u << JOY_PAUSE : 0u);
}

// After a read by the game: the buttons of each selected port's own pad that
// the read showed replace what earlier reads of those rows showed, and any
// change is logged at INFO. Unlike the host's pad state, the line tells when
// the game itself has seen a press or a release.
static void NoteGameRead(uint32_t offset)
{
    static const char *const kNames[JOY_NONE] = {"Up", "Down", "Left", "Right", "*", "7", "4", "1", "0", "8", "5",
                                                 "2",  "#",    "9",    "6",     "3", "A", "B", "C", "Option", "Pause"};
    if (!joysticksEnabled)
        return;
    PortSelect sel[2];
    Decode(sel);
    for (int p = 0; p < 2; p++) {
        if (!sel[p].selected || sel[p].socket != 0)
            continue;
        const uint32_t shown = RowButtons(offset, sel[p].row);
        const uint8_t *buttons = Record(p);
        uint32_t seen = gameSeen[p] & ~shown;
        for (uint32_t left = shown; left; left &= left - 1)
            if (buttons[__builtin_ctz(left)])
                seen |= left & -left;
        if (seen == gameSeen[p])
            continue;
        gameSeen[p] = seen;
        char names[128] = "";
        for (uint32_t b = 0; b < JOY_NONE; b++)
            if (seen >> b & 1) {
                strcat(names, " ");
                strcat(names, kNames[b]);
            }
        cx_log(RETRO_LOG_INFO, "[input] port %d: the game reads%s\n", p + 1, seen ? names : " no button");
    }
}

uint16_t JoystickReadWord(uint32_t offset)
{
    switch (offset & 3) {
    case 0: joystickReads++; NoteGameRead(0); return ReadJoystick(true);
    case 2: NoteGameRead(2); return ReadButtons();
    default: return 0xFFFF;
    }
}

uint16_t JoystickPeekWord(uint32_t offset)
{
    switch (offset & 3) {
    case 0: return ReadJoystick(false);
    case 2: return ReadButtons();
    default: return 0xFFFF;
    }
}

void JoystickSetTeamTap(uint32_t port, uint8_t flag)
{
    if (port > 1)
        return;
    if (teamTapAttached[port] == 1 && flag == 0)
        memset((port == 0 ? joypad0Buttons : joypad1Buttons) + JOY_SOCKET_BYTES, 0, 3 * JOY_SOCKET_BYTES);
    teamTapAttached[port] = flag;
}

uint8_t JoystickGetTeamTap(uint32_t port) { return port <= 1 ? teamTapAttached[port] : 0; }

void JoystickTeamTapStateReset(void)
{
    memset(joypad0Buttons + JOY_SOCKET_BYTES, 0, 3 * JOY_SOCKET_BYTES);
    memset(joypad1Buttons + JOY_SOCKET_BYTES, 0, 3 * JOY_SOCKET_BYTES);
}

uint32_t JoystickStateSave(uint8_t *buffer)
{
    memcpy(buffer, joystick_ram, 4);
    memcpy(buffer + 4, joypad0Buttons, JOY_SOCKET_BYTES);
    memcpy(buffer + 25, joypad1Buttons, JOY_SOCKET_BYTES);
    buffer[46] = audioEnabled;
    buffer[47] = joysticksEnabled;
    return JOYSTICK_STATE_SIZE;
}

uint32_t JoystickStateLoad(const uint8_t *buffer)
{
    memcpy(joystick_ram, buffer, 4);
    memcpy(joypad0Buttons, buffer + 4, JOY_SOCKET_BYTES);
    memcpy(joypad1Buttons, buffer + 25, JOY_SOCKET_BYTES);
    audioEnabled = buffer[46] & 1;
    joysticksEnabled = buffer[47] & 1;
    return JOYSTICK_STATE_SIZE;
}

uint32_t JoystickTeamTapStateSave(uint8_t *buffer)
{
    memcpy(buffer, joypad0Buttons + JOY_SOCKET_BYTES, 3 * JOY_SOCKET_BYTES);
    memcpy(buffer + 63, joypad1Buttons + JOY_SOCKET_BYTES, 3 * JOY_SOCKET_BYTES);
    return JOYSTICK_TEAMTAP_STATE_SIZE;
}

uint32_t JoystickTeamTapStateLoad(const uint8_t *buffer)
{
    memcpy(joypad0Buttons + JOY_SOCKET_BYTES, buffer, 3 * JOY_SOCKET_BYTES);
    memcpy(joypad1Buttons + JOY_SOCKET_BYTES, buffer + 63, 3 * JOY_SOCKET_BYTES);
    return JOYSTICK_TEAMTAP_STATE_SIZE;
}
