// The controller's save-state blocks: the main block (older state versions
// hold fewer of its fields) and the "CDX1" extension block. Restored values
// are clamped before use.
#include "cd/cdrom_internal.h"

#include "cd/cdintf.h"
#include "common/byteorder.h"

#include <string.h>

namespace {

// Each kind fixes a field's byte size in the stream; bools and 8-bit values take one byte whatever
// sizeof(bool) is.
enum FieldKind { F_BYTES, F_BOOL, F_U8, F_U16, F_U32, F_WORDS };

struct Field
{
    void *at;
    FieldKind kind;
    uint32_t count;  // bytes for F_BYTES, words for F_WORDS
};

// In stream order; every number little-endian.
const Field kFields[] = {
    {cdRam, F_BYTES, sizeof cdRam},
    {&cdCmd, F_U16, 1},
    {&cdPtr, F_U16, 1},
    {&haveCDGoodness, F_BOOL, 1},
    {&min, F_U32, 1},
    {&sec, F_U32, 1},
    {&frm, F_U32, 1},
    {&block, F_U32, 1},
    {cdBuf, F_BYTES, CD_BUF_SIZE},
    {&cdBufPtr, F_U32, 1},
    {&trackNum, F_U8, 1},
    {&minTrack, F_U8, 1},
    {&maxTrack, F_U8, 1},
    {&currentState, F_U32, 1},
    {&counter, F_U16, 1},
    {&cmdTx, F_BOOL, 1},
    {&busCmd, F_U16, 1},
    {&rxData, F_U16, 1},
    {&txData, F_U16, 1},
    {&rxDataBit, F_U16, 1},
    {&firstTime, F_BOOL, 1},  // every version holds the fields up to here
    {cdrom_eeprom_ram, F_WORDS, 64},
    {&dsaResponseReady, F_BOOL, 1},
    {&isMultiWordResponse, F_BOOL, 1},
    {&txBufferEmpty, F_BOOL, 1},
    {&cdPlaying, F_BOOL, 1},
    {&seekDelay, F_U32, 1},
    {&fifoDataReady, F_BOOL, 1},
    {&fifoReadCount, F_U32, 1},
    {&fifoFillDelay, F_U32, 1},
    {ssiBuf, F_BYTES, CD_BUF_SIZE},
    {&ssiBufPtr, F_U32, 1},
    {&ssiBlock, F_U32, 1},
    {dsaQueue, F_WORDS, 4},
    {&dsaQueueHead, F_U32, 1},
    {&dsaQueueTail, F_U32, 1},
    {&dsaQueueCount, F_U32, 1},
    {&dsaResponseDelay, F_U32, 1},  // version 4 ends here
    {&cdDriveSpeed, F_U32, 1},      // versions 5 to 14 end here
    {&dsaLastMultiWord, F_U16, 1},
};

// The fields through firstTime take 2748 bytes: 256 of cdRam, 2448 of cdBuf and 44 of scalars.
// Adding the fields through dsaResponseDelay reaches 5373, and cdDriveSpeed makes 5377.
constexpr uint32_t kV1Used = 8004;  // what the first versions' block occupies in the stream
constexpr uint32_t kV1Fields = 2748, kV4Fields = 5373, kV5Fields = 5377;

uint32_t FieldBytes(const Field &f)
{
    switch (f.kind) {
    case F_BYTES: return f.count;
    case F_BOOL:
    case F_U8: return 1;
    case F_U16: return 2;
    case F_U32: return 4;
    case F_WORDS: return 2 * f.count;
    }
    return 0;
}

void SaveField(const Field &f, uint8_t *p)
{
    switch (f.kind) {
    case F_BYTES: memcpy(p, f.at, f.count); break;
    case F_BOOL: *p = *(const bool *)f.at ? 1 : 0; break;
    case F_U8: *p = *(const uint8_t *)f.at; break;
    case F_U16: PutLE16(p, *(const uint16_t *)f.at); break;
    case F_U32: PutLE32(p, *(const uint32_t *)f.at); break;
    case F_WORDS:
        for (uint32_t i = 0; i < f.count; i++)
            PutLE16(p + 2 * i, ((const uint16_t *)f.at)[i]);
        break;
    }
}

void LoadField(const Field &f, const uint8_t *p)
{
    switch (f.kind) {
    case F_BYTES: memcpy(f.at, p, f.count); break;
    // Any nonzero byte restores as true; saving writes only 0 or 1.
    case F_BOOL: *(bool *)f.at = *p != 0; break;
    case F_U8: *(uint8_t *)f.at = *p; break;
    case F_U16: *(uint16_t *)f.at = GetLE16(p); break;
    case F_U32: *(uint32_t *)f.at = GetLE32(p); break;
    case F_WORDS:
        for (uint32_t i = 0; i < f.count; i++)
            ((uint16_t *)f.at)[i] = GetLE16(p + 2 * i);
        break;
    }
}

// The first versions kept none of the drive's running state: restore idle.
void SetIdle(void)
{
    // The cdRam just read from the stream is zeroed here. Both buffer cursors at CD_SECTOR count
    // as exhausted, so nothing streams until a sector is loaded. The -1 lets the next I2S control
    // change be traced.
    memset(cdRam, 0, sizeof cdRam);
    cdBufPtr = ssiBufPtr = CD_SECTOR;
    memset(ssiBuf, 0, sizeof ssiBuf);
    ssiBlock = 0;
    dsaResponseReady = isMultiWordResponse = false;
    txBufferEmpty = true;
    cdPlaying = false;
    seekDelay = 0;
    fifoDataReady = false;
    fifoReadCount = fifoFillDelay = fifoRefillAccum = 0;
    cdPrevShouldIRQ = false;
    cdTraceLastI2SEnable = -1;
    memset(dsaQueue, 0, sizeof dsaQueue);
    dsaQueueHead = dsaQueueTail = dsaQueueCount = 0;
    dsaResponseDelay = 0;
}

template <typename T> void ClampMax(T &v, T most)
{
    if (v > most)
        v = most;
}

// A restored CD flag holds only if an image is open now. Cursors above CD_SECTOR drop to
// CD_SECTOR, the exhausted position. Queue indices are masked into 0 to 3 and the count is capped
// at 4. A speed other than 1 or 2 becomes 2.
void ClampRestored(void)
{
    // Only a disc that is really open can be read.
    haveCDGoodness = haveCDGoodness && CDIntfIsImageLoaded();
    ClampMax<uint32_t>(cdBufPtr, CD_SECTOR);
    ClampMax<uint32_t>(ssiBufPtr, CD_SECTOR);
    dsaQueueHead &= 3;
    dsaQueueTail &= 3;
    ClampMax<uint32_t>(dsaQueueCount, 4);
    currentState %= 3;
    if (cdDriveSpeed != 1 && cdDriveSpeed != 2)
        cdDriveSpeed = 2;
    // maxTrack is capped at the disc's track count, and minTrack and trackNum at one past it, the
    // value that ends a long TOC.
    ClampMax<uint8_t>(maxTrack, (uint8_t)CDIntfGetNumTracks());
    ClampMax<uint8_t>(minTrack, (uint8_t)(maxTrack + 1));
    ClampMax<uint8_t>(trackNum, (uint8_t)(maxTrack + 1));
}

}  // namespace

