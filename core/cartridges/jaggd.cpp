// GameDrive cartridge: the image, its bank table, the command register and
// the mailbox.
#include "cartridges/jaggd.h"

#include <stdlib.h>
#include <string.h>

#include "common/byteorder.h"
#include "cartridges/jaggd_fs.h"
#include "machine/jaguar.h"
#include "machine/log.h"

// Defaults to auto (1); JGDDone restores this value and JGDSetMode turns any value above 2 into 1.
uint32_t jgdMode = 1;
uint8_t jgdActive = 0;
uint8_t jgdWriteEnabled = 0;
// Window megabyte k starts on image page k; ResetMailboxAndPages restores this identity map and
// every path that sets an entry keeps it within 0-15.
uint8_t jgdPage[6] = {0, 1, 2, 3, 4, 5};
uint8_t *jgdROM = nullptr;

// Mailbox states.
enum
{
    SPI_IDLE = 0,
    SPI_SELECTED,
    SPI_HEADER,
    SPI_PARAMS,
    SPI_COMPLETE,  // waiting for the release
    SPI_REPLY,
};

// Holds the low 12 bits of a two-part bank command (pages for slots 0-2) from command 0x9 until
// command 0xA supplies slots 3-5.
static uint16_t pagesLatch;
// spiLatchFull marks an unread byte in spiRxLatch (status bit 0x20), spiHaveData shows as status
// bit 0x08, and spiHdrCount counts header bytes 0-3.
static uint8_t spiState, spiHaveData, spiLatchFull, spiRxLatch, spiHdrCount;
static uint16_t spiCmd, spiParamLen, spiParamCount;
static uint8_t spiParams[JGD_PARAMS_SIZE];
static uint8_t spiFifo[JGD_FIFO_SIZE];
static uint16_t spiFifoLen, spiFifoPos;

// Leaves jgdROM, jgdActive and jgdMode alone, so a reset keeps the image mapped but returns banks,
// writes and mailbox to power-on values.
static void ResetMailboxAndPages(void)
{
    jgdWriteEnabled = 0;
    for (int i = 0; i < 6; i++)
        jgdPage[i] = (uint8_t)i;
    pagesLatch = 0;
    spiState = spiHaveData = spiLatchFull = spiRxLatch = spiHdrCount = 0;
    spiCmd = spiParamLen = spiParamCount = 0;
    memset(spiParams, 0, sizeof spiParams);
    memset(spiFifo, 0, sizeof spiFifo);
    spiFifoLen = spiFifoPos = 0;
}

void JGDReset(void)
{
    ResetMailboxAndPages();
    JGDFSCloseAll();
}

void JGDUnload(void)
{
    // Closes the host files and resets the mailbox before the image is freed and unmapped.
    JGDReset();
    free(jgdROM);
    jgdROM = nullptr;
    jgdActive = 0;
}

void JGDDone(void)
{
    JGDUnload();
    jgdMode = 1;
    JGDFSDone();
}

void JGDWriteROM8(uint32_t offset, uint8_t data)
{
    // Offsets below 0x600000 cover the six 1 MB banks; e.g. offset 0x123456 with jgdPage[1] = 9
    // lands at image byte 0x923456. Without an image the write is dropped.
    if (jgdROM && offset < 0x600000)
        jgdROM[JGDImageOffset(offset)] = data;
}

void JGDSetMode(uint32_t mode) { jgdMode = mode <= 2 ? mode : 1; }
uint32_t JGDGetMode(void) { return jgdMode; }

uint32_t JGDModeFromOption(const char *value)
{
    if (value && !strcmp(value, "enabled"))
        return 2;
    if (value && !strcmp(value, "disabled"))
        return 0;
    return 1;
}

void JGDLoadROM(const uint8_t *image, uint32_t length)
{
    // Unloading first means a rejected or unallocatable image leaves the cartridge unmapped.
    JGDUnload();
    if (!image || length == 0 || length > JGD_IMAGE_SIZE)
        return;
    // Mode 0 never maps an image, and mode 1 maps only images longer than the plain cartridge
    // window.
    if (jgdMode == 0 || (jgdMode == 1 && length <= JAG_CART_WINDOW_SIZE))
        return;
    // The full 16 MB is allocated whatever the length, and the tail is zeroed so pages past the
    // image read as zero.
    jgdROM = (uint8_t *)malloc(JGD_IMAGE_SIZE);
    if (!jgdROM) {
        cx_log(RETRO_LOG_ERROR, "[JGD] failed to allocate 16 MB SDRAM image; GameDrive disabled\n");
        return;
    }
    memcpy(jgdROM, image, length);
    memset(jgdROM + length, 0, JGD_IMAGE_SIZE - length);
    jgdActive = 1;
    cx_log(RETRO_LOG_INFO, "[JGD] GameDrive emulation active (%s, image %u bytes)\n", jgdMode == 2 ? "forced" : "auto", length);
}

// ---------------------------------------------------------------------------
// Command register

