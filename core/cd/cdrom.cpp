// BUTCH's register file, the controller's lifecycle and its per-half-line
// tick: seek and FIFO timing, the response countdown and the interrupt edge.
#include "cd/cdrom_internal.h"

#include "cd/cdintf.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"

#include <string.h>

uint32_t cdromLastRequester = 0;

// Set by CDROMInit. While false, BUTCHExec does nothing, status bits stay clear and DSA commands
// are not executed.
bool haveCDGoodness = false;
uint8_t cdRam[256];

uint32_t block = 0;
bool cdPlaying = false;
uint32_t seekDelay = 0;
uint32_t cdDriveSpeed = 2;
uint8_t cdBuf[CD_BUF_SIZE];
uint32_t cdBufPtr = CD_SECTOR;
bool fifoDataReady = false;
uint32_t fifoReadCount = 0, fifoFillDelay = 0, fifoRefillAccum = 0;
uint8_t ssiBuf[CD_BUF_SIZE];
uint32_t ssiBufPtr = CD_SECTOR, ssiBlock = 0;
// Records that the interrupt edge was delivered, so a source that stays active signals the GPU and
// 68000 only once. It is cleared when no source is active or when register 0x02 is written.
bool cdPrevShouldIRQ = false;

uint8_t subQFrame[12];
bool subQValid = false, subQArmed = false;
uint32_t subQSeq = 0, subQSampleCnt = 0;

int CDROMInit(void)
{
    haveCDGoodness = CDIntfInit() != 0;
    // Returns the session count, or 0 without a readable disc.
    return haveCDGoodness ? (int)CDIntfGetNumSessions() : 0;
}

void CDROMReset(void)
{
    memset(cdRam, 0, sizeof cdRam);
    cdCmd = cdPtr = dsaLastMultiWord = 0;
    block = frm = sec = min = 0;
    memset(dsaQueue, 0, sizeof dsaQueue);
    dsaQueueHead = dsaQueueTail = dsaQueueCount = 0;
    dsaResponseReady = isMultiWordResponse = false;
    dsaResponseDelay = 0;
    txBufferEmpty = true;
    cdPlaying = false;
    seekDelay = 0;
    cdDriveSpeed = 2;
    fifoDataReady = false;
    fifoReadCount = fifoFillDelay = fifoRefillAccum = 0;
    cdBufPtr = ssiBufPtr = CD_SECTOR;
    ssiBlock = 0;
    cdPrevShouldIRQ = false;
    subQArmed = subQValid = false;
    subQSeq = subQSampleCnt = 0;
    CDROMEepromFactory();
    CDTraceReset();
}

void CDROMDone(void)
{
    CDIntfDone();
    haveCDGoodness = false;
    // A reset keeps the drive's walk over the tracks, the EEPROM's serial
    // state and the sector buffers; the machine's end does not, or the next
    // game loaded would carry this disc's drive in its save states.
    trackNum = minTrack = maxTrack = 0;
    currentState = 0;
    cmdTx = firstTime = false;
    counter = busCmd = rxData = txData = rxDataBit = 0;
    memset(cdBuf, 0, sizeof cdBuf);
    memset(ssiBuf, 0, sizeof ssiBuf);
}

// Sector reads land zero-filled when the image cannot deliver them.
void CDROMReadSector(uint32_t lba, uint8_t *buf)
{
    if (!CDIntfReadBlock(lba, buf))
        memset(buf, 0, CD_SECTOR);
}

// Clears the read count of the newly filled FIFO and records the fill in the trace.
void CDROMFifoBecomesReady(void)
{
    fifoDataReady = true;
    fifoReadCount = 0;
    CDTracePush(CD_TRACE_FIFO_FILL, 0, block);
}

// Feeding needs the I2S FIFO bit in register 0x13 and no active HLE stream.
static bool FifoFeedAllowed(void) { return (cdRam[0x13] & I2S_FIFO_BIT) && !JaguarCDHLEStreamActive(); }

void BUTCHExec(uint32_t cycles)
{
    (void)cycles;
    diag_butchExecCalls++;
    if (!haveCDGoodness)
        return;

    // This stops the fill countdown just set from being decremented in the same tick.
    bool refillSkipped = false;
    if (seekDelay > 0 && --seekDelay == 0) {
        CDROMQueueWord(0x0100);
        cdSeekDoneCount++;
        CDTracePush(CD_TRACE_SEEK_DONE, 0x0100, block);
        cdPlaying = true;
        if (FifoFeedAllowed()) {
            CDROMFifoBecomesReady();
        } else {
            fifoDataReady = false;
            // While feeding is blocked at seek completion, the fill is retried after seven ticks.
            fifoFillDelay = 7;
            refillSkipped = true;
        }
    }

    if (!refillSkipped && fifoFillDelay > 0 && --fifoFillDelay == 0 && cdPlaying) {
        if (FifoFeedAllowed())
            CDROMFifoBecomesReady();
        else
            fifoFillDelay = 1;  // tried again on the next tick
    }

    // The countdown only makes a response ready when a word is queued or a multi-word response is
    // pending.
    if (dsaResponseDelay > 0 && --dsaResponseDelay == 0 && (dsaQueueCount > 0 || isMultiWordResponse))
        dsaResponseReady = true;

    const uint8_t ctl = cdRam[0x03];
    // With the global enable off, cdPrevShouldIRQ is left as it is.
    if (!(ctl & BUTCH_INT_ENABLE)) {
        diag_butchGlobalDisabled++;
        return;
    }
    const bool dsa = (ctl & BUTCH_DSA_INT) && dsaResponseReady;
    const bool fifo = (ctl & BUTCH_FIFO_INT) && fifoDataReady;
    if (!dsa && !fifo) {
        cdPrevShouldIRQ = false;
        return;
    }
    diag_fifoIRQsFired += fifo;
    diag_dsaIRQsFired += dsa;
    // JERRY's pending flag is raised on every tick a source is active. The GPU and 68000 are
    // signalled only on the edge.
    JERRYSetPendingIRQ(1);
    if (!cdPrevShouldIRQ) {
        GPUSetIRQLine(1, 1);
        // The 68000 gets level 2 only when TOM interrupt 4 and JERRY interrupt 1 are both enabled.
        if (TOMIRQEnabled(4) && JERRYIRQEnabled(1))
            m68k_set_irq(2);
        // While the GPU cannot take the line, the edge is raised again.
        cdPrevShouldIRQ = GPUCanCaptureIRQ() != 0;
    }
}

