// JERRY's bus front, its two interval timers, the I2S word clock and the
// interrupt mask and pending bits. Addresses no device claims fall through
// to a 64 KB register image.
#include "machine/jerry.h"

#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/tom.h"
#include "common/byteorder.h"
#include "machine/dac.h"
#include "machine/eeprom.h"
#include "machine/event.h"
#include "ports/inputdev.h"
#include "cartridges/jaggd.h"
#include "machine/jaguar.h"
#include "ports/joystick.h"
#include "m68k/m68kinterface.h"
#include "cartridges/memtrack.h"
#include "ports/paddle.h"
#include "machine/settings.h"
#include "link/uart.h"

#include <string.h>

// Register image indexed by the low 16 bits of the address. The wave table is copied in at
// JERRY_WAVETABLE_OFFSET by JERRYInit, and JERRYReset clears only the bytes below that offset, so
// the wave table survives a reset.
uint8_t jerry_ram_8[JERRY_RAM_SIZE];
// Each read and write accessor stores its requester id here before decoding the address.
uint32_t jerryLastRequester = 0;

// Only the bits set here let a timer put a pending bit and IRQ 2 on the 68000;
// JERRYIRQRequestActive needs a pending bit that is also set here.
uint16_t jerryInterruptMask = 0;
uint16_t jerryPendingInterrupt = 0;
// Both timers start with their registers at 0xFFFF. A timer's period is (prescaler + 1) * (divider
// + 1) RISC cycles, so this is 65536 * 65536 cycles.
uint32_t JERRYPIT1Prescaler = 0xFFFF, JERRYPIT1Divider = 0xFFFF;
uint32_t JERRYPIT2Prescaler = 0xFFFF, JERRYPIT2Divider = 0xFFFF;
// RISC cycles per I2S word on the internal clock, (SCLK + 1) * 64. With SCLK at its reset value of
// 8 this is 576.
uint32_t jerryI2SCycles = 0;
// JERRYResetI2S sets this to -1, and save states carry it.
int32_t JERRYI2SInterruptTimer = -1;
// JERRYReset clears both counters, and save states carry them.
static uint32_t jerry_timer_1_counter, jerry_timer_2_counter;
static uint32_t jerryIntPending;

// The CD's 44.1 kHz word clock, used while SMODE selects the external clock.
static const double kExternalI2SPeriodUs = 22.675737;

// Follows the NTSC flag of the settings, so every period computed here uses the cycle length of
// the current standard.
static inline double RiscCycleUs(void) { return JaguarGetVideoStandard()->riscCycleUs; }

// Sets only the register values; no timer callback is scheduled or removed here.
static void ResetTimerRegisters(void)
{
    JERRYPIT1Prescaler = JERRYPIT1Divider = 0xFFFF;
    JERRYPIT2Prescaler = JERRYPIT2Divider = 0xFFFF;
}

// The wave table is written into the image only here, because the write accessors drop writes to
// $F1D000-$F1DFFF.
void JERRYInit(void)
{
    JoystickInit();
    InputDevInit();
    PaddleInit();
    MTInit();
    JERRYBuildWaveTable();
    memcpy(jerry_ram_8 + JERRY_WAVETABLE_OFFSET, waveTableROM, JERRY_WAVETABLE_SIZE);
    ResetTimerRegisters();
    jerryInterruptMask = jerryPendingInterrupt = 0;
    DACInit();
    UARTInit();
}

// The mask and pending bits are cleared as well, so no interrupt raised before the reset remains
// requested.
void JERRYReset(void)
{
    JoystickReset();
    InputDevReset();
    PaddleReset();
    EepromReset();
    MTReset();
    JERRYResetI2S();
    memset(jerry_ram_8, 0, JERRY_WAVETABLE_OFFSET);
    ResetTimerRegisters();
    jerryInterruptMask = jerryPendingInterrupt = 0;
    jerry_timer_1_counter = jerry_timer_2_counter = 0;
    DACReset();
    UARTReset();
}

void JERRYDone(void)
{
    JoystickDone();
    DACDone();
    EepromDone();
    MTDone();
    UARTDone();
}

// ---------------------------------------------------------------------------
// Timers and the I2S clock