// Every field is written in table order, and the return is the fixed CDROM_STATE_SIZE.
uint32_t CDROMStateSave(uint8_t *buffer)
{
    uint8_t *p = buffer;
    for (const Field &f : kFields) {
        SaveField(f, p);
        p += FieldBytes(f);
    }
    return CDROM_STATE_SIZE;
}

uint32_t CDROMStateLoad(const uint8_t *buffer, uint32_t version)
{
    // Older versions hold a prefix of the table. Version 4 gives 5373 bytes, so the loop stops
    // before cdDriveSpeed, which is then set to 2 below.
    const uint32_t fieldBytes = version <= 3 ? kV1Fields : version == 4 ? kV4Fields : version <= 14 ? kV5Fields
                                                                                                    : CDROM_STATE_SIZE;
    uint32_t at = 0;
    for (const Field &f : kFields) {
        // Only whole fields load; the first one that would pass the prefix ends the loop.
        if (at + FieldBytes(f) > fieldBytes)
            break;
        LoadField(f, buffer + at);
        at += FieldBytes(f);
    }

    // The return is how many bytes this block took in the stream; versions up to 3 take 8004,
    // though their fields fill only 2748.
    uint32_t used = fieldBytes;
    if (version <= 3) {
        // For versions up to 3 the EEPROM words lie outside the prefix and keep their current
        // contents.
        SetIdle();
        cdDriveSpeed = 2;
        used = kV1Used;
    } else if (version == 4) {
        cdDriveSpeed = 2;
    }
    if (version < 15)
        dsaLastMultiWord = 0;

    ClampRestored();
    // Sub-Q state is not saved: it is rearmed from registers 0x16 and 0x17, and the frame is
    // rebuilt on the first sample.
    subQArmed = cdRam[0x16] != 0 || cdRam[0x17] != 0;
    subQSeq = subQSampleCnt = 0;
    subQValid = false;
    return used;
}

// ---------------------------------------------------------------------------
// Extension block: the refill carry and the interrupt edge latch.

static const uint8_t kExtTag[4] = {'C', 'D', 'X', '1'};

uint32_t CDROMStateExtSize(void) { return CDROM_STATE_EXT_SIZE; }

uint32_t CDROMStateExtSave(uint8_t *buffer)
{
    memcpy(buffer, kExtTag, 4);
    PutLE32(buffer + 4, fifoRefillAccum);
    buffer[8] = cdPrevShouldIRQ ? 1 : 0;
    return CDROM_STATE_EXT_SIZE;
}

uint32_t CDROMStateExtLoad(const uint8_t *buffer)
{
    // A block without the tag is not read: both values reset and 4 bytes count as used.
    if (memcmp(buffer, kExtTag, 4) != 0) {
        CDROMStateExtReset();
        return 4;
    }
    const uint32_t carry = GetLE32(buffer + 4);
    // The carry is a remainder of hundredths, so anything over 99 is taken as 0.
    fifoRefillAccum = carry > 99 ? 0 : carry;
    cdPrevShouldIRQ = buffer[8] != 0;
    return CDROM_STATE_EXT_SIZE;
}

void CDROMStateExtReset(void)
{
    fifoRefillAccum = 0;
    cdPrevShouldIRQ = false;
}
