// Voice Modem: command words from the console, the call state, wire
// messages to and from the peer modem, and the ring cadence.
#include "link/voicemodem.h"

#include <stdio.h>
#include <stdlib.h>

#include "link/jlink.h"

// Ring buffer of bytes waiting for the console. vmRxHead is the oldest byte and vmRxCount is the
// fill, so the next write goes to slot (head + count) modulo VM_RX_QUEUE_SIZE.
static uint8_t vmRxQ[VM_RX_QUEUE_SIZE];
static uint32_t vmRxHead, vmRxCount;
// Digits received from the peer modem; DialPoll hands them to the console one per poll.
static uint8_t vmDigQ[VM_DIGIT_QUEUE_SIZE];
static uint32_t vmDigHead, vmDigCount;
// Digits dialled in answer mode before the call is up. CallUp sends them to the peer and HangUp
// drops them.
static uint8_t vmPendDig[VM_KEPT_DIGITS];
static uint32_t vmPendCount;
// Half-assembled input: the console's low byte and the peer's message type, each held until its
// partner byte arrives.
static uint8_t vmLoByte, vmWireType;
static int vmHaveLo, vmWireHaveType;
static int vmAwake, vmModeAnswer, vmConnected, vmDialedOut, vmSawDialDigit, vmRingPending, vmDataInBurst;
static int vmRingTimer;
// -1 means the environment has not been read yet; Tracing caches 0 or 1 here.
static int vmTrace = -1;  // CX_VM_TRACE, read once

static const int kRingPeriodFields = 60;  // $B100 again after 61 fields

static bool Tracing(void)
{
    if (vmTrace < 0) {
        const char *v = getenv("CX_VM_TRACE");
        // Only a value whose first character is '1' turns tracing on.
        vmTrace = v && v[0] == '1';
    }
    return vmTrace != 0;
}

static void Queue(uint16_t word)
{
    // A message that does not fit whole is dropped, so the console never reads a partial
    // three-byte message. With 1022 bytes queued, the next message is discarded.
    if (vmRxCount + 3 > VM_RX_QUEUE_SIZE)
        return;
    const uint8_t bytes[3] = {0xFF, (uint8_t)(word >> 8), (uint8_t)word};
    for (uint8_t b : bytes)
        vmRxQ[(vmRxHead + vmRxCount++) % VM_RX_QUEUE_SIZE] = b;
    if (Tracing())
        fprintf(stderr, "[vmodem] %s %04X\n", "out", word);
}

static void SendWire(uint8_t type, uint8_t value)
{
    // Without a link the message is lost, not queued for later.
    if (!JLinkConnected())
        return;
    JLinkWireSendByte(type);
    JLinkWireSendByte(value);
}

static void SendKeptDigits(void)
{
    for (uint32_t i = 0; i < vmPendCount; i++)
        SendWire(VM_WIRE_DIGIT, vmPendDig[i]);
    vmPendCount = 0;
}

static void CallUp(void)
{
    vmConnected = 1;
    vmRingPending = 0;
    SendKeptDigits();
}

static void HangUp(void)
{
    // The peer is told only when a call is up or a ring was sent. All call state and both digit
    // buffers are cleared either way.
    if (vmConnected || vmDialedOut)
        SendWire(VM_WIRE_HANGUP, 0);
    vmConnected = vmDialedOut = vmSawDialDigit = vmRingPending = vmDataInBurst = 0;
    vmPendCount = 0;
    vmDigHead = vmDigCount = 0;
}

static void Answer(void)
{
    SendWire(VM_WIRE_ANSWERED, 0);
    CallUp();
}

static void Dial(uint8_t digit)
{
    // Connected: the digit goes straight to the peer. Originate mode: it is only noted, so the
    // next DialPoll sends a ring. Answer mode: it is kept for CallUp, and digits past
    // VM_KEPT_DIGITS are dropped.
    if (vmConnected)
        SendWire(VM_WIRE_DIGIT, digit);
    else if (!vmModeAnswer)
        vmSawDialDigit = 1;
    else if (vmPendCount < VM_KEPT_DIGITS)
        vmPendDig[vmPendCount++] = digit;
}

static void DialPoll(void)
{
    // The ring goes out once per call, because vmDialedOut stays set until HangUp or a hang-up
    // from the peer.
    if (!vmModeAnswer && !vmDialedOut && vmSawDialDigit) {
        vmSawDialDigit = 0;
        vmDialedOut = 1;
        SendWire(VM_WIRE_RING, 0);
    }
    // Each poll answers with one peer digit as 0x6800 plus the digit (digit 5 gives 0x6805), or
    // with 0xFFFE when none is waiting.
    if (vmDigCount > 0) {
        const uint8_t digit = vmDigQ[vmDigHead];
        vmDigHead = (vmDigHead + 1) % VM_DIGIT_QUEUE_SIZE;
        vmDigCount--;
        Queue((uint16_t)(0x6800 + digit));
    } else {
        Queue(0xFFFE);
    }
}