static double TimerPeriodUs(uint32_t prescaler, uint32_t divider)
{
    // For example, prescaler 99 and divider 9 give 100 * 10 = 1000 RISC cycles, which is about
    // 37.6 us on NTSC at 0.0376 us a cycle.
    return ((double)prescaler + 1.0) * ((double)divider + 1.0) * RiscCycleUs();
}

// Any scheduled event of this timer is removed first, so reprogramming restarts the period instead
// of queueing a second event. When both values are zero the timer stays unscheduled, which stops
// it.
static void ScheduleTimer(EventCallback callback, uint32_t prescaler, uint32_t divider)
{
    RemoveCallback(callback);
    if (prescaler || divider)
        SetCallbackTime(callback, TimerPeriodUs(prescaler, divider), EVENT_JERRY);
}

void JERRYResetPIT1(void) { ScheduleTimer(JERRYPIT1Callback, JERRYPIT1Prescaler, JERRYPIT1Divider); }
void JERRYResetPIT2(void) { ScheduleTimer(JERRYPIT2Callback, JERRYPIT2Prescaler, JERRYPIT2Divider); }

// The 68000 side sees the interrupt only when TOM's IRQ 4 is enabled and the timer's mask bit is
// set; the DSP line is raised either way. The timer is then rescheduled with the register values
// it was given when it fired.
static void TimerFired(EventCallback self, uint32_t bit, int dspLine, uint32_t prescaler, uint32_t divider)
{
    if (TOMIRQEnabled(4) && (jerryInterruptMask & bit)) {
        jerryPendingInterrupt |= bit;
        m68k_set_irq(2);
    }
    DSPSetIRQLine(dspLine, 1);
    ScheduleTimer(self, prescaler, divider);
}

void JERRYPIT1Callback(void)
{
    TimerFired(JERRYPIT1Callback, JERRY_IRQ_TIMER1, 2, JERRYPIT1Prescaler, JERRYPIT1Divider);
}

void JERRYPIT2Callback(void)
{
    TimerFired(JERRYPIT2Callback, JERRY_IRQ_TIMER2, 3, JERRYPIT2Prescaler, JERRYPIT2Divider);
}

static int64_t Frequency(uint32_t prescaler, uint32_t divider)
{
    // Both terms are at least 1, so the product is never zero. For example, NTSC with prescaler
    // 599 and divider 0 gives 26590906 / 600 = 44318 Hz. With both at 0xFFFF, integer division
    // gives 0.
    const uint64_t product = ((uint64_t)prescaler + 1) * ((uint64_t)divider + 1);
    const int64_t clock = cxs.ntsc ? 26590906 : 26593900;
    return product ? clock / (int64_t)product : 0;
}

int64_t JERRYGetPIT1Frequency(void) { return Frequency(JERRYPIT1Prescaler, JERRYPIT1Divider); }
int64_t JERRYGetPIT2Frequency(void) { return Frequency(JERRYPIT2Prescaler, JERRYPIT2Divider); }

static double I2SPeriodUs(void)
{
    // SMODE bit 0 selects the internal clock. At the reset SCLK this is 576 cycles, about 21.66 us
    // on NTSC. Otherwise the fixed CD word period is used.
    if (smode & 1)
        return (double)(float)jerryI2SCycles * RiscCycleUs();
    return kExternalI2SPeriodUs;
}

void JERRYRescheduleI2S(void)
{
    // The cycle count is refreshed from SCLK before the period is taken, so a new SCLK sets the
    // very next word.
    jerryI2SCycles = ((uint32_t)sclk + 1) * 64;
    SetCallbackTime(JERRYI2SCallback, I2SPeriodUs(), EVENT_JERRY);
}

void JERRYResetI2S(void)
{
    // Only the divider and the timer value are reset here; nothing is scheduled.
    sclk = 8;
    JERRYI2SInterruptTimer = -1;
}

void JERRYI2SCallback(void)
{
    // This is recomputed on every word, so an SCLK change takes effect at the next strobe without
    // a reschedule.
    jerryI2SCycles = ((uint32_t)sclk + 1) * 64;
    DACWordStrobe();
    if (smode & 1) {
        DSPSetIRQLine(1, 1);
    } else if (ButchIsReadyToSend()) {
        SetSSIWordsXmittedFromButch();
        DSPSetIRQLine(1, 1);
    }
    // The callback always reschedules itself, so once started the word clock keeps running.
    SetCallbackTime(JERRYI2SCallback, I2SPeriodUs(), EVENT_JERRY);
}

