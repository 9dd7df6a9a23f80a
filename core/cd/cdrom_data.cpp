// The drive's data paths: the 16-word FIFO read by the 68000, the stereo
// sample stream into JERRY's I2S receiver, and the direct operations the
// high-level boot uses to place the head.
#include "cd/cdrom_internal.h"

#include "machine/log.h"

#include <string.h>

// A position counts as exhausted when its whole word (or sample) is not left
// in the sector, which also covers odd positions from restored states.
static inline bool Exhausted(uint32_t ptr, uint32_t bytes) { return ptr + bytes > CD_SECTOR; }

static inline uint16_t WordAt(const uint8_t *buf, uint32_t p) { return (uint16_t)((buf[p + 1] << 8) | buf[p]); }

// The next word of cdBuf, moving on to the next sector while playing.
static uint16_t TakeFifoWord(void)
{
    if (Exhausted(cdBufPtr, 2)) {
        if (!cdPlaying)
            return 0;
        block++;
        CDROMReadSector(block, cdBuf);
        cdBufPtr = 0;
    }
    uint16_t w = WordAt(cdBuf, cdBufPtr);
    cdBufPtr += 2;
    return w;
}

uint16_t CDROMFifoWord(void)
{
    if (!haveCDGoodness)
        return 0;
    if (!fifoDataReady)
        return cdPlaying ? TakeFifoWord() : 0;

    uint16_t w = TakeFifoWord();
    if (++fifoReadCount >= 16) {
        // Drained: the drive refills 16 words in 570 / speed hundredths of a
        // tick, the fractions carried to the next refill.
        fifoDataReady = false;
        const uint32_t t = 570 / cdDriveSpeed + fifoRefillAccum;
        fifoFillDelay = t / 100;
        fifoRefillAccum = t % 100;
        cdFifoDrainCount++;
        CDTracePush(CD_TRACE_FIFO_DRAIN, (uint16_t)fifoReadCount, block);
    }
    return w;
}

uint8_t CDROMReadFifoByte(void)
{
    if (!haveCDGoodness || !cdPlaying)
        return 0;
    if (Exhausted(cdBufPtr, 1)) {
        block++;
        CDROMReadSector(block, cdBuf);
        cdBufPtr = 0;
    }
    return cdBuf[cdBufPtr++];
}

bool CDROMHasData(void) { return haveCDGoodness && cdBufPtr <= CD_SECTOR - 1; }

bool CDROMIsBiosOverride(void) { return haveCDGoodness && (cdRam[0x01] & 0x04); }

uint32_t CDROMSeekDistanceTicks(uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) / 72; }

// ---------------------------------------------------------------------------
// I2S stream

static void LoadNextSsiSector(void)
{
    CDROMReadSector(ssiBlock, ssiBuf);
    ssiBlock++;
    ssiBufPtr = 0;
}

int ButchIsReadyToSend(void)
{
    if (haveCDGoodness && ssiBufPtr <= CD_SECTOR - 1)
        return 1;
    return (cdRam[0x13] & I2S_READY_BIT) ? 1 : 0;
}

void SetSSIWordsXmittedFromButch(void)
{
    if (!haveCDGoodness || !cdPlaying || seekDelay > 0) {
        lrxd = rrxd = 0;
        return;
    }
    if (Exhausted(ssiBufPtr, 4))
        LoadNextSsiSector();
    lrxd = WordAt(ssiBuf, ssiBufPtr);
    rrxd = WordAt(ssiBuf, ssiBufPtr + 2);
    ssiBufPtr += 4;
    if (Exhausted(ssiBufPtr, 4))
        LoadNextSsiSector();

    if (!subQArmed)
        return;
    // Each Q byte is on show for 49 samples; twelve of them fill one sector.
    if (!subQValid && subQSampleCnt == 0)
        CDROMBuildSubQ();
    if (++subQSampleCnt > 48) {
        subQSampleCnt = 0;
        if (++subQSeq > 11) {
            subQSeq = 0;
            CDROMBuildSubQ();
        }
    }
}

uint16_t GetWordFromButchSSI(uint32_t address)
{
    const uint32_t low = address & 0xF;
    if (!haveCDGoodness || (low != 0xA && low != 0xE))
        return 0;
    ssiBufPtr += 2;
    if (Exhausted(ssiBufPtr, 2))
        LoadNextSsiSector();
    return WordAt(ssiBuf, ssiBufPtr);
}

// ---------------------------------------------------------------------------
// Direct head placement

// The head moves to lba: its sector feeds the FIFO from the second word and
// the I2S stream from the start.
void CDROMLoadHead(uint32_t lba)
{
    block = lba;
    CDROMReadSector(block, cdBuf);
    cdBufPtr = 2;
    memcpy(ssiBuf, cdBuf, CD_SECTOR);
    ssiBufPtr = 0;
    ssiBlock = lba + 1;
}

void CDROMSetHeadPosition(uint32_t lba)
{
    if (!haveCDGoodness)
        return;
    CDROMLoadHead(lba);
    cdPlaying = false;
    fifoDataReady = false;
    fifoReadCount = 0;
    seekDelay = 0;
    cx_log(RETRO_LOG_INFO, "[CD] Head parked at LBA %u (post-boot-stub position)\n", lba);
}

void CDROMHLEStartAudio(uint32_t lba)
{
    if (!haveCDGoodness)
        return;
    block = lba;
    CDROMReadSector(block, ssiBuf);
    ssiBufPtr = 0;
    ssiBlock = lba + 1;
    cdPlaying = true;
    seekDelay = 0;
}

void CDROMHLESetAudioPlaying(bool flag) { cdPlaying = flag; }

void CDROMHLEDataReadBegin(void)
{
    if (!haveCDGoodness)
        return;
    cdPlaying = false;
    fifoDataReady = false;
    fifoReadCount = 0;
}
