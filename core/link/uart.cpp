// UART: the transmit shifter with its holding register, the receiver fed
// from the link, the status word, and the link-wait hooks of status polling.
#include "link/uart.h"

#include "chips/tom.h"
#include "common/byteorder.h"
#include "machine/event.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "link/jlink.h"
#include "m68k/m68kinterface.h"

// A character takes 176 clock ticks, each (asiClk + 1) RISC cycles long.
static const uint32_t kClocksPerChar = 176;  // 16x oversampling of 11 bits
static const int kIdlePollLimit = 23;        // more polls than this: idle wait
static const uint32_t kPumpEvery = 16;

// Intent records whether a sped-up wire is wanted. Effective is the factor actually applied, 1 to
// 4.
static int uartWireSpeedupIntent = 0;
static uint32_t uartWireSpeedupEffective = 1;

static uint16_t asiCtrl, asiClk, asiErr;
static uint8_t uartRxData, uartTxShift, uartTxHold;
static int uartRxFull, uartRxBusy, uartTxBusy, uartTxHoldFull;
static int uartIdlePolls;
static uint32_t uartPumpCount;

double UARTCharTimeUs(void)
{
    // Example: asiClk 20 gives 21 × 176 = 3696 RISC cycles per character, or 924 with factor 4
    // while a link mode is on.
    double clocks = (double)((uint32_t)asiClk + 1) * kClocksPerChar;
    if (uartWireSpeedupEffective > 1 && JLinkMode() != JLINK_MODE_OFF)
        clocks /= uartWireSpeedupEffective;
    return clocks * JaguarGetVideoStandard()->riscCycleUs;
}

static void RaiseSerialIRQ(void)
{
    // The 68000 sees level 2 only when TOM's interrupt 4 is enabled as well.
    if (!JERRYIRQEnabled(JERRY_IRQ_UART))
        return;
    JERRYSetPendingIRQ(JERRY_IRQ_UART);
    if (TOMIRQEnabled(4))
        m68k_set_irq(2);
}

// At authentic speed the receiver runs on and can overrun a slow reader;
// sped up it waits for the data register to empty.
static void StartRxIfAllowed(void)
{
    if (uartRxBusy || JLinkRxPending() == 0)
        return;
    if (uartWireSpeedupEffective >= 2 && uartRxFull)
        return;
    uartRxBusy = 1;
    // Receiving takes one character time; the callback then takes the byte from the link.
    SetCallbackTime(UARTRXCallback, UARTCharTimeUs(), EVENT_JERRY);
}

void UARTRXCallback(void)
{
    uartRxBusy = 0;
    uint8_t byte;
    if (JLinkRecvByte(&byte)) {
        // A byte arriving while the previous one is unread is lost and sets the overrun flag. The
        // unread byte stays in place.
        if (uartRxFull) {
            asiErr |= UART_ST_OVERRUN;
        } else {
            uartRxData = byte;
            uartRxFull = 1;
        }
        // Control bit 0x20 enables the receive interrupt.
        if (asiCtrl & 0x20)
            RaiseSerialIRQ();
    }
    StartRxIfAllowed();
}

void UARTTXCallback(void)
{
    uartTxBusy = 0;
    JLinkSendByte(uartTxShift);
    if (uartTxHoldFull) {
        uartTxShift = uartTxHold;
        uartTxHoldFull = 0;
        uartTxBusy = 1;
        SetCallbackTime(UARTTXCallback, UARTCharTimeUs(), EVENT_JERRY);
        // Control bit 0x10 enables the transmit interrupt. It is raised when the held byte moves
        // into the shifter, leaving the hold register empty again.
        if (asiCtrl & 0x10)
            RaiseSerialIRQ();
    } else {
        // With nothing held, the link is told that the burst of sent bytes ended.
        JLinkTxBurstEnd();
    }
    StartRxIfAllowed();
}

// A game polling the status for a reply: let the link wait for the peer,
// within the field's budget.
static void StatusPollHooks(void)
{
    // A status read waits on the link only while no byte is received, arriving or pending.
    if (uartRxFull || uartRxBusy || !JLinkConnected() || JLinkRxPending() > 0)
        return;
    JLinkAwaitReply();
    if (JLinkRxPending() == 0 && !uartTxBusy && !uartTxHoldFull) {
        // After more than 23 such polls with nothing to send, an idle wait is tried. Data reads
        // and writes and UARTPoll reset this count.
        if (++uartIdlePolls > kIdlePollLimit)
            JLinkAwaitIdle();
    }
    // Every 16th status poll with nothing pending pumps the link.
    if (JLinkRxPending() == 0 && ++uartPumpCount % kPumpEvery == 0)
        JLinkPump();
    StartRxIfAllowed();
}

static uint16_t StatusWord(void)
{
    // The low six control bits and control bit 14 are echoed in the status.
    uint16_t s = (uint16_t)(asiCtrl & 0x003F);
    if (uartRxFull)
        s |= UART_ST_RX_FULL;
    if (!uartTxHoldFull)
        s |= UART_ST_TX_EMPTY;
    s |= asiErr;
    s |= UART_ST_ALWAYS;
    s |= asiCtrl & 0x4000;
    if (asiErr)
        s |= UART_ST_ERROR;
    return s;
}

uint16_t UARTReadWord(uint32_t address)
{
    switch (address & 0xFFFFFF) {
    case 0xF10030:
        // Reading the data clears the full flag, which lets a held-back receive start when the
        // wire is sped up.
        uartRxFull = 0;
        uartIdlePolls = 0;
        StartRxIfAllowed();
        return uartRxData;
    // Reading the status triggers the link-wait hooks; UARTPeekWord reads it without them.
    case 0xF10032: StatusPollHooks(); return StatusWord();
    case 0xF10034: return asiClk;
    default: return 0;
    }
}