// ---------------------------------------------------------------------------
// Interrupts

bool JERRYIRQEnabled(uint32_t bits) { return (jerryInterruptMask & bits) != 0; }
// Bits above 15 are dropped by the cast.
void JERRYSetPendingIRQ(uint32_t bits) { jerryPendingInterrupt |= (uint16_t)bits; }
bool JERRYIRQRequestActive(void) { return (jerryPendingInterrupt & jerryInterruptMask) != 0; }

// ---------------------------------------------------------------------------
// Register decode

static inline bool IsDsp(uint32_t p) { return (p >= 0xF1A100 && p <= 0xF1A11F) || (p >= 0xF1B000 && p <= 0xF1CFFF); }
// This window is decoded only while a GameDrive is active; otherwise these addresses fall through
// to the later checks.
static inline bool IsGameDrive(uint32_t p) { return jgdActive && p >= 0xF16000 && p <= 0xF16007; }
static inline bool IsPaddle(uint32_t p) { return p >= 0xF17C00 && p <= 0xF17FFF; }
// This range contains the joystick, GameDrive and paddle windows, so the accessors must test it
// after them; testing it first would send those registers to the EEPROM.
static inline bool IsEeprom(uint32_t p) { return p >= 0xF14000 && p <= 0xF1A0FF; }
// Writes here are dropped, and reads come from the copy in the image.
static inline bool IsWaveTable(uint32_t p) { return p >= 0xF1D000 && p <= 0xF1DFFF; }

// Timer register readback at $F10036-$F1003D, by the word address.
static uint32_t TimerReadback(uint32_t p)
{
    // Both bytes of a word share one case. Only $F10036-$F1003D reach this function, so the
    // default covers $F1003C/D.
    switch (p & ~1u) {
    case 0xF10036: return JERRYPIT1Prescaler;
    case 0xF10038: return JERRYPIT1Divider;
    case 0xF1003A: return JERRYPIT2Prescaler;
    default: return JERRYPIT2Divider;
    }
}

// The words are big-endian: an even address gives the high byte.
static inline uint8_t HalfOf(uint16_t word, uint32_t p) { return (p & 1) ? (uint8_t)word : (uint8_t)(word >> 8); }

// Registers whose reads act: the UART's data register empties and its status
// waits for the link, JOYSTICK steps the port devices, the EEPROM's lines
// clock or select it, the GameDrive's data register takes the received byte.
// The debugger (requester 9) reads them without effect, so a memory view or a
// GDB client never eats a link byte or moves a device.
static inline bool Peeks(uint32_t who) { return who == WHO_DEBUGGER; }
static inline uint16_t UartWord(uint32_t p, uint32_t who)
{
    return Peeks(who) ? UARTPeekWord(p & ~1u) : UARTReadWord(p & ~1u);
}
static inline uint16_t JoystickWord(uint32_t p, uint32_t who)
{
    return Peeks(who) ? JoystickPeekWord(p) : JoystickReadWord(p);
}
static inline uint8_t EepromByte(uint32_t p, uint32_t who) { return Peeks(who) ? EepromPeekByte(p) : EepromReadByte(p); }
static inline uint16_t EepromWord(uint32_t p, uint32_t who) { return Peeks(who) ? EepromPeekWord(p) : EepromReadWord(p); }
static inline uint8_t GameDriveByte(uint32_t p, uint32_t who)
{
    return Peeks(who) ? JGDControlPeekByte(p) : JGDControlReadByte(p);
}
static inline uint16_t GameDriveWord(uint32_t p, uint32_t who)
{
    return Peeks(who) ? JGDControlPeekWord(p) : JGDControlReadWord(p);
}