static void Command(uint16_t word)
{
    if (Tracing())
        fprintf(stderr, "[vmodem] %s %04X\n", "cmd", word);
    // The word is echoed, and its low nibble is the digit: 0x8A27 dials 7.
    if (word >= 0x8A20 && word <= 0x8A2F) {
        Queue(word);
        Dial(word & 0x0F);
        return;
    }
    // The low byte is one data byte for the peer. It is dropped when no call is up; otherwise it
    // marks the burst, so a later VMTxBurstEnd sends a burst end.
    if (word >= 0xF000 && word <= 0xF0FF) {
        if (vmConnected) {
            SendWire(VM_WIRE_DATA, (uint8_t)word);
            vmDataInBurst = 1;
        }
        return;
    }
    switch (word) {
    // Wakes the modem, which lets rings and the peer's hang-up reach the console, and ends any
    // call.
    case 0xFFFF:
        vmAwake = 1;
        HangUp();
        Queue(0xB800);
        break;
    case 0xFFFE: break;
    case 0x8100:
        if (vmConnected) {
            Queue(0x86D0);
            Queue(0xA4FC);
        } else {
            Queue(0x8000);
        }
        break;
    case 0x8C01: Queue(JLinkConnected() ? 0x8C01 : 0x8C00); break;
    case 0x8C00: Queue(0x8C00); break;
    case 0x9000:
        HangUp();
        Queue(0x9000);
        break;
    case 0x2C80:
        vmModeAnswer = 0;
        Queue(0x2C80);
        break;
    case 0x6800: DialPoll(); break;
    case 0x2480:
        vmModeAnswer = 1;
        Queue(0x2480);
        // A ring that arrived in originate mode is answered as soon as answer mode is chosen.
        if (vmRingPending && !vmConnected)
            Answer();
        break;
    // Any other word is echoed unchanged.
    default: Queue(word); break;
    }
}

void VMConsoleTx(uint8_t byte)
{
    // The bytes 0x00 then 0x68 make the word 0x6800.
    if (!vmHaveLo) {
        vmLoByte = byte;
        vmHaveLo = 1;
        return;
    }
    vmHaveLo = 0;
    Command((uint16_t)((byte << 8) | vmLoByte));
}

int VMConsoleRecv(uint8_t *out)
{
    if (vmRxCount == 0)
        return 0;
    const uint8_t b = vmRxQ[vmRxHead];
    vmRxHead = (vmRxHead + 1) % VM_RX_QUEUE_SIZE;
    vmRxCount--;
    // A null out discards the byte.
    if (out)
        *out = b;
    return 1;
}

uint32_t VMConsoleRxPending(void) { return vmRxCount; }

static void WireMessage(uint8_t type, uint8_t value)
{
    switch (type) {
    case VM_WIRE_DIGIT:
        // Only the low nibble is kept, and digits beyond VM_DIGIT_QUEUE_SIZE are dropped.
        if (vmDigCount < VM_DIGIT_QUEUE_SIZE)
            vmDigQ[(vmDigHead + vmDigCount++) % VM_DIGIT_QUEUE_SIZE] = value & 0x0F;
        break;
    case VM_WIRE_RING:
        if (vmConnected)
            break;
        if (vmModeAnswer) {
            Answer();
        } else {
            // A timer of 0 makes the next VMFrameTick queue the first ring message at once.
            vmRingPending = 1;
            vmRingTimer = 0;
        }
        break;
    case VM_WIRE_ANSWERED: CallUp(); break;
    case VM_WIRE_HANGUP:
        // The hang-up reaches the console only for a call that was up while the modem was awake.
        // Kept digits and vmSawDialDigit are left in place here.
        if (vmConnected && vmAwake)
            Queue(0xA401);
        vmConnected = vmDialedOut = vmRingPending = 0;
        vmDigHead = vmDigCount = 0;
        break;
    // Data byte v reaches the console as 0xF000 + v.
    case VM_WIRE_DATA: Queue((uint16_t)(0xF000 + value)); break;
    case VM_WIRE_BURST_END: Queue(0xF301); break;
    default: break;
    }
}

void VMWireInput(uint8_t byte)
{
    // A wire message is a type followed by a value, and the pair may be split across calls just as
    // console words are.
    if (!vmWireHaveType) {
        vmWireType = byte;
        vmWireHaveType = 1;
        return;
    }
    vmWireHaveType = 0;
    WireMessage(vmWireType, byte);
}

void VMTxBurstEnd(void)
{
    // A burst end is sent only when a data byte went out since the last burst end.
    if (!vmDataInBurst)
        return;
    vmDataInBurst = 0;
    SendWire(VM_WIRE_BURST_END, 0);
}

void VMFrameTick(void)
{
    // Rings are paced only while a ring waits unanswered and the modem is awake.
    if (!vmRingPending || vmConnected || !vmAwake)
        return;
    if (vmRingTimer == 0) {
        Queue(0xB100);
        vmRingTimer = kRingPeriodFields;
    } else {
        vmRingTimer--;
    }
}

void VMReset(void)
{
    // vmTrace is left alone, so the environment is still read only once per process.
    vmRxHead = vmRxCount = 0;
    vmDigHead = vmDigCount = 0;
    vmPendCount = 0;
    vmLoByte = vmWireType = 0;
    vmHaveLo = vmWireHaveType = 0;
    vmAwake = vmModeAnswer = vmConnected = vmDialedOut = vmSawDialDigit = vmRingPending = vmDataInBurst = 0;
    vmRingTimer = 0;
}