// ---------------------------------------------------------------------------
// Register accesses. Only the low byte of the address selects the register.

static uint16_t StoredWord(uint32_t off) { return (uint16_t)((cdRam[off & 0xFF] << 8) | cdRam[(off + 1) & 0xFF]); }

// Stored big-endian, with the address wrapping inside the 256-byte file, so a word at 0xFF puts
// its low byte at 0x00.
static void StoreWord(uint32_t off, uint16_t v)
{
    cdRam[off & 0xFF] = (uint8_t)(v >> 8);
    cdRam[(off + 1) & 0xFF] = (uint8_t)v;
}

uint8_t CDROMReadByte(uint32_t offset, uint32_t who)
{
    cdromLastRequester = who;
    return cdRam[offset & 0xFF];
}

void CDROMWriteByte(uint32_t offset, uint8_t data, uint32_t who)
{
    cdromLastRequester = who;
    const uint32_t off = offset & 0xFF;
    if (off == 0x13) {
        // Bit 4 of 0x13 is never stored. A word read at 0x12 reports the live FIFO-ready flag in
        // that bit.
        cdRam[off] = data & ~0x10;
        CDTraceI2SControl();
        return;
    }
    cdRam[off] = data;
}

uint16_t CDROMReadWord(uint32_t offset, uint32_t who)
{
    cdromLastRequester = who;
    const uint32_t off = offset & 0xFF;
    switch (off) {
    case 0x02: {
        // Only the low 7 bits are stored. The upper bits are built live: 0x0200 FIFO ready, 0x0C00
        // playing, 0x1000 transmit empty, 0x2000 response ready.
        uint16_t v = StoredWord(off) & 0x7F;
        if (haveCDGoodness) {
            v |= fifoDataReady ? 0x0200 : 0;
            v |= cdPlaying ? 0x0C00 : 0;
            v |= txBufferEmpty ? 0x1000 : 0;
            v |= dsaResponseReady ? 0x2000 : 0;
        }
        return v;
    }
    case 0x04:
    case 0x06:
        // Reading DSCNTRL acknowledges the response; the next word follows
        // after the countdown.
        dsaResponseReady = false;
        if ((dsaQueueCount > 0 || isMultiWordResponse) && dsaResponseDelay == 0)
            dsaResponseDelay = 4;
        return StoredWord(off);
    case 0x0A:
        // Without a disc, 0x0400 is returned.
        return haveCDGoodness ? CDROMResponseWord() : 0x0400;
    case 0x10:
    case 0x12:
        return StoredWord(off) | (haveCDGoodness && fifoDataReady ? 0x10 : 0);
    case 0x1A:
        if (subQArmed && subQValid && cdPlaying && seekDelay == 0 && subQSeq < 12)
            return (uint16_t)((subQFrame[subQSeq] << 8) | 0x10 | (subQSeq & 15));
        return StoredWord(off);
    case 0x24:
    case 0x26:
        // Only reads at 0x24/0x26 are counted. Reads at 0x28/0x2A drain the same FIFO.
        diag_fifoReads++;
        return CDROMFifoWord();
    case 0x28:
    case 0x2A:
        return CDROMFifoWord();
    case 0x2E:
        return rxDataBit;
    default:
        return StoredWord(off);
    }
}

void CDROMWriteWord(uint32_t offset, uint16_t data, uint32_t who)
{
    cdromLastRequester = who;
    const uint32_t off = offset & 0xFF;
    switch (off) {
    case 0x02:
        StoreWord(off, data & 0x7F);
        // Clearing the edge memory lets a still-active source interrupt again on the next tick.
        cdPrevShouldIRQ = false;
        return;
    case 0x0A:
        StoreWord(off, data);
        // The word is always stored, but the command runs only with a disc.
        if (haveCDGoodness)
            CDROMExecCommand(data);
        return;
    case 0x12:
        StoreWord(off, data & ~0x10);
        CDTraceI2SControl();
        return;
    case 0x16:
        StoreWord(off, data);
        // Any non-zero write arms sub-channel Q reads at 0x1A. Writing 0 disarms them and
        // invalidates the frame.
        subQArmed = data != 0;
        if (!data)
            subQValid = false;
        return;
    case 0x2E:
        StoreWord(off, data);
        // Each write clocks the EEPROM's serial interface, and a read at 0x2E returns its data
        // bit.
        CDROMEepromStep(data);
        return;
    default:
        StoreWord(off, data);
        return;
    }
}