uint8_t JERRYReadByte(uint32_t address, uint32_t who)
{
    // The checks run in order and the first match wins; anything unclaimed is read from the image.
    jerryLastRequester = who;
    const uint32_t p = address & 0xFFFFFF;
    if (IsDsp(p))
        return DSPReadByte(p, who);
    if (p >= 0xF1A148 && p <= 0xF1A153)
        return DACReadByte(p);
    if (p >= 0xF10030 && p <= 0xF10035)
        return HalfOf(UartWord(p, who), p);
    if (p >= 0xF10036 && p <= 0xF1003D)
        return HalfOf((uint16_t)TimerReadback(p), p);
    // A byte read of JOYSTICK or the word after it ORs the EEPROM's byte into the joystick half.
    if (p >= 0xF14000 && p <= 0xF14003)
        return (uint8_t)(HalfOf(JoystickWord(p & 0xFE, who), p) | EepromByte(p, who));
    if (IsGameDrive(p))
        return GameDriveByte(p, who);
    if (IsPaddle(p))
        return PaddleReadByte(p);
    if (IsEeprom(p))
        return EepromByte(p, who);
    return jerry_ram_8[p & 0xFFFF];
}

uint16_t JERRYReadWord(uint32_t address, uint32_t who)
{
    jerryLastRequester = who;
    const uint32_t p = address & 0xFFFFFF;
    if (IsDsp(p))
        return DSPReadWord(p, who);
    if (p >= 0xF1A148 && p <= 0xF1A153)
        return DACReadWord(p);
    if (p >= 0xF10030 && p <= 0xF10035)
        return UartWord(p, who);
    if (p >= 0xF10036 && p <= 0xF1003D)
        return (uint16_t)TimerReadback(p);
    // Only a word read at $F10020 returns the pending bits; a byte read there falls through to the
    // image.
    if (p == 0xF10020)
        return jerryPendingInterrupt;
    if (p >= 0xF14000 && p <= 0xF14003) {
        // The EEPROM's data-out line is bit 0 of JOYSTICK.
        if (p == 0xF14000)
            return (uint16_t)((JoystickWord(p, who) & ~1u) | EepromWord(0xF14000, who));
        return JoystickWord(p, who);
    }
    if (IsGameDrive(p))
        return GameDriveWord(p, who);
    if (IsPaddle(p))
        return PaddleReadWord(p);
    if (IsEeprom(p))
        return EepromWord(p, who);
    // The index wraps at 64 KB, so a word at $xFFFF takes its low byte from offset 0.
    return (uint16_t)((jerry_ram_8[p & 0xFFFF] << 8) | jerry_ram_8[(p + 1) & 0xFFFF]);
}

void JERRYWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    jerryLastRequester = who;
    const uint32_t p = address & 0xFFFFFF;
    if (IsDsp(p)) {
        DSPWriteByte(p, data, who);
    } else if (p >= 0xF1A148 && p <= 0xF1A157) {
        DACWriteByte(p, data);
    } else if (p >= 0xF10000 && p <= 0xF10007) {
        // Timer registers take words only.
    } else if (p >= 0xF10030 && p <= 0xF10033) {
        // Only the odd (low) byte of each UART word is taken, written as a word whose high byte is
        // zero.
        if (p & 1)
            UARTWriteWord(p & ~1u, data);
    } else if (p == 0xF10034 || p == 0xF10035) {
        // The byte is merged into the current word, read with the acting UARTReadWord, not the
        // peek.
        uint16_t w = UARTReadWord(0xF10034);
        w = (p & 1) ? (uint16_t)((w & 0xFF00) | data) : (uint16_t)((w & 0x00FF) | (data << 8));
        UARTWriteWord(0xF10034, w);
    } else if (p == 0xF10020) {
        // A byte write here clears each pending bit that is set in the data; the image keeps the
        // written byte.
        jerryPendingInterrupt &= (uint16_t)~data;
        jerry_ram_8[0x0020] = data;
    } else if (p == 0xF10021) {
        jerryInterruptMask = data;
        jerry_ram_8[0x0021] = data;
    } else if (p >= 0xF14000 && p <= 0xF14003) {
        // A byte write goes to both the joystick and the EEPROM.
        JoystickWriteWord(p & 0xFE, data);
        EepromWriteByte(p, data);
    } else if (IsGameDrive(p)) {
        JGDControlWriteByte(p, data);
    } else if (IsPaddle(p)) {
        PaddleWriteByte(p, data);
    } else if (IsEeprom(p)) {
        EepromWriteByte(p, data);
    } else if (!IsWaveTable(p)) {
        jerry_ram_8[p & 0xFFFF] = data;
    }
}

