// Joypad ports: the button records of both ports, JOYSTICK ($F14000) and
// JOYBUTS ($F14002) with the Team Tap's socket decoding.
#pragma once

#include <stdint.h>

#define JOY_SOCKET_BYTES 21
#define JOY_PORT_BYTES (4 * JOY_SOCKET_BYTES)
#define JOYSTICK_STATE_SIZE 48
#define JOYSTICK_TEAMTAP_STATE_SIZE 126

// Button indices of one socket's 21 bytes.
enum
{
    JOY_UP = 0,
    JOY_DOWN = 1,
    JOY_LEFT = 2,
    JOY_RIGHT = 3,
    JOY_STAR = 4,
    JOY_7 = 5,
    JOY_4 = 6,
    JOY_1 = 7,
    JOY_0 = 8,
    JOY_8 = 9,
    JOY_5 = 10,
    JOY_2 = 11,
    JOY_HASH = 12,
    JOY_9 = 13,
    JOY_6 = 14,
    JOY_3 = 15,
    JOY_A = 16,
    JOY_B = 17,
    JOY_C = 18,
    JOY_OPTION = 19,
    JOY_PAUSE = 20,
    JOY_NONE = 21,
};

// Port records, socket s at byte 21s; a non-zero byte is a pressed button.
extern uint8_t joypad0Buttons[JOY_PORT_BYTES];
extern uint8_t joypad1Buttons[JOY_PORT_BYTES];
extern uint8_t joystick_ram[4];    // bytes last written to $F14000-$F14003
extern uint8_t joysticksEnabled;   // bit 15 of the last JOYSTICK write
extern uint8_t audioEnabled;       // bit 8 of the last JOYSTICK write

// Placeholder recorder: how often the field's joypad latch ran.
extern uint32_t joystickExecCalls;
// Diagnostic counter: JOYSTICK reads (offset 0) by any bus master.
extern uint32_t joystickReads;

void JoystickInit(void);
void JoystickReset(void);
void JoystickDone(void);
void JoystickExec(void);

// Register offset: low 2 bits of the address. A read logs (at INFO, as
// "[input] port N: the game reads Up A") each change in the buttons of a
// port's own pad that the game has seen pressed.
void JoystickWriteWord(uint32_t offset, uint16_t data);
uint16_t JoystickReadWord(uint32_t offset);
// The same as the debugger sees it: the read neither counts nor steps a port
// device.
uint16_t JoystickPeekWord(uint32_t offset);

// Port 0/1; other ports are ignored. Detaching clears sockets 1-3.
void JoystickSetTeamTap(uint32_t port, uint8_t flag);
uint8_t JoystickGetTeamTap(uint32_t port);
void JoystickTeamTapStateReset(void);

uint32_t JoystickStateSave(uint8_t *buffer);
uint32_t JoystickStateLoad(const uint8_t *buffer);
uint32_t JoystickTeamTapStateSave(uint8_t *buffer);
uint32_t JoystickTeamTapStateLoad(const uint8_t *buffer);