static void Command(uint16_t v, uint32_t who)
{
    // The top nibble selects the command; nibbles other than 8 to C are ignored.
    switch (v >> 12) {
    case 0x8: {
        // Bits 4-6 pick the slot and bits 0-3 the page; e.g. 0x8253 puts page 3 in slot 5, while
        // slots 6 and 7 are ignored.
        const uint32_t slot = (v >> 4) & 7;
        if (slot < 6)
            jgdPage[slot] = v & 0xF;
        break;
    }
    case 0x9:
        pagesLatch = v & 0xFFF;
        break;
    case 0xA: {
        // Four bits per slot with slot 0 lowest: 0x9210 then 0xA543 give 0x543210, mapping slot k
        // to page k.
        const uint32_t pages = ((uint32_t)(v & 0xFFF) << 12) | pagesLatch;
        for (int slot = 0; slot < 6; slot++)
            jgdPage[slot] = (pages >> (4 * slot)) & 0xF;
        break;
    }
    case 0xB:
        jgdWriteEnabled = v & 1;
        break;
    case 0xC:
        // Only the 68000 triggers host calls, since they take its registers.
        if (who == WHO_M68K)
            JGDHostCall(v & 0xFF);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Mailbox

static void Execute(void)
{
    // The reply is rebuilt from an empty FIFO, so commands other than 0x000C and 0x0080 get an
    // empty reply; the received parameters are not used.
    spiFifoLen = spiFifoPos = 0;
    if (spiCmd == 0x000C) {
        static const uint8_t kInfo[] = {0x03, 0x00, 0x01, 0x02};
        memcpy(spiFifo, kInfo, sizeof kInfo);
        spiFifoLen = sizeof kInfo;
    } else if (spiCmd == 0x0080) {
        // A big-endian length word precedes the blob, making 340 bytes, which fits the 512-byte
        // FIFO.
        spiFifo[0] = JGD_BLOB_SIZE >> 8;
        spiFifo[1] = JGD_BLOB_SIZE & 0xFF;
        memcpy(spiFifo + 2, jgdBlob, JGD_BLOB_SIZE);
        spiFifoLen = 2 + JGD_BLOB_SIZE;
    }
    spiState = SPI_REPLY;
}

static void ControlWrite(uint8_t v)
{
    // A zero control byte deselects and drops any reply in progress.
    if (v == 0) {
        spiState = SPI_IDLE;
        spiFifoLen = spiFifoPos = 0;
        spiHdrCount = 0;
        spiHaveData = 0;
        return;
    }
    // Nonzero writes without bit 0x10 are ignored.
    if (!(v & 0x10))
        return;
    if (v & 0x01) {
        spiHaveData = 1;
        // Only idle or selected mailboxes start a new header; otherwise bit 0x01 just sets the
        // have-data flag.
        if (spiState == SPI_IDLE || spiState == SPI_SELECTED) {
            spiState = SPI_HEADER;
            spiHdrCount = 0;
        }
        return;
    }
    spiHaveData = 0;
    // Bit 0x10 alone selects an idle mailbox, or releases a complete request and runs it.
    if (spiState == SPI_IDLE) {
        spiState = SPI_SELECTED;
        spiFifoLen = spiFifoPos = 0;
        spiHdrCount = 0;
    } else if (spiState == SPI_COMPLETE) {
        Execute();
    }
}

static void DataWrite(uint8_t v)
{
    spiLatchFull = 1;
    // Every data write refills the latch; outside the reply state, and once the FIFO runs out, the
    // host reads back 0.
    spiRxLatch = 0;
    switch (spiState) {
    case SPI_HEADER:
        // The header is four bytes, command then parameter length, each low byte first; after the
        // last, the count stays at 3 and a zero length skips straight to complete.
        switch (spiHdrCount++) {
        case 0:
            spiCmd = v;
            break;
        case 1:
            spiCmd |= (uint16_t)(v << 8);
            break;
        case 2:
            spiParamLen = v;
            break;
        default:
            spiParamLen |= (uint16_t)(v << 8);
            spiParamCount = 0;
            spiHdrCount = 3;
            spiState = spiParamLen ? SPI_PARAMS : SPI_COMPLETE;
            break;
        }
        break;
    case SPI_PARAMS:
        // Bytes past JGD_PARAMS_SIZE still count toward the length but are not stored.
        if (spiParamCount < JGD_PARAMS_SIZE)
            spiParams[spiParamCount] = v;
        spiParamCount++;
        if (spiParamCount >= spiParamLen)
            spiState = SPI_COMPLETE;
        break;
    case SPI_REPLY:
        if (spiFifoPos < spiFifoLen)
            spiRxLatch = spiFifo[spiFifoPos++];
        break;
    default:
        break;
    }
}

static uint8_t Status(void) { return (uint8_t)((spiLatchFull ? 0x20 : 0) | (spiHaveData ? 0x08 : 0)); }

static uint8_t TakeRx(void)
{
    spiLatchFull = 0;
    return spiRxLatch;
}

uint16_t JGDControlPeekWord(uint32_t address)
{
    switch (address & 0xFFFFFE) {
    // Unlike the read paths, the peeks leave spiLatchFull set.
    case 0xF16002: return Status();
    case 0xF16004: return spiRxLatch;
    default: return 0;
    }
}

uint8_t JGDControlPeekByte(uint32_t address)
{
    switch (address & 0xFFFFFF) {
    case 0xF16003: return Status();
    case 0xF16005: return spiRxLatch;
    default: return 0;
    }
}

uint16_t JGDControlReadWord(uint32_t address)
{
    switch (address & 0xFFFFFE) {
    case 0xF16002:
        return Status();
    case 0xF16004:
        return TakeRx();
    default:
        return 0;
    }
}

uint8_t JGDControlReadByte(uint32_t address)
{
    switch (address & 0xFFFFFF) {
    case 0xF16003:
        return Status();
    // A byte read of the even half empties the latch and returns the zero high byte.
    case 0xF16004:
        TakeRx();
        return 0;
    case 0xF16005:
        return TakeRx();
    default:
        return 0;
    }
}

void JGDControlWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    // Word writes match even addresses only; byte writes accept either half but cannot reach the
    // command register.
    switch (address & 0xFFFFFF) {
    case 0xF16002:
        ControlWrite((uint8_t)data);
        break;
    case 0xF16004:
        DataWrite((uint8_t)data);
        break;
    case 0xF16006:
        Command(data, who);
        break;
    default:
        break;
    }
}

void JGDControlWriteByte(uint32_t address, uint8_t data)
{
    switch (address & 0xFFFFFF) {
    case 0xF16002:
    case 0xF16003:
        ControlWrite(data);
        break;
    case 0xF16004:
    case 0xF16005:
        DataWrite(data);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Save states

uint32_t JGDStateSave(uint8_t *buffer)
{
    // An inactive cartridge saves all zeros, which the load path treats as a reset because byte 0
    // is zero.
    memset(buffer, 0, JGD_STATE_SIZE);
    if (!jgdActive)
        return JGD_STATE_SIZE;
    buffer[0] = jgdActive;
    buffer[1] = jgdWriteEnabled;
    memcpy(buffer + 2, jgdPage, 6);
    buffer[8] = spiState;
    buffer[9] = spiHaveData;
    buffer[10] = spiLatchFull;
    buffer[11] = spiRxLatch;
    // Bytes 13-15 stay zero, 16-27 hold little-endian words and the FIFO fills bytes 28-539,
    // ending at JGD_STATE_SIZE; the parameter bytes are not saved.
    buffer[12] = spiHdrCount;
    PutLE16(buffer + 16, pagesLatch);
    PutLE16(buffer + 18, spiCmd);
    PutLE16(buffer + 20, spiParamLen);
    PutLE16(buffer + 22, spiParamCount);
    PutLE16(buffer + 24, spiFifoLen);
    PutLE16(buffer + 26, spiFifoPos);
    memcpy(buffer + 28, spiFifo, JGD_FIFO_SIZE);
    return JGD_STATE_SIZE;
}

uint32_t JGDStateLoad(const uint8_t *buffer)
{
    // A saved state that was inactive, or a core with no image now, resets instead of restoring.
    if (!buffer[0] || !jgdActive || !jgdROM) {
        JGDReset();
        return JGD_STATE_SIZE;
    }
    jgdWriteEnabled = buffer[1] & 1;
    for (int i = 0; i < 6; i++)
        jgdPage[i] = buffer[2 + i] & 0xF;
    // Each restored value is clamped so later use stays inside the arrays: state to SPI_REPLY,
    // header count to 3, parameter count to 64, FIFO length to 512 and position to that length.
    spiState = buffer[8] <= SPI_REPLY ? buffer[8] : (uint8_t)SPI_IDLE;
    spiHaveData = buffer[9] & 1;
    spiLatchFull = buffer[10] & 1;
    spiRxLatch = buffer[11];
    spiHdrCount = buffer[12] <= 3 ? buffer[12] : 3;
    pagesLatch = GetLE16(buffer + 16) & 0xFFF;
    spiCmd = GetLE16(buffer + 18);
    spiParamLen = GetLE16(buffer + 20);
    const uint16_t count = GetLE16(buffer + 22);
    spiParamCount = count <= JGD_PARAMS_SIZE ? count : JGD_PARAMS_SIZE;
    const uint16_t len = GetLE16(buffer + 24), pos = GetLE16(buffer + 26);
    spiFifoLen = len <= JGD_FIFO_SIZE ? len : JGD_FIFO_SIZE;
    spiFifoPos = pos <= spiFifoLen ? pos : spiFifoLen;
    memcpy(spiFifo, buffer + 28, JGD_FIFO_SIZE);
    return JGD_STATE_SIZE;
}