uint16_t UARTPeekWord(uint32_t address)
{
    switch (address & 0xFFFFFF) {
    // A peek leaves the full flag set.
    case 0xF10030: return uartRxData;
    case 0xF10032: return StatusWord();
    case 0xF10034: return asiClk;
    default: return 0;
    }
}

void UARTWriteWord(uint32_t address, uint16_t data)
{
    switch (address & 0xFFFFFF) {
    case 0xF10030:
        uartIdlePolls = 0;
        if (uartTxBusy) {
            uartTxHold = (uint8_t)data;  // replaces a byte already held
            uartTxHoldFull = 1;
        } else {
            uartTxShift = (uint8_t)data;
            uartTxBusy = 1;
            SetCallbackTime(UARTTXCallback, UARTCharTimeUs(), EVENT_JERRY);
        }
        break;
    case 0xF10032:
        // Control keeps bits 0–5 and 14; writing bit 6 also clears the error bits.
        asiCtrl = data & 0x403F;
        if (data & 0x40)
            asiErr = 0;
        break;
    case 0xF10034: asiClk = data; break;
    }
}

void UARTPoll(void)
{
    // A restored state may claim a shift in progress without its event.
    if (uartRxBusy && GetCallbackTime(UARTRXCallback, EVENT_JERRY) < 0.0)
        uartRxBusy = 0;
    // A restored transmit keeps its byte in the shifter, so its event is rescheduled for a full
    // character time.
    if (uartTxBusy && GetCallbackTime(UARTTXCallback, EVENT_JERRY) < 0.0)
        SetCallbackTime(UARTTXCallback, UARTCharTimeUs(), EVENT_JERRY);
    uartIdlePolls = 0;
    StartRxIfAllowed();
}

void UARTSetWireSpeedupIntent(int on)
{
    uartWireSpeedupIntent = on ? 1 : 0;
    // Turning the intent off forces factor 1; turning it on does not raise the factor.
    if (!uartWireSpeedupIntent)
        uartWireSpeedupEffective = 1;
}

int UARTWireSpeedupIntent(void) { return uartWireSpeedupIntent; }

uint32_t UARTSetWireSpeedupEffective(uint32_t factor)
{
    // 0 becomes 1, and anything above 4 becomes 4.
    uartWireSpeedupEffective = factor == 0 ? 1 : factor > 4 ? 4 : factor;
    return uartWireSpeedupEffective;
}

uint32_t UARTWireSpeedup(void) { return uartWireSpeedupEffective; }

void UARTReset(void)
{
    // Pending shift events are removed so none completes against the cleared state.
    RemoveCallback(UARTTXCallback);
    RemoveCallback(UARTRXCallback);
    asiCtrl = asiClk = asiErr = 0;
    uartRxData = uartTxShift = uartTxHold = 0;
    uartRxFull = uartRxBusy = uartTxBusy = uartTxHoldFull = 0;
    uartIdlePolls = 0;
    uartPumpCount = 0;
    uartWireSpeedupEffective = 1;
}

void UARTInit(void) { UARTReset(); }

void UARTDone(void)
{
    UARTReset();
    // The intent survives UARTReset but not UARTDone.
    uartWireSpeedupIntent = 0;
    JLinkClose();
}

void UARTSetLinkMode(int mode)
{
    // Asking for the current mode keeps the link open as it is.
    if (mode == JLinkMode())
        return;
    JLinkClose();
    if (mode != JLINK_MODE_OFF)
        JLinkOpen(mode);
}

size_t UARTStateSave(uint8_t *buf)
{
    // Control, clock and error go in as little-endian words at offsets 0, 2 and 4, then the
    // single-byte fields through offset 12. The link's state follows at offset 13.
    PutLE16(buf, asiCtrl);
    PutLE16(buf + 2, asiClk);
    PutLE16(buf + 4, asiErr);
    buf[6] = uartRxData;
    buf[7] = (uint8_t)uartRxFull;
    buf[8] = uartTxHold;
    buf[9] = (uint8_t)uartTxHoldFull;
    buf[10] = uartTxShift;
    buf[11] = (uint8_t)uartTxBusy;
    buf[12] = (uint8_t)uartRxBusy;
    JLinkStateSave(buf + 13);
    return UART_STATE_SIZE;
}

size_t UARTStateLoad(const uint8_t *buf)
{
    asiCtrl = GetLE16(buf) & 0x403F;
    asiClk = GetLE16(buf + 2);
    // Control is masked as a write would mask it, and only the overrun bit of the saved error is
    // kept.
    asiErr = GetLE16(buf + 4) & UART_ST_OVERRUN;
    uartRxData = buf[6];
    uartRxFull = buf[7] != 0;
    uartTxHold = buf[8];
    uartTxHoldFull = buf[9] != 0;
    uartTxShift = buf[10];
    uartTxBusy = buf[11] != 0;
    uartRxBusy = buf[12] != 0;
    // The idle poll count is not saved, so it starts again from 0.
    uartIdlePolls = 0;
    JLinkStateLoad(buf + 13);
    return UART_STATE_SIZE;
}

size_t UARTWireSpeedupStateSave(uint8_t *buf)
{
    PutLE32(buf, uartWireSpeedupEffective);
    return UART_SPEEDUP_STATE_SIZE;
}

size_t UARTWireSpeedupStateLoad(const uint8_t *buf)
{
    UARTSetWireSpeedupEffective(GetLE32(buf));
    return UART_SPEEDUP_STATE_SIZE;
}