static void WriteTimer(uint32_t p, uint16_t data)
{
    // The low three bits select the register. A write restarts that timer with the new value and
    // the other register's current value.
    switch (p & 7) {
    case 0: JERRYPIT1Prescaler = data; break;
    case 2: JERRYPIT1Divider = data; break;
    case 4: JERRYPIT2Prescaler = data; break;
    case 6: JERRYPIT2Divider = data; break;
    default: return;  // odd address
    }
    // Offsets 0 and 2 belong to timer 1, and offsets 4 and 6 to timer 2.
    if ((p & 7) < 4)
        JERRYResetPIT1();
    else
        JERRYResetPIT2();
}

void JERRYWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    jerryLastRequester = who;
    const uint32_t p = address & 0xFFFFFF;
    if (IsDsp(p)) {
        DSPWriteWord(p, data, who);
    } else if (p >= 0xF1A148 && p <= 0xF1A156) {
        DACWriteWord(p, data);
    } else if (p >= 0xF10000 && p <= 0xF10007) {
        WriteTimer(p, data);
    } else if (p >= 0xF10030 && p <= 0xF10035) {
        UARTWriteWord(p & ~1u, data);
    } else if (p == 0xF10020 || p == 0xF10021) {
        // For a word write, the low byte sets the mask and the high byte clears the pending bits
        // it has set. This matches the byte writes to $F10021 and $F10020. The image is not
        // updated here.
        jerryInterruptMask = data & 0xFF;
        jerryPendingInterrupt &= (uint16_t)~(data >> 8);
    } else if (p >= 0xF14000 && p <= 0xF14002) {
        JoystickWriteWord(p, data);
        EepromWriteWord(p, data);
    } else if (IsGameDrive(p)) {
        JGDControlWriteWord(p, data, who);
    } else if (IsPaddle(p)) {
        PaddleWriteWord(p, data);
    } else if (IsEeprom(p)) {
        EepromWriteWord(p, data);
    } else if (!IsWaveTable(p)) {
        jerry_ram_8[p & 0xFFFF] = (uint8_t)(data >> 8);
        jerry_ram_8[(p + 1) & 0xFFFF] = (uint8_t)data;
    }
}

// ---------------------------------------------------------------------------
// State

uint32_t JERRYStateSave(uint8_t *buffer)
{
    // The layout is little-endian: four timer registers, two counters, the mask and pending bits
    // at 24 and 26, then the I2S timer, cycle count and jerryIntPending at 28 to 39.
    PutLE32(buffer + 0, JERRYPIT1Prescaler);
    PutLE32(buffer + 4, JERRYPIT1Divider);
    PutLE32(buffer + 8, JERRYPIT2Prescaler);
    PutLE32(buffer + 12, JERRYPIT2Divider);
    PutLE32(buffer + 16, jerry_timer_1_counter);
    PutLE32(buffer + 20, jerry_timer_2_counter);
    PutLE16(buffer + 24, jerryInterruptMask);
    PutLE16(buffer + 26, jerryPendingInterrupt);
    // The bits are stored as they are, so -1 is stored as 0xFFFFFFFF and loads back as -1.
    PutLE32(buffer + 28, (uint32_t)JERRYI2SInterruptTimer);
    PutLE32(buffer + 32, jerryI2SCycles);
    PutLE32(buffer + 36, jerryIntPending);
    return JERRY_STATE_SIZE;
}

uint32_t JERRYStateLoad(const uint8_t *buffer)
{
    // The timer registers are 16 bits wide whatever a stream holds.
    JERRYPIT1Prescaler = GetLE32(buffer + 0) & 0xFFFF;
    // Only values are restored; no timer or I2S event is rescheduled here.
    JERRYPIT1Divider = GetLE32(buffer + 4) & 0xFFFF;
    JERRYPIT2Prescaler = GetLE32(buffer + 8) & 0xFFFF;
    JERRYPIT2Divider = GetLE32(buffer + 12) & 0xFFFF;
    jerry_timer_1_counter = GetLE32(buffer + 16);
    jerry_timer_2_counter = GetLE32(buffer + 20);
    jerryInterruptMask = GetLE16(buffer + 24);
    jerryPendingInterrupt = GetLE16(buffer + 26);
    JERRYI2SInterruptTimer = (int32_t)GetLE32(buffer + 28);
    jerryI2SCycles = GetLE32(buffer + 32);
    jerryIntPending = GetLE32(buffer + 36);
    return JERRY_STATE_SIZE;
}
